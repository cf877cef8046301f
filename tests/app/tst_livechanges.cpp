/*
 * Runs the main window on a seeded database while somebody else writes to that database, and
 * checks what the window shows afterwards. start() opens the data module and the window and ends
 * by waiting for the listener; asAnotherUser() then writes from outside, and the tests poll the
 * dataset, the grid and the counters of LiveChanges and its listener until the expected state
 * appears. start() also sets m_other and m_database, which decide how the other user connects, so
 * it comes first in every test. cleanup() takes the window and data module down after each test,
 * while a server, once started, stays for the whole run.
 */
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/livechanges.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/eventlistener.h"
#include "errorof.h"
#include "seededfolders.h"
#include "server/firebirdserver.h"
#include "testdatabase.h"
#include "widgets/columnchooser.h"
#include "widgets/dbgrid.h"
#include "widgettestsupport.h"

using namespace Qt::StringLiterals;

namespace {

// In milliseconds. The QTRY macros return as soon as their condition holds, so a larger value only
// makes failures slower.
constexpr int kShownWithin = 2000;

// Server changes how the window itself connects as well. Process differs from Embedded only in
// asAnotherUser(), which then starts a child program.
enum class Other { Embedded, Server, Process };

}  // namespace

// Registers Other as a meta type for the test data column and QFETCH. The macro specialises a Qt
// template, so it stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Other)

// Another user changes, adds and deletes addresses while the window shows
// them: the window shows it by itself, keeps its row and the user's input.
// The other user is a connection of the test's own (embedded in the same
// process, or through a server), or a second process with an embedded engine
// of its own on the same lock folder.
class TestLiveChanges : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();
  void othersChangesShowAndTheRowStays_data();
  void othersChangesShowAndTheRowStays();
  void ownPostsCostNoReread();
  void anOpenEditIsKeptAndItsPostMeetsTheConflict();
  void aBurstCostsABoundedNumberOfRereads_data();
  void aBurstCostsABoundedNumberOfRereads();
  void aContactAddedByAnotherUserShows();
  void theCurrentRowDeletedByAnotherUserGivesWayToItsNeighbour();
  void closingTheDatabaseEndsTheWait();

 private:
  void start(Other other);
  // Runs statements as the other user; each commits on its own.
  void asAnotherUser(const QStringList& statements, const QVariantList& params = {});
  // The row of an address in the window's dataset, reading on as needed; -1
  // when it is not there.
  int rowOf(qint64 id);
  QString shownCity(qint64 id);
  qint64 currentAddress() const { return QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt(); }
  // Looked up afresh in the current window on each call, as every start() makes a new one; usable
  // only between start() and cleanup().
  LiveChanges& live() { return *m_window->findChild<LiveChanges*>(u"LiveChanges"_s); }
  db::EventListener& listener() { return *live().findChild<db::EventListener*>(); }
  void configureOther(db::Connection& c);

  // Members are destroyed in reverse order: window, data module, server, and last the folders that
  // hold the database files they use.
  testsupport::SeededFolders m_folders;
  std::unique_ptr<testsupport::FirebirdServer> m_server;
  Other m_other = Other::Embedded;
  QString m_database;  // as the other user names it
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestLiveChanges::initTestCase() {
  // Firebird's client can take a password from this variable, so one inherited from the shell must
  // not reach the tests.
  qunsetenv("ISC_PASSWORD");
  db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  // Keeps the tests away from the user's own settings. setPath() affects only QSettings objects
  // created after it, so it comes before any window exists.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folders.filePath(u"settings"_s));
  m_folders.seed();
}

void TestLiveChanges::cleanup() {
  // The window goes before the data module, because its grid shows the module's datasets.
  m_window.reset();
  m_dataModule.reset();
  // Undoes what start() sets for a server, so that the next embedded case begins without a
  // password.
  qunsetenv("ISC_PASSWORD");
  widgets::ColumnChooser::openSettings()->clear();
  // Errors collected during the test fail it here, even when its own checks passed.
  QCOMPARE(widgettest::app()->takeErrors(), QStringList());
}

void TestLiveChanges::cleanupTestCase() { m_server.reset(); }

