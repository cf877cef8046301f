/*
 * Drives db::Connection through creating, attaching, statements, commits and closing, against
 * database files in one temporary folder. A slot fills its Connection with testsupport::configure,
 * whose last argument says whether Connect may create the file, and then calls Connect. Expected
 * failures arrive as DatabaseError, and the slots check its text or codes as well as the state in
 * which the connection and the data are left. Where it matters what was really committed, a second
 * Connection on the same file looks. The commit failures come from testsupport::commitfault, which
 * is installed, armed and disarmed in that order.
 */
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "commitfault.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/query.h"
#include "db/scriptrunner.h"
#include "testdatabase.h"

using db::Connection;
using db::DatabaseError;

class TestConnection : public QObject {
  Q_OBJECT

 private slots:
  // First: the engine takes the signals when it starts in this process.
  void terminationSignalsStayTheProgramsOwn();
  void createsDatabaseThroughTheCreationEntry();
  void clientLibraryErrorsNameThePath_data();
  void clientLibraryErrorsNameThePath();
  void badDatabasesAreClearErrors_data();
  void badDatabasesAreClearErrors();
  void connectAndDisconnectAreIdempotent();
  void autoCommitIsSeenByASecondConnection();
  void parametersNeverBecomeSql();
  void refusedStatementCarriesServerMessageAndCodes();
  void gbakBacksUpWhileTheDatabaseIsOpen();
  void scriptRunsInOrderAndStopsAtFirstFailure();
  void failedCommitInDisconnectKeepsTheWorkAndIsReported();
  void failedAutoCommitStoresNothingAndIsReported();

 private:
  // Shared by the slots, so a database needs a file name no other slot uses. The folder goes when
  // the test object does, at the end of the run.
  QTemporaryDir m_dir;
};

void TestConnection::createsDatabaseThroughTheCreationEntry() {
  // A folder name with a quote and a blank, and a password with a quote: both
  // must survive the quoting of the creation statement.
  const QString folder = m_dir.filePath(QStringLiteral("Team's Data"));
  QVERIFY(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/NEW.FDB");
  Connection c;
  testsupport::configure(c, path, false);
  c.setPassword(QStringLiteral("pa'ss"));
  // The entry carries the password as well as the path, so it is built after setPassword; built
  // earlier it would hold a different one.
  c.Properties().append(testsupport::createEntry(path, c.Password()));
  c.Connect();
  QVERIFY(c.Connected());
  QVERIFY(QFile::exists(path));
  const auto rows = c.SelectRows(
      QStringLiteral("SELECT m.MON$PAGE_SIZE, TRIM(d.RDB$CHARACTER_SET_NAME) FROM MON$DATABASE m CROSS JOIN "
                     "RDB$DATABASE d"));
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0][0].toLongLong(), 8192);
  QCOMPARE(rows[0][1].toString(), QStringLiteral("UTF8"));
  c.Disconnect();
  QVERIFY(!c.Connected());

  // Later connects without the entry attach to the file that is there.
  c.Properties().clear();
  c.Connect();
  QVERIFY(c.Connected());
}

void TestConnection::clientLibraryErrorsNameThePath_data() {
  QTest::addColumn<QString>("library");
  QTest::addColumn<QStringList>("fragments");
  QTest::newRow("missing") << m_dir.filePath(QStringLiteral("fb464/libfbclient.so"))
                           << QStringList{"does not exist"};
  QFile junk(m_dir.filePath(QStringLiteral("libjunk.so")));
  // Thirteen bytes are fewer than an ELF header needs, which makes the loader answer with "file
  // too short". The file is flushed and closed when junk goes out of scope, before the test slot
  // uses it.
  if (junk.open(QIODevice::WriteOnly)) junk.write("not a library");
  // The loader's own reason is kept in the message.
  QTest::newRow("not a library") << junk.fileName() << QStringList{"cannot be loaded", "file too short"};
  // A genuine shared library passes the loader, so this row reaches the check that comes after
  // loading.
  QTest::newRow("not a Firebird client")
      << QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6")
      << QStringList{"is not a Firebird client"};
}

