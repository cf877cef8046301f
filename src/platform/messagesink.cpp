/*
 * Routes a message to the installed sink or, without one, prints it to standard error in the local
 * 8-bit encoding.
 */
#include "platform/messagesink.h"

#include <cstdio>

namespace platform {

namespace {

MessageSink* g_sink = nullptr;

}  // namespace

void ShowMessage(const QString& text) {
  if (g_sink) {
    g_sink->showMessage(text);
  } else {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

MessageSink* setMessageSink(MessageSink* sink) {
  MessageSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

}  // namespace platform
