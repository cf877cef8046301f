/*
 * Drives the real main window and data module on temporary application folders and checks what the
 * user sees against what the database tables hold. Tests that need a running window call start(),
 * which sets m_folder, m_dataModule and m_window; the two that expect the program to end pass a
 * folder to RunProgram() instead. An ErrorBoxRecorder is created before the start, so error texts
 * land in a list instead of a box that waits for a click. The tests also share the global pointers
 * QuorinBRDataModule and BVFormMain, the environment and the stored window settings, so cleanup()
 * puts hooks, settings and objects back between runs.
 */
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/application.h"
#include "db/clientlibrary.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/deleteconfirmation.h"
#include "platform/errorbox.h"
#include "errorboxrecorder.h"
#include "app/programstart.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "seededfolders.h"
#include "app/windowlayoutcommands.h"

using platform::ErrorBoxAnswer;
using widgets::DBNavigator;

namespace {

// Appended to folder paths without a separator in between, so those paths have to end with one
// themselves.
constexpr char kDatabaseName[] = "VIDURIVUVUZARI.FDB";

// The shared recorder, which also notes for each text whether the main window
// was on the screen at that moment.
class ErrorBoxRecorder : public testsupport::ErrorBoxRecorder {
 public:
  // The window's state is noted before the base class handles the text, so windowShown gains one
  // entry per call. The null check is needed because a box can come up while no main window
  // exists.
  ErrorBoxAnswer showErrorBox(const QString& text) override {
    windowShown.append(BVFormMain && BVFormMain->isVisible());
    return testsupport::ErrorBoxRecorder::showErrorBox(text);
  }

  // Runs in step with the recorded texts: a single false means one box, shown while the main
  // window was not visible.
  QList<bool> windowShown;
};

// The cast yields null for other kinds of top-level widgets, so each comparison adds 0 or 1. A
// result of 0 after a failed start shows that no window was left behind, not even a hidden one.
int mainWindowCount() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TBVFormMain*>(w) != nullptr;
  return n;
}

}  // namespace

