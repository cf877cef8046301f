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
  return fields[1].toLongLong() * static_cast<qint64>(sysconf(_SC_PAGESIZE));
#else
  return -1;
#endif
}

}  // namespace bench
