// The first start: creating the database and running both scripts, against
// Firebird's own isql running the same statements with a commit after each;
// each in a fresh process, so both pay for loading the client and the engine.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "harness.h"
#include "platform/messagesink.h"
#include "data/quorinbrmaindata.h"
#include "db/scriptrunner.h"
#include "data/sqlscripts.h"
#include "timedprobe.h"

namespace bench {

namespace {

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// Splits a script resource with the program's own ScriptRunner, so isql receives the same
// statement boundaries. The caller picks the mode for each script: dtDefault for the first,
// dtEmptyLine for the second.
QStringList statementsOf(const char* resource, db::DelimiterType mode) {
  db::ScriptRunner runner;
  runner.setDelimiter(QStringLiteral(";"));
  runner.setCleanupStatements(true);
  runner.setDelimiterType(mode);
  runner.Script() = data::loadScriptLines(QString::fromLatin1(resource));
  return runner.Statements();
}

// Makes an SQL string literal by doubling inner quotes: /tmp/it's becomes '/tmp/it''s'. The
// parameter is a copy because replace() edits it in place.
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
  // Trigger bodies contain semicolons of their own, so isql must look for ^ instead. Each SET TERM
  // line is itself ended by the terminator still in force, hence the ; here and the ^ on the line
  // that switches back.
  s << "SET TERM ^ ;\n";
  for (const QString& statement : statementsOf(data::strHolder2Path, db::DelimiterType::dtEmptyLine)) {
    s << statement << "^\nCOMMIT^\n";
  }
  s << "SET TERM ; ^\n";
  s.flush();
  return text;
}

// Messages of the first start would wait for a user; here they only count.
class SilentSink : public platform::MessageSink {
 public:
  void showMessage(const QString&) override { ++m_shown; }
  int shown() const { return m_shown; }

 private:
  int m_shown = 0;
};

// Runs the script to its end with no time limit and throws on a failed start, a crash or a nonzero
// exit code.
void runIsql(const Context& context, const QString& scriptPath) {
  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), context.clientDir);
  env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
  isql.setProcessEnvironment(env);
  // Merging stderr into stdout lets readAll() below put isql's error text into the exception.
  isql.setProcessChannelMode(QProcess::MergedChannels);
  // -b makes isql stop at the first error and exit with a nonzero code; without it a half-run
  // script could pass as a valid timing.
  isql.start(QStringLiteral("isql-fb"),
             {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), scriptPath});
  if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
    throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
  }
}

}  // namespace

// Constructing the module performs the first start, so the sink has to be installed before it. The
// inner braces destroy the module while the sink is still installed, and the sink is withdrawn
// before this local object goes away. Exactly one message counts as success: 0 or 2 both return 1.
int firstStartProbe(const QString& folder) {
  SilentSink sink;
  platform::setMessageSink(&sink);
  { TQuorinBRDataModule module(folder); }
  platform::setMessageSink(nullptr);
  if (sink.shown() != 1) {
    QTextStream(stderr) << "The first start did not report a new database." << Qt::endl;
    return 1;
  }
  return 0;
}

void runFirstStart(const Context& context, Harness& harness) {
  // The goal is a ratio: 2.1 s against 2.0 s gives 1.05 and meets it.
  const int row = harness.add(QStringLiteral("first start: create + both scripts"),
                              QStringLiteral("isql-fb, same statements"), Unit::Seconds, {Goal::AtMost, 1.1});
  const QDir work(context.workDir);
  const QString theirs = work.filePath(QStringLiteral("first-start-isql.fdb"));
  const QString scriptPath = work.filePath(QStringLiteral("first-start.sql"));
  {
    // The enclosing block closes the file, so the whole script is written out before isql reads
    // it.
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error("Cannot write the isql script.");
    f.write(isqlScript(theirs).toUtf8());
  }
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const QString folder = work.filePath(QStringLiteral("first-start-%1").arg(rep));
    layOutApplicationFolder(folder, context.clientDir);
    // The script names this same file in every repetition, and CREATE DATABASE fails if it already
    // exists.
    QFile::remove(theirs);
    const auto [program, isql] = Harness::interleaved(
        rep,
        [&] {
          return timedProbe(context, {QStringLiteral("--probe"), QStringLiteral("first-start"), folder});
        },
        [&] { return Harness::seconds([&] { runIsql(context, scriptPath); }); });
    // Laying out and removing the folder both stay outside the measured calls.
    QDir(folder).removeRecursively();
    harness.record(row, program, isql);
    progress()
        << QStringLiteral("first start %1: program %2 s, isql %3 s").arg(rep + 1).arg(program).arg(isql)
        << Qt::endl;
  }
  QFile::remove(theirs);
}

}  // namespace bench