// Qt Test runs initTestCase() once, then each test slot, and cleanup() after each of them. A slot
// with a matching _data slot runs once per row, with cleanup() between the rows too, so a row
// starts from a new folder and new objects.
class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void overviewHoldsElevenLines_data();
  void overviewHoldsElevenLines();
  void startShowsAddressesAndContactsOfTheFirst();
  void designAsLaidDown();
  void openingWhileOpenChangesNothing();
  void missingClientLibraryShowsBoxThenEmptyWindow();
  void failingDataModuleEndsTheProgram();
  void startWithoutHomeEndsTheProgram();
  void errorInHandlerOffersToGoOnOrEnd_data();
  void errorInHandlerOffersToGoOnOrEnd();
  void deletingAnAddressAsksAndTakesItsContacts_data();
  void deletingAnAddressAsksAndTakesItsContacts();
  void deletingTheFirstAddressLeavesTheSecondCurrent();
  void refusedContactKeepsTheAddressRow();
  void resizingChangesOnlyTheOverview_data();
  void resizingChangesOnlyTheOverview();
  void jobButtonsChooseTheBackupFileByTag_data();
  void jobButtonsChooseTheBackupFileByTag();
  void disabledCommandButtonsLookDisabled();
  void overviewShowsItsFirstLineUnderALongPath();
  void largeListsShareTheHeightAndComeBack();
  void windowPlaceAndLayoutAreRemembered();

 private:
  // The data module and the window on a fresh application folder that holds a
  // copy of the seeded database; `folderName` is the folder's own name (app1,
  // app2 ... when empty).
  void start(bool withClient = true, const QString& folderName = QString());
  // An empty result yields 0, because value(0) falls back to a default on a missing row or column.
  // The query goes through the data module's own connection, so start() must have run first.
  qint64 scalar(const QString& sql) {
    return QuorinBRDataModule->ZConnectionMain->SelectRows(sql).value(0).value(0).toLongLong();
  }

  testsupport::SeededFolders m_folders;
  // Set by start() and ends with a separator, since file names are appended to it directly.
  QString m_folder;
  // Declared before m_window, so that the window is destroyed first if the test object goes away
  // while both still exist.
  std::unique_ptr<TQuorinBRDataModule> m_dataModule;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestMainWindow::initTestCase() {
  // The window keeps its layout in the user's settings; the tests keep theirs apart.
  QStandardPaths::setTestModeEnabled(true);
  // A run that stopped before its cleanup could have left a stored size and layout here, and the
  // checks of the designed size and position would then see those instead.
  QSettings().remove(QStringLiteral("Window"));
  // The engine takes the folder of the first client loaded as its root; the
  // build's stays while the temporary folders come and go.
  db::ClientLibrary::load(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  // Done after the load above, so that the build's client is already the first one loaded,
  // whatever the seeding opens.
  m_folders.seed();
}

// Runs after a failed test as well, so nothing set here can leak into the next one.
void TestMainWindow::cleanup() {
  QSettings().remove(QStringLiteral("Window"));
  // The functions installed by the tests capture local variables by reference. Those variables are
  // gone once the test returns, so both hooks are emptied here.
  widgets::setDeleteConfirmation({});
  platform::setAbortAction({});
  // The window goes before the data module because its grids and navigators are attached to the
  // module's data sources.
  m_window.reset();
  m_dataModule.reset();
}

// Needs an error box recorder in the caller if a box may come up, because errors during the start
// are reported before this method returns.
void TestMainWindow::start(bool withClient, const QString& folderName) {
  // The second argument asks for the database in the folder. The tests that go through
  // RunProgram() pass false there, which leaves a folder without one.
  m_folder = m_folders.next(withClient, true, folderName);
  // The module has to exist before the window, whose grids and navigators are bound to its data
  // sources.
  m_dataModule = std::make_unique<TQuorinBRDataModule>(m_folder);
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  // Handles events still waiting after the window is exposed, so that sizes and rows read by the
  // caller are settled.
  QCoreApplication::processEvents();
}

// Both rows expect the same eight asterisks, so the overview must not reveal how long the password
// is, or whether there is one.
void TestMainWindow::overviewHoldsElevenLines_data() {
  QTest::addColumn<QByteArray>("password");
  QTest::newRow("empty password") << QByteArray();
  QTest::newRow("long password") << QByteArray(300, 'k');
}

void TestMainWindow::overviewHoldsElevenLines() {
  QFETCH(QByteArray, password);
  // Set before start(), because the password is picked up while the connection is being set up,
  // and removed straight afterwards so that later starts do not inherit it.
  qputenv("ISC_PASSWORD", password);
  ErrorBoxRecorder box;
  start();
  qunsetenv("ISC_PASSWORD");
  const QString separator(73, QLatin1Char('-'));
  // The labels are padded on the left so that each colon stands in column 16: " ClientCodePage:"
  // has one leading blank, "           User:" has eleven.
  const QStringList expected{
      QStringLiteral(" ClientCodePage: UTF8"),
      separator,
      QStringLiteral("       Database: ") + m_folder + QLatin1String(kDatabaseName),
      QStringLiteral("LibraryLocation: ") + m_folder + QStringLiteral("fb464/libfbclient.so"),
      separator,
      QStringLiteral("       Protocol: firebird"),
      separator,
      QStringLiteral("       Password: ********"),
      QStringLiteral("           User: SYSDBA"),
      separator,
      QStringLiteral("   Zeos-Version: ") + db::Connection::Version(),
  };
  // The whole list is compared, so a trailing line break would already fail: splitting would give
  // a twelfth, empty entry.
  QCOMPARE(m_window->Memo1->toPlainText().split(QLatin1Char('\n')), expected);
  QCOMPARE(box.texts, QStringList());
}

void TestMainWindow::startShowsAddressesAndContactsOfTheFirst() {
  ErrorBoxRecorder box;
  start();
  QCOMPARE(box.texts, QStringList());
  // The model loads rows in portions and rowCount() counts those loaded so far. The loop fetches
  // until nothing is left, and only then can the count be compared with the table.
  QAbstractItemModel* addresses = m_window->DBGrid1->model();
  while (addresses->canFetchMore(QModelIndex())) addresses->fetchMore(QModelIndex());
  QCOMPARE(addresses->rowCount(), 43);
  QCOMPARE(addresses->rowCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESS")));
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), 0);

  // The field reads the dataset's current record, so this is the key of the first address as long
  // as nothing has moved.
  const qint64 first = QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt();
  // Model column 2 is SURNAME, the third entry of the grid's column list.
  QCOMPARE(addresses->index(0, 2).data().toString(),
           QuorinBRDataModule->ZConnectionMain
               ->SelectRows(QStringLiteral("SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"), {first})
               .value(0)
               .value(0)
               .toString());
  const qint64 contacts =
      scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = %1").arg(first));
  // Without this check, a first address without contacts would make the next comparison pass as 0
  // equals 0.
  QVERIFY(contacts > 0);
  QCOMPARE(m_window->DBGrid2->model()->rowCount(), contacts);

  // Another address shows its own contacts.
  m_window->DBGrid1->setCurrentIndex(addresses->index(7, 0));
  // Row 7 is the eighth address. The key is read without processing events first, so selecting a
  // row in the grid has to move the dataset at once, and the contacts with it.
  const qint64 eighth = QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt();
  QCOMPARE(m_window->DBGrid2->model()->rowCount(),
           scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = %1").arg(eighth)));
}

void TestMainWindow::designAsLaidDown() {
  ErrorBoxRecorder box;
  start();
  TBVFormMain& w = *m_window;
  QCOMPARE(w.objectName(), QStringLiteral("BVFormMain"));
  QCOMPARE(w.windowTitle(), QStringLiteral("     Brisvane"));
  // The menu and status bars come on top of the designed area.
  const int bars = w.menuBar()->sizeHint().height() + w.statusBar()->sizeHint().height();
  // The factor is 0.8: 1010 becomes 808, and 714 becomes 571.2, which ends as 571. The bars'
  // heights are asked for at run time because they depend on style and font.
  QCOMPARE(w.size(), QSize(808, 571 + bars));  // 1010 x 714 at 120 dpi
  QCOMPARE(w.LabelZConnInfo->text(),
           QStringLiteral("  Übersicht über die bei ZConnection verwendeten Parameter"));
  // QCOMPARE allows a small tolerance for floating-point values, so 13.8 need not match to the
  // last bit.
  QCOMPARE(w.LabelZConnInfo->font().pointSizeF(), 13.8);
  QVERIFY(w.LabelZConnInfo->font().bold());
  // QFontInfo describes the font that was really matched, not the one requested, so this fails if
  // the system substitutes a proportional font.
  QVERIFY(QFontInfo(w.Memo1->font()).fixedPitch());
  QCOMPARE(w.Memo1->font().pointSizeF(), 10.8);
  QVERIFY(!w.Memo1->isReadOnly());
  QCOMPARE(w.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(w.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  // The tag tells the two variants of a job apart: 1 passes on an empty file name, 2 a fixed path.
  // The button that opens the database carries 0.
  struct Button {
    QPushButton* button;
    QString text;
    int tag;
  };
  const QList<Button> buttons{{w.BitBtnBackup, QStringLiteral("Datenbank sichern | BACKUP"), 1},
                              {w.BitBtnRestore, QStringLiteral("Datenbank rücksichern | RESTORE"), 1},
                              {w.ButtonDBStart, QStringLiteral("Datenbank öffnen"), 0},
                              {w.BitBtnBackup1, QStringLiteral("Datenbank sichern mit Pfad"), 2},
                              {w.BitBtnRestore1, QStringLiteral("Datenbank rücksichern mit Pfad"), 2}};
  for (const Button& b : buttons) {
    QCOMPARE(b.button->text(), b.text);
    QCOMPARE(b.button->property("Tag").toInt(), b.tag);
    QVERIFY(b.button->font().bold());
    QVERIFY(b.button->icon().isNull());
  }
  // The tab order: the buttons, then the grids, then the overview.
  const QList<QWidget*> named{w.BitBtnBackup,   w.BitBtnRestore, w.ButtonDBStart, w.BitBtnBackup1,
                              w.BitBtnRestore1, w.DBGrid1,       w.DBGrid2,       w.Memo1};
  QList<QWidget*> order;
  // The focus chain is a ring that leads back to its start. The do-while form takes the first
  // button before testing for the end; a plain while loop would stop at once.
  QWidget* next = w.BitBtnBackup;
  do {
    // The chain also runs through widgets that are of no interest here, so those not in the list
    // are skipped. A listed widget that cannot be reached with Tab is missing from the order and
    // fails the comparison.
    if ((next->focusPolicy() & Qt::TabFocus) && named.contains(next)) order.append(next);
    next = next->nextInFocusChain();
  } while (next != w.BitBtnBackup);
  QCOMPARE(order, named);
  // NoFocus rules out focus by click as well as by Tab, so pressing a navigator button leaves the
  // focus where it was.
  for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
    QCOMPARE(w.DBNavigator3->button(static_cast<DBNavigator::NavigateBtn>(i))->focusPolicy(), Qt::NoFocus);
  }

  // The position in this list is the model column, which other tests rely on when they read
  // SURNAME as column 2.
  QCOMPARE(
      w.DBGrid1->columnList(),
      (QStringList{QStringLiteral("TITLE=80"), QStringLiteral("FORENAME=88"), QStringLiteral("SURNAME=128"),
                   QStringLiteral("ADRESSLINE1=112"), QStringLiteral("POSTCODE=80"),
                   QStringLiteral("CITY=112"), QStringLiteral("COUNTRY=112")}));
  QCOMPARE(w.DBGrid2->columnList(),
           (QStringList{QStringLiteral("TITLE=96"), QStringLiteral("CONTENT1=176")}));
  QCOMPARE(w.DBGrid2->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CONTENT1"));
  // DBNavigator3 works on the addresses and DBNavigator2 on the contacts, which matters when a
  // test clicks a navigator's delete button.
  QCOMPARE(w.DBNavigator3->dataSource(), QuorinBRDataModule->DataSource1);
  QCOMPARE(w.DBNavigator2->dataSource(), QuorinBRDataModule->DataSource2);
  QCOMPARE(w.DBGrid2->dataSource(), QuorinBRDataModule->DataSource2);
}

void TestMainWindow::openingWhileOpenChangesNothing() {
  ErrorBoxRecorder box;
  start();
  // Both datasets are moved away from their first record, since reopening them would go unnoticed
  // there. The address moves first because that loads another set of contacts, which would undo an
  // earlier Last().
  QuorinBRDataModule->ZQuery1->MoveTo(5);
  QuorinBRDataModule->ZQuery2->Last();
  const int address = QuorinBRDataModule->ZQuery1->RecNo();
  const int contact = QuorinBRDataModule->ZQuery2->RecNo();
  // A line the program did not write serves as a marker: if the click built the overview again, it
  // would be lost.
  m_window->Memo1->appendPlainText(QStringLiteral("typed by the user"));
  const QString overview = m_window->Memo1->toPlainText();

  QTest::mouseClick(m_window->ButtonDBStart, Qt::LeftButton);
  QCoreApplication::processEvents();
  QCOMPARE(box.texts, QStringList());
  QCOMPARE(m_window->Memo1->toPlainText(), overview);
  QCOMPARE(QuorinBRDataModule->ZQuery1->RecNo(), address);
  QCOMPARE(QuorinBRDataModule->ZQuery2->RecNo(), contact);
  // MoveTo(5) counts from zero, so the grid has to stand on row 5 too.
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), 5);
}

void TestMainWindow::missingClientLibraryShowsBoxThenEmptyWindow() {
  ErrorBoxRecorder box;
  start(false);
  QCOMPARE(box.texts.size(), 1);
  // One entry, false: the box came up before the window was visible.
  QCOMPARE(box.windowShown, QList<bool>{false});
  QVERIFY2(box.texts[0].contains(QStringLiteral("libfbclient.so")), qPrintable(box.texts[0]));
  QVERIFY(
      box.texts[0].contains(QStringLiteral(".\n\nPress OK to ignore the error and continue.\n"
                                           "Press Abort to end the program at once.")));
  // The overview has its full eleven lines even though no connection was made.
  QCOMPARE(m_window->Memo1->toPlainText().split(QLatin1Char('\n')).size(), 11);
  QCOMPARE(m_window->DBGrid1->model()->rowCount(), 0);
  QCOMPARE(m_window->DBGrid2->model()->rowCount(), 0);
  QVERIFY(!m_window->DBNavigator3->button(DBNavigator::nbNext)->isEnabled());
  QVERIFY(m_window->isVisible());

  // Once the client is there, "Datenbank öffnen" brings the data.
  QVERIFY(QFile::link(QStringLiteral(BRISVANE_TEST_CLIENT_DIR), m_folder + QStringLiteral("fb464")));
  // The link puts the client folder at fb464, the place the overview gives as LibraryLocation. The
  // click then has to try the load again rather than remember the earlier failure.
  QTest::mouseClick(m_window->ButtonDBStart, Qt::LeftButton);
  QCoreApplication::processEvents();
  // Still 1, the box from the start: the second attempt raised no new error.
  QCOMPARE(box.texts.size(), 1);
  QVERIFY(m_window->DBGrid1->model()->rowCount() > 0);
  QVERIFY(m_window->DBNavigator3->button(DBNavigator::nbNext)->isEnabled());
}

void TestMainWindow::failingDataModuleEndsTheProgram() {
  ErrorBoxRecorder box;
  // A first start without the client: the database cannot be created.
  const QString folder = m_folders.next(false, false);
  // RunProgram() builds its own data module and window, so this test leaves m_dataModule and
  // m_window empty.
  QVERIFY(RunProgram(folder) != 0);
  QCOMPARE(box.texts.size(), 1);
  QCOMPARE(box.windowShown, QList<bool>{false});
  // The box promises only what happens: the end of the program.
  QVERIFY2(box.texts[0].contains(QStringLiteral("libfbclient.so")), qPrintable(box.texts[0]));
  QVERIFY2(box.texts[0].endsWith(QStringLiteral(".\n\nThe program cannot continue and will end now.")),
           qPrintable(box.texts[0]));
  // The full stop matters. The expected text itself contains "cannot continue and", while the box
  // that offers a choice ends a sentence with "and continue."
  QVERIFY(!box.texts[0].contains(QStringLiteral("continue.")));
  QVERIFY(!box.texts[0].contains(QStringLiteral("Abort")));
  QCOMPARE(mainWindowCount(), 0);
  // Both globals have to be null again after the failure, or later code would follow a pointer to
  // a destroyed object.
  QVERIFY(!QuorinBRDataModule);
  QVERIFY(!BVFormMain);
}

void TestMainWindow::startWithoutHomeEndsTheProgram() {
  // The client is there but the database is not, so this start would have to create one, and the
  // missing HOME is the one thing in its way.
  const QString folder = m_folders.next(true, false);
  const QByteArray home = qgetenv("HOME");
  qunsetenv("HOME");
  // A failing QVERIFY returns from the function at once. The guard puts HOME back on that path
  // too, so later tests are not affected.
  const auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
  ErrorBoxRecorder box;
  QVERIFY(RunProgram(folder) != 0);
  QCOMPARE(box.texts.size(), 1);
  QVERIFY2(box.texts[0].contains(QStringLiteral("HOME is not set")), qPrintable(box.texts[0]));
  QCOMPARE(mainWindowCount(), 0);
  // Nothing was made on a guess: not even the database of the portable folder.
  QVERIFY(!QFileInfo::exists(folder + QLatin1String(kDatabaseName)));
}

void TestMainWindow::errorInHandlerOffersToGoOnOrEnd_data() {
  QTest::addColumn<ErrorBoxAnswer>("answer");
  // The button labelled OK stands for the answer Ignore, in line with the box text "Press OK to
  // ignore the error and continue."
  QTest::newRow("OK") << ErrorBoxAnswer::Ignore;
  QTest::newRow("Abort") << ErrorBoxAnswer::Abort;
}

void TestMainWindow::errorInHandlerOffersToGoOnOrEnd() {
  QFETCH(ErrorBoxAnswer, answer);
  ErrorBoxRecorder box;
  start();
  bool aborted = false;
  // Replaces the action that would end the process, so the test can see that Abort was carried out
  // and still go on.
  platform::setAbortAction([&] { aborted = true; });
  box.answer = answer;
  // The connection is closed before it is given a new file, so the click below really has to open
  // something, and fails on the missing database.
  QuorinBRDataModule->ZConnectionMain->Disconnect();
  QuorinBRDataModule->ZConnectionMain->setDatabase(m_folder + QStringLiteral("MISSING.FDB"));

  QTest::mouseClick(m_window->ButtonDBStart, Qt::LeftButton);
  QCoreApplication::processEvents();  // the application object shows the box
  QCOMPARE(box.texts.size(), 1);
  QVERIFY2(box.texts[0].contains(QStringLiteral("MISSING.FDB")), qPrintable(box.texts[0]));
  // Holds in both directions: Abort must run the action, and OK must leave it alone.
  QCOMPARE(aborted, answer == ErrorBoxAnswer::Abort);
  QVERIFY(m_window->isVisible());
}

void TestMainWindow::deletingAnAddressAsksAndTakesItsContacts_data() {
  QTest::addColumn<bool>("answer");
  QTest::newRow("no") << false;
  QTest::newRow("yes") << true;
}

void TestMainWindow::deletingAnAddressAsksAndTakesItsContacts() {
  QFETCH(bool, answer);
  ErrorBoxRecorder box;
  start();
  int asked = 0;
  // Takes the place of the question to the user and counts its calls, so the test does not wait
  // for a dialog and can tell whether the question came exactly once.
  widgets::setDeleteConfirmation([&](QWidget*) {
    ++asked;
    return answer;
  });
  m_window->DBGrid1->setCurrentIndex(m_window->DBGrid1->model()->index(2, 0));
  const qint64 id = QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt();
  const QString contactsOf = QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = %1").arg(id);
  const qint64 contacts = scalar(contactsOf);
  // With no contacts to begin with, the 0 expected after a "yes" would prove nothing about their
  // removal.
  QVERIFY(contacts > 0);

  QTest::mouseClick(m_window->DBNavigator3->button(DBNavigator::nbDelete), Qt::LeftButton);
  QCoreApplication::processEvents();
  QCOMPARE(asked, 1);
  QCOMPARE(box.texts, QStringList());
  // After "no", the address, its contacts and the 43 records must all be unchanged. After "yes",
  // the address and its contacts are gone and 42 records remain.
  QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = %1").arg(id)), answer ? 0 : 1);
  QCOMPARE(scalar(contactsOf), answer ? 0 : contacts);
  QCOMPARE(QuorinBRDataModule->ZQuery1->RecordCount(), answer ? 42 : 43);
  // Compares grid and dataset with each other, not with a fixed row, so it holds for both answers.
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), QuorinBRDataModule->ZQuery1->CurrentRow());
}

