/*
 * Sets up connections and fills new databases by running the two scripts. For a new file the order
 * is configure with the create property, connect, clear the properties, run the scripts, as
 * createDemoDatabase does; runProgramScripts itself expects a connection that is already open.
 */
#include "benchdatabase.h"

#include <QRegularExpression>

#include "db/connection.h"
#include "db/scriptrunner.h"
#include "data/sqlscripts.h"

namespace bench {

namespace {

// Doubles the quotes inside, so a path with an apostrophe stays one SQL literal: a'b becomes
// 'a''b'.
QString quoted(QString s) {
  return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

void configureConnection(db::Connection& connection, const QString& clientLibrary, const QString& path,
                         bool create) {
  connection.setLibraryLocation(clientLibrary);
  connection.setDatabase(path);
  connection.setUser(QStringLiteral("SYSDBA"));
  connection.setClientCodepage(QStringLiteral("UTF8"));
  connection.setAutoCommit(true);
  // Drops a create statement left from an earlier setup, so a connection configured without create
  // only opens the file.
  connection.Properties().clear();
  if (create) {
    // The embedded engine takes any password, so none is written here.
    connection.Properties().append(
        QStringLiteral("CreateNewDatabase=CREATE DATABASE %1 USER 'SYSDBA' PASSWORD '' PAGE_SIZE 8192 "
                       "DEFAULT CHARACTER SET UTF8")
            .arg(quoted(path)));
  }
}

void runProgramScripts(db::Connection& connection, bool seedRows) {
  db::ScriptRunner runner;
  runner.setConnection(&connection);
  runner.setDelimiter(QStringLiteral(";"));
  runner.setCleanupStatements(true);
  runner.Script() = data::loadScriptLines(QString::fromLatin1(data::strHolder1Path));
  runner.setDelimiterType(db::DelimiterType::dtDefault);
  if (seedRows) {
    runner.Execute();
  } else {
    // The two contact kinds stay: they are the lookup list, not demo rows.
    static const QRegularExpression demoRow(QStringLiteral(R"(^INSERT\s+INTO\s+(ADRESS|CONTACT)\b\s*\()"),
                                            QRegularExpression::CaseInsensitiveOption);
    // "INSERT INTO CONTACT (" matches and is left out. A longer table name that merely begins with
    // CONTACT does not match, because \b asks for the end of the word.
    for (const QString& statement : runner.Statements()) {
      if (!demoRow.match(statement).hasMatch()) connection.ExecuteDirect(statement);
    }
  }
  runner.Script() = data::loadScriptLines(QString::fromLatin1(data::strHolder2Path));
  // The mode changes because trigger bodies hold semicolons, so this script is split at empty
  // lines.
  runner.setDelimiterType(db::DelimiterType::dtEmptyLine);
  runner.Execute();
}

void createDemoDatabase(db::Connection& connection, const QString& clientLibrary, const QString& path) {
  configureConnection(connection, clientLibrary, path, true);
  connection.Connect();
  // The create statement has done its work; left in place, it would apply again at the next
  // Connect.
  connection.Properties().clear();
  runProgramScripts(connection, true);
  connection.Disconnect();
}

}  // namespace bench
