/*
 * Takes memory figures from Linux's /proc; to measure a peak, reset it, do the work, then read it.
 */
#include "residentmemory.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace bench {

qint64 residentBytes() {
#ifdef Q_OS_UNIX
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  if (fields.size() < 2) return -1;
  // The second field counts pages: 2,560 pages of 4,096 bytes give 10,485,760.
  return fields[1].toLongLong() * static_cast<qint64>(sysconf(_SC_PAGESIZE));
#else
  return -1;
#endif
}

qint64 peakResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The kernel reports kB, so "2048 kB" becomes 2,097,152 bytes.
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

void resetPeakResident() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  // If the file cannot be opened, the earlier peak stands.
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

}  // namespace bench
