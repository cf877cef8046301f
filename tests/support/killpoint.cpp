#include "killpoint.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace testsupport {

namespace {

ChildEnd endOf(QProcess& child) {
  child.waitForFinished(-1);
  return ChildEnd{child.exitStatus() == QProcess::CrashExit, child.exitCode(), child.readAll()};
}

}  // namespace

ChildEnd runJobChild(const QStringList& arguments) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral(BRISVANE_JOBCHILD), arguments);
  child.closeWriteChannel();
  return endOf(child);
}

ChildEnd runJobChildKilledWhenAnyExists(const QStringList& arguments, const QStringList& paths) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral(BRISVANE_JOBCHILD), arguments);
  child.closeWriteChannel();
  // Watching for the file, not waiting for a time: the kill lands at the first
  // look that sees it, long before the work it starts can finish.
  while (child.state() != QProcess::NotRunning) {
    bool seen = false;
    for (const QString& path : paths) seen = seen || QFileInfo::exists(path);
    if (seen) {
      child.kill();
      break;
    }
    child.waitForFinished(1);
  }
  return endOf(child);
}

}  // namespace testsupport