void TestMainWindow::deletingTheFirstAddressLeavesTheSecondCurrent() {
  ErrorBoxRecorder box;
  start();
  widgets::setDeleteConfirmation([](QWidget*) { return true; });
  db::Query& addresses = *QuorinBRDataModule->ZQuery1;
  widgets::DBGrid& grid = *m_window->DBGrid1;
  QList<qint64> shown;
  // Remembers the keys of the first three rows without moving the current record, since moving it
  // would change the starting point of the test.
  for (int row = 0; row < 3; ++row) {
    shown << addresses.FieldValueAt(row, QuorinBRDataModule->ZQuery1ADRESSID->Index()).toLongLong();
  }
  const QString exists = QStringLiteral("SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = %1");
  grid.setFocus();
  QCOMPARE(grid.currentIndex().row(), 0);

  QTest::keyClick(&grid, Qt::Key_Delete);
  QCoreApplication::processEvents();
  QCOMPARE(box.texts, QStringList());
  QCOMPARE(scalar(exists.arg(shown[0])), 0);
  QCOMPARE(QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt(), shown[1]);
  QCOMPARE(grid.currentIndex().row(), addresses.CurrentRow());
  // The row number stays 0 although the record has changed: the second address has moved up into
  // the place of the deleted one.
  QCOMPARE(grid.currentIndex().row(), 0);
  QCOMPARE(m_window->DBGrid2->model()->rowCount(),
           scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = %1").arg(shown[1])));

  // The next Delete takes the address now shown as current, and no other.
  QTest::keyClick(&grid, Qt::Key_Delete);
  QCoreApplication::processEvents();
  QCOMPARE(box.texts, QStringList());
  QCOMPARE(scalar(exists.arg(shown[1])), 0);
  // The third address must survive both deletions, which shows that the second key press did not
  // act on a wrong row.
  QCOMPARE(scalar(exists.arg(shown[2])), 1);
  QCOMPARE(QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt(), shown[2]);
  QCOMPARE(grid.currentIndex().row(), 0);
  // 43 seeded addresses less the two deleted.
  QCOMPARE(addresses.RecordCount(), 41);
}

void TestMainWindow::refusedContactKeepsTheAddressRow() {
  ErrorBoxRecorder box;
  start();
  db::Query& addresses = *QuorinBRDataModule->ZQuery1;
  db::Query& contacts = *QuorinBRDataModule->ZQuery2;
  const qint64 address = QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt();
  const QString tooLong = QStringLiteral("Telefon geschäftlich");  // 20 characters for a column of 15
  // The new contact stays pending and unposted, so the change of address below has to post it
  // first, and that is where the database refuses it.
  contacts.Insert();
  QuorinBRDataModule->ZQuery2TITLE->setValue(tooLong);

  // A click on another address: the contact cannot be posted, so the address
  // row stays, in the grid as in the dataset.
  m_window->DBGrid1->setCurrentIndex(m_window->DBGrid1->model()->index(3, 0));
  QCoreApplication::processEvents();
  QCOMPARE(box.texts.size(), 1);
  QVERIFY2(box.texts[0].contains(QStringLiteral("string right truncation")), qPrintable(box.texts[0]));
  // Dataset and grid must both be back on row 0. If they differed, a later Delete could hit an
  // address other than the one shown as current.
  QCOMPARE(addresses.CurrentRow(), 0);
  QCOMPARE(QuorinBRDataModule->ZQuery1ADRESSID->AsLargeInt(), address);
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), 0);
  // The contact is still being inserted and keeps the typed text, so the user can shorten it and
  // try again.
  QCOMPARE(contacts.State(), db::DataSetState::dsInsert);
  QCOMPARE(QuorinBRDataModule->ZQuery2TITLE->AsString(), tooLong);
  QCOMPARE(QuorinBRDataModule->ZQuery2ADRESSID->AsLargeInt(), address);
}

