/*
 * Sets up what data tests need before a data module opens: an application folder, a settings file
 * and the loaded client library. Disk failures throw std::runtime_error.
 */
#include "appfolder.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "clientlibrary.h"

namespace datatest {

QString makeApplicationFolder(const QString& path, bool withClient) {
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot make " + path.toStdString());
  const QString folder = QDir(path).absolutePath() + QLatin1Char('/');
  // QFile::link does not replace an existing entry, so a second call with the client on the same
  // path throws.
  if (withClient &&
      !QFile::link(QStringLiteral(BRISVANE_TEST_CLIENT_DIR), folder + QStringLiteral("fb464"))) {
    throw std::runtime_error("cannot link the client folder into " + path.toStdString());
  }
  return folder;
}

void loadClientFromBuild() { db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY)); }

void writeSettingsFile(const QString& folder, const QByteArray& text) {
  QFile file(QDir(folder).filePath(QStringLiteral("brisvane.ini")));
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
    throw std::runtime_error("cannot write brisvane.ini");
  }
}

}  // namespace datatest
