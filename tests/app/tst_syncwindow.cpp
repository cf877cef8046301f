/*
 * Drives the main window's sync commands end to end, with the stored account, the database, the
 * grid and a CardDAV server all taking part. Before a test, init makes a fresh application folder,
 * then the data module, then the window. A test next starts its server, puts the password in the
 * environment and stores the account, and only then syncs. A peer plays the phone by writing cards
 * straight to the server, so a test can change either side and compare both afterwards. Syncs run
 * in the event loop and report their end through syncEnded.
 */
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "app/syncaccountdialog.h"
#include "app/synccommands.h"
#include "app/syncconflictdialog.h"
#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "messagerecorder.h"
#include "radicaleserver.h"
#include "sync/syncpassword.h"
#include "sync/syncstore.h"
#include "widgets/dbgrid.h"
#include "widgettestsupport.h"

using namespace Qt::StringLiterals;

namespace {

// Long enough for a first sync of the demo addresses on a busy machine; the
// wait ends as soon as the sync does.
constexpr int kSyncWaitMs = 180000;

// Builds a vCard 3.0 with the CRLF line ends the format asks for. N puts the surname first and FN
// the forename, so "Zander", "Quellwasser" gives N:Quellwasser;Zander;;; and FN:Zander
// Quellwasser. The city has to stay the fourth part of ADR, after post box, extension and street.
// All values go in with one arg call, so a value that itself contains a %1 is not replaced again.
QByteArray card(const QString& uid, const QString& forename, const QString& surname, const QString& city) {
  return u"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%3;%2;;;\r\nFN:%2 %3\r\n"
         u"ADR;TYPE=HOME:;;;%4;;;\r\nNOTE:put by the phone\r\nEND:VCARD\r\n"_s
             .arg(uid, forename, surname, city)
             .toUtf8();
}

// The name of the card on the server whose text holds `text`; empty when none.
QString cardHolding(testsupport::CardDavPeer& peer, const QString& text) {
  // Stops at the first card that matches, so callers pass a text that a single card holds, such as
  // the surname they have just added.
  for (const QString& name : peer.names())
    if (QString::fromUtf8(peer.get(name)).contains(text)) return name;
  return {};
}

}  // namespace

// File → Sync in the main window, against a real Radicale and the program's
// own database.
class TestSyncWindow : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs initTestCase once, and init and cleanup around each test function, again for each
  // of its data rows. A slot ending in _data is not a test; it fills the table for the slot it is
  // named after.
  void initTestCase();
  void init();
  void cleanup();
  void menuIsDisabledWithoutADatabase();
  void syncShowsTheServersAddressOnTheUsersRow_data();
  void syncShowsTheServersAddressOnTheUsersRow();
  void aRowTypedDuringTheSyncIsNotOverwritten();
  void contactsOfTheUsersRowFollowTheServer();
  void periodicSyncWaitsForTheRowBeingTyped();
  void failureIsToldWithWhatFailed_data();
  void failureIsToldWithWhatFailed();
  void conflictIsListedAndDecided_data();
  void conflictIsListedAndDecided();
  void accountDialogSavesOnlyWhatLogsIn_data();
  void accountDialogSavesOnlyWhatLogsIn();
  void theUserEndsARunningSync_data();
  void theUserEndsARunningSync();

 private:
  void requireRadicale();
  void setUpAccount(const QUrl& server, const QUrl& book);
  SyncCommands* commands() const { return m_window->findChild<SyncCommands*>(u"SyncCommands"_s); }
  db::Connection& connection() const { return *m_dataModule->ZConnectionMain; }
  qint64 currentId() const;
  QString surnameOf(qint64 adressId);
  qint64 addAddress(const QString& forename, const QString& surname);
  bool syncFromMenu();

  // Shared by the whole run: the temporary folder holds the seeded database and one numbered
  // application folder for each init.
  QTemporaryDir m_dir;
  QString m_seeded;
  int m_folders = 0;
  // The order matters when the object is destroyed: members go in reverse, so the window goes
  // before the data module it shows and the server goes last, as in cleanup.
  std::unique_ptr<testsupport::RadicaleServer> m_server;
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

// The seeding is done once and its result handed to every init. ISC_PASSWORD is cleared because
// the Firebird client reads it from the environment, and a value left in the shell would change
// how the tests log in.
void TestSyncWindow::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_seeded = testsupport::seededDatabase(m_dir.filePath(u"seed"_s));
}

