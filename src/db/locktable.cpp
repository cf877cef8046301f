#include "db/locktable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include "db/databaseerror.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

using namespace Qt::StringLiterals;

namespace db {

namespace {

[[noreturn]] void refuse(const QString& message) { throw DatabaseError(message); }

#ifdef Q_OS_UNIX

// A path as the system calls take it.
QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

enum class Use { Missing, Free, Busy };

// Whether an engine holds the lock file at `path` (following a link): every
// engine that has the database open keeps a shared lock on it.
Use useOf(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Use::Missing : Use::Busy;
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return busy ? Use::Busy : Use::Free;
}

bool linksTo(const QByteArray& path, const QByteArray& target) {
  char buffer[4096];
  const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
  return length > 0 && static_cast<size_t>(length) < sizeof buffer &&
         QByteArray(buffer, static_cast<qsizetype>(length)) == target;
}

// One of the engine's files in a foreign lock folder becomes a link to the
// database's own. Tried again when another process changes it in between.
void linkOne(const QString& folder, const QString& name, const QString& ownFolder) {
  const QByteArray path = encoded(folder + QLatin1Char('/') + name);
  const QByteArray target = encoded(ownFolder + QLatin1Char('/') + name);
  for (int attempt = 0; attempt < 5; ++attempt) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
      if (errno != ENOENT) return;
      if (::symlink(target.constData(), path.constData()) == 0 || errno == EEXIST) continue;
      return;  // a folder this user may not write: its engines cannot attach either
    }
    if (S_ISLNK(st.st_mode) && linksTo(path, target)) return;
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) {
      refuse(
          QCoreApplication::translate(
              "db",
              "The lock folder %1 holds %2, which is not a lock file: the database cannot be opened safely.")
              .arg(QDir::toNativeSeparators(folder), name));
    }
    if (useOf(path) == Use::Busy) {
      refuse(QCoreApplication::translate(
                 "db",
                 "Another Firebird program has this database open and keeps its locks in %1, apart from the "
                 "program's own in %2. Two lock folders on one database would damage it: close the other "
                 "program first, then try again.")
                 .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(ownFolder)));
    }
    // A table no engine uses any longer (or a link to a folder the database
    // has left) is only in the way.
    if (::unlink(path.constData()) != 0 && errno != ENOENT) return;
  }
}

// Links left by databases that are gone (a removed temporary folder, a copy
// deleted): they pile up in Firebird's shared folder, and should a new file
// get a gone one's device and inode, a tool that is not this program would
// follow the link into nothing. Only links into a lock folder beside a
// database, as this program makes them, whose folder no longer exists.
void sweepDeadLinks(const QString& folder) {
  static QMutex mutex;
  static QSet<QString> swept;
  {
    const QMutexLocker lock(&mutex);
    if (swept.contains(folder)) return;
    swept.insert(folder);
  }
  const QStringList names =
      QDir(folder).entryList({u"fb_lock_*"_s, u"fb_event_*"_s, u"fb12_monitor_*"_s},
                             QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QByteArray path = encoded(folder + QLatin1Char('/') + name);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    char buffer[4096];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) continue;
    const QByteArray target(buffer, static_cast<qsizetype>(length));
    const QByteArray suffix = "/.firebird-lock/" + encoded(name);
    if (!target.startsWith('/') || !target.endsWith(suffix)) continue;
    const QByteArray targetFolder = target.left(target.size() - suffix.size()) + "/.firebird-lock";
    if (::stat(targetFolder.constData(), &st) != 0 && errno == ENOENT) ::unlink(path.constData());
  }
}

