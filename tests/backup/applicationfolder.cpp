/*
 * Makes the folder, the link and the copy in turn, stopping at the first failure; a link or
 * database already there counts as one.
 */
#include "applicationfolder.h"

#include <QDir>
#include <QFile>

bool makeApplicationFolder(const QString& folder, const QString& database) {
  return QDir().mkpath(folder) &&
         QFile::link(QStringLiteral(BRISVANE_TEST_CLIENT_DIR), folder + QStringLiteral("fb464")) &&
         (database.isEmpty() || QFile::copy(database, databaseIn(folder)));
}

QString databaseIn(const QString& folder) { return folder + QStringLiteral("VIDURIVUVUZARI.FDB"); }
