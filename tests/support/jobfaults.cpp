/*
 * Provokes failures a job meets outside its own logic: a console that never starts, a path that
 * cannot be written and a disk with no room left. SmallFileSystem mounts in its constructor, and
 * mounted() has to be true before fill() is called, since otherwise the filler file would go to
 * the ordinary disk.
 */
#include "jobfaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace testsupport {

void UnstartableConsole::start(QProcess& process, const QString& script, const QByteArray& text) {
  Q_UNUSED(text);
  process.setProgram(QStringLiteral("/nonexistent/brisvane-console"));
  process.setArguments({script});
  process.start();
}

bool blockFile(const QString& path) { return QDir().mkpath(path); }

SmallFileSystem::SmallFileSystem(qint64 bytes) {
  if (!m_dir.isValid()) return;
  m_mounted =
      QProcess::execute(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), m_dir.path()}) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (m_mounted) QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
}

bool SmallFileSystem::fill() {
  QFile filler(path() + QStringLiteral("filler"));
  // Unbuffered, so that each write reaches the file system at once and its return value shows when
  // the room has run out.
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  const QByteArray block(4096, 'x');
  while (filler.write(block) == block.size()) {
  }
  // The last block may have gone in only in part: fill up byte by byte.
  while (filler.write("x", 1) == 1) {
  }
  return true;
}

}  // namespace testsupport
