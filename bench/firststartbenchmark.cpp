// The first start: creating the database and running both scripts, against
// Firebird's own isql running the same statements with a commit after each.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <stdexcept>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "connection.h"
#include "harness.h"
#include "scriptrunner.h"
#include "sqlscripts.h"

namespace bench {

namespace {

// One stream for the whole process, on stderr, so progress lines stay out of the result table that
// goes to stdout.
QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// Splits a script without running it: the runner gets no connection and only Statements() is
// called. The delimiter, cleanup and mode match those in createLikeTheProgram, so both sides of
// the comparison work from the same statements.
QStringList statementsOf(const char* resource, db::DelimiterType mode) {
  db::ScriptRunner runner;
  runner.setDelimiter(QStringLiteral(";"));
  runner.setCleanupStatements(true);
  runner.setDelimiterType(mode);
  runner.Script() = data::loadScriptLines(QString::fromLatin1(resource));
  return runner.Statements();
}

// Makes an SQL string literal: quotes inside are doubled, so a'b.fdb becomes 'a''b.fdb'. The
// argument is taken by value because replace changes it in place.
QString quoted(QString s) {
  return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The same statements as the program sends, for isql: the database created
// first, a COMMIT after every statement, the triggers under another terminator.
QString isqlScript(const QString& database) {
  QString text;
  QTextStream s(&text);
  s << "SET SQL DIALECT 3;\n";
  s << "CREATE DATABASE " << quoted(database)
    << " USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n";
  for (const QString& statement : statementsOf(data::strHolder1Path, db::DelimiterType::dtDefault)) {
    s << statement << ";\nCOMMIT;\n";
  }
  // The statements that follow may hold semicolons of their own, so isql must not end a statement
  // there. From here on ^ ends each one, the COMMIT included.
  s << "SET TERM ^ ;\n";
  for (const QString& statement : statementsOf(data::strHolder2Path, db::DelimiterType::dtEmptyLine)) {
    s << statement << "^\nCOMMIT^\n";
  }
  // This line still has to end in ^, the terminator in force until it has run.
  s << "SET TERM ; ^\n";
  s.flush();
  return text;
}

// The data module's creation steps on a missing database.
void createLikeTheProgram(const Context& context, const QString& database) {
  db::Connection connection;
  configureConnection(connection, context.clientLibrary, database, true);
  // With the create property set, this first connect makes the file. The property is then cleared,
  // so that the connects in the loop below open the database instead of trying to create it again.
  connection.Connect();
  connection.Disconnect();
  connection.Properties().clear();
  db::ScriptRunner runner;
  runner.setConnection(&connection);
  runner.setDelimiter(QStringLiteral(";"));
  runner.setCleanupStatements(true);
  const struct {
    const char* resource;
    db::DelimiterType mode;
  } scripts[] = {{data::strHolder1Path, db::DelimiterType::dtDefault},
                 {data::strHolder2Path, db::DelimiterType::dtEmptyLine}};
  for (const auto& script : scripts) {
    runner.Script() = data::loadScriptLines(QString::fromLatin1(script.resource));
    runner.setDelimiterType(script.mode);
    // Each script runs in a connection of its own. The delimiter stays ';' for both; only the mode
    // changes, and it must be set before Execute.
    connection.Connect();
    runner.Execute();
    connection.Disconnect();
    runner.Script().clear();
  }
}

void runIsql(const Context& context, const QString& scriptPath) {
  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), context.clientDir);
  env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
  isql.setProcessEnvironment(env);
  isql.setProcessChannelMode(QProcess::MergedChannels);
  // With -b isql stops at the first error and reports it in its exit code, so a half-run script
  // cannot pass as a measurement.
  isql.start(QStringLiteral("isql-fb"),
             {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), scriptPath});
  // There is no time limit on the wait. A program that could not be started, a crash and a
  // non-zero exit code all end in the exception, whose text holds both output channels because
  // they were merged.
  if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
    throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
  }
}

}  // namespace

void runFirstStart(const Context& context, Harness& harness) {
  // The goal applies to program time over isql time: 2.1 s against 2.0 s gives 1.05 and meets it,
  // 2.4 s against 2.0 s gives 1.2 and does not.
  const int row = harness.add(QStringLiteral("first start: create + both scripts"),
                              QStringLiteral("isql-fb, same statements"), Unit::Seconds, {Goal::AtMost, 1.1});
  const QDir work(context.workDir);
  const QString ours = work.filePath(QStringLiteral("first-start.fdb"));
  const QString theirs = work.filePath(QStringLiteral("first-start-isql.fdb"));
  const QString scriptPath = work.filePath(QStringLiteral("first-start.sql"));
  {
    // Written once, since the script names the same database file in every repetition. The block
    // closes the file, so its contents are on disk before isql reads them.
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error("Cannot write the isql script.");
    f.write(isqlScript(theirs).toUtf8());
  }
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    // Both sides must create their database, and CREATE DATABASE refuses a file that exists. In
    // the first repetition there is normally nothing to remove.
    QFile::remove(ours);
    QFile::remove(theirs);
    const double program = Harness::seconds([&] { createLikeTheProgram(context, ours); });
    const double isql = Harness::seconds([&] { runIsql(context, scriptPath); });
    harness.record(row, program, isql);
    progress()
        << QStringLiteral("first start %1: program %2 s, isql %3 s").arg(rep + 1).arg(program).arg(isql)
        << Qt::endl;
  }
  QFile::remove(ours);
  QFile::remove(theirs);
}

}  // namespace bench