void TestLiveChanges::start(Other other) {
  m_other = other;
  QString folder;
  if (other == Other::Server) {
    if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
    // Created by the first case that needs it and then shared by later ones; cleanupTestCase()
    // ends it.
    if (!m_server) m_server = std::make_unique<testsupport::FirebirdServer>();
    // The settings file written below names only the database, so the password travels by the
    // environment. It has to be set before the data module is created.
    qputenv("ISC_PASSWORD", m_server->password().toUtf8());
    const QString file = testsupport::databaseIn(m_folders.next());
    m_database = m_server->databaseName(file);
    // Two folders are in use here: the first holds the database file, this one is the application
    // folder, whose settings file names the database as the server knows it.
    folder = m_folders.next(true, false);
    testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" + m_database.toUtf8() + "\n");
  } else {
    folder = m_folders.next();
    m_database = testsupport::databaseIn(folder);
  }
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  m_window = CreateMainWindow();
  m_window->show();
  m_window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  QVERIFY(QuorinBRDataModule->ZQuery1->Active());
  // A change committed before the listener waits might go unheard, so no test writes before this
  // holds.
  QTRY_VERIFY_WITH_TIMEOUT(listener().listening(), kShownWithin);
}

void TestLiveChanges::configureOther(db::Connection& c) {
  testsupport::configure(c, m_database, false);
  if (m_other == Other::Server) {
    c.setUser(m_server->user());
    c.setPassword(m_server->password());
  }
}

// The same params go to every statement, so statements run together must take the same ones, as
// the two DELETEs by ADRESSID do.
void TestLiveChanges::asAnotherUser(const QStringList& statements, const QVariantList& params) {
  if (m_other == Other::Process) {
    // A second program on the same database: its own engine, the same lock
    // folder (inherited from this process's environment).
    QProcess child;
    child.setProgram(QStringLiteral(BRISVANE_LIVE_WRITER));
    QStringList args{QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY), m_database};
    for (const QString& s : statements) {
      QString sql = s;
      // The child gets finished SQL text: with the parameter 7, "ADRESSID = ?" becomes "ADRESSID =
      // 7". Nothing is quoted, which suits the numeric ids passed here.
      for (const QVariant& p : params) sql.replace(sql.indexOf(u'?'), 1, p.toString());
      args << sql;
    }
    child.setArguments(args);
    child.start();
    // Blocks without running the window's event loop, so the window can react only once the caller
    // starts polling.
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    return;
  }
  const QString error = testsupport::errorOf([&] {
    db::Connection other;
    configureOther(other);
    other.Connect();
    for (const QString& sql : statements) other.ExecuteDirect(sql, params);
    other.Disconnect();
  });
  QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Reads by row number instead of moving the current record, which the tests compare right
// afterwards. Rows are fetched 50 at a time when the scan runs out: with 50 loaded and the address
// at row 70, reaching r = 50 fetches more and the scan goes on. The answer -1 therefore means the
// whole result was read.
int TestLiveChanges::rowOf(qint64 id) {
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  const int key = QuorinBRDataModule->ZQuery1ADRESSID->Index();
  for (int r = 0;; ++r) {
    while (r >= q.RowCount() && q.CanFetchMore()) q.FetchMore(50);
    if (r >= q.RowCount()) return -1;
    if (q.FieldValueAt(r, key).toLongLong() == id) return r;
  }
}

QString TestLiveChanges::shownCity(qint64 id) {
  const int row = rowOf(id);
  // The bracketed texts match no expected city, so polling continues, and a failure tells a
  // missing row from a missing column.
  if (row < 0) return u"<not shown>"_s;
  // As the grid shows it.
  widgets::DBGrid* grid = m_window->DBGrid1;
  for (int c = 0; c < grid->columns().size(); ++c) {
    if (grid->columns()[c].fieldName == u"CITY"_s) return grid->model()->index(row, c).data().toString();
  }
  return u"<no column>"_s;
}

void TestLiveChanges::othersChangesShowAndTheRowStays_data() {
  QTest::addColumn<Other>("other");
  QTest::newRow("embedded, same process") << Other::Embedded;
  QTest::newRow("through the server") << Other::Server;
  QTest::newRow("embedded, another process") << Other::Process;
}

