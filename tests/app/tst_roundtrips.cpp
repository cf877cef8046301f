#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>
#include <chrono>
#include <memory>

#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "db/connection.h"
#include "db/field.h"
#include "db/query.h"
#include "errorboxrecorder.h"
#include "datamodulestart.h"
#include "firebirdserver.h"
#include "messagerecorder.h"
#include "roundtripproxy.h"
#include "seededfolders.h"
#include "testdatabase.h"
#include "widgets/dbgrid.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Rows the demo database gains for the figures of a fuller table, made at
// the server in one statement, as an address book of a thousand cards holds them.
constexpr char kThousandAddresses[] =
    "EXECUTE BLOCK AS DECLARE i INTEGER = 0; DECLARE id BIGINT; BEGIN "
    "WHILE (i < 1000) DO BEGIN "
    "INSERT INTO ADRESS (FORENAME, SURNAME, ADRESSLINE1, POSTCODE, CITY, COUNTRY) "
    "VALUES ('Card', 'Person ' || :i, 'Road ' || :i, '1' || :i, 'Town', 'Germany') "
    "RETURNING ADRESSID INTO :id; "
    "INSERT INTO CONTACT (ADRESSID, CONTACTPOSSIBILITYID, TITLE, CONTENT1) "
    "VALUES (:id, 2, 'Phone', '+49 30 ' || :i); "
    "INSERT INTO CONTACT (ADRESSID, CONTACTPOSSIBILITYID, TITLE, CONTENT1) "
    "VALUES (:id, 1, 'Email', 'card' || :i || '@example.org'); "
    "i = i + 1; END END";

QByteArray thousandCards() {
  QByteArray cards;
  for (int i = 0; i < 1000; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Imported " + QByteArray::number(i) +
             ";Card;;;\r\nFN:Card Imported " + QByteArray::number(i) + "\r\nADR:;;Lane " +
             QByteArray::number(i) + ";Harbour;;2" + QByteArray::number(i) +
             ";Germany\r\nTEL:+49 40 " + QByteArray::number(100000 + i) + "\r\nEMAIL:imported" +
             QByteArray::number(i) + "@example.org\r\nEND:VCARD\r\n";
  return cards;
}

struct Bounds {
  qint64 start = 0;
  int startConnections = 0;
  qint64 step = 0;
  qint64 post = 0;
  qint64 refresh = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Bounds)

// How often the program waits for a Firebird server on a network: a relay
// between the program and a server of the test's own counts the round trips
// of each action. The counts are the same on every run, so they are held to
// upper bounds; what they cost in time is the benchmark's business.
class TestRoundTrips : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void windowActions_data();
  void windowActions();
  void importAndExport();

 private:
  // Lets the window's queued and background work run until the relay has
  // seen no traffic for a while, and gives the round trips since `reset`.
  qint64 settledTrips();
  struct Run {
    int exitCode = -1;
    QString out;
    QString err;
  };
  Run runProgram(const QString& folder, const QStringList& arguments);
  QString serverCopy(const QString& name);

  testsupport::SeededFolders m_folders;
  std::unique_ptr<testsupport::FirebirdServer> m_server;
  std::unique_ptr<testsupport::RoundTripProxy> m_proxy;
  QString m_seeded;
};

void TestRoundTrips::initTestCase() {
  if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
  QStandardPaths::setTestModeEnabled(true);
  QSettings().remove(u"Window"_s);
  testsupport::loadClientFromBuild();
  m_folders.seed();
  // Opened once, so that the schema steps of a first open are not counted
  // as the cost of every start.
  const QString folder = m_folders.next();
  testsupport::openedDataModule(folder).reset();
  m_seeded = testsupport::databaseIn(folder);
  m_server = std::make_unique<testsupport::FirebirdServer>();
  m_proxy = std::make_unique<testsupport::RoundTripProxy>(m_server->port());
  qputenv("ISC_PASSWORD", m_server->password().toUtf8());
}

void TestRoundTrips::cleanupTestCase() {
  m_proxy.reset();
  m_server.reset();
  qunsetenv("ISC_PASSWORD");
}