void TestConnection::clientLibraryErrorsNameThePath() {
  QFETCH(QString, library);
  QFETCH(QStringList, fragments);
  Connection c;
  testsupport::configure(c, m_dir.filePath(QStringLiteral("none.fdb")), false);
  c.setLibraryLocation(library);
  try {
    c.Connect();
    QFAIL("Connect succeeded");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(library), qPrintable(e.message()));
    for (const QString& fragment : fragments)
      QVERIFY2(e.message().contains(fragment), qPrintable(e.message()));
  }
  QVERIFY(!c.Connected());
}

void TestConnection::badDatabasesAreClearErrors_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("create");
  QTest::newRow("missing folder, create") << m_dir.filePath(QStringLiteral("no/such/folder/X.FDB")) << true;
  QTest::newRow("missing file, attach") << m_dir.filePath(QStringLiteral("absent.fdb")) << false;
  // This file exists, unlike those of the two rows above, so the test slot takes the branch that
  // compares its bytes before and after.
  QFile notDb(m_dir.filePath(QStringLiteral("text.fdb")));
  if (notDb.open(QIODevice::WriteOnly)) notDb.write(QByteArray(20000, 'x'));
  QTest::newRow("not a database") << notDb.fileName() << false;
}

void TestConnection::badDatabasesAreClearErrors() {
  QFETCH(QString, path);
  QFETCH(bool, create);
  // Read before Connect can touch the file. An empty array stands for a file that is not there, so
  // a data row with a file must give it content.
  const QByteArray before = QFile::exists(path) ? [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }() : QByteArray();
  Connection c;
  testsupport::configure(c, path, create);
  try {
    c.Connect();
    QFAIL("Connect succeeded");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(QFileInfo(path).fileName()), qPrintable(e.message()));
    QVERIFY(e.gdsCode() != 0);
  }
  QVERIFY(!c.Connected());
  // Nothing half-done: a file that was there is unchanged, none was made.
  if (before.isEmpty()) {
    QVERIFY(!QFile::exists(path));
  } else {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
  }
}

void TestConnection::connectAndDisconnectAreIdempotent() {
  Connection c;
  testsupport::configure(c, m_dir.filePath(QStringLiteral("idem.fdb")), true);
  c.Disconnect();  // closed: nothing happens
  c.Connect();
  c.Properties().clear();
  c.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY, NAME VARCHAR(10))"));
  c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (1, 'a')"));
  db::Query q;
  q.setConnection(&c);
  q.setSQL(QStringLiteral("SELECT * FROM T"));
  q.Open();
  c.Connect();  // connected: nothing happens, the dataset stays open
  QVERIFY(q.Active());
  c.Disconnect();
  // Closing the connection has closed the dataset that hangs on it; nothing here called Close on
  // the Query.
  QVERIFY(!q.Active());
  QVERIFY(!c.Connected());
  c.Disconnect();
}

void TestConnection::autoCommitIsSeenByASecondConnection() {
  const QString path = m_dir.filePath(QStringLiteral("auto.fdb"));
  Connection a, b;
  testsupport::configure(a, path, true);
  a.Connect();
  a.Properties().clear();
  a.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY)"));
  // b may only attach, so it is configured and connected after a has created the file and the
  // table.
  testsupport::configure(b, path, false);
  b.Connect();
  a.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (?)"), {42});
  // value() yields a default for a missing row, so an invisible insert fails the comparison with 0
  // against 42 instead of indexing past the end.
  QCOMPARE(b.SelectRows(QStringLiteral("SELECT ID FROM T")).value(0).value(0).toLongLong(), 42);
}

void TestConnection::parametersNeverBecomeSql() {
  const QString path = m_dir.filePath(QStringLiteral("params.fdb"));
  Connection c;
  testsupport::configure(c, path, true);
  c.Connect();
  c.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT, NAME VARCHAR(40))"));
  // Pasted into the statement, the quote and bracket would end the VALUES list, the DELETE would
  // follow and the dashes would hide the rest. The umlauts check that the text keeps its encoding
  // on the way there and back.
  const QString hostile = QStringLiteral("x'); DELETE FROM T; --ÄÖÜß");
  c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {1, QStringLiteral("keep")});
  c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {2, hostile});
  // An invalid QVariant is bound as NULL, which the isNull check on the third row confirms.
  c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {3, QVariant()});
  const auto rows = c.SelectRows(QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID"));
  QCOMPARE(rows.size(), 3);
  QCOMPARE(rows[1][1].toString(), hostile);
  QVERIFY(rows[2][1].isNull());
  QVariantList returned;
  // The return value counts the changed rows, while the RETURNING values go to the list passed by
  // pointer.
  QCOMPARE(
      c.ExecuteDirect(QStringLiteral("UPDATE T SET NAME = ? WHERE ID = ? RETURNING ID"), {"y", 1}, &returned),
      1);
  QCOMPARE(returned.value(0).toLongLong(), 1);
}