void TestMainWindow::resizingChangesOnlyTheOverview_data() {
  QTest::addColumn<QSize>("size");
  // One row above and one below the designed size of 808 by 571 plus bars, so growing and
  // shrinking are both covered.
  QTest::newRow("larger") << QSize(1100, 800);
  QTest::newRow("smaller") << QSize(700, 520);
}

void TestMainWindow::resizingChangesOnlyTheOverview() {
  QFETCH(QSize, size);
  ErrorBoxRecorder box;
  start();
  TBVFormMain& w = *m_window;
  const QList<QWidget*> buttons{w.BitBtnBackup, w.BitBtnRestore, w.ButtonDBStart, w.BitBtnBackup1,
                                w.BitBtnRestore1};
  QList<QRect> before;
  for (QWidget* b : buttons) before.append(b->geometry());
  const int memo = w.Memo1->height();
  const int height = w.height();

  w.resize(size);
  QCoreApplication::processEvents();
  // The casts are needed because a braced list in a range-for must have a single element type, and
  // these pointers have different ones.
  for (QWidget* bar : {static_cast<QWidget*>(w.DBNavigator3), static_cast<QWidget*>(w.DBNavigator2)}) {
    QCOMPARE(bar->height(), 25);  // 31 at 120 dpi
    // Two pixels less than the window: 1098 for a width of 1100, 698 for 700.
    QCOMPARE(bar->width(), size.width() - 2);
  }
  for (QWidget* grid : {static_cast<QWidget*>(w.DBGrid1), static_cast<QWidget*>(w.DBGrid2)}) {
    QCOMPARE(grid->height(), 100);  // 125 at 120 dpi
    QCOMPARE(grid->width(), size.width() - 2);
  }
  QCOMPARE(w.Panel1->height(), 282);
  QCOMPARE(w.PanelmAINbOTTOM->height(), 72);
  // The overview takes up the whole difference in height. If the window grows by 150, so does
  // Memo1, while the panels below keep their size.
  QCOMPARE(w.Memo1->height(), memo + size.height() - height);
  for (int i = 0; i < buttons.size(); ++i) QCOMPARE(buttons[i]->geometry(), before[i]);
}

