#pragma once

#include <QString>

namespace platform {

// Shows the progress of long work done elsewhere (a backup inside the
// server): its lines as they come and whether it succeeded. The program
// installs a progress window; tests install a recorder.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void begin(const QString& title) = 0;
  virtual void line(const QString& text) = 0;
  // `succeeded` false: the work failed or was refused; `summary` says why.
  virtual void end(bool succeeded, const QString& summary) = 0;
};

// The installed sink, or one that shows nothing.
ProgressSink& progressSink();
// Installs a sink (nullptr: none) and returns the one installed before.
ProgressSink* setProgressSink(ProgressSink* sink);

}  // namespace platform
