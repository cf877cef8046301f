/*
 * Builds the folder on disk that a test runs the program in. makeApplicationFolder creates it and
 * puts the database copy at the name databaseIn gives, and writeSettingsFile adds to the same
 * folder. A failed step throws std::runtime_error.
 */
#include "appfolder.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "db/clientlibrary.h"

namespace testsupport {

QString makeApplicationFolder(const QString& path, bool withClient, const QString& database) {
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
  const QString folder = QDir(path).absolutePath() + QLatin1Char('/');
  // QFile::link does not replace an existing file, so a second call on the same path with the
  // client throws.
  if (withClient &&
      !QFile::link(QStringLiteral(BRISVANE_TEST_CLIENT_DIR), folder + QStringLiteral("fb464"))) {
    throw std::runtime_error("cannot link the client folder into " + path.toStdString());
  }
  if (!database.isEmpty() && !QFile::copy(database, databaseIn(folder))) {
    throw std::runtime_error("cannot copy " + database.toStdString() + " into " + path.toStdString());
  }
  return folder;
}

QString databaseIn(const QString& folder) {
  return QDir(folder).filePath(QStringLiteral("VIDURIVUVUZARI.FDB"));
}

void loadClientFromBuild() { db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY)); }

void writeSettingsFile(const QString& folder, const QByteArray& text) {
  QFile file(QDir(folder).filePath(QStringLiteral("brisvane.ini")));
  // WriteOnly empties an existing file, so a later call replaces the earlier settings.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
    throw std::runtime_error("cannot write brisvane.ini");
  }
}

}  // namespace testsupport
