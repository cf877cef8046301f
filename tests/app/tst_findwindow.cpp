/*
 * Drives the real main window with simulated keys and clicks and checks what its two grids, the
 * find bar and the record label then show. Before each test function a data module is built on a
 * folder whose database file was just removed, and a window is opened on top of it; afterwards
 * both are torn down in reverse. A search or an address sort ends in a searchFinished signal, so
 * tests wait on a signal spy or poll before they read rows. Expected ids, names and row counts are
 * those of the demo data, so a change there shows up here. The sort order lives in QSettings,
 * which is cleared around each test so that one test's order can't reach the next.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "app/application.h"
#include "db/databaseerror.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/findbar.h"
#include "app/findcommands.h"
#include "widgets/gridsorter.h"
#include "messagerecorder.h"
#include "db/offthreadrunner.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"

using namespace Qt::StringLiterals;

// Find and sort as the user meets them in the main window, on the demo
// database.
class TestFindWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void ctrlFShowsTheBarAboveTheAddressGridAndEscapeHidesIt();
  void typingFiltersAndEscapeBringsEveryAddressBack();
  void eachKeystrokeReplacesTheSearch();
  void findNextAndPreviousWalkTheMatches();
  void clickingATitleSortsAscendingDescendingThenKeyOrder();
  void theSortOrderSurvivesARestart();
  void theContactGridSortsToo();
  void aSlowSearchLeavesTheOldRowsToScrollThrough();
  void theContactThatMatchedIsMarked_data();
  void theContactThatMatchedIsMarked();
  void sortingKeepsTheCurrentAddress_data();
  void sortingKeepsTheCurrentAddress();
  void aNumberPostedInTheContactGridIsFoundAtOnce();

 private:
  void openWindow();
  // Looked up by object name on each call instead of being cached, so it stays right after the
  // restart test has replaced the window.
  FindCommands* find() const { return m_window->findChild<FindCommands*>(u"FindCommands"_s); }
  QString cell(widgets::DBGrid* grid, int row, const QString& field) const;
  int columnOf(widgets::DBGrid* grid, const QString& field) const;
  void clickTitle(widgets::DBGrid* grid, const QString& field);
  QString recordText() const { return find()->recordLabel()->text(); }

  // Declared first and so destroyed last: the folder has to outlive the module that works in it.
  QTemporaryDir m_dir;
  QString m_folder;
  // Module, window and tester stand in the order they are built. Destruction runs the other way
  // round, as cleanup() does by hand.
  std::unique_ptr<TQuorinBRDataModule> m_module;
  std::unique_ptr<TBVFormMain> m_window;
  std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Runs once, before the first init(). The environment and the standard paths are set before the
// database client is loaded, so a password in the developer's shell and the user's own settings
// folders don't influence the run.
void TestFindWindow::initTestCase() {
  QStandardPaths::setTestModeEnabled(true);
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s));
}

void TestFindWindow::init() {
  // Has to come before the window is made, because a stored sort order is applied when the window
  // opens.
  QSettings().clear();
  testsupport::MessageRecorder created;
  // Each test starts without a database file, so edits such as the contact posted in the last test
  // don't carry over.
  QFile::remove(testsupport::databaseIn(m_folder));
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  openWindow();
}

void TestFindWindow::openWindow() {
  m_window = CreateMainWindow();
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  // Watches the address grid's model for the rest of the test and reports a broken model contract,
  // such as wrong row insert or remove signals, as a test failure.
  m_tester = std::make_unique<QAbstractItemModelTester>(
      m_window->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// The tester holds the window's model and the window shows the module's queries, so each goes
// before what it depends on.
void TestFindWindow::cleanup() {
  m_tester.reset();
  m_window.reset();
  m_module.reset();
  QSettings().clear();
}

// Finds a column by its field name, so the tests don't depend on column order. Columns without a
// field are skipped; -1 means that no column shows the field.
int TestFindWindow::columnOf(widgets::DBGrid* grid, const QString& field) const {
  for (int c = 0; c < grid->model()->columnCount(); ++c) {
    const db::Field* f = grid->gridModel()->fieldOf(c);
    if (f && f->FieldName() == field) return c;
  }
  return -1;
}

QString TestFindWindow::cell(widgets::DBGrid* grid, int row, const QString& field) const {
  return grid->model()->index(row, columnOf(grid, field)).data().toString();
}

void TestFindWindow::clickTitle(widgets::DBGrid* grid, const QString& field) {
  QHeaderView* titles = grid->horizontalHeader();
  const int section = columnOf(grid, field);
  // The viewport position takes horizontal scrolling into account. Aiming at the middle of the
  // section keeps clear of its edges, where a press would start a column resize instead of a sort.
  const int x = titles->sectionViewportPosition(section) + titles->sectionSize(section) / 2;
  QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, titles->height() / 2));
}

void TestFindWindow::ctrlFShowsTheBarAboveTheAddressGridAndEscapeHidesIt() {
  widgets::FindBar* bar = find()->findBar();
  QVERIFY(!bar->isVisible());
  // Both heights are taken before the bar opens. The grid has to keep its height while the bar is
  // visible, so the room for the bar must not come out of the grid, and the panel has to be back
  // at its old height after Escape.
  const int gridHeight = m_window->DBGrid1->height();
  const int panelHeight = m_window->Panel1->height();
  m_window->DBGrid1->setFocus();
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  QTRY_VERIFY(bar->isVisible());
  QVERIFY(bar->field()->hasFocus());
  // Directly above the address grid, below its navigator bar.
  QCOMPARE(bar->parentWidget(), m_window->Panel1);
  QVERIFY(bar->geometry().bottom() < m_window->DBGrid1->geometry().top());
  QVERIFY(bar->geometry().top() >= m_window->DBNavigator3->geometry().bottom());
  QTRY_COMPARE(m_window->DBGrid1->height(), gridHeight);
  QTest::keyClick(bar->field(), Qt::Key_Escape);
  QTRY_VERIFY(!bar->isVisible());
  QTRY_COMPARE(m_window->Panel1->height(), panelHeight);
  QCOMPARE(m_window->DBGrid1->height(), gridHeight);
}

void TestFindWindow::typingFiltersAndEscapeBringsEveryAddressBack() {
  QAbstractItemModel* model = m_window->DBGrid1->model();
  // Müller becomes current first, to come back to.
  QTRY_COMPARE(recordText(), u"Record 1 of 43"_s);
  // Five on from record 1 is record 6, and ids start at 101, hence address 106.
  m_module->ZQuery1->MoveBy(5);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 106);
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  // One spy serves all three searches of this test, since wait() returns on the next emission
  // after it is called.
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  // QTest types ASCII only; the field takes the umlaut as typed.
  find()->findBar()->field()->insert(u"mül"_s);
  QVERIFY(finished.wait());
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(cell(m_window->DBGrid1, 0, u"SURNAME"_s), u"Müller"_s);
  QTRY_COMPARE(recordText(), u"Record 1 of 1"_s);
  QTest::keyClick(find()->findBar()->field(), Qt::Key_Escape);
  // Six rows are enough here: the address to return to is the sixth, and the label gives the full
  // count separately.
  QTRY_VERIFY(model->rowCount() >= 6);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 106);
  QTRY_COMPARE(recordText(), u"Record 6 of 43"_s);

  // A search that found nothing (or was cancelled) leaves no address current:
  // Escape comes back to the one before it.
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  find()->findBar()->field()->insert(u"xyz"_s);
  QVERIFY(finished.wait());
  QCOMPARE(model->rowCount(), 0);
  QTest::keyClick(find()->findBar()->field(), Qt::Key_Escape);
  QTRY_COMPARE(recordText(), u"Record 6 of 43"_s);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 106);

  // Sorted, Müller comes back far down the list, and in sight.
  clickTitle(m_window->DBGrid1, u"SURNAME"_s);
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  find()->findBar()->field()->insert(u"mül"_s);
  QVERIFY(finished.wait());
  QTest::keyClick(find()->findBar()->field(), Qt::Key_Escape);
  // The label counts from 1 and the model from 0, so record 27 is row 26.
  QTRY_COMPARE(recordText(), u"Record 27 of 43"_s);
  widgets::DBGrid* grid = m_window->DBGrid1;
  QCOMPARE(grid->currentIndex().row(), 26);
  QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
}

// Follows one field through several texts: "kess" gives 3 rows, "kessx" none, and "ller" none
// until the bar is switched to contains mode.
void TestFindWindow::eachKeystrokeReplacesTheSearch() {
  QAbstractItemModel* model = m_window->DBGrid1->model();
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  QLineEdit* field = find()->findBar()->field();
  // Typed faster than the delay: one search, for the whole text.
  QTest::keyClicks(field, u"kess"_s);
  QVERIFY(finished.wait());
  // Four keys but one emission: a search per key would have made the count larger.
  QCOMPARE(finished.size(), 1);
  QCOMPARE(model->rowCount(), 3);
  QTest::keyClicks(field, u"x"_s);
  QVERIFY(finished.wait());
  QCOMPARE(model->rowCount(), 0);
  QTRY_COMPARE(recordText(), u"No matching address"_s);
  // Five backspaces empty the field, which holds the five letters "kessx".
  for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, u"ller"_s);
  QVERIFY(finished.wait());
  QCOMPARE(model->rowCount(), 0);
  // "ller" stands inside names such as Müller but doesn't begin them, so it matches only once the
  // mode changes. Switching the mode searches again without another keystroke.
  find()->findBar()->setContainsMode(true);
  QTRY_COMPARE(model->rowCount(), 2);
}

// The three hits are 102, 108 and 126. F3 steps forward through them and Shift+F3 goes back one,
// with the focus staying in the search field throughout.
void TestFindWindow::findNextAndPreviousWalkTheMatches() {
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  QTest::keyClicks(find()->findBar()->field(), u"kessler"_s);
  QVERIFY(finished.wait());
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 102);
  QTest::keyClick(find()->findBar()->field(), Qt::Key_F3);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 108);
  QTest::keyClick(find()->findBar()->field(), Qt::Key_F3);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 126);
  QTRY_COMPARE(recordText(), u"Record 3 of 3"_s);
  QTest::keyClick(find()->findBar()->field(), Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 108);
}

// One title cycles through three states: ascending, descending, then key order. The header's
// indicator and the stored setting have to follow each step.
void TestFindWindow::clickingATitleSortsAscendingDescendingThenKeyOrder() {
  widgets::DBGrid* grid = m_window->DBGrid1;
  QHeaderView* titles = grid->horizontalHeader();
  clickTitle(grid, u"SURNAME"_s);
  QTRY_COMPARE(cell(grid, 0, u"SURNAME"_s), u"Albrecht"_s);
  QCOMPARE(cell(grid, 1, u"SURNAME"_s), u"Baumann"_s);
  QVERIFY(titles->isSortIndicatorShown());
  QCOMPARE(titles->sortIndicatorSection(), columnOf(grid, u"SURNAME"_s));
  QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
  QCOMPARE(QSettings().value(u"sort/DBGrid1"_s).toString(), u"SURNAME ASC"_s);

  clickTitle(grid, u"SURNAME"_s);
  QTRY_COMPARE(cell(grid, 0, u"SURNAME"_s), u"Zimmermann"_s);
  QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
  QCOMPARE(QSettings().value(u"sort/DBGrid1"_s).toString(), u"SURNAME DESC"_s);

  clickTitle(grid, u"SURNAME"_s);
  QTRY_COMPARE(cell(grid, 0, u"SURNAME"_s), u"Becker"_s);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 101);
  QVERIFY(!titles->isSortIndicatorShown());
  // Key order is stored as no entry at all, not as an empty or special value.
  QVERIFY(!QSettings().contains(u"sort/DBGrid1"_s));

  // Find and sort combine.
  clickTitle(grid, u"SURNAME"_s);
  // The second click makes the order descending, so the hits have to come as Koch, Keller,
  // Hoffmann. None has the searched text as its surname, so the match comes from other data of the
  // address.
  clickTitle(grid, u"SURNAME"_s);
  QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  QTest::keyClicks(find()->findBar()->field(), u"kessler"_s);
  QVERIFY(finished.wait());
  QCOMPARE(grid->model()->rowCount(), 3);
  QCOMPARE(cell(grid, 0, u"SURNAME"_s), u"Koch"_s);
  QCOMPARE(cell(grid, 1, u"SURNAME"_s), u"Keller"_s);
  QCOMPARE(cell(grid, 2, u"SURNAME"_s), u"Hoffmann"_s);
}

// The module lives on while the window is replaced. Only the setting written by the two clicks can
// tell the new window to sort descending by city.
void TestFindWindow::theSortOrderSurvivesARestart() {
  clickTitle(m_window->DBGrid1, u"CITY"_s);
  clickTitle(m_window->DBGrid1, u"CITY"_s);
  QTRY_COMPARE(cell(m_window->DBGrid1, 0, u"CITY"_s), u"Wien"_s);
  // The tester goes first because it watches the model of the window about to be destroyed.
  m_tester.reset();
  m_window.reset();
  m_module->ZConnectionMain->Disconnect();
  openWindow();
  QTRY_COMPARE(cell(m_window->DBGrid1, 0, u"CITY"_s), u"Wien"_s);
  QHeaderView* titles = m_window->DBGrid1->horizontalHeader();
  QVERIFY(titles->isSortIndicatorShown());
  QCOMPARE(titles->sortIndicatorSection(), columnOf(m_window->DBGrid1, u"CITY"_s));
  QCOMPARE(titles->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestFindWindow::theContactGridSortsToo() {
  m_module->ZQuery1->MoveBy(25);  // Keller, two e-mail addresses and more
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 126);
  widgets::DBGrid* grid = m_window->DBGrid2;
  const int rows = grid->model()->rowCount();
  QVERIFY(rows >= 2);
  // Nothing waits after this click: the contact grid has to be sorted by the time the click
  // returns, unlike the address grid, whose order is polled for.
  clickTitle(grid, u"CONTENT1"_s);
  QStringList shown;
  for (int r = 0; r < rows; ++r) shown << cell(grid, r, u"CONTENT1"_s);
  // The expected order is worked out from the shown values, ignoring case, so the test doesn't
  // depend on which contacts the address has.
  QStringList sorted = shown;
  std::sort(sorted.begin(), sorted.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QCOMPARE(shown, sorted);
  QCOMPARE(QSettings().value(u"sort/DBGrid2"_s).toString(), u"CONTENT1 ASC"_s);
}

// Refresh() blocks its caller but keeps handling events, which is how the timer below gets to run
// in the middle of it. The timer inspects the grid while the query is busy and then cancels it,
// which makes Refresh() throw.
void TestFindWindow::aSlowSearchLeavesTheOldRowsToScrollThrough() {
  widgets::DBGrid* grid = m_window->DBGrid1;
  db::Query& q = *m_module->ZQuery1;
  QTRY_COMPARE(recordText(), u"Record 1 of 43"_s);
  QVERIFY(grid->verticalScrollBar()->maximum() > 0);
  auto* runner = find()->findChild<db::OffThreadRunner*>();
  QVERIFY(runner);
  // A statement that keeps the server busy until it is cancelled.
  q.setFilter(u"(SELECT COUNT(*) FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B CROSS JOIN RDB$FIELDS C) < 0"_s);
  testsupport::MessageRecorder messages;
  // Checked after the refresh: had the timer not fired, the checks inside it would have been
  // skipped without a failure.
  bool looked = false;
  // The runner is the context object, so the call is dropped if the runner goes away. The captured
  // locals stay valid because Refresh() below doesn't return before the cancel.
  QTimer::singleShot(300, runner, [&] {
    looked = true;
    QVERIFY(q.Busy());
    // The rows of before are still there to read and to scroll through.
    QCOMPARE(grid->model()->rowCount(), 43);
    QCOMPARE(cell(grid, 0, u"SURNAME"_s), u"Becker"_s);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    // A click on one of them picks nothing while there is no current row.
    const QRect second = grid->visualRect(grid->model()->index(grid->rowAt(0) + 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    // An open cell editor would be a line edit inside the viewport; an empty list means that
    // neither click started editing.
    QCOMPARE(grid->viewport()->findChildren<QLineEdit*>(), QList<QLineEdit*>());
    runner->cancel();
  });
  QVERIFY_THROWS_EXCEPTION(db::OperationCancelled, q.Refresh());
  QVERIFY(looked);
  // A cancelled search ends quietly, with no message to the user.
  QCOMPARE(messages.texts(), QStringList());
  QVERIFY(!q.Busy());
  q.setFilter({});
  // After a cancel the same query object has to work again and bring back the rows, starting with
  // Becker.
  q.Refresh();
  QCOMPARE(grid->model()->rowCount(), q.RowCount());
  QCOMPARE(cell(grid, 0, u"SURNAME"_s), u"Becker"_s);
}

void TestFindWindow::theContactThatMatchedIsMarked_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<qint64>("address");
  QTest::addColumn<QString>("contact");
  // Neither is the first contact of its address.
  QTest::newRow("phone number, national") << u"0151 7516"_s << qint64(106) << u"+49 151 75167501"_s;
  QTest::newRow("e-mail") << u"m.l.schn"_s << qint64(103) << u"m.l.schneider@briefwelt.de"_s;
  // The words are met by different data: "tobias" by the name, "0711 246" by the start of +49 711
  // 2468135.
  QTest::newRow("name and phone") << u"tobias 0711 246"_s << qint64(112) << u"+49 711 2468135"_s;
}

void TestFindWindow::theContactThatMatchedIsMarked() {
  QFETCH(QString, text);
  QFETCH(qint64, address);
  QFETCH(QString, contact);
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  find()->findBar()->field()->insert(text);
  QVERIFY(finished.wait());
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), address);
  QTRY_COMPARE(m_module->ZQuery2CONTENT1->AsString(), contact);
  widgets::DBGrid* grid = m_window->DBGrid2;
  // Rows count from 0, so this rules out the first contact, which would be current even if nothing
  // had been marked.
  QVERIFY(m_module->ZQuery2->CurrentRow() > 0);
  QCOMPARE(grid->currentIndex().row(), m_module->ZQuery2->CurrentRow());
  QCOMPARE(cell(grid, grid->currentIndex().row(), u"CONTENT1"_s), contact);
  QVERIFY(grid->selectionModel()->isSelected(grid->currentIndex()));
}

// An empty text means no search, so sorting is tried on the full list as well as on found rows.
// The address is one that isn't first in its starting list.
void TestFindWindow::sortingKeepsTheCurrentAddress_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("field");
  QTest::addColumn<qint64>("address");
  QTest::newRow("every address, by surname") << QString() << u"SURNAME"_s << qint64(110);
  QTest::newRow("every address, by city") << QString() << u"CITY"_s << qint64(122);
  QTest::newRow("found, by surname") << u"kessler"_s << u"SURNAME"_s << qint64(108);
  QTest::newRow("found by two words, by city") << u"kassel kessler"_s << u"CITY"_s << qint64(126);
}

// A click on a column title re-sorts; the address the user was on stays
// current, in sight, ascending, descending and back in key order.
void TestFindWindow::sortingKeepsTheCurrentAddress() {
  QFETCH(QString, text);
  QFETCH(QString, field);
  QFETCH(qint64, address);
  widgets::DBGrid* grid = m_window->DBGrid1;
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  if (!text.isEmpty()) {
    QTest::keyClick(grid, Qt::Key_F, Qt::ControlModifier);
    find()->findBar()->field()->insert(text);
    QVERIFY(finished.wait());
  }
  QTRY_VERIFY(grid->model()->rowCount() > 1);
  // Not the first row, so that standing on the first would not pass.
  while (m_module->ZQuery1ADRESSID->AsLargeInt() != address) {
    // Ends the loop with a failure if the address isn't among the rows, instead of pressing Down
    // forever.
    QVERIFY(!m_module->ZQuery1->Eof());
    QTest::keyClick(grid, Qt::Key_Down);
  }
  QVERIFY(m_module->ZQuery1->RecNo() > 1);
  // Three clicks go through the whole cycle and end in key order, which is why no indicator is
  // left afterwards.
  for (int click = 0; click < 3; ++click) {
    // A sort reports through the same signal as a search. Without clearing, an earlier emission
    // would satisfy the wait below before this click had taken effect.
    finished.clear();
    clickTitle(grid, field);
    QTRY_VERIFY(finished.size() > 0);
    QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), address);
    QCOMPARE(grid->currentIndex().row(), m_module->ZQuery1->CurrentRow());
    // Partly visible is enough; the row doesn't have to be completely inside the viewport.
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
  }
  QVERIFY(!grid->horizontalHeader()->isSortIndicatorShown());
}

// A contact posted through the grid is found by its number on the next
// search, written another way, and marked.
void TestFindWindow::aNumberPostedInTheContactGridIsFoundAtOnce() {
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 101);
  db::Query& contacts = *m_module->ZQuery2;
  contacts.Append();
  m_module->ZQuery2TITLE->setValue(u"Phone"_s);
  m_module->ZQuery2CONTENT1->setValue(u"(0641) 99-88-77"_s);
  contacts.Post();
  // Moves off address 101, so that finding it current at the end is the work of the search and not
  // a leftover.
  m_module->ZQuery1->Last();
  QTest::keyClick(m_window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
  QSignalSpy finished(find(), &FindCommands::searchFinished);
  // Stored as 0641 998877 with brackets and dashes, searched as +49 641 998. With the punctuation
  // ignored and +49 taken for the leading 0, the search is the start of the stored number.
  find()->findBar()->field()->insert(u"+49 641 998"_s);
  QVERIFY(finished.wait());
  QCOMPARE(m_window->DBGrid1->model()->rowCount(), 1);
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 101);
  QTRY_COMPARE(m_module->ZQuery2CONTENT1->AsString(), u"(0641) 99-88-77"_s);
}

// Written out instead of using a Qt Test macro because the window needs the program's own
// Application class. It is declared before the test object and so outlives it and the widgets it
// holds. The return value is the test result, nonzero when a test failed.
int main(int argc, char** argv) {
  Application app(argc, argv);
  TestFindWindow test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_findwindow.moc"
