/*
 * Exercises the address form, the contact list and the related commands of the main window with
 * keys, clicks and direct calls, then compares what reached the database. start() gives a test its
 * own application folder, changed by SQL first where needed, and opens the data module and the
 * window on it, so keys and counts are predictable. Input runs from the widgets through ZQuery1
 * for addresses and ZQuery2 for contacts, while scalar() reads the tables past both. Questions,
 * opened documents and error boxes go to recorders, and a test that installs the error box
 * recorder ends by checking that it stayed empty.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "app/addressextrapanel.h"
#include "app/birthdaysdialog.h"
#include "db/clientlibrary.h"
#include "widgets/columnchooser.h"
#include "db/connection.h"
#include "widgets/contactcheck.h"
#include "widgets/contactkinds.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/deleteconfirmation.h"
#include "platform/documentopener.h"
#include "platform/errorbox.h"
#include "errorboxrecorder.h"
#include "app/extrascommands.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/recordform.h"
#include "seededfolders.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using testsupport::ErrorBoxRecorder;
using widgets::ContactClass;

namespace {

// start() joins this to the folder without a separator, so the folder's path has to end with one.
constexpr char kDatabaseName[] = "VIDURIVUVUZARI.FDB";

// Takes the place of the document opener for as long as it lives, so that a test sees the links
// and no mail or phone program starts.
class OpenerRecorder : public platform::DocumentOpener {
 public:
  OpenerRecorder() : m_previous(platform::setDocumentOpener(this)) {}
  // Puts the former opener back, so an object of this class has to end before whatever it replaced
  // does.
  ~OpenerRecorder() override { platform::setDocumentOpener(m_previous); }
  void openDocument(const QString& path) override { opened.append(path); }
  QStringList opened;

 private:
  // Not owned, only kept to be restored.
  platform::DocumentOpener* m_previous;
};

// Answers the form's questions as a user would, and keeps what was asked.
class QuestionAnswers {
 public:
  // Installs a function that gives the same answer to each question. It holds on to this object,
  // which therefore has to stay where it is until the destructor removes the function.
  explicit QuestionAnswers(QMessageBox::StandardButton answer)
      : m_previous(RecordForm::setQuestion(
            [this, answer](QWidget*, const QString& text, QMessageBox::StandardButtons buttons) {
              asked.append(text);
              offered.append(buttons);
              return answer;
            })) {}
  ~QuestionAnswers() { RecordForm::setQuestion(m_previous); }
  // A copy would put the former question back a second time, and the installed function would
  // still point at the first object.
  QuestionAnswers(const QuestionAnswers&) = delete;
  QuestionAnswers& operator=(const QuestionAnswers&) = delete;
  // Grows in step with `offered`: the same index in both belongs to the same question.
  QStringList asked;
  QList<QMessageBox::StandardButtons> offered;

 private:
  RecordForm::Question m_previous;
};

}  // namespace

class TestRecordForm : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void enterOpensTheFormWithEveryField();
  void doubleClickOpensTheFormAndF2StillEdits();
  void postIsOneStatementAndKeepsTheCursor();
  void newAddressShowsTheTriggerKey();
  void cancelLeavesNothingChanged();
  void refusedPostKeepsTheInputAndNamesTheField();
  void lengthsCountCharacters();
  void kindComboShowsEveryKind_data();
  void kindComboShowsEveryKind();
  void newContactTakesItsTitleFromTheKind();
  void storedTitleStaysWhenTheKindChanges();
  void columnsSurviveARestart();
  void deleteQuestionNamesTheAddress();
  void contactChecks_data();
  void contactChecks();
  void doubtIsShownBesideTheContact();
  void contactsOpenAsMailtoAndTel();
  void everyControlHasAnAccessibleName();
  void escapeAsksBeforeDroppingChanges_data();
  void escapeAsksBeforeDroppingChanges();
  void namelessAddressIsSavedAfterAQuestion_data();
  void namelessAddressIsSavedAfterAQuestion();
  void newAddressTakesContactsAtOnce();
  void formFitsASmallScreen_data();
  void formFitsASmallScreen();
  void columnsAreNamedAsPeopleCallThem();
  void extrasAreShownAndSavedWithTheAddress();
  void extrasThatFailTakeTheNewAddressBack();
  void groupMenuFiltersTheList();
  void birthdaysListsTheNextThirtyDays();

 private:
  // Runs `prepare` on the new database before the application opens it, then shows the window.
  void start(const QStringList& prepare = {});
  void restartWindow();
  RecordForm* openForm();
  bool gotoAddress(qint64 id);
  // Reads the first column of the first row with a statement of its own, so it sees what is stored
  // and not what a dataset holds in its buffer. Without a row it gives an invalid value, which
  // toInt() turns into 0.
  QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    return QuorinBRDataModule->ZConnectionMain->SelectRows(sql, params).value(0).value(0);
  }

  testsupport::SeededFolders m_folders;
  // Declared before the window so that it is destroyed after it; the window works with its
  // queries.
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestRecordForm::initTestCase() {
  // The library's path is compiled in. It has to be loaded before the first connection, which
  // seeding may already need.
  db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  // The user's settings stay out of reach: every run has its own.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     m_folders.filePath(QStringLiteral("settings")));
  m_folders.seed();
}

void TestRecordForm::cleanup() {
  // Removes a confirmation that a test installed. Its captured locals are gone once the test has
  // returned, so it must not be called again.
  widgets::setDeleteConfirmation({});
  m_window.reset();
  m_dataModule.reset();
  // Columns saved by one test would otherwise shape the grids of the next.
  widgets::ColumnChooser::openSettings()->clear();
}

void TestRecordForm::start(const QStringList& prepare) {
  const QString folder = m_folders.next();
  // Runs on a connection of its own that is closed before the data module opens the database, so
  // the application starts with the changed tables and rows.
  if (!prepare.isEmpty()) {
    db::Connection c;
    testsupport::configure(c, folder + QLatin1String(kDatabaseName), false);
    c.Connect();
    for (const QString& sql : prepare) c.ExecuteDirect(sql);
    c.Disconnect();
  }
  m_dataModule = std::make_unique<TQuorinBRDataModule>(folder);
  // Nothing is open yet at this point, so this simply makes the first window.
  restartWindow();
}

void TestRecordForm::restartWindow() {
  // Assigning alone would build the new window while the old one still existed. A restart has to
  // end the old one first.
  m_window.reset();
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  // Lets events queued by showing the window run before a test sends its input.
  QCoreApplication::processEvents();
}

// Opens the current address of ZQuery1 by the command and not by the constructor, so the wiring of
// the window is tested along with it. The form does not block: the trigger returns while it is
// open.
RecordForm* TestRecordForm::openForm() {
  m_window->findChild<QAction*>(QStringLiteral("EditAddressAction"))->trigger();
  QCoreApplication::processEvents();
  auto* form = m_window->findChild<RecordForm*>();
  // Ends the whole run, since the callers use the pointer straight away.
  if (!form) qFatal("no record form");
  return form;
}

// Walks from the first row until the key matches. The cursor of ZQuery1 itself moves, so the
// contacts in ZQuery2 follow to that address.
bool TestRecordForm::gotoAddress(qint64 id) {
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  q.First();
  for (;;) {
    if (QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt() == id) return true;
    // MoveBy() reports how far it got; 0 means the end was reached and the key is not in the list.
    if (q.MoveBy(1) == 0) return false;
  }
}

void TestRecordForm::enterOpensTheFormWithEveryField() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  // Away from the first row, so that a form which just showed the first address would be noticed.
  d.ZQuery1->MoveBy(2);
  QCoreApplication::processEvents();
  m_window->DBGrid1->setFocus();
  QTest::keyClick(m_window->DBGrid1, Qt::Key_Return);
  QCoreApplication::processEvents();
  auto* form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  QVERIFY(form->isVisible());
  // The focus has to have moved into the form, so that typing goes there at once.
  QCOMPARE(QApplication::focusWidget()->window(), static_cast<QWidget*>(form));
  // Every field but the key, which is shown, not edited.
  const QStringList order{u"SALUTATION"_s, u"TITLE"_s,   u"FORENAME"_s,    u"MIDDLENAME"_s,
                          u"SURNAME"_s,    u"COMPANY"_s, u"ADRESSLINE1"_s, u"ADRESSLINE2"_s,
                          u"POSTCODE"_s,   u"CITY"_s,    u"COUNTRY"_s,     u"LOOKUP"_s};
  // Each editor must lie below the one before, so the loop checks the order on screen as well as
  // the texts. The first is compared with -1, so it may start at 0.
  int lastTop = -1;
  for (const QString& name : order) {
    QLineEdit* e = form->editorOf(name);
    QVERIFY2(e, qPrintable(name));
    QCOMPARE(e->text(), d.ZQuery1->FieldByName(name)->AsString());
    QVERIFY(e->geometry().top() > lastTop);
    lastTop = e->geometry().top();
  }
  // The key appears as a label and has no editor.
  QCOMPARE(form->findChild<QLabel*>(u"KeyLabel"_s)->text(), d.ZQuery1ADRESSID->AsString());
  QCOMPARE(form->contactGrid()->model()->rowCount(), d.ZQuery2->RecordCount());
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::doubleClickOpensTheFormAndF2StillEdits() {
  ErrorBoxRecorder box;
  start();
  widgets::DBGrid* grid = m_window->DBGrid1;
  // Row 1 and column 2 of the model; the exact cell matters little as long as it can be edited in
  // place.
  const QModelIndex cell = grid->model()->index(1, 2);
  grid->setFocus();
  grid->setCurrentIndex(cell);
  QTest::keyClick(grid, Qt::Key_F2);
  // An open in-place editor is the index widget of its cell, which tells it apart from the form.
  QVERIFY(grid->indexWidget(cell));
  // F2 has moved the focus into the cell's editor, so Escape ends that edit. No form may have
  // opened by then.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QVERIFY(!m_window->findChild<RecordForm*>());

  // Taken in the coordinates of the viewport, which is where the mouse events are sent.
  const QRect r = grid->visualRect(cell);
  // A real double-click: a click, then the second press as a double-click.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QCoreApplication::processEvents();
  QVERIFY(m_window->findChild<RecordForm*>());
  // The double-click belongs to the form alone and must not start an edit in the cell as well.
  QVERIFY(!grid->indexWidget(cell));
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::postIsOneStatementAndKeepsTheCursor() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  d.ZQuery1->MoveBy(5);
  // Row and key are both kept: the same row with another address, or the same address in another
  // row, would mean the cursor had moved.
  const int row = d.ZQuery1->CurrentRow();
  const qint64 id = d.ZQuery1ADRESSID->AsLargeInt();
  // Becomes null if the form deletes itself on closing, so the later check does not touch a dead
  // object.
  QPointer<RecordForm> form = openForm();
  form->editorOf(u"MIDDLENAME"_s)->setText(u"Jürgen"_s);
  form->editorOf(u"COMPANY"_s)->setText(u"Weißbier GmbH"_s);
  form->editorOf(u"ADRESSLINE2"_s)->clear();
  // Counted after the editors are filled and right before OK, so the difference is what saving
  // sends.
  const qint64 sent = d.ZQuery1->StatementsSent();
  QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCoreApplication::processEvents();
  // Three changed fields go out in one statement.
  QCOMPARE(d.ZQuery1->StatementsSent(), sent + 1);
  // Closing may hide the form or delete it; both are accepted.
  QVERIFY(!form || !form->isVisible());
  QCOMPARE(d.ZQuery1->State(), db::DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery1->CurrentRow(), row);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), id);
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), row);
  // The cleared second address line is expected as NULL, which in SQL is not the same as an empty
  // text.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = ? AND MIDDLENAME = 'Jürgen' "
                  "AND COMPANY = 'Weißbier GmbH' AND ADRESSLINE2 IS NULL"_s,
                  {id})
               .toInt(),
           1);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::newAddressShowsTheTriggerKey() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  // Starts a new address without touching the current one.
  m_window->findChild<QAction*>(u"NewAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  auto* form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  // Empty until the address is stored, not the current address's contacts.
  QCOMPARE(form->contactGrid()->model()->rowCount(), 0);
  form->editorOf(u"FORENAME"_s)->setText(u"Anna"_s);
  form->editorOf(u"SURNAME"_s)->setText(u"Becker"_s);
  QVERIFY(form->post());
  // The number comes from the trigger in the database, so the form has to read it back after the
  // insert. 144 is the next key of the seeded data.
  QCOMPARE(form->findChild<QLabel*>(u"KeyLabel"_s)->text(), u"144"_s);
  QCOMPARE(d.ZQuery1ADRESSID->AsLargeInt(), 144);
  QCOMPARE(d.ZQuery1SURNAME->AsString(), u"Becker"_s);
  QVERIFY(form->contactGrid()->isVisible());
  // Contacts of the stored address are entered below it.
  d.ZQuery2->Append();
  // Only the content is set here. The address key has to come from the link between the two
  // queries, which the count below confirms.
  d.ZQuery2CONTENT1->setValue(u"anna@example.org"_s);
  d.ZQuery2->Post();
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = 144"_s).toInt(), 1);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::cancelLeavesNothingChanged() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  d.ZQuery1->MoveBy(3);
  const qint64 id = d.ZQuery1ADRESSID->AsLargeInt();
  const QString city = d.ZQuery1CITY->AsString();
  // The statements of both queries are added up, so that neither the address nor the contact can
  // be sent unnoticed.
  const qint64 sent = d.ZQuery1->StatementsSent() + d.ZQuery2->StatementsSent();
  QPointer<RecordForm> form = openForm();
  form->editorOf(u"CITY"_s)->setText(u"Nirgendwo"_s);
  // A contact being edited in the form goes too.
  d.ZQuery2->Edit();
  d.ZQuery2CONTENT1->setValue(u"weg@example.org"_s);
  // Has to be in place before Escape, because the question is asked while the key is being
  // handled.
  QuestionAnswers answers(QMessageBox::Discard);
  QTest::keyClick(form, Qt::Key_Escape);
  QCoreApplication::processEvents();
  // Two things are unsaved, the city and the contact, but only one question is asked.
  QCOMPARE(answers.asked.size(), 1);
  QVERIFY(!form || !form->isVisible());
  QCOMPARE(d.ZQuery1->State(), db::DataSetState::dsBrowse);
  QCOMPARE(d.ZQuery2->State(), db::DataSetState::dsBrowse);
  // Discarding is done in memory: not a single statement goes to the server.
  QCOMPARE(d.ZQuery1->StatementsSent() + d.ZQuery2->StatementsSent(), sent);
  QCOMPARE(d.ZQuery1CITY->AsString(), city);
  // Checked in the query above and in the table here, since a reset buffer alone would not prove
  // that nothing was stored.
  QCOMPARE(scalar(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {id}).toString(), city);
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 = 'weg@example.org'"_s).toInt(), 0);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::refusedPostKeepsTheInputAndNamesTheField() {
  ErrorBoxRecorder box;
  // The server now refuses an address without a surname.
  start({u"ALTER TABLE ADRESS ALTER SURNAME SET NOT NULL"_s});
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  d.ZQuery1->MoveBy(1);
  const qint64 id = d.ZQuery1ADRESSID->AsLargeInt();
  const QString surname = d.ZQuery1SURNAME->AsString();
  RecordForm* form = openForm();
  // The emptied surname breaks the rule added at the start, while the changed city is valid and
  // must survive the refusal.
  form->editorOf(u"SURNAME"_s)->clear();
  form->editorOf(u"CITY"_s)->setText(u"Köln"_s);
  QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCoreApplication::processEvents();
  QVERIFY(form->isVisible());
  // The input stays as typed, the empty surname included; the stored name is not put back over it.
  QCOMPARE(form->editorOf(u"SURNAME"_s)->text(), QString());
  QCOMPARE(form->editorOf(u"CITY"_s)->text(), u"Köln"_s);
  QVERIFY(form->errorLabel()->isVisibleTo(form));
  // The comparison respects case, so the message has to use the label Surname and not just the
  // column name SURNAME.
  QVERIFY2(form->errorLabel()->text().contains(u"Surname"_s), qPrintable(form->errorLabel()->text()));
  // The editor's own note is set too, and the focus goes to the field that has to be corrected.
  QVERIFY(!form->noteOf(u"SURNAME"_s)->text().isEmpty());
  QCOMPARE(QApplication::focusWidget(), form->editorOf(u"SURNAME"_s));
  // The query is back in browse state although the form still holds the input, so the editors keep
  // it and not the dataset.
  QCOMPARE(d.ZQuery1->State(), db::DataSetState::dsBrowse);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {id}).toString(), surname);

  // Put right, the same input goes through.
  form->editorOf(u"SURNAME"_s)->setText(u"Neumann"_s);
  // Posting again from the same form shows that the refusal left it usable. The city typed before
  // the refusal is saved with the new surname.
  QVERIFY(form->post());
  QCOMPARE(scalar(u"SELECT SURNAME || '/' || CITY FROM ADRESS WHERE ADRESSID = ?"_s, {id}).toString(),
           u"Neumann/Köln"_s);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::lengthsCountCharacters() {
  ErrorBoxRecorder box;
  start();
  RecordForm* form = openForm();
  QLineEdit* postcode = form->editorOf(u"POSTCODE"_s);  // 10 characters
  // One character beyond the 16-bit range: a QString stores it as two units. Ten of them have size
  // 20, so a check by size() would refuse them.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // Not const, because validate() takes its text and position by reference and may change them.
  QString ten = emoji.repeated(10);
  int pos = 0;
  QCOMPARE(postcode->validator()->validate(ten, pos), QValidator::Acceptable);
  QString eleven = emoji.repeated(11);
  QCOMPARE(postcode->validator()->validate(eleven, pos), QValidator::Invalid);
  // Nine characters are below the limit and bring no note; the ten set next reach it, and the note
  // names the number.
  postcode->setText(u"123456789"_s);
  QCOMPARE(form->noteOf(u"POSTCODE"_s)->text(), QString());
  postcode->setText(ten);
  QVERIFY(form->noteOf(u"POSTCODE"_s)->text().contains(u"10"_s));
  // Typing on at the limit changes nothing.
  postcode->setFocus();
  // Puts the cursor at the end without selecting, since a selection would be replaced by the next
  // key.
  postcode->end(false);
  // Keys go through the validator, whereas setText() does not, so the limit has to be tested by
  // typing.
  QTest::keyClicks(postcode, u"9"_s);
  QCOMPARE(postcode->text(), ten);
  QVERIFY(form->post());
  // All ten characters come back from the query, so the column counts characters as well.
  QCOMPARE(QuorinBRDataModule->ZQuery1POSTCODE->AsString(), ten);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::kindComboShowsEveryKind_data() {
  QTest::addColumn<QVariant>("kind");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("items");
  // Last column is the number of entries: the two known cases share a list of three, and a kind
  // missing from it adds a fourth for itself.
  QTest::newRow("no kind") << QVariant() << u"(no kind)"_s << 3;
  QTest::newRow("Phone") << QVariant(2) << u"Phone"_s << 3;
  QTest::newRow("not in the list") << QVariant(7) << u"Kind 7 (not in the list)"_s << 4;
}

// Sets the kind of contact 1000 by SQL, opens the combo box of its cell and then posts another
// field, which must leave the kind alone.
void TestRecordForm::kindComboShowsEveryKind() {
  QFETCH(QVariant, kind);
  QFETCH(QString, shown);
  QFETCH(int, items);
  ErrorBoxRecorder box;
  start({kind.isNull()
             ? u"UPDATE CONTACT SET CONTACTPOSSIBILITYID = NULL WHERE CONTACTID = 1000"_s
             : u"UPDATE CONTACT SET CONTACTPOSSIBILITYID = %1 WHERE CONTACTID = 1000"_s.arg(kind.toInt())});
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  const qint64 address = scalar(u"SELECT ADRESSID FROM CONTACT WHERE CONTACTID = 1000"_s).toLongLong();
  // The contact can only be reached through its address, as ZQuery2 holds the contacts of the
  // current address.
  QVERIFY(gotoAddress(address));
  while (d.ZQuery2CONTACTID->AsLargeInt() != 1000) QCOMPARE(d.ZQuery2->MoveBy(1), 1);
  RecordForm* form = openForm();
  widgets::DBGrid* grid = form->contactGrid();
  const QModelIndex cell = grid->model()->index(d.ZQuery2->CurrentRow(), 0);
  QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Kind"_s);
  // The form's first contact column has to carry the delegate that turns the stored number into a
  // name.
  auto* delegate = qobject_cast<widgets::ContactKindDelegate*>(grid->itemDelegateForIndex(cell));
  QVERIFY(delegate);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  // Item views create their editors as children of the viewport.
  auto* combo = grid->viewport()->findChild<QComboBox*>();
  QVERIFY(combo);
  QCOMPARE(combo->currentText(), shown);
  QCOMPARE(combo->count(), items);
  // Another field edited and posted: the kind stays as it was.
  grid->closePersistentEditor(cell);
  // Escape leaves the combo box without a pick, so nothing is written from it.
  QTest::keyClick(combo, Qt::Key_Escape);
  d.ZQuery2->Edit();
  // The smallest edit that makes the row be posted. An unknown or missing kind must not be
  // replaced by the combo's first entry on the way.
  d.ZQuery2CONTENT2->setValue(u"zweite Zeile"_s);
  d.ZQuery2->Post();
  const QVariant stored = scalar(u"SELECT CONTACTPOSSIBILITYID FROM CONTACT WHERE CONTACTID = 1000"_s);
  // NULL is checked on its own, because toInt() would turn it into 0 and hide the difference.
  QCOMPARE(stored.isNull(), kind.isNull());
  if (!kind.isNull()) QCOMPARE(stored.toInt(), kind.toInt());
  // The kind was changed behind the title, and posting does not bring the title into line with it.
  QCOMPARE(scalar(u"SELECT TITLE FROM CONTACT WHERE CONTACTID = 1000"_s).toString(), u"Email"_s);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::newContactTakesItsTitleFromTheKind() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  RecordForm* form = openForm();
  // Kept to look for the new contact under exactly this address.
  const qint64 address = d.ZQuery1ADRESSID->AsLargeInt();
  QPushButton* add = nullptr;
  // The button is known by its text, mnemonic included, so renaming it has to be followed here.
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    if (b->text() == u"Ne&w contact"_s) add = b;
  }
  QVERIFY(add);
  QTest::mouseClick(add, Qt::LeftButton);
  // The new contact is only a row in the buffer so far; nothing is stored before the post below.
  QCOMPARE(d.ZQuery2->State(), db::DataSetState::dsInsert);
  widgets::DBGrid* grid = form->contactGrid();
  const QModelIndex cell = grid->model()->index(d.ZQuery2->CurrentRow(), 0);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  auto* combo = grid->viewport()->findChild<QComboBox*>();
  QVERIFY(combo);
  combo->setCurrentIndex(combo->findText(u"Phone"_s));
  // setCurrentIndex() does not send activated(), which Qt reserves for picks by the user, so the
  // pick is completed by hand.
  emit combo->activated(combo->currentIndex());
  QCOMPARE(d.ZQuery2TITLE->AsString(), u"Phone"_s);
  // Changing the pick changes a title that only came from the kind.
  combo->setCurrentIndex(combo->findText(u"Email"_s));
  emit combo->activated(combo->currentIndex());
  QCOMPARE(d.ZQuery2TITLE->AsString(), u"Email"_s);
  d.ZQuery2CONTENT1->setValue(u"neu@example.org"_s);
  // The form posts the open contact along with the address, so the test needs no post of ZQuery2.
  QVERIFY(form->post());
  // Title and kind have to match the second pick; a leftover of Phone in either would give a count
  // of 0.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = ? AND CONTACTPOSSIBILITYID = 1 "
                  "AND TITLE = 'Email' AND CONTENT1 = 'neu@example.org' AND CONTACTID > 1084"_s,
                  {address})
               .toInt(),
           1);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::storedTitleStaysWhenTheKindChanges() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  // A stored contact whose title was given by hand and which has no kind, as the check further
  // down confirms.
  const QVariantList handy =
      QuorinBRDataModule->ZConnectionMain
          ->SelectRows(
              u"SELECT FIRST 1 CONTACTID, ADRESSID FROM CONTACT WHERE TITLE = 'Handy' ORDER BY CONTACTID"_s)
          .value(0);
  QVERIFY(gotoAddress(handy.value(1).toLongLong()));
  while (d.ZQuery2CONTACTID->AsLargeInt() != handy.value(0).toLongLong()) QCOMPARE(d.ZQuery2->MoveBy(1), 1);
  auto* kinds = m_window->findChild<widgets::ContactKinds*>();
  QVERIFY(kinds);
  db::Field* kind = d.ZQuery2->FindHiddenField(u"CONTACTPOSSIBILITYID"_s);
  QVERIFY(kind);
  QVERIFY(kind->IsNull());
  // Kind 2 is Phone. The title came from the user and not from a former kind, so it must not be
  // overwritten as it is in a new contact.
  kinds->apply(*d.ZQuery2, *kind, QVariant(2));
  d.ZQuery2->Post();
  // Title and kind are read as one text: the old title with the new kind.
  QCOMPARE(scalar(u"SELECT TITLE || '/' || CONTACTPOSSIBILITYID FROM CONTACT WHERE CONTACTID = ?"_s,
                  {handy.value(0)})
               .toString(),
           u"Handy/2"_s);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::columnsSurviveARestart() {
  ErrorBoxRecorder box;
  start();
  auto* chooser = m_window->findChild<widgets::ColumnChooser*>(u"DBGrid1Columns"_s);
  QVERIFY(chooser);
  // Taken before any change, as the mark to come back to at the end.
  const QList<widgets::DBGridColumn> design = chooser->designedColumns();
  QCOMPARE(design.size(), 7);
  chooser->setFieldShown(u"TITLE"_s, false);
  chooser->setFieldShown(u"COMPANY"_s, true);
  QHeaderView* titles = m_window->DBGrid1->horizontalHeader();
  // resizeSection() wants a logical index, so the visual position 0 is translated first.
  titles->resizeSection(titles->logicalIndex(0), 177);
  // Moves the second column to the front, so order, width and choice of columns all differ from
  // the design.
  titles->moveSection(1, 0);
  const QList<widgets::DBGridColumn> chosen = chooser->currentColumns();
  // One column was hidden and one shown, so there are seven again. The newly shown one stands
  // last.
  QCOMPARE(chosen.size(), 7);
  QCOMPARE(chosen.last().fieldName, u"COMPANY"_s);
  auto* contacts = m_window->findChild<widgets::ColumnChooser*>(u"DBGrid2Columns"_s);
  contacts->setFieldShown(u"CONTACTPOSSIBILITYID"_s, true);

  restartWindow();
  chooser = m_window->findChild<widgets::ColumnChooser*>(u"DBGrid1Columns"_s);
  // The new window has to rebuild order, widths and fields from the settings; the old chooser is
  // gone with its window.
  QCOMPARE(chooser->currentColumns(), chosen);
  QCOMPARE(m_window->DBGrid1->model()->headerData(6, Qt::Horizontal).toString(), u"COMPANY"_s);
  QCOMPARE(m_window->DBGrid2->columns().last().fieldName, u"CONTACTPOSSIBILITYID"_s);
  // The kind column was added as the third, index 2. Its delegate has to be set for restored
  // columns too, or the grid would show bare numbers.
  QVERIFY(qobject_cast<widgets::ContactKindDelegate*>(m_window->DBGrid2->itemDelegateForColumn(2)));

  // The menu offers every field and goes back to the design.
  QMenu* menu = chooser->createMenu(m_window.get());
  QStringList offered;
  // Only entries that can be checked stand for fields; commands and separators are skipped.
  for (QAction* a : menu->actions()) {
    if (a->isCheckable()) offered << a->text();
  }
  // The twelve fields that the form edits and the key.
  QCOMPARE(offered.size(), 13);
  // The window is its parent and would otherwise keep it until closing.
  delete menu;
  chooser->resetToDesign();
  QCOMPARE(m_window->DBGrid1->columns(), design);
  // A second restart proves that the reset was saved and not just shown.
  restartWindow();
  QCOMPARE(m_window->DBGrid1->columns(), design);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::deleteQuestionNamesTheAddress() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  QStringList asked;
  // Refuses each time, so the record stays and the question can be asked again. The text is read
  // inside the call, while it is being asked.
  widgets::setDeleteConfirmation([&](QWidget*) {
    asked << widgets::CurrentDeleteQuestion();
    return false;
  });
  d.ZQuery1->MoveBy(2);
  // simplified() trims and joins runs of blanks, so an address without a middle name gives "Anna
  // Becker" with one space between the names.
  const QString name =
      (d.ZQuery1FORENAME->AsString().simplified() + u' ' + d.ZQuery1MIDDLENAME->AsString()).simplified() +
      u' ' + d.ZQuery1SURNAME->AsString().simplified();
  const int n = d.ZQuery2->RecordCount();
  // The navigator and the Delete key must ask the same question about the address.
  QTest::mouseClick(m_window->DBNavigator3->button(widgets::DBNavigator::nbDelete), Qt::LeftButton);
  m_window->DBGrid1->setFocus();
  QTest::keyClick(m_window->DBGrid1, Qt::Key_Delete);
  // This navigator belongs to the contacts, for which the general question is kept.
  QTest::mouseClick(m_window->DBNavigator2->button(widgets::DBNavigator::nbDelete), Qt::LeftButton);
  // A single contact gets the singular without a number; other counts, 0 included, are written
  // out.
  const QString expected = n == 1 ? u"Delete %1 and its contact?"_s.arg(name)
                                  : u"Delete %1 and its %2 contacts?"_s.arg(name).arg(n);
  QCOMPARE(asked, (QStringList{expected, expected, u"Delete record?"_s}));
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::contactChecks_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("content");
  QTest::addColumn<bool>("doubt");
  QTest::addColumn<QString>("url");
  QTest::newRow("e-mail") << u"Email"_s << QString() << u"a.b@example.org"_s << false
                          << u"mailto:a.b@example.org"_s;
  // A doubtful address still gets its link: doubt warns and does not block.
  QTest::newRow("e-mail without @") << u"Email"_s << QString() << u"a.b.example.org"_s << true
                                    << u"mailto:a.b.example.org"_s;
  // The title says nothing about the sort of contact, so the kind settles it. Blanks are dropped
  // from the number in the link.
  QTest::newRow("kind decides") << u"Privat"_s << u"Phone"_s << u"+49 30 1234567"_s << false
                                << u"tel:+49301234567"_s;
  // The letter raises a doubt and is left out of the link: "17x 1234567" turns into 171234567.
  QTest::newRow("Handy with letters")
      << u"Handy"_s << QString() << u"+49 17x 1234567"_s << true << u"tel:+49171234567"_s;
  // An empty content is not worth a warning, and there is nothing to open either.
  QTest::newRow("empty content") << u"Email"_s << QString() << QString() << false << QString();
  QTest::newRow("other") << u"Notiz"_s << QString() << u"anything"_s << false << QString();
}

// Needs neither a window nor a database, as the three functions work on plain text.
void TestRecordForm::contactChecks() {
  QFETCH(QString, title);
  QFETCH(QString, kind);
  QFETCH(QString, content);
  QFETCH(bool, doubt);
  QFETCH(QString, url);
  // Title and kind are first reduced to a class; doubt and link depend only on that class and the
  // content.
  const ContactClass what = widgets::ClassifyContact(title, kind);
  QCOMPARE(!widgets::ContactDoubt(what, content).isEmpty(), doubt);
  QCOMPARE(widgets::ContactUrl(what, content), url);
}

void TestRecordForm::doubtIsShownBesideTheContact() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  RecordForm* form = openForm();
  QCOMPARE(form->contactNote()->text(), QString());
  // The contact is changed through its query and not in the grid, so the note has to follow the
  // data.
  d.ZQuery2->Edit();
  d.ZQuery2TITLE->setValue(u"Email"_s);
  d.ZQuery2CONTENT1->setValue(u"ohne-at.example.org"_s);
  // The note appears while the value is still unsaved, in time to correct it.
  QVERIFY(form->contactNote()->text().contains(u"@"_s));
  // Never blocking: the doubtful value is posted.
  QVERIFY(form->post());
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 = 'ohne-at.example.org'"_s).toInt(), 1);
  // Saving does not silence the note, because the stored value is as doubtful as before.
  QVERIFY(!form->contactNote()->text().isEmpty());
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::contactsOpenAsMailtoAndTel() {
  ErrorBoxRecorder box;
  // Installed before the window exists, so whatever the window opens goes to the recorder.
  OpenerRecorder opener;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  const QVariantList phone =
      d.ZConnectionMain
          ->SelectRows(u"SELECT FIRST 1 CONTACTID, ADRESSID, CONTENT1 FROM CONTACT WHERE TITLE = 'Phone'"_s)
          .value(0);
  // Makes the contact's address current, so that the grid lists its contacts.
  QVERIFY(gotoAddress(phone.value(1).toLongLong()));
  QCoreApplication::processEvents();
  int row = 0;
  // Looks through the rows without moving the cursor. The contact belongs to this address, so the
  // search ends on a match.
  while (d.ZQuery2->FieldValueAt(row, d.ZQuery2CONTACTID->Index()).toLongLong() !=
         phone.value(0).toLongLong())
    ++row;
  widgets::DBGrid* grid = m_window->DBGrid2;
  // Ctrl and a click in the content column open the contact instead of selecting or editing it.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    grid->visualRect(grid->model()->index(row, 1)).center());
  QCoreApplication::processEvents();
  QVERIFY(!grid->indexWidget(grid->model()->index(row, 1)));
  // Builds the expected number from the stored text by keeping digits and plus signs: "+49 30
  // 1234567" becomes +49301234567.
  QString number;
  for (QChar c : phone.value(2).toString()) {
    if (c.isDigit() || c == u'+') number += c;
  }
  QCOMPARE(opener.opened, QStringList{u"tel:"_s + number});

  d.ZQuery2->First();
  while (d.ZQuery2TITLE->AsString() != u"Email"_s) QCOMPARE(d.ZQuery2->MoveBy(1), 1);
  // The command works on the current contact, which the loop above has set to an e-mail.
  m_window->findChild<QAction*>(u"OpenContactAction"_s)->trigger();
  QCOMPARE(opener.opened.size(), 2);
  QVERIFY(opener.opened.last().startsWith(u"mailto:"_s));
  QCOMPARE(box.texts, QStringList());
}

// Collects each control without a name before it fails, so that one run lists them all with class
// and object name.
void TestRecordForm::everyControlHasAnAccessibleName() {
  ErrorBoxRecorder box;
  start();
  RecordForm* form = openForm();
  QVERIFY(form);
  QStringList unnamed;
  for (QWidget* top : {static_cast<QWidget*>(m_window.get()), static_cast<QWidget*>(form)}) {
    for (QWidget* w : top->findChildren<QWidget*>()) {
      // Asked relative to the top window, so a widget hidden inside it is left out.
      if (!w->isVisibleTo(top) || w->parentWidget() == nullptr) continue;
      // Buttons count even when they take no focus, as tool buttons often do not: a screen reader
      // still reaches them.
      const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w);
      // Skips the inner parts of scroll areas, such as the viewport and an open cell's editor; the
      // area itself is what needs the name.
      if (!control || qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << (QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName());
    }
  }
  QCOMPARE(unnamed, QStringList());
  // What only the navigator bars offer has a key too.
  db::Query& addresses = *QuorinBRDataModule->ZQuery1;
  // The form has to be out of the way, so that the shortcut goes to the window.
  form->reject();
  // Shortcuts only work in the active window, so the test waits for it.
  QApplication::setActiveWindow(m_window.get());
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  m_window->DBGrid1->setFocus();
  addresses.Edit();
  QuorinBRDataModule->ZQuery1LOOKUP->setValue(u"KEY"_s);
  // Saving by key has to do what the navigator's post button does, which the query's state and the
  // table then confirm.
  QTest::keySequence(m_window.get(), QKeySequence::Save);
  QCOMPARE(addresses.State(), db::DataSetState::dsBrowse);
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS WHERE LOOKUP = 'KEY'"_s).toInt(), 1);
  QVERIFY(!m_window->findChild<QAction*>(u"RefreshAction"_s)->shortcut().isEmpty());
  // The earlier form was closed, so a new one is opened for the Tab order.
  form = openForm();
  // The form's editors are reached in their order with Tab.
  form->editorOf(u"SALUTATION"_s)->setFocus();
  // Sent to whatever holds the focus, as a key press would be.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form->editorOf(u"TITLE"_s));
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::escapeAsksBeforeDroppingChanges_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("escape");  // else the Cancel button
  // Carried as an int and cast back in the test, so the enum need not be known to Qt's test data.
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("asked");
  QTest::addColumn<bool>("stays");
  QTest::addColumn<bool>("stored");
  // The answer Save would store something if the question were asked after all, so the row also
  // catches a needless question.
  QTest::newRow("no change") << QString() << true << int(QMessageBox::Save) << false << false << false;
  QTest::newRow("save") << u"Nirgendwo"_s << true << int(QMessageBox::Save) << true << false << true;
  QTest::newRow("discard") << u"Nirgendwo"_s << true << int(QMessageBox::Discard) << true << false << false;
  QTest::newRow("keep editing") << u"Nirgendwo"_s << true << int(QMessageBox::Cancel) << true << true
                                << false;
  // Cancel is pressed on purpose and means it.
  QTest::newRow("Cancel button") << u"Nirgendwo"_s << false << int(QMessageBox::Save) << false << false
                                 << false;
}

// Types a city, leaves the form by Escape or by its Cancel button, and compares the question, the
// form and the table with the row's expectations.
void TestRecordForm::escapeAsksBeforeDroppingChanges() {
  QFETCH(QString, typed);
  QFETCH(bool, escape);
  QFETCH(int, answer);
  QFETCH(bool, asked);
  QFETCH(bool, stays);
  QFETCH(bool, stored);
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  d.ZQuery1->MoveBy(3);
  const qint64 id = d.ZQuery1ADRESSID->AsLargeInt();
  const QString city = d.ZQuery1CITY->AsString();
  QPointer<RecordForm> form = openForm();
  QLineEdit* edit = form->editorOf(u"CITY"_s);
  edit->setFocus();
  if (!typed.isEmpty()) {
    // Selecting first makes the keys replace the old city, so the field holds exactly the typed
    // text.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
  }
  // The whole question hangs on this flag: an untouched form must not claim changes.
  QCOMPARE(form->hasChanges(), !typed.isEmpty());
  // Made after the typing and before the way out, since the question comes up while the key or
  // click is handled.
  QuestionAnswers answers(static_cast<QMessageBox::StandardButton>(answer));
  if (escape)
    QTest::keyClick(edit, Qt::Key_Escape);
  else
    QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  QCoreApplication::processEvents();
  QCOMPARE(answers.asked.size(), asked ? 1 : 0);
  if (asked) {
    QVERIFY2(answers.asked.first().contains(u"not saved"_s), qPrintable(answers.asked.first()));
    // All three ways have to be offered: save, discard and stay.
    QCOMPARE(answers.offered.first(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  }
  // A form that was deleted on closing counts as not visible.
  QCOMPARE(form && form->isVisible(), stays);
  if (stays) QCOMPARE(form->editorOf(u"CITY"_s)->text(), typed);
  // Holds even while the form stays open with its input, as the dataset is not left in an edit.
  QCOMPARE(d.ZQuery1->State(), db::DataSetState::dsBrowse);
  // The table has the new city only after Save; in the other cases it keeps the old one.
  QCOMPARE(scalar(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {id}).toString(), stored ? typed : city);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::namelessAddressIsSavedAfterAQuestion_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("asked");
  QTest::addColumn<bool>("stored");
  QTest::newRow("city only, saved anyway") << u"CITY"_s << int(QMessageBox::Save) << true << true;
  QTest::newRow("city only, kept editing") << u"CITY"_s << int(QMessageBox::Cancel) << true << false;
  // The answer Cancel would stop the save if the question came up, so a stored row proves that a
  // company alone is enough.
  QTest::newRow("a company") << u"COMPANY"_s << int(QMessageBox::Cancel) << false << true;
  QTest::newRow("a surname") << u"SURNAME"_s << int(QMessageBox::Cancel) << false << true;
}

void TestRecordForm::namelessAddressIsSavedAfterAQuestion() {
  QFETCH(QString, field);
  QFETCH(int, answer);
  QFETCH(bool, asked);
  QFETCH(bool, stored);
  ErrorBoxRecorder box;
  start();
  m_window->findChild<QAction*>(u"NewAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  // A pointer that notices deletion, because the form closes itself when the save goes through.
  QPointer<RecordForm> form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  // Fills in just the one field; whether the address counts as nameless depends on which one it
  // is.
  QTest::keyClicks(form->editorOf(field), u"Irgendwo"_s);
  QuestionAnswers answers(static_cast<QMessageBox::StandardButton>(answer));
  QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCoreApplication::processEvents();
  QCOMPARE(answers.asked.size(), asked ? 1 : 0);
  if (asked) {
    QVERIFY2(answers.asked.first().contains(u"neither a name nor a company"_s),
             qPrintable(answers.asked.first()));
    // Discard is not offered here: the choice is to save anyway or to go on editing.
    QCOMPARE(answers.offered.first(), QMessageBox::Save | QMessageBox::Cancel);
  }
  // The seed has 43 addresses, so a stored one makes 44.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS"_s).toInt(), stored ? 44 : 43);
  QCOMPARE(form && form->isVisible(), !stored);
  if (!stored) {
    // Kept open with the input, at the name.
    QCOMPARE(form->editorOf(field)->text(), u"Irgendwo"_s);
    // Forename is the first place where the missing name could go, so the user can type on at
    // once.
    QCOMPARE(QApplication::focusWidget(), form->editorOf(u"FORENAME"_s));
  }
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::newAddressTakesContactsAtOnce() {
  ErrorBoxRecorder box;
  start();
  TQuorinBRDataModule& d = *QuorinBRDataModule;
  m_window->findChild<QAction*>(u"NewAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  QPointer<RecordForm> form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  // Before the first save there is no name to show; the title changes below once the address is
  // stored.
  QCOMPARE(form->windowTitle(), u"New address"_s);
  QPushButton* add = nullptr;
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    if (b->text() == u"Ne&w contact"_s) add = b;
  }
  QVERIFY(add);
  // The button is usable before the address has a key; the click itself has to arrange for one.
  QVERIFY(add->isEnabled() && add->isVisible());
  QVERIFY(form->contactGrid()->isVisible() && form->contactGrid()->isEnabled());
  QTest::keyClicks(form->editorOf(u"FORENAME"_s), u"Anna"_s);
  QTest::keyClicks(form->editorOf(u"SURNAME"_s), u"Becker"_s);
  // No question is expected. Should one come up, Cancel would hold back the save and the checks
  // below would fail.
  QuestionAnswers answers(QMessageBox::Cancel);
  const qint64 sent = d.ZQuery1->StatementsSent();
  QTest::mouseClick(add, Qt::LeftButton);
  // The address went first, silently, and has its key from the trigger.
  QCOMPARE(answers.asked, QStringList());
  // A contact needs the key of its address, so the address is inserted first, with one statement.
  // The contact itself is not sent yet.
  QCOMPARE(d.ZQuery1->StatementsSent(), sent + 1);
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = 144"_s).toString(), u"Becker"_s);
  QCOMPARE(form->findChild<QLabel*>(u"KeyLabel"_s)->text(), u"144"_s);
  QCOMPARE(form->windowTitle(), u"Address: Anna Becker"_s);
  QCOMPARE(d.ZQuery2->State(), db::DataSetState::dsInsert);
  // The one row is the contact that is being entered.
  QCOMPARE(form->contactGrid()->model()->rowCount(), 1);
  // The user can go on typing the contact without reaching for the mouse.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->contactGrid()));
  d.ZQuery2TITLE->setValue(u"Email"_s);
  d.ZQuery2CONTENT1->setValue(u"anna@example.org"_s);
  // OK has to post the pending contact although the address itself was already saved.
  QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  QCoreApplication::processEvents();
  QVERIFY(!form || !form->isVisible());
  // Still one more than the seed's 43: the second save must not insert the address again.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS"_s).toInt(), 44);
  // The contact was filled in without an address key, so finding it under 144 shows that the
  // form's new address was used.
  QCOMPARE(scalar(u"SELECT CONTENT1 FROM CONTACT WHERE ADRESSID = 144"_s).toString(), u"anna@example.org"_s);
  QCOMPARE(answers.asked, QStringList());
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::formFitsASmallScreen_data() {
  QTest::addColumn<bool>("newAddress");
  QTest::newRow("new address") << true;
  QTest::newRow("stored address") << false;
}

void TestRecordForm::formFitsASmallScreen() {
  QFETCH(bool, newAddress);
  ErrorBoxRecorder box;
  start();
  m_window->findChild<QAction*>(newAddress ? u"NewAddressAction"_s : u"EditAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  RecordForm* form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  // Sizes are settled only once the window is on the screen.
  QVERIFY(QTest::qWaitForWindowExposed(form));
  // Opened no larger than its screen leaves room for.
  const QRect screen = form->screen()->availableGeometry();
  // At most nine tenths of the usable height, which leaves room for the window frame.
  QVERIFY(form->height() <= screen.height() * 9 / 10);
  QVERIFY(form->width() <= screen.width());
  // A 1000 px screen at 150 % leaves 667 px, a window frame included.
  constexpr int kSmall = 600;
  // The layout itself must allow the small size, or the resize below would be stretched back. Of
  // the 667 px, 67 are left for the frame.
  QVERIFY2(form->minimumSizeHint().height() <= kSmall,
           qPrintable(QString::number(form->minimumSizeHint().height())));
  form->resize(form->width(), kSmall);
  QCoreApplication::processEvents();
  // Equal only if no minimum size got in the way.
  QCOMPARE(form->height(), kSmall);
  // The buttons stay in view, and every field scrolls into it.
  auto* buttons = form->findChild<QDialogButtonBox*>();
  // The button box is translated into the form's coordinates and has to lie completely inside; it
  // must not be part of the scrolled area.
  QVERIFY(form->rect().contains(QRect(buttons->mapTo(form, QPoint(0, 0)), buttons->size())));
  auto* scroll = form->findChild<QScrollArea*>();
  QVERIFY(scroll);
  // Samples from the top to the bottom of the scrolled area: the first field, the last one and a
  // button of the contacts.
  QList<QWidget*> fields;
  for (const char* name : {"SALUTATION", "LOOKUP"}) fields << form->editorOf(QString::fromLatin1(name));
  fields << form->openContactButton();
  for (QWidget* w : fields) {
    // Scrolls as far as needed, after which the widget's rectangle is compared in the coordinates
    // of the viewport.
    scroll->ensureWidgetVisible(w);
    const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(w->objectName()));
  }
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::columnsAreNamedAsPeopleCallThem() {
  ErrorBoxRecorder box;
  start();
  RecordForm* form = openForm();
  // Finds the label through its buddy, so the test also shows that the label's mnemonic leads to
  // the right editor. Without such a label the text is empty.
  auto labelOf = [form](const QString& field) {
    for (QLabel* l : form->findChildren<QLabel*>()) {
      if (l->buddy() == form->editorOf(field)) return l->text();
    }
    return QString();
  };
  QCOMPARE(labelOf(u"ADRESSLINE1"_s), u"St&reet"_s);
  QCOMPARE(labelOf(u"POSTCODE"_s), u"Post &code"_s);
  QStringList contactTitles;
  for (int c = 0; c < form->contactGrid()->model()->columnCount(); ++c)
    contactTitles << form->contactGrid()->model()->headerData(c, Qt::Horizontal).toString();
  // These are the titles in the form; the contact grid of the window keeps the column names, as
  // checked at the end.
  QCOMPARE(contactTitles, (QStringList{u"Kind"_s, u"Label"_s, u"Phone/e-mail"_s, u"Comment"_s}));
  form->reject();
  // The column menus name each field and the title the grid shows for it.
  QStringList offered;
  for (const QString& chooser : {u"DBGrid1Columns"_s, u"DBGrid2Columns"_s}) {
    // Held here so that each menu goes at the end of its round, although the window is its parent.
    std::unique_ptr<QMenu> menu(
        m_window->findChild<widgets::ColumnChooser*>(chooser)->createMenu(m_window.get()));
    for (QAction* a : menu->actions()) {
      if (a->isCheckable()) offered << a->text();
    }
  }
  // A menu shows the part after the tab in its right-hand column, so the readable title and the
  // column name stand side by side.
  QVERIFY2(offered.contains(u"Street\tADRESSLINE1"_s), qPrintable(offered.join(u", "_s)));
  QVERIFY(offered.contains(u"Post code\tPOSTCODE"_s));
  QVERIFY(offered.contains(u"Phone/e-mail\tCONTENT1"_s));
  QVERIFY(offered.contains(u"Kind\tCONTACTPOSSIBILITYID"_s));
  // The grids of the window keep their titles.
  QStringList titles;
  for (int c = 0; c < m_window->DBGrid1->model()->columnCount(); ++c)
    titles << m_window->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
  // The window's own grid goes on showing the bare column names in their designed order.
  QCOMPARE(titles, (QStringList{u"TITLE"_s, u"FORENAME"_s, u"SURNAME"_s, u"ADRESSLINE1"_s, u"POSTCODE"_s,
                                u"CITY"_s, u"COUNTRY"_s}));
  QCOMPARE(m_window->DBGrid2->model()->headerData(1, Qt::Horizontal).toString(), u"CONTENT1"_s);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::extrasAreShownAndSavedWithTheAddress() {
  ErrorBoxRecorder box;
  start();
  // Gives another address a group, to see that groups are offered beyond the address being edited.
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Chor', 102)"_s);
  QVERIFY(gotoAddress(101));
  RecordForm* form = openForm();
  AddressExtraPanel* panel = form->extraPanel();
  QVERIFY(panel);
  // An address without extras opens with all of them empty and the dependent controls disabled.
  QVERIFY(!panel->birthdayCheck()->isChecked());
  QVERIFY(!panel->birthdayEdit()->isEnabled());
  QVERIFY(panel->notesEdit()->toPlainText().isEmpty());
  QVERIFY(!panel->removePhotoButton()->isEnabled());
  // Filling the panel must not count as a change.
  QVERIFY(!panel->isModified());
  // Checking the box enables the date; without the check there is no birthday to save.
  panel->birthdayCheck()->setChecked(true);
  panel->birthdayEdit()->setDate(QDate(1985, 3, 14));
  panel->notesEdit()->setPlainText(u"Zeile 1\nZeile 2"_s);
  // Typed but not saved, and yet the menu below has to list it.
  panel->groupsEdit()->setText(u"Verein"_s);
  // The groups of all addresses are offered; a pick adds it.
  QMenu* menu = panel->groupsButton()->menu();
  // The menu is filled when it is about to show. It is never opened here, so the signal is sent by
  // hand.
  emit menu->aboutToShow();
  QStringList offered;
  for (QAction* a : menu->actions()) offered << a->text();
  // Chor comes from the other address in the database, Verein from the text field.
  QCOMPARE(offered, (QStringList{u"Chor"_s, u"Verein"_s}));
  menu->actions().first()->trigger();
  // The picked group is put in its sorted place, not appended behind the typed one.
  QCOMPARE(panel->groupsEdit()->text(), u"Chor, Verein"_s);
  // Something that is no picture is refused with a note; a large one is scaled.
  QFile junk(m_folders.filePath(u"junk.jpg"_s));
  QVERIFY(junk.open(QIODevice::WriteOnly));
  // The name claims a picture, the bytes do not: the content has to decide.
  junk.write(QByteArray(5000, 'x'));
  junk.close();
  QVERIFY(!panel->setPhotoFromFile(junk.fileName()));
  QVERIFY(panel->photoNote()->isVisibleTo(panel));
  QImage big(1600, 1200, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  const QString picture = m_folders.filePath(u"big.png"_s);
  QVERIFY(big.save(picture));
  QVERIFY(panel->setPhotoFromFile(picture));
  // A picture that works clears the note of the failed one.
  QVERIFY(!panel->photoNote()->isVisibleTo(panel));
  QVERIFY(!panel->photoLabel()->pixmap().isNull());
  QVERIFY(panel->removePhotoButton()->isEnabled());
  QVERIFY(panel->isModified());
  form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  QCoreApplication::processEvents();
  // Cast to text by the server, so the comparison does not depend on how a date is converted on
  // the client.
  QCOMPARE(scalar(u"SELECT CAST(BIRTHDAY AS VARCHAR(10)) FROM ADRESSEXTRA WHERE ADRESSID = 101"_s).toString(),
           u"1985-03-14"_s);
  // The inner select sorts the groups before they are joined, so the text can be compared.
  QCOMPARE(
      scalar(u"SELECT LIST(CATEGORY, ',') FROM (SELECT CATEGORY FROM ADRESSCATEGORY WHERE ADRESSID = 101 "
             "ORDER BY 1)"_s)
          .toString(),
      u"Chor,Verein"_s);
  data::ConnectionSql sql(*QuorinBRDataModule->ZConnectionMain);
  // The photo was 1600 by 1200. Scaled by 512 / 1600 the long side becomes 512 and the other 1200
  // * 0.32 = 384.
  const data::AddressExtras stored = data::readAddressExtras(sql, 101);
  QCOMPARE(*stored.notes, u"Zeile 1\nZeile 2"_s);
  // The original is not kept: 512 px at most, the aspect kept.
  QCOMPARE(QImage::fromData(*stored.photo).size(), QSize(512, 384));

  // Opened again, the form shows them; cleared, nothing is kept.
  form = openForm();
  // Fetched again, because the panel belongs to the form just opened and the old pointer may be
  // dead.
  panel = form->extraPanel();
  QVERIFY(panel->birthdayCheck()->isChecked());
  QCOMPARE(panel->birthdayEdit()->date(), QDate(1985, 3, 14));
  QCOMPARE(panel->groupsEdit()->text(), u"Chor, Verein"_s);
  QCOMPARE(panel->notesEdit()->toPlainText(), u"Zeile 1\nZeile 2"_s);
  QVERIFY(!panel->photoLabel()->pixmap().isNull());
  // Loading stored values must not mark the panel as modified, or closing the form would ask a
  // needless question.
  QVERIFY(!panel->isModified());
  panel->birthdayCheck()->setChecked(false);
  panel->notesEdit()->clear();
  panel->groupsEdit()->clear();
  panel->removePhotoButton()->click();
  // Removing the photo empties the preview at once, before anything is saved.
  QVERIFY(panel->photoLabel()->pixmap().isNull());
  QVERIFY(form->post());
  // With all extras cleared the row itself is deleted and not kept with empty fields.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESSEXTRA"_s).toInt(), 0);
  // Limited to this address, since the group of address 102 is still there and must stay.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESSCATEGORY WHERE ADRESSID = 101"_s).toInt(), 0);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::extrasThatFailTakeTheNewAddressBack() {
  ErrorBoxRecorder box;
  // A rule of the database that the extras break.
  start();
  // A check constraint that refuses a single group name, so the address and birthday are valid and
  // only the last part of the save fails.
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"ALTER TABLE ADRESSCATEGORY ADD CONSTRAINT NOT_THIS_GROUP CHECK (CATEGORY <> 'Verboten')"_s);
  m_window->findChild<QAction*>(u"NewAddressAction"_s)->trigger();
  QCoreApplication::processEvents();
  auto* form = m_window->findChild<RecordForm*>();
  QVERIFY(form);
  form->editorOf(u"SURNAME"_s)->setText(u"Quellenhof"_s);
  form->extraPanel()->birthdayCheck()->setChecked(true);
  form->extraPanel()->birthdayEdit()->setDate(QDate(1990, 7, 1));
  form->extraPanel()->groupsEdit()->setText(u"Verboten"_s);
  // The birthday and the address must be taken back with the refused group.
  QVERIFY(!form->post());
  QVERIFY(form->errorLabel()->isVisibleTo(form));
  // Neither the address nor its birthday: one transaction.
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'Quellenhof'"_s).toInt(), 0);
  QCOMPARE(scalar(u"SELECT COUNT(*) FROM ADRESSEXTRA"_s).toInt(), 0);
  // The rollback concerns the database; the input stays in the form to be corrected.
  QCOMPARE(form->editorOf(u"SURNAME"_s)->text(), u"Quellenhof"_s);
  // Corrected, it goes in with its extras.
  form->extraPanel()->groupsEdit()->setText(u"Erlaubt"_s);
  // The same form can insert once more after the failure, which it could not if it took the
  // address for stored.
  QVERIFY(form->post());
  // The new address is the current one after the save, so its key can be read from the query.
  const qint64 id = QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt();
  QCOMPARE(scalar(u"SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"_s, {id}).toString(), u"Quellenhof"_s);
  QCOMPARE(
      scalar(u"SELECT CAST(BIRTHDAY AS VARCHAR(10)) FROM ADRESSEXTRA WHERE ADRESSID = ?"_s, {id}).toString(),
      u"1990-07-01"_s);
  QCOMPARE(scalar(u"SELECT CATEGORY FROM ADRESSCATEGORY WHERE ADRESSID = ?"_s, {id}).toString(),
           u"Erlaubt"_s);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::groupMenuFiltersTheList() {
  ErrorBoxRecorder box;
  start();
  // Two addresses share one group and a third has another, so the filter has something to keep and
  // something to leave out.
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Verein', 101)"_s);
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Verein', 105)"_s);
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Chor', 102)"_s);
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  QCOMPARE(q.RecordCount(), 43);
  auto* menu = m_window->findChild<QMenu*>(u"GroupMenu"_s);
  QVERIFY(menu);
  // The entries are made when the menu is about to show, so the signal stands in for opening it.
  emit menu->aboutToShow();
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  // Each group appears once, although Verein has two addresses, and the groups are sorted behind
  // the entry for all.
  QCOMPARE(texts, (QStringList{u"&All addresses"_s, u"Chor"_s, u"Verein"_s}));
  // Triggers the entry with this text and lets the list catch up before anything is compared.
  auto pick = [menu](const QString& text) {
    for (QAction* a : menu->actions())
      if (a->text() == text) a->trigger();
    QCoreApplication::processEvents();
  };
  pick(u"Verein"_s);
  QCOMPARE(q.RecordCount(), 2);
  QList<qint64> shown;
  // Reads the keys row by row without moving the cursor.
  for (int row = 0; row < q.RowCount(); ++row)
    shown << q.FieldValueAt(row, QuorinBRDataModule->ZQuery1ADRESSID->Index()).toLongLong();
  QCOMPARE(shown, (QList<qint64>{101, 105}));
  // The grid has to follow the query and not keep its old rows.
  QCOMPARE(m_window->DBGrid1->model()->rowCount(), 2);
  // Sent again so that the check mark is set for the group that is active now.
  emit menu->aboutToShow();
  for (QAction* a : menu->actions())
    if (a->text() == u"Verein"_s) QVERIFY(a->isChecked());
  pick(u"&All addresses"_s);
  // Back to all 43 of the seed, so the filter leaves nothing behind.
  QCOMPARE(q.RecordCount(), 43);
  QCOMPARE(box.texts, QStringList());
}

void TestRecordForm::birthdaysListsTheNextThirtyDays() {
  ErrorBoxRecorder box;
  // A fixed day shortly before the end of the year, so that the thirty days run into the next one.
  // The function is shared by all tests and is put back at the end.
  ExtrasCommands::Today = [] { return QDate(2026, 12, 20); };
  start();
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (101, '1985-01-05')"_s);
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (102, '1970-12-20')"_s);
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (103, '1999-12-31')"_s);
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (104, '1960-01-19')"_s);
  // 20 January is 31 days after 20 December, one day too far; 19 January, entered above, is the
  // last day that counts.
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (105, '1960-01-20')"_s);
  // Yesterday's birthday comes round again only in 364 days, so it must not be listed.
  QuorinBRDataModule->ZConnectionMain->ExecuteDirect(
      u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (106, '1960-12-19')"_s);
  m_window->findChild<QAction*>(u"BirthdaysAction"_s)->trigger();
  QCoreApplication::processEvents();
  auto* dialog = m_window->findChild<BirthdaysDialog*>();
  QVERIFY(dialog);
  QVERIFY(QTest::qWaitForWindowExposed(dialog));
  QTreeWidget* list = dialog->list();
  QStringList rows;
  // Columns 1 to 3 hold the days left, the name and the age; they are joined so that a row can be
  // compared at once.
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    rows << list->topLevelItem(i)->text(1) + u'|' + list->topLevelItem(i)->text(2) + u'|' +
                list->topLevelItem(i)->text(3);
  // Sorted by days left, with the age reached on that day: 31 December 2026 is 11 days off and
  // 2026 - 1999 = 27, while 5 January already counts with 2027, so 2027 - 1985 = 42.
  QCOMPARE(rows, (QStringList{u"today|Hoffmann, Lukas|56"_s, u"11 day(s)|Schneider, Marie|27"_s,
                              u"16 day(s)|Becker, Anna|42"_s, u"30 day(s)|Fischer, Jonas|67"_s}));
  // A double-click goes to the address.
  QTreeWidgetItem* item = list->topLevelItem(3);
  const QRect rect = list->visualItemRect(item);
  // As a mouse sends it: a click, then the second press as a double-click.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  QCoreApplication::processEvents();
  // The fourth row is the birthday on 19 January, which was stored for address 104.
  QCOMPARE(QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt(), 104);
  // Without this, later code in the same process would go on living on the fixed day.
  ExtrasCommands::Today = [] { return QDate::currentDate(); };
  dialog->close();
  QCOMPARE(box.texts, QStringList());
}

QTEST_MAIN(TestRecordForm)
#include "tst_recordform.moc"