// A folder an engine may use: present and open to this user, or made the way
// Firebird makes its default one.
bool usableFolder(const QString& folder) {
  const QByteArray path = encoded(folder);
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    if (errno != ENOENT) return false;
    if (::mkdir(path.constData(), 0770) == 0) {
      ::chmod(path.constData(), 0770);  // whatever the umask, as Firebird leaves it
    } else if (errno != EEXIST) {
      return false;
    }
    if (::stat(path.constData(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && ::access(path.constData(), R_OK | W_OK | X_OK) == 0;
}

#endif

QString s_loadedLockFolder;

}  // namespace

QString lockFolderOf(const QString& databaseFile) {
  const QFileInfo info(databaseFile);
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) folder = info.absolutePath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return QDir::toNativeSeparators(folder + QStringLiteral(".firebird-lock"));
}

QString defaultLockFolder() {
#ifdef Q_OS_UNIX
  return QStringLiteral("/tmp/firebird");
#else
  return {};
#endif
}

QString engineLockFolder() { return qEnvironmentVariable("FIREBIRD_LOCK", defaultLockFolder()); }

QStringList lockFileNames(const QString& databaseFile) {
#ifdef Q_OS_UNIX
  // The engine names these files after the device and inode of the database,
  // as the bytes of st_dev and st_ino in hexadecimal.
  struct stat st {};
  if (::stat(encoded(databaseFile).constData(), &st) != 0) return {};
  QByteArray id(reinterpret_cast<const char*>(&st.st_dev), sizeof st.st_dev);
  id.append(reinterpret_cast<const char*>(&st.st_ino), sizeof st.st_ino);
  const QString hex = QString::fromLatin1(id.toHex());
  return {QStringLiteral("fb_lock_") + hex, QStringLiteral("fb_event_") + hex,
          QStringLiteral("fb12_monitor_") + hex};
#else
  Q_UNUSED(databaseFile);
  return {};
#endif
}

void makeLockFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir()) {
    if (!QDir().mkpath(folder)) {
      refuse(QCoreApplication::translate("db", "The folder %1 cannot be created.")
                 .arg(QDir::toNativeSeparators(folder)));
    }
    // Whoever may write the database's folder may lock the database: a folder
    // shared by a group gives the group the lock folder too. Never the world:
    // beside a database in /tmp anyone could otherwise plant lock files.
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    QFile::setPermissions(folder, parent.permissions() & ~QFileDevice::WriteOther);
    return;
  }
#ifdef Q_OS_UNIX
  // A folder made world-writable by an earlier version is closed again.
  if ((info.permissions() & QFileDevice::WriteOther) && info.ownerId() == ::geteuid()) {
    QFile::setPermissions(folder, info.permissions() & ~QFileDevice::WriteOther);
  }
#endif
}

void shareLockTable(const QString& databaseFile, const QString& lockFolder, const QStringList& others) {
#ifdef Q_OS_UNIX
  const QStringList names = lockFileNames(databaseFile);
  if (names.isEmpty()) return;
  const QString own = QFileInfo(lockFolder).canonicalFilePath();
  if (own.isEmpty()) return;
  QStringList done;
  for (const QString& other : others) {
    if (other.isEmpty()) continue;
    const QString canonical = QFileInfo(other).canonicalFilePath();
    if (canonical == own) continue;
    const QString folder = canonical.isEmpty() ? QFileInfo(other).absoluteFilePath() : canonical;
    if (done.contains(folder)) continue;
    done.append(folder);
    if (!usableFolder(folder)) continue;
    sweepDeadLinks(folder);
    for (const QString& name : names) linkOne(folder, name, own);
  }
#else
  Q_UNUSED(databaseFile);
  Q_UNUSED(lockFolder);
  Q_UNUSED(others);
#endif
}

void rememberEngineLockFolder() {
  if (s_loadedLockFolder.isEmpty()) s_loadedLockFolder = engineLockFolder();
}

void shareLockTableBeforeAttach(const QString& databaseFile) {
#ifdef Q_OS_UNIX
  if (!QFileInfo(databaseFile).isFile()) return;
  const QString own = lockFolderOf(databaseFile);
  makeLockFolder(own);
  // The engine read its folder when it started; the variable may have changed
  // since, so both lead to the database's table.
  shareLockTable(databaseFile, own, {engineLockFolder(), s_loadedLockFolder, defaultLockFolder()});
#else
  Q_UNUSED(databaseFile);
#endif
}

}  // namespace db
