#pragma once

#include "platform/messagesink.h"

namespace platform {

// The program's messages: a modal message box with a single OK button over
// the active window.
class MessageBoxSink : public MessageSink {
 public:
  void showMessage(const QString& text) override;
};

}  // namespace platform
