#include "data/datafolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

#include "db/databasename.h"
#include "db/locktable.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

QString s_databaseOverride;

QString withSeparator(const QString& folder) {
  QString native = QDir::toNativeSeparators(folder);
  if (!native.endsWith(QDir::separator())) native += QDir::separator();
  return native;
}

QString userFolder(QStandardPaths::StandardLocation location) {
  if (const QString problem = missingHomeFolder(); !problem.isEmpty())
    throw std::runtime_error(problem.toStdString());
  const QString folder = QStandardPaths::writableLocation(location);
  if (folder.isEmpty()) {
    throw std::runtime_error(QCoreApplication::translate(
                                 "data", "The user's folders cannot be found: the home folder is not known.")
                                 .toStdString());
  }
  return withSeparator(folder);
}

// The program's folder among the user's, named after the program alone as it
// always was: Qt puts the organisation's name in front of it, which would
// leave an existing database and brisvane.ini behind.
QString programFolder(QStandardPaths::StandardLocation location) {
  QString folder = QDir::fromNativeSeparators(userFolder(location));
  const QString organisation = QCoreApplication::organizationName();
  const QString program = u'/' + QCoreApplication::applicationName() + u'/';
  if (!organisation.isEmpty() && folder.endsWith(u'/' + organisation + program)) {
    folder.chop(organisation.size() + program.size() + 1);
    folder += program;
  }
  return withSeparator(folder);
}

void makeFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    throw std::runtime_error(QCoreApplication::translate("data", "The folder %1 cannot be created.")
                                 .arg(QDir::toNativeSeparators(folder))
                                 .toStdString());
  }
}

}  // namespace

QString missingHomeFolder() {
#ifdef _WIN32
  return {};
#else
  // Without HOME, Qt takes the root folder as the home folder and the user's
  // files would land under /.local and /.config.
  if (!qEnvironmentVariableIsEmpty("HOME")) return {};
  return QCoreApplication::translate("data",
                                     "The environment variable HOME is not set. The program needs it to find "
                                     "the user's folders: set it to the user's home folder.");
#endif
}

DataFolders DataFolders::resolve(const QString& applicationFolder) {
  DataFolders folders;
  folders.m_applicationFolder = withSeparator(applicationFolder);
  const QFileInfo info(folders.m_applicationFolder);
  const bool installed = !info.isWritable() ||
                         QFileInfo::exists(folders.m_applicationFolder + QLatin1StringView(installedMarker));
  if (installed) {
    folders.m_mode = Mode::Installed;
    folders.m_dataFolder = programFolder(QStandardPaths::AppDataLocation);
    folders.m_configFolder = programFolder(QStandardPaths::AppConfigLocation);
  } else {
    folders.m_dataFolder = folders.m_applicationFolder;
    folders.m_configFolder = folders.m_applicationFolder;
  }
  return folders;
}

QString DataFolders::databasePath(const QString& firebirdDatabase) const {
  if (!s_databaseOverride.isEmpty()) return s_databaseOverride;
  // A database on a server is named as the server knows it.
  if (db::isServerDatabase(firebirdDatabase)) return firebirdDatabase;
  if (QDir::isAbsolutePath(firebirdDatabase)) return QDir::toNativeSeparators(firebirdDatabase);
  return m_dataFolder + firebirdDatabase;
}

QString DataFolders::lockFolderFor(const QString& database) const {
  if (QDir::isAbsolutePath(database)) return db::lockFolderOf(database);
  return m_dataFolder + QLatin1StringView(lockFolderName);
}

void DataFolders::prepare(const QString& database) const {
  if (m_mode == Mode::Installed) makeFolder(m_dataFolder);
  const QString lockFolder = lockFolderFor(database);
  db::makeLockFolder(lockFolder);
  // A lock folder named by the environment is kept for the engine: the
  // connection links it to this one before it attaches, so both lead to the
  // database's one lock table.
  if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
  qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder));
}

void setDatabaseOverride(const QString& path) {
  // A database on a server is named as the server knows it, not as a file
  // of this computer.
  if (db::isServerDatabase(path)) {
    s_databaseOverride = path;
    return;
  }
  s_databaseOverride =
      path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString databaseOverride() { return s_databaseOverride; }

}  // namespace data