// Clears the sync password a previous test may have left, so that a test which sets none really
// runs without one. The counter is raised before use: the first folder is app1, the next app2, and
// no test meets a database changed by another.
void TestSyncWindow::init() {
  qunsetenv(carddav::kPasswordVariable);
  const QString folder =
      testsupport::makeApplicationFolder(m_dir.filePath(u"app%1"_s.arg(++m_folders)), true, m_seeded);
  // The tests edit and sync this file, so its owner must be able to write it whatever permissions
  // it was made with.
  QFile::setPermissions(testsupport::databaseIn(folder), QFile::ReadOwner | QFile::WriteOwner);
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Takes things down from the user's side inwards: window, data module, server. The errors are
// compared last so that one raised during the teardown counts too. Qt Test calls this after a
// failed test as well, so no test has to tidy up after an early return.
void TestSyncWindow::cleanup() {
  m_window.reset();
  m_dataModule.reset();
  m_server.reset();
  QCOMPARE(widgettest::app()->takeErrors(), QStringList());
}

void TestSyncWindow::requireRadicale() {
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  // The server makes its own password, and the sync is given it through the environment, since the
  // stored account carries none. A test that wants a failed login overwrites the variable
  // afterwards.
  m_server = std::make_unique<testsupport::RadicaleServer>();
  qputenv(carddav::kPasswordVariable, m_server->password().toUtf8());
}

// Writes the account straight to the database, without the dialog and its trial login. That lets a
// test store an address where no working server answers. It must run before the first sync of a
// test.
void TestSyncWindow::setUpAccount(const QUrl& server, const QUrl& book) {
  carddav::SyncAccount account;
  account.serverUrl = server;
  account.user = u"anna"_s;
  account.addressBook = book;
  carddav::saveSyncAccount(connection(), account);
}

// Identifies the current row by its key and not by its position. A sync can add rows above the
// user's, so the same row number could then be another address.
qint64 TestSyncWindow::currentId() const {
  db::Query& q = *m_dataModule->ZQuery1;
  return q.FieldValueAt(q.CurrentRow(), m_dataModule->ZQuery1ADRESSID->Index()).toLongLong();
}

// Reads the table and not ZQuery1, so it gives what is stored even while the dataset still holds
// older rows. An id that does not exist gives an empty string.
QString TestSyncWindow::surnameOf(qint64 adressId) {
  return connection()
      .SelectRows(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {adressId})
      .value(0)
      .value(0)
      .toString();
}

// Inserts with plain SQL, past ZQuery1, so the dataset needs a Refresh before the new row can be
// looked up there. RETURNING fills key with the generated ADRESSID; the result is 0 if nothing
// came back.
qint64 TestSyncWindow::addAddress(const QString& forename, const QString& surname) {
  QVariantList key;
  connection().ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME) VALUES (?, ?) RETURNING ADRESSID"_s,
                             {forename, surname}, &key);
  return key.value(0).toLongLong();
}

// Triggers Sync now as the user does and waits for the sync to end.
bool TestSyncWindow::syncFromMenu() {
  // The spy has to exist before the trigger, or a sync that ends quickly would be missed and the
  // wait would run to its limit.
  QSignalSpy ended(commands(), &SyncCommands::syncEnded);
  QAction* syncNow = m_window->findChild<QAction*>(u"SyncNowAction"_s);
  // Triggering a disabled action does nothing, so this is reported as a failure at once.
  if (!syncNow || !syncNow->isEnabled()) return false;
  syncNow->trigger();
  // If no sync is running now, none was started, and waiting would only cost the full three
  // minutes of kSyncWaitMs.
  if (!commands()->running()) return false;
  return ended.wait(kSyncWaitMs);
}

