#pragma once

#include <QString>
#include <QtGlobal>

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

  // Work that moves a file and prints no lines (a backup streamed from the
  // server) reports how many bytes have gone so far instead.
  virtual void transferred(qint64 bytes) { Q_UNUSED(bytes); }
  // Whether the user may stop the work now; asked after begin().
  virtual void setCancellable(bool cancellable) { Q_UNUSED(cancellable); }
  // True once the user asked to stop cancellable work.
  virtual bool cancelRequested() const { return false; }
};

// The installed sink, or one that shows nothing.
ProgressSink& progressSink();
// Installs a sink (nullptr: none) and returns the one installed before.
ProgressSink* setProgressSink(ProgressSink* sink);

}  // namespace platform
