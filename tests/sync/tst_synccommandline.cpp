/*
 * Runs the program as a child process against a temporary Firebird database and a local Radicale
 * server, and judges it by exit code, standard output and standard error. A template database is
 * built once; before each test it is copied and a new server started, so no test sees another's
 * records or cards. Tests change the server side through a CardDAV peer and the local side through
 * a direct connection, then start the program again and compare what it reports. Exit code 2 is
 * expected for wrong usage, 1 for a sync that fails, 0 for success.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "radicaleserver.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

struct Run {
  // Stays -1 for a run that crashed or was killed, so it can't pass for one of the expected codes
  // 0, 1 and 2.
  int exitCode = -1;
  QString out;
  QString err;
};

// City is the fourth of the seven ADR parts, hence three semicolons on either side: Bonn gives
// ";;;Bonn;;;". Nothing is escaped, so the arguments must not contain semicolons, commas or line
// breaks.
QByteArray card(const QString& uid, const QString& surname, const QString& city) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nFN:" + surname.toUtf8() +
         "\r\nN:" + surname.toUtf8() + ";;;;\r\nADR;TYPE=WORK:;;;" + city.toUtf8() +
         ";;;\r\nEND:VCARD\r\n";
}

}  // namespace

// --sync-setup and --sync as a script runs them: the real program, a real
// Radicale, the password from the environment.
class TestSyncCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void wrongUsage_data();
  void wrongUsage();
  void setUpThenSync();
  void conflictsAreReported();
  void failuresSayWhatFailed_data();
  void failuresSayWhatFailed();

 private:
  Run run(const QStringList& arguments, const QString& password);
  std::unique_ptr<db::Connection> open();

  QTemporaryDir m_templates;
  // Path of the template. Despite the name it holds one record once initTestCase() is through.
  QString m_empty;
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_database;
  std::unique_ptr<testsupport::RadicaleServer> m_server;
  std::unique_ptr<testsupport::CardDavPeer> m_peer;
};

std::unique_ptr<db::Connection> TestSyncCommandLine::open() {
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, m_database, false);
  c->Connect();
  return c;
}

void TestSyncCommandLine::initTestCase() {
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  // run() hands on a copy of this process's environment, so the variable is gone for the started
  // program as well.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_empty = testsupport::emptyDatabase(m_templates.path());
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, m_empty, false);
  c->Connect();
  // The only local record in each test's copy; it is the "1 sent" of the first sync.
  c->ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES ('Erika', 'Mustermann', 'Köln')"_s);
}

void TestSyncCommandLine::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  m_database = m_dir->filePath(u"db.fdb"_s);
  testsupport::copyDatabase(m_empty, m_database);
  m_server = std::make_unique<testsupport::RadicaleServer>();
  m_peer = std::make_unique<testsupport::CardDavPeer>(m_server->addressBookUrl(), m_server->user(),
                                                       m_server->password());
}

void TestSyncCommandLine::cleanup() {
  // Reverse order of init(): the peer talks to the server, so it goes first, and the directory
  // with the database goes last.
  m_peer.reset();
  m_server.reset();
  m_dir.reset();
}

// A null password leaves the variable unset, while an empty but non-null one would set it to an
// empty value.
Run TestSyncCommandLine::run(const QStringList& arguments, const QString& password) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A value inherited from the caller's shell would otherwise defeat the test without a password.
  env.remove(u"BRISVANE_SYNC_PASSWORD"_s);
  if (!password.isNull()) env.insert(u"BRISVANE_SYNC_PASSWORD"_s, password);
  // No keyring to ask: the session bus is out of reach.
  env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(BRISVANE_EXECUTABLE), QStringList{u"--database"_s, m_database} + arguments);
  // Two minutes at most. The second wait collects the killed process, whose exit status is then no
  // longer NormalExit, which gives -1.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

void TestSyncCommandLine::wrongUsage_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("says");
  QTest::newRow("user without setup") << QStringList{u"--sync"_s, u"--sync-user"_s, u"anna"_s}
                                      << u"--sync-setup"_s;
  QTest::newRow("setup without user") << QStringList{u"--sync-setup"_s, u"https://example.org/"_s}
                                      << u"--sync-user"_s;
  QTest::newRow("sync and export") << QStringList{u"--sync"_s, u"--export"_s, u"x.vcf"_s} << u"--sync"_s;
  QTest::newRow("no URL") << QStringList{u"--sync-setup"_s, u"ftp://example.org/"_s, u"--sync-user"_s, u"a"_s}
                          << u"ftp://example.org/"_s;
}

void TestSyncCommandLine::wrongUsage() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, says);
  // The right password is supplied, so its absence can't be the reason for the refusal.
  const Run r = run(arguments, m_server->password());
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.err.contains(says), qPrintable(r.err));
  QVERIFY(r.out.isEmpty());
}

void TestSyncCommandLine::setUpThenSync() {
  const QString url = m_server->baseUrl().toString();
  const Run setup = run({u"--sync-setup"_s, url, u"--sync-user"_s, m_server->user()}, m_server->password());
  QVERIFY2(setup.exitCode == 0, qPrintable(setup.err));
  // Setup was given only the base URL, so the address book's path in the output shows that the
  // program found it by itself.
  QVERIFY2(setup.out.contains(m_server->addressBookUrl().path()), qPrintable(setup.out));
  // Added after setup and before the first sync, so there is one new record on each side: Schulz
  // comes in, Mustermann goes out, and the server ends up with two cards.
  m_peer->put(u"p1.vcf"_s, card(u"p1"_s, u"Schulz"_s, u"Bonn"_s));

  const Run first = run({u"--sync"_s}, m_server->password());
  QVERIFY2(first.exitCode == 0, qPrintable(first.err));
  QCOMPARE(first.out, u"1 received, 1 sent, 0 deleted, 0 conflicts.\n"_s);
  QCOMPARE(m_peer->names().size(), 2);
  const Run again = run({u"--sync"_s}, m_server->password());
  // Nothing changed in between, so all zeros shows that the first run remembered what it had
  // exchanged.
  QCOMPARE(again.out, u"0 received, 0 sent, 0 deleted, 0 conflicts.\n"_s);
}

void TestSyncCommandLine::conflictsAreReported() {
  QCOMPARE(run({u"--sync-setup"_s, m_server->addressBookUrl().toString(), u"--sync-user"_s, m_server->user()},
               m_server->password())
               .exitCode,
           0);
  QCOMPARE(run({u"--sync"_s}, m_server->password()).exitCode, 0);
  // The server's book started without cards, so the first name is the record just sent.
  const QString name = m_peer->names().value(0);
  QByteArray text = m_peer->get(name);
  text.replace("Köln", "Aachen");
  m_peer->put(name, text);
  // Needs no WHERE, as there is one row. The temporary connection is destroyed at the end of this
  // statement, before the program opens the database.
  open()->ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Bonn'"_s);

  const Run r = run({u"--sync"_s}, m_server->password());
  QCOMPARE(r.exitCode, 0);
  const QStringList out = r.out.split(u'\n', Qt::SkipEmptyParts);
  // Both sides changed the city since the last sync. The server's card is taken in and the local
  // one is not sent; the next line must name both cities, so the user can see what was at odds.
  QCOMPARE(out.value(0), u"1 received, 0 sent, 0 deleted, 1 conflict."_s);
  QVERIFY2(out.value(1).contains(u"Bonn"_s) && out.value(1).contains(u"Aachen"_s), qPrintable(r.out));
}

void TestSyncCommandLine::failuresSayWhatFailed_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<bool>("setUp");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("says");
  QTest::newRow("no account") << QStringList{u"--sync"_s} << false << u"x"_s << u"--sync-setup"_s;
  QTest::newRow("wrong password") << QStringList{u"--sync"_s} << true << u"wrong-password-123"_s
                                  << u"127.0.0.1"_s;
  // QString() is null, so run() leaves the variable out altogether.
  QTest::newRow("no password at all") << QStringList{u"--sync"_s} << true << QString() << u"BRISVANE_SYNC_PASSWORD"_s;
}

void TestSyncCommandLine::failuresSayWhatFailed() {
  QFETCH(QStringList, arguments);
  QFETCH(bool, setUp);
  QFETCH(QString, password);
  QFETCH(QString, says);
  // Setup always gets the right password, so the wrong or missing one is first met by the sync
  // under test.
  if (setUp)
    QCOMPARE(run({u"--sync-setup"_s, m_server->baseUrl().toString(), u"--sync-user"_s, m_server->user()},
                 m_server->password())
                 .exitCode,
             0);
  const Run r = run(arguments, password);
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.err.contains(says), qPrintable(r.err));
  // "x" is exempt because a single letter can turn up in any message.
  if (!password.isEmpty()) QVERIFY(!r.err.contains(password) || password == u"x"_s);
  QVERIFY(!r.err.contains(m_server->password()));
}

// No GUI application is created, so the tests need no display. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSyncCommandLine)
#include "tst_synccommandline.moc"