void TestSyncWindow::menuIsDisabledWithoutADatabase() {
  auto* menu = m_window->findChild<QMenu*>(u"SyncMenu"_s);
  QVERIFY(menu);
  QVERIFY(m_window->fileMenu()->actions().contains(menu->menuAction()));
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) names << a->objectName();
  QCOMPARE(names, QStringList({u"SyncNowAction"_s, u"SyncAccountAction"_s, u"SyncConflictsAction"_s}));
  // Import and Export keep the top of the menu, with their line below them.
  QCOMPARE(m_window->fileMenu()->actions().value(0)->objectName(), u"ImportAction"_s);
  // Index 2 follows from two entries above the line: Import at 0 and one more at 1.
  QVERIFY(m_window->fileMenu()->actions().value(2)->isSeparator());
  for (QAction* a : menu->actions()) QVERIFY(a->isSeparator() || a->isEnabled());

  connection().Disconnect();
  QVERIFY(!menu->isEnabled());
  for (QAction* a : menu->actions()) QVERIFY(a->isSeparator() || !a->isEnabled());
  // The commands refuse by themselves too, so a caller that does not come through the menu gets
  // false instead of a sync or a dialog without a database.
  QVERIFY(!commands()->syncNow());
  QVERIFY(!commands()->editAccount());

  // Opening the database again must be enough to bring the menu back, with the same window and the
  // same actions.
  m_window->openDatabase();
  QVERIFY(menu->isEnabled());
  QVERIFY(m_window->findChild<QAction*>(u"SyncNowAction"_s)->isEnabled());
}

void TestSyncWindow::syncShowsTheServersAddressOnTheUsersRow_data() {
  QTest::addColumn<bool>("typing");
  QTest::newRow("a row shown") << false;
  // Sync now posts the row first, as leaving it would.
  QTest::newRow("a row being typed") << true;
}

void TestSyncWindow::syncShowsTheServersAddressOnTheUsersRow() {
  QFETCH(bool, typing);
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  testsupport::CardDavPeer peer(m_server->addressBookUrl(), m_server->user(), m_server->password());
  peer.put(u"phone-1.vcf"_s, card(u"phone-1"_s, u"Zander"_s, u"Quellwasser"_s, u"Lindau"_s));

  db::Query& q = *m_dataModule->ZQuery1;
  // A row away from the top, so that a re-read that falls back to the first row shows up in the
  // comparison with userRow.
  q.MoveTo(4);
  const qint64 userRow = currentId();
  if (typing) {
    q.Edit();
    m_dataModule->ZQuery1CITY->setValue(u"Typed-City"_s);
  }
  testsupport::MessageRecorder messages;
  QVERIFY(syncFromMenu());
  QCOMPARE(messages.texts(), QStringList());

  // The new address is in the grid at once, and the user is where they were.
  QCOMPARE(currentId(), userRow);
  // With typing, the row was in edit state when the sync was triggered; browse state shows that it
  // was posted and not left open.
  QCOMPARE(q.State(), db::DataSetState::dsBrowse);
  q.RecordCount();
  QStringList surnames;
  for (int row = 0; row < q.RowCount(); ++row)
    surnames << q.FieldValueAt(row, m_dataModule->ZQuery1SURNAME->Index()).toString();
  QVERIFY(surnames.contains(u"Quellwasser"_s));
  // Compared a second time because counting and reading all the rows must not move the user
  // either.
  QCOMPARE(currentId(), userRow);

  // Both ways: the demo addresses went up, the typed value among them.
  const QStringList cards = peer.names();
  // Counted after the sync, so the phone's address is included. With 11 rows, 10 were there
  // before: the server must hold 11 cards, and the status must say 1 received, 10 sent.
  const int local = connection().SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt();
  QCOMPARE(cards.size(), local);
  QCOMPARE(!cardHolding(peer, u"Typed-City"_s).isEmpty(), typing);

  const QString status = commands()->statusLabel()->text();
  // The time of the sync is left open in the pattern, but both counts are fixed and the anchors
  // allow nothing after them.
  const QRegularExpression line(u"^Synced \\S.* — 1 received, %1 sent$"_s.arg(local - 1));
  QVERIFY2(line.match(status).hasMatch(), qPrintable(status));
  QVERIFY(m_window->findChild<QAction*>(u"SyncNowAction"_s)->isEnabled());
  QVERIFY(!m_window->findChild<QWidget*>(u"SyncProgress"_s));
}

