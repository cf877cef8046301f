/*
 * Turns an exception that escaped a handler into a modal question and acts on the answer.
 * HandleException extracts the message, ShowErrorBox wraps it in the standard text and asks the
 * sink, and an Abort answer runs the installed action or ends the process. The sink and the abort
 * action are process-wide; with no sink set, a message box built on first use takes over.
 */
#include "platform/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

namespace platform {

namespace {

class MessageBoxErrorBox : public ErrorBoxSink {
 public:
  ErrorBoxAnswer showErrorBox(const QString& text) override {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("platform", "Error"), text,
                    QMessageBox::Ok | QMessageBox::Abort, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    // Escape or closing the box counts as OK, so only an explicit press of Abort can end the
    // program.
    box.setEscapeButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Abort ? ErrorBoxAnswer::Abort : ErrorBoxAnswer::Ignore;
  }

  void showFinalErrorBox(const QString& text) override {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("platform", "Error"), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  }
};

MessageBoxErrorBox& messageBox() {
  static MessageBoxErrorBox box;
  return box;
}

// The message ending in a full stop, then a blank line.
QString messagePart(const QString& message) {
  // "Disk full" with trailing spaces becomes "Disk full." and the blank line; a message of spaces
  // alone leaves just the blank line.
  QString text = message;
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return text + QStringLiteral("\n\n");
}

ErrorBoxSink* g_sink = nullptr;

AbortAction& abortAction() {
  static AbortAction action;
  return action;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
  return messagePart(message) + QCoreApplication::translate("platform",
                                                            "Press OK to ignore the error and continue.\n"
                                                            "Press Abort to end the program at once.");
}

ErrorBoxAnswer ShowErrorBox(const QString& message) {
  ErrorBoxSink* sink = g_sink ? g_sink : &messageBox();
  return sink->showErrorBox(ErrorBoxText(message));
}

QString FinalErrorBoxText(const QString& message) {
  return messagePart(message) +
         QCoreApplication::translate("platform", "The program cannot continue and will end now.");
}

void ShowFinalErrorBox(const QString& message) {
  ErrorBoxSink* sink = g_sink ? g_sink : &messageBox();
  sink->showFinalErrorBox(FinalErrorBoxText(message));
}

ErrorBoxSink* setErrorBoxSink(ErrorBoxSink* sink) {
  ErrorBoxSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

QString ExceptionMessage(std::exception_ptr error) {
  try {
    // Rethrowing a null exception_ptr is undefined, so null skips to the generic text below.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QCoreApplication::translate("platform", "An unknown error occurred");
}

void HandleException(std::exception_ptr error) {
  if (ShowErrorBox(ExceptionMessage(error)) != ErrorBoxAnswer::Abort) return;
  // An empty std::function tests false and means the default exit. An installed action may return,
  // and control then goes back to the caller as after OK.
  if (const AbortAction& action = abortAction()) {
    action();
  } else {
    // Every change is committed as it is made, so nothing is lost by not
    // unwinding the handler that failed.
    std::exit(EXIT_FAILURE);
  }
}

AbortAction setAbortAction(AbortAction action) {
  // Moving out leaves the stored function in an unspecified state, so the assignment below must
  // follow.
  AbortAction previous = std::move(abortAction());
  abortAction() = std::move(action);
  return previous;
}

}  // namespace platform