void TestMainWindow::jobButtonsChooseTheBackupFileByTag_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("backupFile");
  // The expected path depends on the platform: a fixed drive path on Windows, a folder below the
  // user's home elsewhere.
  const QString fixed =
#ifdef Q_OS_WIN
      QStringLiteral("C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK");
#else
      QDir::homePath() + QStringLiteral("/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK");
#endif
  // The buttons tagged 1 expect an empty file name, those tagged 2 the fixed path.
  QTest::newRow("BitBtnBackup") << "BitBtnBackup"
                                << "Backup" << QString();
  QTest::newRow("BitBtnBackup1") << "BitBtnBackup1"
                                 << "Backup" << fixed;
  QTest::newRow("BitBtnRestore") << "BitBtnRestore"
                                 << "Restore" << QString();
  QTest::newRow("BitBtnRestore1") << "BitBtnRestore1"
                                  << "Restore" << fixed;
}

void TestMainWindow::jobButtonsChooseTheBackupFileByTag() {
  QFETCH(QString, button);
  QFETCH(QString, whatToDo);
  QFETCH(QString, backupFile);
  ErrorBoxRecorder box;
  start();
  QStringList calls;
  // The function takes the place of the real job, so no backup or restore runs. It belongs to the
  // window and disappears with it, which is why cleanup() need not reset it.
  m_window->setBackupRestoreJob([&](const QString& what, db::Connection& connection, const QString& file,
                                    bool monitor) {
    // Compares addresses: the job must receive the data module's own connection, not another one
    // with the same settings.
    QCOMPARE(&connection, QuorinBRDataModule->ZConnectionMain);
    calls << what << file << (monitor ? QStringLiteral("log") : QStringLiteral("no log"));
  });
  QTest::mouseClick(m_window->findChild<QPushButton*>(button), Qt::LeftButton);
  // One call leaves three entries, so a job started twice would give six and fail here.
  QCOMPARE(calls, (QStringList{whatToDo, backupFile, QStringLiteral("no log")}));
  QCOMPARE(TBVFormMain::BackupFileForTag(3), QString());
}