void TestSyncWindow::aRowTypedDuringTheSyncIsNotOverwritten() {
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  testsupport::CardDavPeer peer(m_server->addressBookUrl(), m_server->user(), m_server->password());
  peer.put(u"phone-2.vcf"_s, card(u"phone-2"_s, u"Ines"_s, u"Farrowby"_s, u"Kiel"_s));
  db::Query& q = *m_dataModule->ZQuery1;
  q.MoveTo(2);
  const qint64 userRow = currentId();
  QSignalSpy ended(commands(), &SyncCommands::syncEnded);
  // Started directly and not with syncFromMenu, which would return only after the end and leave no
  // moment to type in. The edit below begins before the event loop runs again.
  QVERIFY(commands()->syncNow());
  // The window is usable meanwhile: the user starts typing.
  q.Edit();
  m_dataModule->ZQuery1CITY->setValue(u"Typed-While-Syncing"_s);
  QVERIFY(ended.wait(kSyncWaitMs));
  QCOMPARE(q.State(), db::DataSetState::dsEdit);
  QCOMPARE(m_dataModule->ZQuery1CITY->AsString(), u"Typed-While-Syncing"_s);

  // Posted, the row is the user's, and the sync's address shows.
  q.Post();
  // The re-read held back follows the post, once it has finished.
  QCoreApplication::processEvents();
  QCOMPARE(currentId(), userRow);
  // Read from the table, so that a value that is only shown in the dataset would not pass.
  QCOMPARE(connection()
               .SelectRows(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {userRow})
               .value(0)
               .value(0)
               .toString(),
           u"Typed-While-Syncing"_s);
  q.RecordCount();
  QStringList surnames;
  for (int row = 0; row < q.RowCount(); ++row)
    surnames << q.FieldValueAt(row, m_dataModule->ZQuery1SURNAME->Index()).toString();
  QVERIFY(surnames.contains(u"Farrowby"_s));
  QCOMPARE(currentId(), userRow);
}

void TestSyncWindow::contactsOfTheUsersRowFollowTheServer() {
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  const qint64 id = addAddress(u"Lore"_s, u"Vossberg"_s);
  // The first sync gives the new address its card on the server; without it the peer would have
  // nothing to change below.
  QVERIFY(syncFromMenu());
  db::Query& q = *m_dataModule->ZQuery1;
  q.Refresh();
  // Finds the row by its key, as its place in the sort order is not known here.
  q.GotoBookmark({0, {QVariant::fromValue(id)}});
  QCOMPARE(m_window->DBGrid2->model()->rowCount(), 0);

  // The phone adds a number to the address the user is on.
  testsupport::CardDavPeer peer(m_server->addressBookUrl(), m_server->user(), m_server->password());
  const QString name = cardHolding(peer, u"Vossberg"_s);
  QVERIFY(!name.isEmpty());
  // Only the TEL line is added, just before the end of the card. The UID and the name stay as they
  // are, so the sync meets a changed card and not a new one.
  peer.put(name, QString::fromUtf8(peer.get(name))
                     .replace(u"END:VCARD"_s, u"TEL;TYPE=CELL:+49 170 5550123\r\nEND:VCARD"_s)
                     .toUtf8());
  QVERIFY(syncFromMenu());
  QCOMPARE(currentId(), id);
  QCOMPARE(m_window->DBGrid2->model()->rowCount(), 1);
  QCOMPARE(m_dataModule->ZQuery2CONTENT1->AsString(), u"+49 170 5550123"_s);
}

// The timer must not post for the user, unlike Sync now: periodicSync returns false and leaves the
// half-typed value and the edit state alone. Once the edit is cancelled, the same call starts a
// sync.
void TestSyncWindow::periodicSyncWaitsForTheRowBeingTyped() {
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  db::Query& q = *m_dataModule->ZQuery1;
  q.Edit();
  m_dataModule->ZQuery1CITY->setValue(u"Half-typed"_s);
  QVERIFY(!commands()->periodicSync());
  QCOMPARE(q.State(), db::DataSetState::dsEdit);
  QCOMPARE(m_dataModule->ZQuery1CITY->AsString(), u"Half-typed"_s);
  q.Cancel();
  QSignalSpy ended(commands(), &SyncCommands::syncEnded);
  QVERIFY(commands()->periodicSync());
  QVERIFY(ended.wait(kSyncWaitMs));
  QVERIFY(commands()->statusLabel()->text().startsWith(u"Synced "_s));
}

void TestSyncWindow::failureIsToldWithWhatFailed_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<bool>("periodic");
  QTest::addColumn<QString>("message");  // in the box; a sync of the timer shows none
  QTest::addColumn<QString>("status");
  const QString offline = u"the server cannot be reached; your changes stay and go with the next sync"_s;
  QTest::newRow("server stopped") << u"offline"_s << false << offline << u"Offline "_s;
  QTest::newRow("server stopped, by the timer") << u"offline"_s << true << QString() << u"Offline "_s;
  QTest::newRow("wrong password") << u"login"_s << false << u"refused the user name or password"_s
                                  << u"Not synced "_s;
}

