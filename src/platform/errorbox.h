#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace platform {

enum class ErrorBoxAnswer { Ignore, Abort };

// Where the box for an exception that left a handler goes. The program uses a
// message box; tests install their own to read the text and give the answer.
class ErrorBoxSink {
 public:
  virtual ~ErrorBoxSink() = default;
  virtual ErrorBoxAnswer showErrorBox(const QString& text) = 0;
  // A box after which the program ends whatever is pressed; it offers OK only.
  // By default it goes where the other boxes go and the answer is not read.
  virtual void showFinalErrorBox(const QString& text) { showErrorBox(text); }
};

// The box's full text: the message ending in a full stop, a blank line, and the
// standard text offering to go on or to end the program.
QString ErrorBoxText(const QString& message);

// Shows the box for `message` through the installed sink and returns the answer.
ErrorBoxAnswer ShowErrorBox(const QString& message);

// The text of the box for an error the program cannot go on after (one while
// it starts): the message, a blank line, and that the program will end.
QString FinalErrorBoxText(const QString& message);

// Shows that box through the installed sink; the caller then ends the program.
void ShowFinalErrorBox(const QString& message);

// Installs a sink (nullptr restores the message box) and returns the previous one.
ErrorBoxSink* setErrorBoxSink(ErrorBoxSink* sink);

// The text an exception carries; a generic text for anything that is not a
// std::exception.
QString ExceptionMessage(std::exception_ptr error);

// The last-resort handling of an exception that left a handler: the box, and
// on Abort the end of the program at once.
void HandleException(std::exception_ptr error);

// What Abort does. By default the process ends at once with a non-zero status;
// tests replace it to see that it was asked for. Returns the previous action.
using AbortAction = std::function<void()>;
AbortAction setAbortAction(AbortAction action);

}  // namespace platform