void TestConnection::refusedStatementCarriesServerMessageAndCodes() {
  Connection c;
  testsupport::configure(c, m_dir.filePath(QStringLiteral("refused.fdb")), true);
  c.Connect();
  c.ExecuteDirect(QStringLiteral("CREATE TABLE T (NAME VARCHAR(3))"));
  try {
    // Seven characters do not fit VARCHAR(3), so the server refuses the row and the table stays
    // empty.
    c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (?)"), {QStringLiteral("toolong")});
    QFAIL("the server accepted an over-long value");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(QStringLiteral("truncation")), qPrintable(e.message()));
    QVERIFY(e.sqlCode() < 0);
    QCOMPARE(e.gdsCode(), 335544569L);                // isc_dsql_error, the head of the server's status
    QCOMPARE(e.sqlState(), QStringLiteral("22001"));  // string data, right truncation
  }
  QVERIFY(c.SelectRows(QStringLiteral("SELECT * FROM T")).isEmpty());
}

void TestConnection::gbakBacksUpWhileTheDatabaseIsOpen() {
  const QString path = m_dir.filePath(QStringLiteral("busy.fdb"));
  Connection c;
  testsupport::configure(c, path, true);
  c.Connect();
  c.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY)"));
  c.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (7)"));
  QVERIFY(c.Connected());
  QProcess gbak;
  // Puts gbak's error text into what readAll returns, so that the exit code check can print it.
  gbak.setProcessChannelMode(QProcess::MergedChannels);
  gbak.start(QStringLiteral(BRISVANE_TEST_CLIENT_DIR "/gbak"),
             {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path,
              m_dir.filePath(QStringLiteral("busy.fbk"))});
  // exitCode means something only after the process has ended. A gbak that does not start also
  // returns false here, and so does one still running after 120000 ms.
  QVERIFY(gbak.waitForFinished(120000));
  QVERIFY2(gbak.exitCode() == 0, gbak.readAll().constData());
  QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("busy.fbk"))).size() > 0);
}

void TestConnection::scriptRunsInOrderAndStopsAtFirstFailure() {
  Connection c;
  testsupport::configure(c, m_dir.filePath(QStringLiteral("script.fdb")), true);
  c.Connect();
  db::ScriptRunner runner;
  runner.setConnection(&c);
  runner.Script() = QStringList{
      QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY, S VARCHAR(10));"),
      QStringLiteral("INSERT INTO T VALUES (1, 'a;b');  /* ; */"),
      QStringLiteral("INSERT INTO T VALUES (1, 'dup');"),
      QStringLiteral("INSERT INTO T VALUES (3, 'never');"),
  };
  // The second statement has a semicolon inside the literal and another inside the comment.
  // Splitting at either would give more than four statements.
  QCOMPARE(runner.Statements().size(), 4);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, runner.Execute());
  // The table and the first row were committed one by one; the rest never ran.
  const auto rows = c.SelectRows(QStringLiteral("SELECT ID, S FROM T ORDER BY ID"));
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0][1].toString(), QStringLiteral("a;b"));
}

