#pragma once

#include <QString>

namespace platform {

// Where modal messages with a single OK button go. The program installs the
// message box; tests install a recorder, so they can see what a user would read.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void showMessage(const QString& text) = 0;
};

// Shows a message through the installed sink and returns when it was closed.
void ShowMessage(const QString& text);

// Installs a sink (nullptr restores the default, which writes to standard
// error) and returns the one installed before.
MessageSink* setMessageSink(MessageSink* sink);

}  // namespace platform