// Each fault is set after the account is stored, so the account itself is valid. Either the server
// is stopped, or the environment gets a password the server does not accept. The surname is noted
// beforehand to show that a failed sync leaves the user's row as it was.
void TestSyncWindow::failureIsToldWithWhatFailed() {
  QFETCH(QString, fault);
  QFETCH(bool, periodic);
  QFETCH(QString, message);
  QFETCH(QString, status);
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  if (fault == u"offline"_s) m_server->stop();
  if (fault == u"login"_s) qputenv(carddav::kPasswordVariable, "not-the-password");
  const QString surname = m_dataModule->ZQuery1SURNAME->AsString();
  testsupport::MessageRecorder messages;
  if (periodic) {
    QSignalSpy ended(commands(), &SyncCommands::syncEnded);
    QVERIFY(commands()->periodicSync());
    QVERIFY(ended.wait(kSyncWaitMs));
    // A sync by the timer fails without a box, since nobody asked for it; the status label alone
    // tells of it.
    QCOMPARE(messages.texts(), QStringList());
  } else {
    QVERIFY(syncFromMenu());
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(message), qPrintable(messages.texts().first()));
    // Never the password, in the message nor in the window.
    QVERIFY(!messages.texts().first().contains(m_server->password()));
  }
  QVERIFY2(commands()->statusLabel()->text().startsWith(status),
           qPrintable(commands()->statusLabel()->text()));
  QCOMPARE(m_dataModule->ZQuery1SURNAME->AsString(), surname);
  QVERIFY(m_window->findChild<QAction*>(u"SyncNowAction"_s)->isEnabled());
}

void TestSyncWindow::conflictIsListedAndDecided_data() {
  QTest::addColumn<bool>("keepMine");
  QTest::newRow("keep mine") << true;
  QTest::newRow("keep server's") << false;
}

void TestSyncWindow::conflictIsListedAndDecided() {
  QFETCH(bool, keepMine);
  requireRadicale();
  setUpAccount(m_server->baseUrl(), m_server->addressBookUrl());
  const qint64 id = addAddress(u"Lore"_s, u"Vossberg"_s);
  // Both sides must first agree on the address. Only against that common state do the two later
  // changes count as a conflict.
  QVERIFY(syncFromMenu());
  testsupport::CardDavPeer peer(m_server->addressBookUrl(), m_server->user(), m_server->password());
  const QString name = cardHolding(peer, u"Vossberg"_s);
  QVERIFY(!name.isEmpty());

  // Both sides change the surname before the next sync.
  peer.put(name, QString::fromUtf8(peer.get(name)).replace(u"Vossberg"_s, u"Vossberg-Amadi"_s).toUtf8());
  connection().ExecuteDirect(u"UPDATE ADRESS SET SURNAME = ? WHERE ADRESSID = ?"_s, {u"Amadi"_s, id});
  QVERIFY(syncFromMenu());
  // Without the English forms of counted texts installed, the source's.
  const QRegularExpression oneConflict(u", 1 conflict(\\(s\\))?$"_s);
  QVERIFY2(oneConflict.match(commands()->statusLabel()->text()).hasMatch(),
           qPrintable(commands()->statusLabel()->text()));
  // Until the user decides, the server's surname stands in the database, and the user's own is
  // kept with the logged conflict.
  QCOMPARE(surnameOf(id), u"Vossberg-Amadi"_s);
  // One address on both sides still: the server's change reached the address
  // it belongs to.
  QCOMPARE(
      connection().SelectRows(u"SELECT COUNT(*) FROM ADRESS WHERE FORENAME = 'Lore'"_s).value(0).value(0),
      QVariant(1));

  // A sync the user asked for shows what it found.
  QPointer<SyncConflictDialog> dialog = m_window->findChild<SyncConflictDialog*>(u"SyncConflictDialog"_s);
  QVERIFY(dialog);
  QVERIFY(dialog->isVisible());
  // Closed, it is there again from the menu until the user decides.
  dialog->close();
  // The pointer becomes null when the dialog is deleted, which can happen later than close.
  // Waiting for it makes sure that the next search finds a new dialog and not the old one.
  QTRY_VERIFY(!dialog);
  m_window->findChild<QAction*>(u"SyncConflictsAction"_s)->trigger();
  dialog = m_window->findChild<SyncConflictDialog*>(u"SyncConflictDialog"_s);
  QVERIFY(dialog);
  QTableWidget* table = dialog->table();
  QCOMPARE(table->rowCount(), 1);
  QVERIFY(table->item(0, SyncConflictDialog::AddressColumn)->text().contains(u"Lore"_s));
  QVERIFY(!table->item(0, SyncConflictDialog::FieldColumn)->text().isEmpty());
  QCOMPARE(table->item(0, SyncConflictDialog::ServerColumn)->text(), u"Vossberg-Amadi"_s);
  QCOMPARE(table->item(0, SyncConflictDialog::LocalColumn)->text(), u"Amadi"_s);
  // Saves a picture only when the variable names a folder; an ordinary run passes over this.
  if (const QByteArray folder = qgetenv("BRISVANE_GUIDE_PICTURES"); !folder.isEmpty())
    QVERIFY(dialog->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(u"sync-conflicts.png"_s)));

  auto* button = table->cellWidget(0, SyncConflictDialog::ChoiceColumn)
                     ->findChild<QPushButton*>(keepMine ? u"KeepMineButton"_s : u"KeepServersButton"_s);
  QVERIFY(button);
  button->click();
  // The click settles the conflict at once: its row goes, the log is empty and the database has
  // the chosen surname. No sync is needed for that, only for telling the server.
  QCOMPARE(table->rowCount(), 0);
  QCOMPARE(carddav::loggedConflicts(connection()).size(), 0);
  const QString kept = keepMine ? u"Amadi"_s : u"Vossberg-Amadi"_s;
  QCOMPARE(surnameOf(id), kept);

  // The choice reaches the server with the next sync, and the grid shows it.
  QVERIFY(syncFromMenu());
  // The line break and the semicolon pin the whole surname. "Amadi" alone would also be found in
  // "Vossberg-Amadi", so a wrong choice could pass; N:Amadi; cannot match N:Vossberg-Amadi;.
  QVERIFY(QString::fromUtf8(peer.get(name)).contains(u"\nN:%1;"_s.arg(kept)));
  db::Query& q = *m_dataModule->ZQuery1;
  q.RecordCount();
  QStringList surnames;
  for (int row = 0; row < q.RowCount(); ++row)
    surnames << q.FieldValueAt(row, m_dataModule->ZQuery1SURNAME->Index()).toString();
  QVERIFY(surnames.contains(kept));
}

