/*
 * Sets up a db::Connection for tests: createDatabase() lets configure() add the CREATE DATABASE
 * statement from createEntry() to the properties, connects, and clears them again.
 */
#include "testdatabase.h"

#include "db/connection.h"

namespace testsupport {

namespace {

// Doubles inner quotes for an SQL literal: O'Neil becomes 'O''Neil'.
QString quoted(QString s) {
  return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

QString createEntry(const QString& path, const QString& password) {
  return QStringLiteral(
             "CreateNewDatabase=CREATE DATABASE %1 USER 'SYSDBA' PASSWORD %2 PAGE_SIZE 8192 "
             "DEFAULT CHARACTER SET UTF8")
      .arg(quoted(path), quoted(password));
}

void configure(db::Connection& connection, const QString& path, bool create) {
  connection.setLibraryLocation(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  connection.setDatabase(path);
  connection.setUser(QStringLiteral("SYSDBA"));
  connection.setClientCodepage(QStringLiteral("UTF8"));
  connection.Properties().clear();
  if (create) connection.Properties().append(createEntry(path));
}

void createDatabase(db::Connection& connection, const QString& path) {
  configure(connection, path, true);
  connection.Connect();
  // The create statement must not stay behind for a later connect of this connection.
  connection.Properties().clear();
}

}  // namespace testsupport
