/*
 * Runs the helper program to its end and reports how it ended, with standard error merged into the
 * output.
 */
#include "killpoint.h"

#include <QProcess>

namespace testsupport {

namespace {

ChildEnd endOf(QProcess& child) {
  // -1 waits without a time limit, so status, code and output are final when read.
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

}  // namespace testsupport
