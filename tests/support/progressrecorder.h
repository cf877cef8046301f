#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/progresssink.h"

namespace testsupport {

// Takes the place of the progress window while it lives and keeps what it
// would have shown; `cancel` is the user's press on Cancel.
class ProgressRecorder : public platform::ProgressSink {
 public:
  ProgressRecorder();
  ~ProgressRecorder() override;
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  void begin(const QString& title) override;
  void line(const QString& text) override;
  void end(bool succeeded, const QString& summary) override;
  void transferred(qint64 count) override;
  void setCancellable(bool can) override { cancellable = can; }
  bool cancelRequested() const override { return cancel; }

  QStringList titles;
  qint64 bytes = -1;
  bool cancellable = false;
  bool cancel = false;
  // Called on each report of bytes moved: a test's chance to break in midway.
  std::function<void()> onBytes;
  std::function<void(const QString&)> onLine;
  QStringList lines;
  bool ended = false;
  bool ok = false;
  QString summary;

 private:
  platform::ProgressSink* m_previous;
};

}  // namespace testsupport