void TestSyncWindow::accountDialogSavesOnlyWhatLogsIn_data() {
  QTest::addColumn<bool>("tls");
  QTest::addColumn<QString>("password");  // "right" stands for the server's
  QTest::addColumn<bool>("trust");
  QTest::addColumn<bool>("saved");
  QTest::addColumn<QString>("message");
  QTest::newRow("right password") << false << u"right"_s << false << true << QString();
  QTest::newRow("wrong password") << false << u"wrong"_s << false << false
                                  << u"refused the user name or password"_s;
  QTest::newRow("certificate trusted") << true << u"right"_s << true << true << QString();
  QTest::newRow("certificate refused")
      << true << u"right"_s << false << false << u"certificate was not trusted"_s;
}

// Fills in the dialog and accepts it from code, then looks at what reached the database. An
// account may be stored only after a login that worked and, over TLS, a certificate the user
// agreed to.
void TestSyncWindow::accountDialogSavesOnlyWhatLogsIn() {
  QFETCH(bool, tls);
  QFETCH(QString, password);
  QFETCH(bool, trust);
  QFETCH(bool, saved);
  QFETCH(QString, message);
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  testsupport::RadicaleServer::Options options;
  options.tls = tls;
  m_server = std::make_unique<testsupport::RadicaleServer>(options);
  // As in a script: the keyring is not there, the variable is.
  qputenv(carddav::kPasswordVariable, m_server->password().toUtf8());
  // The table's word is not typed as it stands: "right" becomes the server's own password, and
  // "wrong" becomes "wrong-wrong".
  const QString typed = password == u"right"_s ? m_server->password() : u"wrong-%1"_s.arg(password);

  // Lives on the stack with the window as its parent, so it is gone when the test returns, before
  // cleanup destroys the window.
  SyncAccountDialog dialog(connection(), m_window.get());
  QStringList asked;
  // Answers in place of the user, so that no question box blocks the test, and records each
  // fingerprint it was asked about.
  dialog.setTrustQuestion([&](const QString&, const QString& fingerprint) {
    asked << fingerprint;
    return trust;
  });
  dialog.serverEdit()->setText(m_server->baseUrl().toString());
  dialog.userEdit()->setText(m_server->user());
  dialog.passwordEdit()->setText(typed);
  dialog.intervalBox()->setValue(15);
  QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
  testsupport::MessageRecorder messages;
  dialog.accept();

  QCOMPARE(dialog.result() == QDialog::Accepted, saved);
  // Over TLS the question comes exactly once and with the server's real fingerprint; without TLS
  // it does not come at all.
  QCOMPARE(asked, tls ? QStringList{m_server->certificateSha256()} : QStringList());
  // Read back from the database, so that a refused login is seen to leave no account behind, not
  // even a partial one.
  const std::optional<carddav::SyncAccount> account = carddav::readSyncAccount(connection());
  QCOMPARE(account.has_value(), saved);
  if (saved) {
    QCOMPARE(account->addressBook, m_server->addressBookUrl());
    QCOMPARE(account->user, m_server->user());
    QCOMPARE(account->intervalMinutes, 15);
    QCOMPARE(account->pinnedSha256, tls ? m_server->certificateSha256() : QString());
    // No keyring here: said, without a box, since the variable gives it.
    QVERIFY(dialog.keyringNote().contains(QString::fromLatin1(carddav::kPasswordVariable)));
  } else {
    QVERIFY2(dialog.messageLabel()->text().contains(message), qPrintable(dialog.messageLabel()->text()));
  }
  QCOMPARE(messages.texts(), QStringList());
  // The password is in none of what the dialog shows.
  for (QLabel* label : dialog.findChildren<QLabel*>()) QVERIFY(!label->text().contains(typed));
}

