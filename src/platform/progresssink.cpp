/*
 * Hands out the current progress sink as a reference, falling back to a do-nothing object, so
 * callers can report without testing for null.
 */
#include "platform/progresssink.h"

namespace platform {

namespace {

class Silent : public ProgressSink {
 public:
  void begin(const QString&) override {}
  void line(const QString&) override {}
  void end(bool, const QString&) override {}
};

ProgressSink* g_sink = nullptr;

}  // namespace

ProgressSink& progressSink() {
  static Silent silent;
  return g_sink ? *g_sink : silent;
}

ProgressSink* setProgressSink(ProgressSink* sink) {
  ProgressSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

}  // namespace platform