void TestMainWindow::disabledCommandButtonsLookDisabled() {
  ErrorBoxRecorder box;
  start();
  TBVFormMain& w = *m_window;
  const QList<QPushButton*> buttons{w.BitBtnBackup, w.BitBtnRestore, w.ButtonDBStart, w.BitBtnBackup1,
                                    w.BitBtnRestore1};
  w.setCommandsEnabled(false);
  for (QPushButton* b : buttons) {
    QVERIFY(!b->isEnabled());
    const QPalette& p = b->palette();
    // Black text while enabled, as designed; disabled, the style's own.
    QCOMPARE(p.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::ButtonText), QColor(Qt::black));
    // QApplication::palette() gives the default palette for this kind of widget, without the
    // colours set on the button itself, and so serves as the reference.
    const QColor greyed = QApplication::palette(b).color(QPalette::Disabled, QPalette::ButtonText);
    // If the style's disabled text were black too, the next comparison could not tell a greyed
    // button from one left black.
    QVERIFY(greyed != QColor(Qt::black));
    QCOMPARE(p.color(QPalette::Disabled, QPalette::ButtonText), greyed);
    QCOMPARE(p.color(QPalette::Disabled, QPalette::WindowText),
             QApplication::palette(b).color(QPalette::Disabled, QPalette::WindowText));
  }
  w.setCommandsEnabled(true);
  for (QPushButton* b : buttons) QVERIFY(b->isEnabled());
}