void TestSyncWindow::theUserEndsARunningSync_data() {
  QTest::addColumn<bool>("closeWindow");
  QTest::newRow("Cancel") << false;
  QTest::newRow("closing the window") << true;
}

void TestSyncWindow::theUserEndsARunningSync() {
  QFETCH(bool, closeWindow);
  // A server that takes the request and never answers: only the user ends it.
  QTcpServer silent;
  QVERIFY(silent.listen(QHostAddress::LocalHost));
  // The accepted sockets are neither read nor closed, so the client sees an open connection and
  // keeps waiting. They belong to the server object and go with it at the end of the test.
  QList<QTcpSocket*> held;
  connect(&silent, &QTcpServer::newConnection, this, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held << s;
  });
  const QUrl url(u"http://127.0.0.1:%1/anna/contacts/"_s.arg(silent.serverPort()));
  setUpAccount(url, url);
  // Any value will do, since this server never gets as far as checking it.
  qputenv(carddav::kPasswordVariable, "secret");
  testsupport::MessageRecorder messages;
  QVERIFY(commands()->syncNow());
  // Waits until the connection has arrived, so that the user's action below meets a sync in the
  // middle of a request.
  QTRY_VERIFY(!held.isEmpty());
  QVERIFY(commands()->running());
  // Meanwhile the window is the user's: no second sync, and progress with a
  // way to stop it.
  QVERIFY(!m_window->findChild<QAction*>(u"SyncNowAction"_s)->isEnabled());
  QVERIFY(!commands()->syncNow());
  QVERIFY(m_window->findChild<QWidget*>(u"SyncProgress"_s));
  auto* cancel = m_window->findChild<QAbstractButton*>(u"SyncCancelButton"_s);
  QVERIFY(cancel);
  // A guarded pointer, because the commands go with the window and commands() cannot be called
  // once m_window is reset.
  QPointer<SyncCommands> sync = commands();
  if (closeWindow) {
    m_window->close();
    // Closing ends the sync while the window object still exists. Only then is the window
    // destroyed, and the null pointer shows that the commands went with it.
    QTRY_VERIFY(!sync->running());
    m_window.reset();
    QVERIFY(!sync);
  } else {
    cancel->click();
    QTRY_VERIFY(!sync->running());
    QVERIFY2(sync->statusLabel()->text().startsWith(u"Sync cancelled "_s),
             qPrintable(sync->statusLabel()->text()));
    QVERIFY(m_window->findChild<QAction*>(u"SyncNowAction"_s)->isEnabled());
  }
  // Ending a sync on purpose is not a failure, so neither way of doing it may bring up a box.
  QCOMPARE(messages.texts(), QStringList());
}

WIDGETTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