QString TestRoundTrips::serverCopy(const QString& name) {
  const QString path = QDir(m_server->dataFolder()).filePath(name);
  if (!QFile::copy(m_seeded, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
    qFatal("the database cannot be copied for the server");
  return path;
}

qint64 TestRoundTrips::settledTrips() {
  for (int quiet = 0; quiet < 3;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    quiet = m_proxy->waitUntilQuiet(250ms, 250ms) ? quiet + 1 : 0;
  }
  QCoreApplication::processEvents();
  const testsupport::RoundTripProxy::Counts counts = m_proxy->counts();
  QStringList perConnection;
  for (qint64 n : counts.perConnection) perConnection << QString::number(n);
  qInfo("  (%s on %d new connections)", qPrintable(perConnection.join(u", "_s)), counts.connections);
  return counts.roundTrips;
}

TestRoundTrips::Run TestRoundTrips::runProgram(const QString& folder, const QStringList& arguments) {
  const QString program = folder + u"brisvane"_s;
  if (!QFile::exists(program) && !QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), program))
    qFatal("the program cannot be copied");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(u"DISPLAY"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);
  env.remove(u"QT_QPA_PLATFORM"_s);
  env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
  p.setProcessEnvironment(env);
  p.start(program, arguments);
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    return {-2, u"(did not end)"_s, QString()};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

void TestRoundTrips::windowActions_data() {
  QTest::addColumn<bool>("thousandMore");
  QTest::addColumn<Bounds>("bounds");
  // start: connect, read both grids' first rows and the record count, until
  // the window is idle; step: Down in the address grid; post: CITY changed
  // and posted by Down (the update, the row as the server stored it, the
  // step); refresh: F5 in the address grid.
  // The goals: start 12 on 2 connections, step 1, post 3, refresh 3. Start
  // stands at 38 today (8 for the attach and its schema check, the rest for
  // opening the datasets and the window's features, among them the wait for
  // other users' changes, and the count's own attachment), the post at 7
  // (its transaction, the update that returns the row, the commit, the next
  // address's contacts, and the wait for others' changes queued again after
  // the event of one's own commit), the refresh at 1 and 3 (the count). One
  // more is allowed for post and refresh: on a busy machine the grid's
  // read-ahead of further rows may fall into the action.
  QTest::newRow("demo") << false << Bounds{38, 2, 1, 8, 4};
  QTest::newRow("1,043 addresses") << true << Bounds{38, 2, 1, 8, 4};
}

void TestRoundTrips::windowActions() {
  QFETCH(bool, thousandMore);
  QFETCH(Bounds, bounds);
  const QString database = serverCopy(thousandMore ? u"LARGER.FDB"_s : u"DEMO.FDB"_s);
  if (thousandMore) {
    db::Connection filler;
    testsupport::configure(filler, m_server->databaseName(database), false);
    filler.Connect();
    filler.ExecuteDirect(QString::fromLatin1(kThousandAddresses));
    QCOMPARE(filler.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt(), 1043);
    filler.Disconnect();
  }
  const QString folder = m_folders.next(true, false);
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" +
                                             m_proxy->databaseName(database).toUtf8() + "\n");
  testsupport::MessageRecorder messages;
  testsupport::ErrorBoxRecorder errors;

  m_proxy->reset();
  auto data = std::make_unique<TQuorinBRDataModule>(folder);
  const qint64 moduleTrips = m_proxy->roundTrips();
  auto window = CreateMainWindow();
  const qint64 windowTrips = m_proxy->roundTrips();
  window->show();
  window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window.get()));
  const qint64 start = settledTrips();
  const testsupport::RoundTripProxy::Counts started = m_proxy->counts();
  QStringList perConnection;
  for (qint64 n : started.perConnection) perConnection << QString::number(n);
  qInfo("start: %lld round trips on %d connections (%s; data module %lld, window %lld)", start,
        started.connections, qPrintable(perConnection.join(u", "_s)), moduleTrips, windowTrips);
  QVERIFY2(data->ZQuery1->Active() && data->ZQuery2->Active(), qPrintable(errors.texts.join(u'\n')));

  widgets::DBGrid* grid = window->DBGrid1;
  grid->setFocus();
  QCOMPARE(grid->currentIndex().row(), 0);
  m_proxy->reset();
  QTest::keyClick(grid, Qt::Key_Down);
  const qint64 step = settledTrips();
  qInfo("master step: %lld round trips", step);
  QCOMPARE(grid->currentIndex().row(), 1);
  const qint64 second = data->ZQuery1ADRESSID->AsLargeInt();
  QCOMPARE(window->DBGrid2->model()->rowCount(),
           data->ZConnectionMain
               ->SelectRows(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {second})
               .value(0)
               .value(0)
               .toInt());

  m_proxy->reset();
  data->ZQuery1->Edit();
  data->ZQuery1CITY->setValue(u"Newtown"_s);
  QTest::keyClick(grid, Qt::Key_Down);
  const qint64 post = settledTrips();
  qInfo("edit posted by Down: %lld round trips", post);
  QCOMPARE(grid->currentIndex().row(), 2);
  QCOMPARE(data->ZConnectionMain->SelectRows(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {second})
               .value(0)
               .value(0)
               .toString(),
           u"Newtown"_s);

  QAction* refresh = window->findChild<QAction*>(u"RefreshAction"_s);
  QVERIFY(refresh);
  m_proxy->reset();
  QTest::keyClick(grid, Qt::Key_F5);
  const qint64 refreshed = settledTrips();
  qInfo("refresh: %lld round trips", refreshed);
  QCOMPARE(grid->currentIndex().row(), 2);

  QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join(u'\n')));
  QVERIFY2(refreshed > 0, "F5 reached the server");
  QVERIFY2(start <= bounds.start, qPrintable(QString::number(start)));
  QVERIFY2(started.connections <= bounds.startConnections, qPrintable(QString::number(started.connections)));
  QVERIFY2(step <= bounds.step, qPrintable(QString::number(step)));
  QVERIFY2(post <= bounds.post, qPrintable(QString::number(post)));
  QVERIFY2(refreshed <= bounds.refresh, qPrintable(QString::number(refreshed)));
  window.reset();
  data.reset();
}