void TestMainWindow::overviewShowsItsFirstLineUnderALongPath() {
  ErrorBoxRecorder box;
  start(true,
        QStringLiteral("Programme mit einem sehr langen Ordnernamen, ") + QString(120, QLatin1Char('x')));
  QCOMPARE(box.texts, QStringList());
  QPlainTextEdit* memo = m_window->Memo1;
  QVERIFY(memo->toPlainText().contains(m_folder));
  // The wrapped paths make the overview taller than the box.
  QVERIFY(memo->verticalScrollBar()->maximum() > 0);
  // The scroll bar is never displayed, but it still keeps its range and value. Value 0 means the
  // text starts at its top although it does not fit.
  QCOMPARE(memo->verticalScrollBar()->value(), 0);
  // Asks which line is drawn at the top left corner, a check on the display that does not depend
  // on the scroll value.
  QCOMPARE(memo->cursorForPosition(QPoint(1, 1)).block().text(), QStringLiteral(" ClientCodePage: UTF8"));
}

namespace {

// Searches all levels below the window by object name and returns null if there is none.
QAction* actionNamed(const QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// The text a modal dialog of the window shows, read while it is open.
QString connectionDetailsText(QAction* details) {
  QString text;
  // Has to be queued before the trigger, which does not return while the dialog is open. The timer
  // fires inside the dialog's own event loop, and by then the dialog can be found and read.
  QTimer::singleShot(0, [&text] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QStringLiteral("ConnectionDetailsDialog")) continue;
      if (auto* edit = w->findChild<QPlainTextEdit*>(QStringLiteral("ConnectionDetailsText")))
        text = edit->toPlainText();
      // Closing the dialog lets trigger() return. Without it the test would hang.
      qobject_cast<QDialog*>(w)->reject();
    }
  });
  details->trigger();
  return text;
}

}  // namespace