void TestLiveChanges::othersChangesShowAndTheRowStays() {
  QFETCH(Other, other);
  start(other);
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.MoveBy(3);
  const qint64 mine = currentAddress();
  const int myRow = q.CurrentRow();
  q.First();
  const qint64 changed = currentAddress();
  q.MoveTo(myRow);
  // The three addresses are distinct: the changed one is the first row, the deleted one directly
  // follows the current row. A missing value would convert to 0, which the check below rejects.
  const qint64 deleted = q.FieldValueAt(myRow + 1, QuorinBRDataModule->ZQuery1ADRESSID->Index()).toLongLong();
  QVERIFY(changed != mine && deleted != mine && deleted > 0);

  asAnotherUser({u"UPDATE ADRESS SET CITY = 'Lüneburg' WHERE ADRESSID = ?"_s}, {changed});
  QTRY_COMPARE_WITH_TIMEOUT(shownCity(changed), u"Lüneburg"_s, kShownWithin);
  QCOMPARE(currentAddress(), mine);

  asAnotherUser({u"INSERT INTO ADRESS (SURNAME, CITY) VALUES ('Neumann', 'Celle')"_s});
  // The INSERT names no ADRESSID, so the new key is read back as the highest one; this works
  // because nobody else is inserting.
  const qint64 added =
      QuorinBRDataModule->ZConnectionMain->SelectRows(u"SELECT MAX(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong();
  QTRY_COMPARE_WITH_TIMEOUT(shownCity(added), u"Celle"_s, kShownWithin);
  QCOMPARE(currentAddress(), mine);

  // Contacts go first, so that none is left referring to a deleted address.
  asAnotherUser({u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s}, {deleted});
  QTRY_COMPARE_WITH_TIMEOUT(rowOf(deleted), -1, kShownWithin);
  QCOMPARE(currentAddress(), mine);
  QCOMPARE(q.State(), db::DataSetState::dsBrowse);
}

void TestLiveChanges::ownPostsCostNoReread() {
  start(Other::Embedded);
  QSignalSpy heard(&listener(), &db::EventListener::changed);
  // deliveries() also counts events caused by the window's own posts, while changed() is not
  // emitted for them. Waiting for the count to grow proves the event arrived before the zeros are
  // checked.
  const qint64 deliveries = listener().deliveries();
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.Edit();
  QuorinBRDataModule->ZQuery1CITY->setValue(u"Selbst"_s);
  q.Post();
  // The post's event arrives, is known for the window's own, and reads nothing.
  QTRY_VERIFY_WITH_TIMEOUT(listener().deliveries() > deliveries, kShownWithin);
  QCOMPARE(heard.count(), 0);
  QCOMPARE(live().rereads(), 0);
  QVERIFY(listener().listening());

  // Another user's change after it is still heard.
  asAnotherUser({u"UPDATE ADRESS SET CITY = 'Fremd' WHERE ADRESSID = ?"_s}, {currentAddress()});
  QTRY_COMPARE_WITH_TIMEOUT(QuorinBRDataModule->ZQuery1CITY->AsString(), u"Fremd"_s, kShownWithin);
  QCOMPARE(live().rereads(), 1);
}

void TestLiveChanges::anOpenEditIsKeptAndItsPostMeetsTheConflict() {
  start(Other::Embedded);
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.MoveBy(2);
  const qint64 mine = currentAddress();
  q.Edit();
  QuorinBRDataModule->ZQuery1CITY->setValue(u"Meine Eingabe"_s);
  QSignalSpy heard(&listener(), &db::EventListener::changed);
  // The other user changes SURNAME while the edit is in CITY: the later post is refused although
  // the two touch different columns.
  asAnotherUser({u"UPDATE ADRESS SET SURNAME = 'Anders' WHERE ADRESSID = ?"_s}, {mine});
  // Waiting for the signal first makes sure that the missing re-read below is a postponed one, not
  // an event still on its way.
  QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, kShownWithin);
  // Well past the interval, the edit is untouched and nothing was read.
  QTest::qWait(3 * LiveChanges::kIntervalMs);
  QCOMPARE(live().rereads(), 0);
  QCOMPARE(q.State(), db::DataSetState::dsEdit);
  QCOMPARE(QuorinBRDataModule->ZQuery1CITY->AsString(), u"Meine Eingabe"_s);

  const QString error = testsupport::errorOf([&] { q.Post(); });
  QVERIFY2(error.contains(u"changed by another user since you read it"_s), qPrintable(error));
  // A refused post leaves the dataset in edit mode with the input intact.
  QCOMPARE(q.State(), db::DataSetState::dsEdit);
  QCOMPARE(QuorinBRDataModule->ZQuery1CITY->AsString(), u"Meine Eingabe"_s);

  // Once the user drops the input, the other's change comes on its own.
  q.Cancel();
  QTRY_COMPARE_WITH_TIMEOUT(QuorinBRDataModule->ZQuery1SURNAME->AsString(), u"Anders"_s, kShownWithin);
  QCOMPARE(currentAddress(), mine);
  QCOMPARE(live().rereads(), 1);
}

void TestLiveChanges::aBurstCostsABoundedNumberOfRereads_data() {
  QTest::addColumn<bool>("oneTransaction");
  QTest::newRow("1,000 transactions") << false;
  QTest::newRow("1,000 rows in one transaction") << true;
}