void TestRoundTrips::importAndExport() {
  const QString database = serverCopy(u"EXCHANGE.FDB"_s);
  const QString folder = m_folders.next(true, false);
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" +
                                             m_proxy->databaseName(database).toUtf8() + "\n");
  const QString cards = m_folders.filePath(u"thousand.vcf"_s);
  {
    QFile file(cards);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(thousandCards()) > 0);
  }
  m_proxy->reset();
  const Run imported = runProgram(folder, {u"--import"_s, cards});
  QCOMPARE(imported.exitCode, 0);
  QVERIFY2(imported.out.startsWith(u"1000 addresses added, 0 updated, 0 skipped; 2000 contacts added"_s),
           qPrintable(imported.out + imported.err));
  const qint64 importTrips = m_proxy->roundTrips();
  qInfo("--import of 1,000 cards with 2,000 contacts: %lld round trips", importTrips);
  // Rows go in groups of one statement each, 25 addresses and 50 contacts:
  // 59 with the program's start, within the goal of one per 50 rows.
  QVERIFY2(importTrips <= 60, qPrintable(QString::number(importTrips)));

  m_proxy->reset();
  const QString out = m_folders.filePath(u"all.vcf"_s);
  const Run exported = runProgram(folder, {u"--export"_s, out});
  QCOMPARE(exported.exitCode, 0);
  QCOMPARE(exported.out, u"1043 addresses written to %1.\n"_s.arg(out));
  const qint64 exportTrips = m_proxy->roundTrips();
  qInfo("--export of 1,043 addresses: %lld round trips", exportTrips);
  // Cursors in batches, extras asked only of the addresses that have them:
  // 28 with the program's start.
  QVERIFY2(exportTrips <= 30, qPrintable(QString::number(exportTrips)));
}

QTEST_MAIN(TestRoundTrips)
#include "tst_roundtrips.moc"