void TestMainWindow::largeListsShareTheHeightAndComeBack() {
  ErrorBoxRecorder box;
  start();
  TBVFormMain& w = *m_window;
  // Larger than the designed window, so that the overview has a height worth handing over to the
  // grids.
  w.resize(1000, 900);
  QCoreApplication::processEvents();
  const int memo = w.Memo1->height();
  QAction* large = actionNamed(w, "LargeListsAction");
  QVERIFY(large && large->isCheckable() && !large->isChecked());

  large->trigger();
  QCoreApplication::processEvents();
  QVERIFY(!w.Panel2->isVisible());
  // Both grids share what the overview had, with their bars still above them.
  const int gained = w.DBGrid1->height() + w.DBGrid2->height() - 200;
  QVERIFY2(gained > memo, qPrintable(QStringLiteral("%1 > %2").arg(gained).arg(memo)));
  QVERIFY(w.DBGrid1->height() > w.DBGrid2->height());
  QVERIFY(w.DBGrid2->height() > 100);
  // Positions are converted to window coordinates because the widgets may have different parents.
  // The bar is 25 high, so its lower edge must not reach below the top of the grid.
  QVERIFY(w.DBNavigator3->mapTo(&w, QPoint(0, 25)).y() <= w.DBGrid1->mapTo(&w, QPoint(0, 0)).y());
  QCOMPARE(w.DBNavigator3->height(), 25);
  QVERIFY(w.DBNavigator2->mapTo(&w, QPoint(0, 0)).y() > w.DBGrid1->mapTo(&w, QPoint(0, 0)).y());
  QCOMPARE(w.PanelmAINbOTTOM->height(), 72);
  // The grids still show and follow the data.
  QCOMPARE(w.DBGrid1->model()->index(0, 2).data().toString(), QuorinBRDataModule->ZQuery1SURNAME->AsString());
  QVERIFY(w.DBGrid2->model()->rowCount() > 0);

  // The overview is one menu entry away, with every line.
  QCOMPARE(connectionDetailsText(actionNamed(w, "ConnectionDetailsAction")), w.Memo1->toPlainText());

  // The find bar takes its room from the address grid, not the window.
  const int windowHeight = w.height();
  // The action is looked up by its shortcut, so the test does not depend on its name or its place
  // in the menu.
  QAction* find = nullptr;
  for (QAction* a : w.editMenu()->actions())
    if (a->shortcut() == QKeySequence(QKeySequence::Find)) find = a;
  QVERIFY(find);
  find->trigger();
  QCoreApplication::processEvents();
  QCOMPARE(w.height(), windowHeight);
  QVERIFY(!w.Panel2->isVisible());

  // Back to the designed layout, the find bar still open.
  large->trigger();
  QCoreApplication::processEvents();
  QVERIFY(w.Panel2->isVisible());
  for (QWidget* grid : {static_cast<QWidget*>(w.DBGrid1), static_cast<QWidget*>(w.DBGrid2)})
    QCOMPARE(grid->height(), 100);
  auto* bar = w.findChild<QWidget*>(QStringLiteral("FindBar"));
  QVERIFY(bar && bar->isVisible());
  // The open find bar adds its own height to the designed 282 instead of taking it from the grids,
  // which are back at 100.
  QCOMPARE(w.Panel1->height(), 282 + bar->sizeHint().height());
  // A splitter must be gone altogether here, not merely hidden.
  QVERIFY(w.findChild<QSplitter*>() == nullptr);
  QCOMPARE(box.texts, QStringList());
}

void TestMainWindow::windowPlaceAndLayoutAreRemembered() {
  ErrorBoxRecorder box;
  start();
  // The first start opens where the design puts the window.
  QCOMPARE(m_window->pos(), QPoint(5, 110));
  const QRect place(40, 60, 1010, 870);
  m_window->setGeometry(place);
  actionNamed(*m_window, "LargeListsAction")->trigger();
  QCoreApplication::processEvents();
  // The geometry is read back rather than taken from the requested one, since switching the layout
  // or the window system may have changed it.
  const QRect saved = m_window->geometry();
  QVERIFY(m_window->close());

  // The data module stays and only the window is new, so whatever it knows about place and layout
  // has to come from the stored settings.
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  QCOMPARE(m_window->geometry(), saved);
  QVERIFY(actionNamed(*m_window, "LargeListsAction")->isChecked());
  QVERIFY(!m_window->Panel2->isVisible());
  QVERIFY(m_window->DBGrid1->height() > 100);
  QCOMPARE(box.texts, QStringList());
}

// Creates the project's own Application instead of using a ready-made test main, because errors
// thrown in event handlers reach the error box through that object. The test object is declared
// after it and so destroyed first, as widgets must not outlive the application.
int main(int argc, char** argv) {
  Application app(argc, argv);
  TestMainWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
