#pragma once

#include <QStringList>

#include "messagesink.h"

// Keeps the messages a user would have read.
class MessageRecorder : public platform::MessageSink {
 public:
  void showMessage(const QString& text) override { messages << text; }
  QStringList messages;
};