void TestLiveChanges::aBurstCostsABoundedNumberOfRereads() {
  QFETCH(bool, oneTransaction);
  start(Other::Embedded);
  const qint64 mine = currentAddress();
  const qint64 deliveries = listener().deliveries();
  db::Connection other;
  configureOther(other);
  other.Connect();
  {
    std::unique_ptr<db::TransactionScope> scope;
    // With no scope each of the 1,000 updates commits by itself. The enclosing block ends the
    // scope before the connection is closed.
    if (oneTransaction) scope = std::make_unique<db::TransactionScope>(other);
    for (int i = 1; i <= 1000; ++i)
      other.ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Welle %1"_s.arg(i), mine});
    if (scope) scope->commit();
  }
  other.Disconnect();
  QTRY_COMPARE_WITH_TIMEOUT(QuorinBRDataModule->ZQuery1CITY->AsString(), u"Welle 1000"_s, kShownWithin);
  // The window's events did not run during the burst: its deliveries
  // gathered in the counts, and one re-read read them all.
  QCOMPARE(live().rereads(), 1);
  // The same limit holds for 1,000 commits as for a single one.
  QVERIFY2(listener().deliveries() - deliveries <= 2, qPrintable(QString::number(listener().deliveries())));
  QCOMPARE(currentAddress(), mine);
}

void TestLiveChanges::aContactAddedByAnotherUserShows() {
  start(Other::Embedded);
  db::Query& contacts = *QuorinBRDataModule->ZQuery2;
  const qint64 mine = currentAddress();
  const int before = contacts.RecordCount();
  QSignalSpy reread(&live(), &LiveChanges::reread);
  asAnotherUser({u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (?, 'Telefon', '0421 123')"_s}, {mine});
  QTRY_COMPARE_WITH_TIMEOUT(contacts.RecordCount(), before + 1, kShownWithin);
  // Only the contacts were read again.
  QCOMPARE(reread.count(), 1);
  // The signal's argument is false when the addresses were left alone.
  QCOMPARE(reread.first().first().toBool(), false);
  QCOMPARE(currentAddress(), mine);
}

void TestLiveChanges::theCurrentRowDeletedByAnotherUserGivesWayToItsNeighbour() {
  start(Other::Embedded);
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.MoveBy(4);
  const int row = q.CurrentRow();
  const qint64 gone = currentAddress();
  // The neighbour moves up into the freed place: with row 4 deleted, the address from row 5 is
  // then at row 4. That is why the row number stays the same while the address changes.
  const qint64 next = q.FieldValueAt(row + 1, QuorinBRDataModule->ZQuery1ADRESSID->Index()).toLongLong();
  asAnotherUser({u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s}, {gone});
  QTRY_COMPARE_WITH_TIMEOUT(currentAddress(), next, kShownWithin);
  QCOMPARE(q.CurrentRow(), row);
  QCOMPARE(rowOf(gone), -1);
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), row);
  // The contacts shown are the new current address's.
  db::Query& contacts = *QuorinBRDataModule->ZQuery2;
  for (contacts.First(); !contacts.Eof(); contacts.Next())
    QCOMPARE(QuorinBRDataModule->ZQuery2ADRESSID->AsLargeInt(), next);
}

void TestLiveChanges::closingTheDatabaseEndsTheWait() {
  start(Other::Embedded);
  QVERIFY(listener().listening());
  db::Connection& connection = *QuorinBRDataModule->ZConnectionMain;
  QCOMPARE(testsupport::errorOf([&] { connection.Disconnect(); }), QString());
  // Checked without polling: the wait must be over by the time Disconnect() returns, and running
  // again once Connect() does.
  QVERIFY(!listener().listening());
  // Closed right after the wait began, before its first answer was read: the
  // database is closed for good, and opens again at once.
  QCOMPARE(testsupport::errorOf([&] { connection.Connect(); }), QString());
  QVERIFY(listener().listening());
  // The new wait hears the next change (the datasets are closed, so nothing
  // is read for it).
  QSignalSpy heard(&listener(), &db::EventListener::changed);
  asAnotherUser({u"UPDATE ADRESS SET CITY = 'Zu' WHERE ADRESSID = ?"_s},
                {connection.SelectRows(u"SELECT MIN(ADRESSID) FROM ADRESS"_s).value(0).value(0)});
  QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, kShownWithin);
  // Two intervals leave time for a delayed re-read to show up before the count is checked.
  QTest::qWait(2 * LiveChanges::kIntervalMs);
  QCOMPARE(live().rereads(), 0);
}

WIDGETTEST_MAIN(TestLiveChanges)
#include "tst_livechanges.moc"