void TestConnection::failedCommitInDisconnectKeepsTheWorkAndIsReported() {
  const QString path = m_dir.filePath(QStringLiteral("commitfault.fdb"));
  Connection victim, other;
  testsupport::configure(victim, path, true);
  victim.Connect();
  victim.Properties().clear();
  testsupport::commitfault::install(victim);
  victim.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY)"));
  testsupport::configure(other, path, false);
  other.Connect();
  db::Query q;
  q.setConnection(&victim);
  q.setSQL(QStringLiteral("SELECT * FROM T"));
  q.Open();

  // From here the insert stays in an open transaction, and committing it is left to Disconnect.
  victim.setAutoCommit(false);
  victim.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (1)"));
  // Armed after the table and the row are in, so that the fault meets the commit in Disconnect and
  // not an earlier one.
  testsupport::commitfault::arm(victim, other);
  try {
    victim.Disconnect();
    QFAIL("Disconnect reported success although its commit failed");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(testsupport::commitfault::message()), qPrintable(e.message()));
    QVERIFY(!e.sqlState().isEmpty());
  }
  // Nothing happened: still attached, the dataset open, the row pending.
  QVERIFY(victim.Connected());
  QVERIFY(q.Active());
  QVERIFY(other.SelectRows(QStringLiteral("SELECT ID FROM T")).isEmpty());

  testsupport::commitfault::disarm(other);
  // The second try commits the row inserted before the first. Had the failed Disconnect rolled it
  // back, other would find no row and the last comparison would be 0 against 1.
  victim.Disconnect();
  QVERIFY(!victim.Connected());
  QVERIFY(!q.Active());
  QCOMPARE(other.SelectRows(QStringLiteral("SELECT ID FROM T")).value(0).value(0).toLongLong(), 1);
}

void TestConnection::failedAutoCommitStoresNothingAndIsReported() {
  const QString path = m_dir.filePath(QStringLiteral("autofault.fdb"));
  Connection victim, other;
  testsupport::configure(victim, path, true);
  victim.Connect();
  victim.Properties().clear();
  testsupport::commitfault::install(victim);
  victim.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT PRIMARY KEY)"));
  testsupport::configure(other, path, false);
  other.Connect();
  db::Query q;
  q.setConnection(&victim);
  q.setSQL(QStringLiteral("SELECT * FROM T"));
  q.Open();

  // Auto commit is still on in this slot, so the fault meets the commit that ExecuteDirect makes
  // after its own statement.
  testsupport::commitfault::arm(victim);
  // A marker value: the insert itself yields ID 2, and the list must not receive it when the
  // commit then fails.
  QVariantList returned{QStringLiteral("untouched")};
  try {
    victim.ExecuteDirect(QStringLiteral("INSERT INTO T VALUES (2) RETURNING ID"), {}, &returned);
    QFAIL("ExecuteDirect reported success although its commit failed");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(testsupport::commitfault::message()), qPrintable(e.message()));
  }
  QCOMPARE(returned, QVariantList{QStringLiteral("untouched")});
  // A post through a dataset is refused the same way and keeps the input.
  q.Append();
  q.FieldByName(QStringLiteral("ID"))->setValue(3);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, q.Post());
  QCOMPARE(q.State(), db::DataSetState::dsInsert);
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 3);
  q.Cancel();
  QCOMPARE(q.RecordCount(), 0);

  testsupport::commitfault::disarm(victim);
  QVERIFY(other.SelectRows(QStringLiteral("SELECT ID FROM T")).isEmpty());
  // The refused transactions are gone, not left open behind the connection.
  victim.Disconnect();
  QVERIFY(!victim.Connected());
  // Asked again because Disconnect commits pending work: a transaction left over from a refused
  // insert would show its row now.
  QVERIFY(other.SelectRows(QStringLiteral("SELECT ID FROM T")).isEmpty());
}

namespace {
// Does nothing; the slot below needs a handler whose address it can recognise.
void ownHandler(int) {}
}  // namespace

void TestConnection::terminationSignalsStayTheProgramsOwn() {
  struct sigaction own {};
  own.sa_handler = ownHandler;
  sigaction(SIGTERM, &own, nullptr);
  struct sigaction interruptBefore {};
  sigaction(SIGINT, nullptr, &interruptBefore);
  Connection c;
  testsupport::configure(c, m_dir.filePath(QStringLiteral("signals.fdb")), true);
  c.Connect();
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  QCOMPARE(reinterpret_cast<void*>(now.sa_handler), reinterpret_cast<void*>(ownHandler));
  sigaction(SIGINT, nullptr, &now);
  QVERIFY(now.sa_handler == interruptBefore.sa_handler);
  // Puts back the default so that SIGTERM can end the process during the slots that follow.
  signal(SIGTERM, SIG_DFL);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
