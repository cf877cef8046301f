#include "platform/ownfile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace platform {

namespace {

[[noreturn]] void fail(const QString& path, const QString& what, const QString& why) {
  throw std::runtime_error(QStringLiteral("%1 %2 cannot be written: %3").arg(what, path, why).toStdString());
}

}  // namespace

void writeOwnFile(const QString& path, const QByteArray& bytes, const QString& what) {
#ifdef Q_OS_UNIX
  // QSaveFile follows a link at the name and replaces the file it points to;
  // a rename replaces the name itself. The new file is created, not opened,
  // so nothing planted at its name can be written through either.
  QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                      QStringLiteral(".XXXXXX"));
  if (!file.open()) fail(path, what, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.flush()) fail(path, what, file.errorString());
  // Readable as the file it replaces would be; writable by the owner alone.
  if (::fchmod(file.handle(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0 || ::fsync(file.handle()) != 0)
    fail(path, what, QString::fromLocal8Bit(std::strerror(errno)));
  if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    fail(path, what, QString::fromLocal8Bit(std::strerror(errno)));
  file.setAutoRemove(false);
#else
  // A link on Windows needs a right ordinary users do not have.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    fail(path, what, file.errorString());
#endif
}

}  // namespace platform
