/*
 * Posts changes through the window's datasets, takes them back and brings them again through the
 * undo history, and compares the result with what is stored and what the grids show. Each test
 * calls start(), which makes a data module and a window on a folder of its own, and cleanup()
 * takes both down. The history belongs to the window and is reached through history(). A second
 * connection plays another user: with its change committed the undo meets a conflict, with the
 * change still open it meets a row in use.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QtTest>
#include <memory>

#include "data/addressextras.h"
#include "db/clientlibrary.h"
#include "widgets/columnchooser.h"
#include "db/connection.h"
#include "widgets/dbgrid.h"
#include "platform/errorbox.h"
#include "errorboxrecorder.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/recordform.h"
#include "seededfolders.h"
#include "testdatabase.h"
#include "data/undohistory.h"
#include "widgettestsupport.h"

using namespace Qt::StringLiterals;
using testsupport::ErrorBoxRecorder;

namespace {

constexpr char kDatabaseName[] = "VIDURIVUVUZARI.FDB";
// The key of the seeded address many of the tests work on. They count on its surname Pohl, its
// city Linz and its two contacts.
constexpr qint64 kEmilPohl = 142;

}  // namespace

// Undo and redo of what was posted, in the window with a real database, and a
// second connection as another user.
class TestUndo : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void typedSurnameIsTakenBackWithCtrlZ();
  void insertIsUndoneAndRedoneUnderItsKey();
  void deleteComesBackWithItsContactsUnderTheirKeys();
  void deleteComesBackWithItsBirthdayNotesPhotoAndGroups_data();
  void deleteComesBackWithItsBirthdayNotesPhotoAndGroups();
  void contactEditIsUndone();
  void contactDeleteIsUndone();
  void inputNotYetPostedIsPostedAndUndone();
  void deleteThatFailedIsNoStep();
  void changeByAnotherUserIsAConflict_data();
  void changeByAnotherUserIsAConflict();
  void insertWithContactsAddedSinceIsNotUndone();
  void rowBeingChangedKeepsTheStep();
  void newPostClearsWhatWasUndone();
  void theLastHundredStepsAreKept();
  void undoWorksInTheRecordForm();

 private:
  void start();
  bool gotoAddress(qint64 id);
  void post(db::Field* field, const QVariant& value);
  // Gives the first column of the first row. With no row, value(0) yields an empty list and then
  // an invalid QVariant, so a missing row reads as an empty string or 0 and not as an error.
  QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    return QuorinBRDataModule->ZConnectionMain->SelectRows(sql, params).value(0).value(0);
  }
  QList<QVariantList> rows(const QString& sql, const QVariantList& params = {}) {
    return QuorinBRDataModule->ZConnectionMain->SelectRows(sql, params);
  }
  // Runs statements as another user would, on a connection of their own.
  void asAnotherUser(const QStringList& statements, const QVariantList& params = {});
  void press(QKeyCombination key);
  // Looked up on each call, because every start() makes a new window with a history of its own. It
  // dereferences the window, so start() has to come first.
  data::UndoHistory& history() { return *m_window->findChild<data::UndoHistory*>(u"UndoHistory"_s); }
  QString statusText() const { return m_window->statusBar()->currentMessage(); }

  // The members are destroyed in reverse order: the window, then the data module it shows, then
  // the folders the database lies in.
  testsupport::SeededFolders m_folders;
  QString m_database;
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestUndo::initTestCase() {
  // The Firebird client takes ISC_PASSWORD as the default password, so a value left in the
  // environment of whoever runs the tests could change how the connections log in.
  qunsetenv("ISC_PASSWORD");
  db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  // Moves the user settings in INI format into the test folder, so that a run neither reads nor
  // changes those of the person running it.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folders.filePath(u"settings"_s));
  m_folders.seed();
}

// The window goes before the data module, whose datasets it shows. The settings are emptied so
// that a column layout does not carry over into the next test. The last line makes a test fail for
// errors collected by the application even when its own checks passed.
void TestUndo::cleanup() {
  m_window.reset();
  m_dataModule.reset();
  widgets::ColumnChooser::openSettings()->clear();
  QCOMPARE(widgettest::app()->takeErrors(), QStringList());
}

// The data module is made before the window, the reverse of the order in cleanup(). Each call
// takes another folder, so that what one test posts is not seen by the next.
void TestUndo::start() {
  const QString folder = m_folders.next();
  m_database = folder + QLatin1String(kDatabaseName);
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  m_window = CreateMainWindow();
  m_window->show();
  m_window->activateWindow();
  // Keys are sent to the focus widget, and QApplication has one only while a window of the program
  // is active.
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Moves the address dataset itself and not just a query of its own, so the contacts in ZQuery2
// belong to the address afterwards. MoveBy() returns how many rows it moved; 0 means the end was
// reached without finding the key, and the dataset then stands on its last row.
bool TestUndo::gotoAddress(qint64 id) {
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.First();
  for (;;) {
    if (QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt() == id) return true;
    if (q.MoveBy(1) == 0) return false;
  }
}

// One Edit() and Post() for one field, so each call adds one step to the history. The row must
// already be the current one.
void TestUndo::post(db::Field* field, const QVariant& value) {
  db::Query& q = *field->DataSet();
  q.Edit();
  field->setValue(value);
  q.Post();
}

// The same parameters go to each statement, so statements passed together must take the same ones.
// They run in the order given and are committed by the time this returns; a test that needs a
// change left open makes its own connection and turns autocommit off.
void TestUndo::asAnotherUser(const QStringList& statements, const QVariantList& params) {
  db::Connection other;
  testsupport::configure(other, m_database, false);
  other.Connect();
  for (const QString& sql : statements) other.ExecuteDirect(sql, params);
  other.Disconnect();
}

// The key goes to whatever has the focus, which may be a cell's editor and not the grid, as it
// would for a user. The events are processed afterwards so that queued work is done before the
// caller looks at the result.
void TestUndo::press(QKeyCombination key) {
  QWidget* target = QApplication::focusWidget();
  QVERIFY(target);
  QTest::keyClick(target, key.key(), key.keyboardModifiers());
  QCoreApplication::processEvents();
}

// Goes the whole way by keyboard: typing into the cell, posting by leaving the row, undo and redo
// by shortcut. After each step the stored value is compared, and after undo and redo the status
// text and the grid as well.
void TestUndo::typedSurnameIsTakenBackWithCtrlZ() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  widgets::DBGrid* grid = m_window->DBGrid1;
  // The column is looked up by its field name, so the test does not depend on the order of the
  // columns. It stays -1 if no column shows the field.
  int surnameColumn = -1;
  for (int c = 0; c < grid->columns().size(); ++c) {
    if (grid->columns()[c].fieldName == u"SURNAME"_s) surnameColumn = c;
  }
  QVERIFY(surnameColumn >= 0);
  grid->setFocus();
  grid->setCurrentIndex(grid->model()->index(d.ZQuery1->CurrentRow(), surnameColumn));
  QCoreApplication::processEvents();
  // Type-ahead as in a list: the keys go into the cell, Down posts it.
  QTest::keyClick(grid, 'S');
  // The first key opened an editor, which now has the focus, so the rest goes there and not to the
  // grid. "S" and "ch" make "Sch"; losing the first key would leave "ch".
  QTest::keyClicks(QApplication::focusWidget(), u"ch"_s);
  press(Qt::Key_Down);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Sch"_s);
  QCOMPARE(history().undoCount(), 1);

  press(Qt::CTRL | Qt::Key_Z);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Pohl"_s);
  // The text names the address as it is after the step: the undo says Emil Pohl, the redo further
  // down says Emil Sch.
  QCOMPARE(statusText(), u"Undone: SURNAME of Emil Pohl"_s);
  // The grid shows it, standing on the row.
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), kEmilPohl);
  QCOMPARE(grid->model()->index(d.ZQuery1->CurrentRow(), surnameColumn).data().toString(), u"Pohl"_s);

  press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Sch"_s);
  QCOMPARE(statusText(), u"Redone: SURNAME of Emil Sch"_s);
  QCOMPARE(grid->model()->index(d.ZQuery1->CurrentRow(), surnameColumn).data().toString(), u"Sch"_s);

  // The menu offers both, and the same keys.
  auto* undo = m_window->findChild<QAction*>(u"UndoAction"_s);
  auto* redo = m_window->findChild<QAction*>(u"RedoAction"_s);
  QVERIFY(m_window->editMenu()->actions().contains(undo));
  QVERIFY(m_window->editMenu()->actions().contains(redo));
  // The one step has been redone, so there is something to undo again and nothing left to redo.
  QVERIFY(undo->isEnabled());
  QVERIFY(!redo->isEnabled());
  QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
  QCOMPARE(box.texts, QStringList());
}

// An insert taken back and redone must get its first key again and not a newly generated one. The
// number of rows goes from `before` to one more, back to `before` with the undo, and to one more
// again with the redo.
void TestUndo::insertIsUndoneAndRedoneUnderItsKey() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  const int before = d.ZQuery1->RecordCount();
  d.ZQuery1->Append();
  d.ZQuery1FORENAME->setValue(u"Anna"_s);
  d.ZQuery1SURNAME->setValue(u"Becker"_s);
  d.ZQuery1->Post();
  // Read while the new row is current; after the undo it could no longer be asked for its key.
  const qint64 key = d.ZQuery1ADRESSID->AsLargeInt();
  QVERIFY(key > 0);

  QCOMPARE(history().undo(), u"Undone: insert of Anna Becker"_s);
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {key}).toInt(), 0);
  QCOMPARE(d.ZQuery1->RecordCount(), before);

  QCOMPARE(history().redo(), u"Redone: insert of Anna Becker"_s);
  QCOMPARE(rows(u"SELECT FORENAME, SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {key}),
           (QList<QVariantList>{{u"Anna"_s, u"Becker"_s}}));
  QCOMPARE(d.ZQuery1->RecordCount(), before + 1);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), key);
}

// Deleting an address takes its contacts along, and all of it has to be a single step. The test
// first moves on to an address with at least two contacts, so that several rows and their keys
// have to come back.
void TestUndo::deleteComesBackWithItsContactsUnderTheirKeys() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  while (d.ZQuery2->RecordCount() < 2) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const QString name = (d.ZQuery1FORENAME->AsString() + u' ' + d.ZQuery1SURNAME->AsString()).simplified();
  // A column no grid shows comes back too.
  asAnotherUser({u"UPDATE CONTACT SET CONTACTPOSSIBILITYID = 1 WHERE ADRESSID = ?"_s}, {address});
  // The update was made on another connection, so the open dataset does not hold it until it is
  // read again.
  d.ZQuery2->Refresh();
  const QString addressSql = u"SELECT * FROM ADRESS WHERE ADRESSID = ?"_s;
  const QString contactsSql = u"SELECT * FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID"_s;
  // Both results are kept whole, keys included. The contacts are sorted by CONTACTID, so the lists
  // can be compared directly whatever order the undo inserted them in.
  const QList<QVariantList> addressRow = rows(addressSql, {address});
  const QList<QVariantList> contactRows = rows(contactsSql, {address});
  QVERIFY(contactRows.size() >= 2);

  d.ZQuery1->Delete();
  QVERIFY(rows(addressSql, {address}).isEmpty());
  QVERIFY(rows(contactsSql, {address}).isEmpty());
  // One address and two or more contacts were deleted, yet the user has to undo only once.
  QCOMPARE(history().undoCount(), 1);

  QCOMPARE(history().undo(), u"Undone: delete of %1"_s.arg(name));
  QCOMPARE(rows(addressSql, {address}), addressRow);
  QCOMPARE(rows(contactsSql, {address}), contactRows);
  // The grids show it again, standing on it.
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(d.ZQuery2->RecordCount(), contactRows.size());

  // A second round: the redo deletes rows the undo had put back, and another undo must still find
  // everything it needs to restore them.
  QCOMPARE(history().redo(), u"Redone: delete of %1"_s.arg(name));
  QVERIFY(rows(addressSql, {address}).isEmpty());
  QVERIFY(rows(contactsSql, {address}).isEmpty());
  QCOMPARE(history().undo(), u"Undone: delete of %1"_s.arg(name));
  QCOMPARE(rows(contactsSql, {address}), contactRows);
}

void TestUndo::deleteComesBackWithItsBirthdayNotesPhotoAndGroups_data() {
  QTest::addColumn<bool>("withContacts");
  QTest::newRow("with contacts") << true;
  QTest::newRow("without contacts") << false;
}

// The birthday, notes, photo and groups lie in tables of their own and go with the address. One
// row of data leaves the contacts in place and the other removes them first, because the cascade
// then begins at a different table.
void TestUndo::deleteComesBackWithItsBirthdayNotesPhotoAndGroups() {
  QFETCH(bool, withContacts);
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  while (d.ZQuery2->RecordCount() < 1) QCOMPARE(d.ZQuery1->MoveBy(1), 1);
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  const QString name = (d.ZQuery1FORENAME->AsString() + u' ' + d.ZQuery1SURNAME->AsString()).simplified();
  if (!withContacts) {
    // Then the address's own delete is the first thing the cascade does.
    asAnotherUser({u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s}, {address});
    d.ZQuery2->Refresh();
    QCOMPARE(d.ZQuery2->RecordCount(), 0);
  }
  data::ConnectionSql sql(*d.ZConnectionMain);
  // The values are ones that are easily damaged: a leap day, a line break in the notes, and a
  // photo that is not text. Its literal has ten characters, so the length 11 takes in the closing
  // zero byte as well, and a copy made as a C string would lose it.
  const data::AddressExtras extras{QDate(1980, 2, 29), u"Met at the fair.\nLikes tea."_s,
                                   QByteArray("\x89PNG photo", 11), QStringList{u"Familie"_s, u"Verein"_s}};
  data::writeAddressExtras(sql, address, extras);
  // Reading the values back before the delete shows that they were stored properly, so a
  // difference further down comes from the undo.
  QCOMPARE(data::readAddressExtras(sql, address), extras);
  const QString extraSql = u"SELECT COUNT(*) FROM ADRESSEXTRA WHERE ADRESSID = ?"_s;
  const QString groupSql = u"SELECT COUNT(*) FROM ADRESSCATEGORY WHERE ADRESSID = ?"_s;

  d.ZQuery1->Delete();
  QCOMPARE(scalar(extraSql, {address}).toInt(), 0);
  QCOMPARE(scalar(groupSql, {address}).toInt(), 0);
  QCOMPARE(history().undoCount(), 1);

  QCOMPARE(history().undo(), u"Undone: delete of %1"_s.arg(name));
  QCOMPARE(data::readAddressExtras(sql, address), extras);

  QCOMPARE(history().redo(), u"Redone: delete of %1"_s.arg(name));
  QCOMPARE(scalar(extraSql, {address}).toInt(), 0);
  QCOMPARE(scalar(groupSql, {address}).toInt(), 0);
  QCOMPARE(history().undo(), u"Undone: delete of %1"_s.arg(name));
  QCOMPARE(data::readAddressExtras(sql, address), extras);
}

void TestUndo::contactEditIsUndone() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  QVERIFY(d.ZQuery2->RecordCount() > 1);
  // With more than one contact, the last one is not the row a freshly read list starts on. The
  // check of its key below therefore shows that the undo sought out the contact.
  d.ZQuery2->Last();
  const qint64 contact = d.ZQuery2CONTACTID->AsLargeInt();
  const QString old = d.ZQuery2CONTENT1->AsString();
  post(d.ZQuery2CONTENT1, u"0000"_s);
  // Elsewhere meanwhile: the undo brings the contact's address back in view.
  d.ZQuery1->First();
  // The contact is named by its content after the step, which is the old value and not "0000".
  QCOMPARE(history().undo(), u"Undone: CONTENT1 of contact %1 of Emil Pohl"_s.arg(old));
  QCOMPARE(scalar(u"SELECT CONTENT1 FROM CONTACT WHERE CONTACTID = ?"_s, {contact}).toString(), old);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), kEmilPohl);
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), contact);
  QCOMPARE(d.ZQuery2CONTENT1->AsString(), old);
}

void TestUndo::contactDeleteIsUndone() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  d.ZQuery2->Last();
  const qint64 contact = d.ZQuery2CONTACTID->AsLargeInt();
  const QString sql = u"SELECT * FROM CONTACT WHERE CONTACTID = ?"_s;
  // The whole row is kept, so the comparison after the undo covers the key and the columns no grid
  // shows.
  const QList<QVariantList> stored = rows(sql, {contact});
  d.ZQuery2->Delete();
  QVERIFY(rows(sql, {contact}).isEmpty());
  QCOMPARE(history().undo(), u"Undone: delete of contact +43 650 2701343 of Emil Pohl"_s);
  QCOMPARE(rows(sql, {contact}), stored);
  QCOMPARE(d.ZQuery2CONTACTID->AsLargeInt(), contact);
  QCOMPARE(history().redo(), u"Redone: delete of contact +43 650 2701343 of Emil Pohl"_s);
  QVERIFY(rows(sql, {contact}).isEmpty());
}

// Undo is called while the dataset is still in edit state. The input is posted first and becomes a
// step, and that step is then undone; this is why the redo can bring "Sch" back and nothing typed
// is lost.
void TestUndo::inputNotYetPostedIsPostedAndUndone() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  d.ZQuery1->Edit();
  d.ZQuery1SURNAME->setValue(u"Sch"_s);
  QCOMPARE(history().undo(), u"Undone: SURNAME of Emil Pohl"_s);
  QCOMPARE(d.ZQuery1->State(), db::DataSetState::dsBrowse);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Pohl"_s);
  QCOMPARE(history().redo(), u"Redone: SURNAME of Emil Sch"_s);
}

void TestUndo::deleteThatFailedIsNoStep() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  // The cascade deletes the contacts, then the address meets another user's
  // change not yet committed: all of it is rolled back.
  db::Connection other;
  testsupport::configure(other, m_database, false);
  // Without autocommit the update below stays open and keeps the row locked until the Rollback(),
  // so the delete runs into it.
  other.setAutoCommit(false);
  other.Connect();
  other.ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Graz' WHERE ADRESSID = ?"_s, {kEmilPohl});
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, d.ZQuery1->Delete());
  other.Rollback();
  other.Disconnect();
  // Both contacts are there again, though the cascade had deleted them before it failed on the
  // address.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {kEmilPohl}).toInt(), 2);
  QCOMPARE(history().undoCount(), 0);
  // The next delete is a step of its own, without what was rolled back.
  d.ZQuery1->First();
  // The first address is another one, Anna Becker. If the rolled back deletes were still waiting
  // in the history, they would be added to this step.
  d.ZQuery2->Last();
  const QString contact = d.ZQuery2CONTENT1->AsString();
  d.ZQuery2->Delete();
  QCOMPARE(history().undoCount(), 1);
  QCOMPARE(history().undo(), u"Undone: delete of contact %1 of Anna Becker"_s.arg(contact));
  // Undoing the later step must not insert Emil's contacts a second time.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {kEmilPohl}).toInt(), 2);
}

void TestUndo::changeByAnotherUserIsAConflict_data() {
  QTest::addColumn<QString>("otherUser");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("stored");
  QTest::newRow("same column") << u"UPDATE ADRESS SET SURNAME = 'Theirs' WHERE ADRESSID = ?"_s
                               << u"Emil Sch was changed by another user since."_s << u"Theirs"_s;
  // The conflict is judged by the row and not by the column: the other user changed only CITY, and
  // undoing SURNAME is refused all the same.
  QTest::newRow("other column") << u"UPDATE ADRESS SET CITY = 'Graz' WHERE ADRESSID = ?"_s
                                << u"Emil Sch was changed by another user since."_s << u"Sch"_s;
  // An empty `stored` marks the row of data where the address no longer exists; the test branches
  // on it.
  QTest::newRow("deleted") << u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s
                           << u"Emil Sch was deleted by another user."_s << QString();
}

void TestUndo::changeByAnotherUserIsAConflict() {
  QFETCH(QString, otherUser);
  QFETCH(QString, expected);
  QFETCH(QString, stored);
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  // An older step on the same row. It is needed at the end, where it has to fail like the one
  // after it: the count goes from 2 to 1 by the key and to 0 by the direct call.
  post(d.ZQuery1CITY, u"Wels"_s);
  post(d.ZQuery1SURNAME, u"Sch"_s);
  if (stored.isEmpty()) {
    // The address is deleted with its contacts.
    asAnotherUser({u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, otherUser}, {kEmilPohl});
  } else {
    asAnotherUser({otherUser}, {kEmilPohl});
  }
  // Read after the other user's change and before the undo, so it holds what must survive both
  // attempts. For the deleted address it is an empty list.
  const QList<QVariantList> theirs = rows(u"SELECT * FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl});

  testsupport::MessageRecorder messages;
  m_window->activateWindow();
  m_window->DBGrid1->setFocus();
  // By the key, the failure reaches the user as a message and in the status bar. The direct call
  // of undo() further down throws it instead.
  press(Qt::CTRL | Qt::Key_Z);
  // Nothing is overwritten; the user reads why, in words.
  QCOMPARE(rows(u"SELECT * FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}), theirs);
  QCOMPARE(messages.texts().size(), 1);
  QCOMPARE(messages.texts().first(),
           expected + u" Nothing was undone, and the step was taken off the undo list."_s);
  QCOMPARE(statusText(), messages.texts().first());
  // The step is dropped; the one before it meets the same row and is dropped too.
  QCOMPARE(history().undoCount(), 1);
  QVERIFY(!history().canRedo());
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, history().undo());
  QCOMPARE(history().undoCount(), 0);
  QCOMPARE(rows(u"SELECT * FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}), theirs);
  // What is stored now is shown.
  if (!stored.isEmpty()) {
    QVERIFY(gotoAddress(kEmilPohl));
    QCOMPARE(d.ZQuery1SURNAME->AsString(), stored);
  }
}

// Undoing an insert means deleting the address, and that would take along the contact another user
// has given it since. The undo must refuse although the address row itself is unchanged.
void TestUndo::insertWithContactsAddedSinceIsNotUndone() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  d.ZQuery1->Append();
  d.ZQuery1SURNAME->setValue(u"Neu"_s);
  d.ZQuery1->Post();
  const qint64 key = d.ZQuery1ADRESSID->AsLargeInt();
  asAnotherUser({u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (?, 'Phone', '123')"_s}, {key});
  try {
    // Caught by hand because the wording is checked too. The address has no forename, so the
    // message names it just "Neu".
    history().undo();
    QFAIL("the undo deleted an address with another user's contact");
  } catch (const db::DatabaseError& e) {
    QCOMPARE(e.message(),
             u"Another user has added contacts to Neu since. Nothing was undone, and the step "
             "was taken off the undo list."_s);
  }
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ?"_s, {key}).toInt(), 1);
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ?"_s, {key}).toInt(), 1);
}

// A committed change by someone else drops the step, but one still open may yet be rolled back.
// The step is therefore kept, and the same undo succeeds once the other connection has let go of
// the row.
void TestUndo::rowBeingChangedKeepsTheStep() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  post(d.ZQuery1SURNAME, u"Sch"_s);
  // Another user's change, not committed yet.
  db::Connection other;
  testsupport::configure(other, m_database, false);
  other.setAutoCommit(false);
  other.Connect();
  other.ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Graz' WHERE ADRESSID = ?"_s, {kEmilPohl});
  try {
    history().undo();
    QFAIL("the undo went over a row being changed");
  } catch (const db::DatabaseError& e) {
    QCOMPARE(e.message(),
             u"Emil Sch is being changed by another user right now, so nothing was undone. "
             "Try again later."_s);
  }
  QCOMPARE(history().undoCount(), 1);
  other.Rollback();
  other.Disconnect();
  QCOMPARE(history().undo(), u"Undone: SURNAME of Emil Pohl"_s);
}

// The surname goes from Pohl to A to B, then two undos and one redo leave it at A, with the step
// to B still waiting to be redone. Posting the city clears that step, since B no longer follows
// from what is stored.
void TestUndo::newPostClearsWhatWasUndone() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  post(d.ZQuery1SURNAME, u"A"_s);
  post(d.ZQuery1SURNAME, u"B"_s);
  QCOMPARE(history().undo(), u"Undone: SURNAME of Emil A"_s);
  QCOMPARE(history().undo(), u"Undone: SURNAME of Emil Pohl"_s);
  QCOMPARE(history().redo(), u"Redone: SURNAME of Emil A"_s);
  QCOMPARE(history().redoCount(), 1);
  post(d.ZQuery1CITY, u"Steyr"_s);
  QVERIFY(!history().canRedo());
  // With nothing to redo, the call returns an empty string and does not throw.
  QCOMPARE(history().redo(), QString());
  QCOMPARE(history().undo(), u"Undone: CITY of Emil A"_s);
  // The new step stands on top of the redone one, so a single undo takes back the city and leaves
  // the surname at A.
  QCOMPARE(scalar(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Linz"_s);
}

// Of 105 posts the first five steps fall out of the history. Undoing the other hundred goes from
// v105 back to the value before the sixth post, which is v5 and not Pohl.
void TestUndo::theLastHundredStepsAreKept() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  for (int i = 1; i <= 105; ++i) post(d.ZQuery1SURNAME, u"v%1"_s.arg(i));
  QCOMPARE(history().undoCount(), 100);
  for (int i = 0; i < 100; ++i) QVERIFY(!history().undo().isEmpty());
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"v5"_s);
  QVERIFY(!history().canUndo());
  QCOMPARE(history().undo(), QString());
  QVERIFY(!m_window->findChild<QAction*>(u"UndoAction"_s)->isEnabled());
  QCOMPARE(history().redoCount(), 100);
}

void TestUndo::undoWorksInTheRecordForm() {
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QVERIFY(gotoAddress(kEmilPohl));
  // The form is opened by the same action a user would trigger, and then looked up as a child of
  // the window.
  m_window->findChild<QAction*>(u"EditAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  auto* form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form));
  form->editorOf(u"SURNAME"_s)->setText(u"Sch"_s);
  // Posting from the form adds a step to the same history that the window uses.
  QVERIFY(form->post());
  QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Sch"_s);
  // A text editor has a Ctrl+Z of its own for what was typed into it, so the focus is moved to the
  // contacts grid before the key is pressed.
  form->contactGrid()->setFocus();
  press(Qt::CTRL | Qt::Key_Z);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {kEmilPohl}).toString(), u"Pohl"_s);
  // The form stays open through undo and redo, so its editors have to follow the stored value and
  // not keep the text that was typed.
  QCOMPARE(form->editorOf(u"SURNAME"_s)->text(), u"Pohl"_s);
  QCOMPARE(statusText(), u"Undone: SURNAME of Emil Pohl"_s);
  press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  QCOMPARE(form->editorOf(u"SURNAME"_s)->text(), u"Sch"_s);
  form->reject();
}

WIDGETTEST_MAIN(TestUndo)
#include "tst_undo.moc"
