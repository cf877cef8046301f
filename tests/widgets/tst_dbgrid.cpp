/*
 * Drives a DBGrid in a shown window against a Firebird database file in a temporary directory. The
 * tables are created once; before each test PERSON is refilled with five rows, and a new window,
 * query, data source and grid are wired together. Keys, clicks and dataset calls go in on one
 * side, and the tests compare what reaches the other: the query's state and record number, the
 * grid's current cell, and rows counted by SQL. Grid rows count from 0 while RecNo counts from 1.
 * Several tests run the event loop before comparing, so that queued work is done.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/deleteconfirmation.h"
#include "db/query.h"
#include "rereadfault.h"
#include "widgettestsupport.h"

using db::DataSetState;
using widgets::DBGrid;
using widgets::DBGridModel;
using Mark = widgets::DBGridModel::RecordMark;

// Qt Test finds the private slots by itself: initTestCase runs once, init and cleanup run around
// each test and each of its data rows, and a slot ending in _data fills the table for the test it
// is named after.
class TestDBGrid : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void modelKeepsItsContract();
  void titlesAndWidthsComeFromTheColumnList();
  void cellAndCursorMoveTogether();
  void typingEditsTheRecordThroughItsField();
  void columnStaysAfterThePostIsReadAgain();
  void downOnTheLastRowAppends();
  void untouchedNewRowIsDroppedWhenTheGridIsLeft();
  void deletingAsksFirst_data();
  void deletingAsksFirst();
  void largeTableIsReadOnlyAsFarAsShown();
  void editorCountsCharactersOutsideTheBasicPlane_data();
  void editorCountsCharactersOutsideTheBasicPlane();
  void deleteLandsOnTheRowThatFollowed_data();
  void deleteLandsOnTheRowThatFollowed();
  void failedRefreshLeavesNoStaleRows();
  void cellOfARowThatIsGoneIsNeverWritten_data();
  void cellOfARowThatIsGoneIsNeverWritten();

 private:
  // The model hands the mark out as an int under its own role in the vertical header, so the cast
  // brings it back to the enum.
  Mark markOf(int row) const {
    return static_cast<Mark>(
        m_grid->model()->headerData(row, Qt::Vertical, DBGridModel::RecordMarkRole).toInt());
  }
  QLineEdit* openEditor();
  // Asks the database instead of the grid, so a change that is not yet posted does not show up
  // here. The argument has to bring its own WHERE. The value(0) calls turn an empty result into 0
  // instead of reading out of range.
  qint64 count(const QString& where = QString()) {
    return m_connection.SelectRows(QStringLiteral("SELECT COUNT(*) FROM PERSON ") + where)
        .value(0)
        .value(0)
        .toLongLong();
  }

  // Declared before the connection and so destroyed after it: the directory holding the database
  // file outlives the connection object.
  QTemporaryDir m_dir;
  db::Connection m_connection;
  // Owns everything the raw pointers below point to, as Qt children. Resetting it in cleanup
  // leaves those pointers dangling until init sets them again.
  std::unique_ptr<QWidget> m_window;
  db::Query* m_query = nullptr;
  db::DataSource* m_source = nullptr;
  DBGrid* m_grid = nullptr;
  QLineEdit* m_elsewhere = nullptr;
};

void TestDBGrid::initTestCase() {
  testsupport::createDatabase(m_connection, m_dir.filePath(QStringLiteral("grid.fdb")));
  widgettest::createPersonTable(m_connection, 0);
  m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE BIG (ID BIGINT PRIMARY KEY, NAME VARCHAR(20))"));
  // The loop runs inside the server as one statement, so 50000 rows with IDs 0 to 49999 cost a
  // single round trip.
  m_connection.ExecuteDirect(
      QStringLiteral("EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN WHILE (i < 50000) DO BEGIN "
                     "INSERT INTO BIG VALUES (:i, 'Zeile ' || :i); i = i + 1; END END"));
}

void TestDBGrid::init() {
  // Tests leave changed, added and deleted rows behind, so each one starts from a refilled table.
  // The insert names no ID, and the tests pick out rows by NAME or CITY.
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM PERSON"));
  // Numbering starts at 1 while grid rows start at 0: row 2 holds 'Name 3' and 'City 3'.
  m_connection.ExecuteDirect(QStringLiteral(
      "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 5) DO BEGIN "
      "INSERT INTO PERSON (NAME, CITY) VALUES ('Name ' || :i, 'City ' || :i); i = i + 1; END END"));
  m_window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(m_window.get());
  m_grid = new DBGrid(m_window.get());
  m_elsewhere = new QLineEdit(m_window.get());
  layout->addWidget(m_grid);
  layout->addWidget(m_elsewhere);
  m_query = new db::Query(m_window.get());
  m_query->setConnection(&m_connection);
  m_query->setSQL(QStringLiteral("SELECT * FROM PERSON ORDER BY ID"));
  m_source = new db::DataSource(m_window.get());
  m_source->setDataSet(m_query);
  // Each entry is a field name and a width in pixels. ID is not listed, so column 0 is NAME and
  // column 1 is CITY throughout the tests.
  m_grid->setColumnList({QStringLiteral("NAME=120"), QStringLiteral("CITY=90")});
  m_grid->setDataSource(m_source);
  // Opened only after the grid is attached to the source, so the grid learns of the rows through
  // the dataset's own notices.
  m_query->Open();
  m_window->resize(400, 300);
  m_window->show();
  QApplication::setActiveWindow(m_window.get());
  // Keyboard focus needs an active window, and openEditor finds the editor through the focus
  // widget.
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  QCoreApplication::processEvents();  // the view reads the rows it can show
  m_grid->setFocus();
}

// The handler is emptied because tests install lambdas that capture their locals by reference, and
// those are gone by now. The window is destroyed before the errors are taken, so an error recorded
// during teardown fails the test as well.
void TestDBGrid::cleanup() {
  widgets::setDeleteConfirmation({});
  m_window.reset();
  QCOMPARE(widgettest::app()->takeErrors(), QStringList());
}

// Returns null when F2 did not put the focus into a line edit, which is why callers check the
// result before using it.
QLineEdit* TestDBGrid::openEditor() {
  QTest::keyClick(m_grid, Qt::Key_F2);
  return qobject_cast<QLineEdit*>(QApplication::focusWidget());
}

void TestDBGrid::modelKeepsItsContract() {
  // The tester listens to the model's signals and rechecks its rules at each change, so the steps
  // below need few comparisons of their own. A broken rule is reported as a test failure.
  QAbstractItemModelTester tester(m_grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  m_query->Next();
  m_query->Insert();
  m_query->FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("Neu"));
  m_query->Post();
  m_query->Edit();
  m_query->FieldByName(QStringLiteral("CITY"))->setValue(QStringLiteral("Bonn"));
  m_query->Cancel();
  m_query->Delete();
  m_query->Close();
  // Reopening with another table changes fields and row count under the same model while the
  // tester is still attached.
  m_query->setSQL(QStringLiteral("SELECT * FROM BIG"));
  m_query->Open();
  // BIG holds far more than 300 rows, so the row limit ends this loop; the canFetchMore test
  // guards against looping forever if the model stops offering rows.
  while (m_grid->model()->canFetchMore(QModelIndex()) && m_grid->model()->rowCount() < 300) {
    m_grid->model()->fetchMore(QModelIndex());
  }
  QCOMPARE(m_grid->model()->rowCount(), m_query->RowCount());
}

void TestDBGrid::titlesAndWidthsComeFromTheColumnList() {
  QAbstractItemModel* model = m_grid->model();
  // The query selects ID too, but the column list names two fields, and the list decides.
  QCOMPARE(model->columnCount(), 2);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAME"));
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("CITY"));
  QCOMPARE(m_grid->horizontalHeader()->sectionSize(0), 120);
  QCOMPARE(m_grid->horizontalHeader()->sectionSize(1), 90);
  QCOMPARE(model->rowCount(), 5);
  QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("City 3"));
  QVERIFY(m_grid->horizontalHeader()->sectionsMovable());
  QCOMPARE(m_grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

  // What the user changed survives the re-reads a post brings.
  m_grid->horizontalHeader()->resizeSection(1, 150);
  // moveSection takes visual positions while sectionSize takes logical ones. CITY stays section 1
  // with its 150 pixels but now stands first, so logicalIndex(0) must give 1 below.
  m_grid->horizontalHeader()->moveSection(1, 0);
  m_query->Edit();
  m_query->FieldByName(QStringLiteral("CITY"))->setValue(QStringLiteral("Köln"));
  m_query->Post();
  m_query->Refresh();
  QCOMPARE(m_grid->horizontalHeader()->sectionSize(1), 150);
  QCOMPARE(m_grid->horizontalHeader()->logicalIndex(0), 1);
}

void TestDBGrid::cellAndCursorMoveTogether() {
  QCOMPARE(m_grid->currentIndex().row(), 0);
  QCOMPARE(markOf(0), Mark::Current);

  // Moves from the grid's side: row 3 must become record 4, and the mark must leave row 0.
  m_grid->setCurrentIndex(m_grid->model()->index(3, 1));
  QCOMPARE(m_query->RecNo(), 4);
  QCOMPARE(markOf(3), Mark::Current);
  QCOMPARE(markOf(0), Mark::None);

  // Now from the dataset's side: record 4 goes back to 3, which is row 2, and the column must stay
  // 1 because the dataset knows nothing of columns.
  m_query->Prior();
  QCOMPARE(m_grid->currentIndex().row(), 2);
  QCOMPARE(m_grid->currentIndex().column(), 1);

  QTest::keyClick(m_grid, Qt::Key_Up);
  QCOMPARE(m_query->RecNo(), 2);
  // Up has led to row 1, still in the last column, so Tab wraps to column 0 of row 2 and takes the
  // record along.
  QTest::keyClick(m_grid, Qt::Key_Tab);
  QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(2, 0));
  QCOMPARE(m_query->RecNo(), 3);

  // Clicking below an untouched new row drops it and lands on the row clicked.
  m_query->MoveTo(1);
  // The new row takes place 1 and pushes the others down: 'Name 2' to row 2 and 'Name 3' to row 3.
  m_query->Insert();
  QCOMPARE(m_grid->currentIndex().row(), 1);
  const QModelIndex target = m_grid->model()->index(3, 0);
  QCOMPARE(target.data().toString(), QStringLiteral("Name 3"));
  // Dropping the new row moves 'Name 3' from row 3 back to row 2 in the middle of this click. The
  // checks below therefore compare the text, not the row number clicked.
  QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(target).center());
  QCoreApplication::processEvents();
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(m_query->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Name 3"));
  QCOMPARE(m_grid->currentIndex().data().toString(), QStringLiteral("Name 3"));
  QVERIFY(m_grid->selectionModel()->isSelected(m_grid->currentIndex()));
}

void TestDBGrid::typingEditsTheRecordThroughItsField() {
  m_grid->setCurrentIndex(m_grid->model()->index(1, 1));
  QLineEdit* editor = openEditor();
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("City 2"));
  // Opening the editor alone must not put the record into edit state; only input does.
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);

  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Hamburg"));
  // The record is in edit state at the first key, with the text in its field.
  QCOMPARE(m_query->State(), DataSetState::dsEdit);
  QVERIFY(m_query->Modified());
  QCOMPARE(markOf(1), Mark::Edit);
  QCOMPARE(m_query->FieldByName(QStringLiteral("CITY"))->AsString(), QStringLiteral("Hamburg"));
  // Writing to the field makes the dataset report a change, which must not disturb the text in the
  // open editor.
  QCOMPARE(editor->text(), QStringLiteral("Hamburg"));

  // Moving to another row posts the change.
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(count(QStringLiteral("WHERE CITY = 'Hamburg' AND NAME = 'Name 2'")), 1);

  // Escape drops a change that was not posted.
  editor = openEditor();
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Ulm"));
  // The two Escapes go to different widgets, first the editor and then the grid. Each key typed
  // has already reached the field, so the record itself has to be cancelled before 'City 3' shows
  // again.
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(m_grid, Qt::Key_Escape);
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(m_grid->currentIndex().data().toString(), QStringLiteral("City 3"));
}

void TestDBGrid::columnStaysAfterThePostIsReadAgain() {
  // As the program does after each post: the posted row is read again, which
  // the grid hears as a reset; the user goes on in the column typed in.
  m_query->AfterPost = [](db::Query& q) { q.RefreshRecord(); };
  m_grid->setCurrentIndex(m_grid->model()->index(1, 1));
  QLineEdit* editor = openEditor();
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("Hamburg"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Down triggers the post, and with it the re-read, in the middle of the move from row 1 to row
  // 2. Both the move and column 1 have to survive that.
  QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(count(QStringLiteral("WHERE CITY = 'Hamburg' AND NAME = 'Name 2'")), 1);
  QCOMPARE(m_query->RecNo(), 3);
  QCOMPARE(m_grid->currentIndex().row(), 2);
  QCOMPARE(m_grid->currentIndex().column(), 1);
}

void TestDBGrid::downOnTheLastRowAppends() {
  m_query->Last();
  QCOMPARE(m_grid->currentIndex().row(), 4);
  QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(m_query->State(), DataSetState::dsInsert);
  // The new row counts in the model at once, but it is not in the database until it is posted; the
  // count at the end of this test is still 5.
  QCOMPARE(m_grid->model()->rowCount(), 6);
  QCOMPARE(m_grid->currentIndex().row(), 5);
  QCOMPARE(markOf(5), Mark::Insert);

  // A second Down on the untouched new row does not pile up more of them.
  QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(m_grid->model()->rowCount(), 6);

  // Up leaves it and so drops it.
  QTest::keyClick(m_grid, Qt::Key_Up);
  QCoreApplication::processEvents();
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(m_grid->model()->rowCount(), 5);
  QCOMPARE(m_grid->currentIndex().row(), m_query->CurrentRow());
  QCOMPARE(count(), 5);
}

void TestDBGrid::untouchedNewRowIsDroppedWhenTheGridIsLeft() {
  m_query->Insert();
  QCOMPARE(m_grid->model()->rowCount(), 6);
  // Moving the focus is enough: the state is compared right away, without a pass of the event
  // loop.
  m_elsewhere->setFocus();
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(m_grid->model()->rowCount(), 5);

  // A new row with input stays when the grid is left.
  m_grid->setFocus();
  m_query->Insert();
  // Setting a field value is what separates this row from the one dropped above, even though
  // nothing was typed in the grid.
  m_query->FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("Neu"));
  m_elsewhere->setFocus();
  QCOMPARE(m_query->State(), DataSetState::dsInsert);
}

void TestDBGrid::deletingAsksFirst_data() {
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<bool>("answer");
  QTest::newRow("Delete, no") << Qt::KeyboardModifiers() << false;
  QTest::newRow("Delete, yes") << Qt::KeyboardModifiers() << true;
  // The value streamed must have exactly the column's type. A bare Qt::ControlModifier is a single
  // enumerator, so it is wrapped into the flags type.
  QTest::newRow("Ctrl+Delete, yes") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
}

void TestDBGrid::deletingAsksFirst() {
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(bool, answer);
  int asked = 0;
  // Starts at -1 so that a question never asked cannot be mistaken for a table counted as empty.
  qint64 rowsAtQuestion = -1;
  // Counting inside the handler shows that the row is still in the database while the question is
  // open: 5 rows then, and 4 afterwards only if the answer is yes.
  widgets::setDeleteConfirmation([&](QWidget*) {
    ++asked;
    rowsAtQuestion = count();
    return answer;
  });
  m_grid->setCurrentIndex(m_grid->model()->index(1, 0));
  QTest::keyClick(m_grid, Qt::Key_Delete, modifiers);
  QCOMPARE(asked, 1);
  QCOMPARE(rowsAtQuestion, 5);
  QCOMPARE(count(), answer ? 4 : 5);
  QCOMPARE(count(QStringLiteral("WHERE NAME = 'Name 2'")), answer ? 0 : 1);
  QCOMPARE(m_grid->model()->rowCount(), answer ? 4 : 5);
  QCOMPARE(m_grid->currentIndex().row(), m_query->CurrentRow());
}

void TestDBGrid::largeTableIsReadOnlyAsFarAsShown() {
  m_query->Close();
  m_query->setSQL(QStringLiteral("SELECT * FROM BIG"));
  // Without a column list the grid takes its columns from the dataset, so ID is column 0 and NAME
  // column 1, as the header check below expects.
  m_grid->setColumns({});
  m_query->Open();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const qint64 firstScreen = m_query->RowsFetched();
  QVERIFY2(firstScreen <= 300, qPrintable(QString::number(firstScreen)));
  // The lower bound to go with the limit above: the rows read must at least fill the visible
  // height.
  QVERIFY(m_grid->model()->rowCount() * m_grid->rowHeight(0) >= m_grid->viewport()->height());
  QCOMPARE(m_grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));

  // Scrolling to the end of what is there reads on, a batch at a time.
  QScrollBar* bar = m_grid->verticalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  QVERIFY(m_query->RowsFetched() > firstScreen);
  // One jump to the end may cost two batches at most, however many rows the table has.
  QVERIFY2(m_query->RowsFetched() <= firstScreen + 2 * DBGridModel::RowsPerFetch,
           qPrintable(QString::number(m_query->RowsFetched())));
  QCOMPARE(m_grid->model()->rowCount(), m_query->RowCount());

  // Down walks on past what was read, reading as it goes.
  m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
  // From row 0, 300 steps end on row 300, which is record 301. The state must still be browse:
  // Down on the last row read so far has to read on, and may append only at the true end of the
  // data.
  for (int i = 0; i < 300; ++i) QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(m_grid->currentIndex().row(), 300);
  QCOMPARE(m_query->RecNo(), 301);
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QVERIFY2(m_query->RowsFetched() < 1000, qPrintable(QString::number(m_query->RowsFetched())));
}

namespace {

// `count` characters from outside the Basic Multilingual Plane, each a pair of
// UTF-16 units, starting at `first`.
QString emoji(int count, char32_t first = U'\U0001F600') {
  QString text;
  for (int i = 0; i < count; ++i) {
    const char32_t c = first + static_cast<char32_t>(i);
    // Each character adds two units, so emoji(20) has 20 characters but a size() of 40.
    text += QString::fromUcs4(&c, 1);
  }
  return text;
}

// Types `text` as a keyboard or an input method would: one key event per
// character, carrying both halves of a pair at once.
void typeCharacters(QWidget* editor, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
    // Together with the loop's own increment this steps over the low half of a pair, which was
    // already sent with the high half.
    i += length - 1;
  }
}

// The UTF-16 position after `characters` characters of `text`; -1 is the end.
int positionAfter(const QString& text, int characters) {
  if (characters < 0) return static_cast<int>(text.size());
  int position = 0;
  // For "a\U0001F600b" and 2 characters this adds 1 and then 2, giving position 3. The count must
  // not exceed the characters in the text, or at() reads past the end.
  for (int i = 0; i < characters; ++i) position += text.at(position).isHighSurrogate() ? 2 : 1;
  return position;
}

}  // namespace

void TestDBGrid::editorCountsCharactersOutsideTheBasicPlane_data() {
  // NAME holds 20 characters.
  QTest::addColumn<QString>("stored");
  QTest::addColumn<int>("cursor");  // characters before it; -1 the end
  QTest::addColumn<int>("backspaces");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expected");
  const QString full = emoji(20);
  QTest::newRow("full length, one deleted at the end") << full << -1 << 1 << QString() << emoji(19);
  // The cursor stands after ten characters, so Backspace removes the tenth, U+1F609. What remains
  // is the first nine and the ten that start at U+1F60A.
  QTest::newRow("full length, one deleted in the middle")
      << full << 10 << 1 << QString() << emoji(9) + emoji(10, U'\U0001F60A');
  // Cut at 20 UTF-16 units, this one would lose half of a pair.
  QTest::newRow("full length after a letter, one deleted at the end")
      << QStringLiteral("a") + emoji(19) << -1 << 1 << QString() << QStringLiteral("a") + emoji(18);
  // Both a single unit and a pair must be refused, and the cursor in the middle must not push a
  // character out at the end.
  QTest::newRow("full length, typing more is refused")
      << full << 5 << 0 << QStringLiteral("x\U0001F389") << full;
  // With 19 characters stored, the first one typed is the twentieth and fits; the second is
  // refused.
  QTest::newRow("one short of full, the last character fits")
      << emoji(19) << -1 << 0 << QStringLiteral("\U0001F389\U0001F388")
      << emoji(19) + QStringLiteral("\U0001F389");
  // Five characters lie before the cursor but six UTF-16 units, since the last of the five is a
  // pair.
  QTest::newRow("typed in the middle")
      << QStringLiteral("Zoë \U0001F600\U0001F601 Ünal") << 5 << 0 << QStringLiteral("x\U0001F388")
      << QStringLiteral("Zoë \U0001F600x\U0001F388\U0001F601 Ünal");
  QTest::newRow("replaced in the middle") << QStringLiteral("a\U0001F600b") << 2 << 1
                                          << QStringLiteral("\U0001F601") << QStringLiteral("a\U0001F601b");
  QTest::newRow("typed at the end") << QStringLiteral("Anna \U0001F600") << -1 << 0
                                    << QStringLiteral("\U0001F389")
                                    << QStringLiteral("Anna \U0001F600\U0001F389");
}

void TestDBGrid::editorCountsCharactersOutsideTheBasicPlane() {
  QFETCH(QString, stored);
  QFETCH(int, cursor);
  QFETCH(int, backspaces);
  QFETCH(QString, typed);
  QFETCH(QString, expected);
  // Looks the row up by CITY because NAME is the value being changed.
  const auto nameOfSecond = [this] {
    return m_connection.SelectRows(QStringLiteral("SELECT NAME FROM PERSON WHERE CITY = 'City 2'"))
        .value(0)
        .value(0)
        .toString();
  };
  // Written past the dataset, so the Refresh below is needed before the grid can show it.
  // Comparing the stored value first rules out that the database cut the text.
  m_connection.ExecuteDirect(QStringLiteral("UPDATE PERSON SET NAME = ? WHERE CITY = 'City 2'"), {stored});
  m_query->Refresh();
  QCOMPARE(nameOfSecond(), stored);

  m_grid->setCurrentIndex(m_grid->model()->index(1, 0));
  QLineEdit* editor = openEditor();
  QVERIFY(editor);
  // The loaded value is shown whole.
  QCOMPARE(editor->text(), stored);
  editor->setCursorPosition(positionAfter(stored, cursor));
  for (int i = 0; i < backspaces; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
  typeCharacters(editor, typed);
  QCOMPARE(editor->text(), expected);
  // The field must already match while the editor is open, before anything is posted.
  QCOMPARE(m_query->FieldByName(QStringLiteral("NAME"))->AsString(), expected);

  // Moving to another row posts it.
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClick(m_grid, Qt::Key_Down);
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  QCOMPARE(nameOfSecond(), expected);
  QCOMPARE(m_grid->model()->index(1, 0).data().toString(), expected);
}

void TestDBGrid::deleteLandsOnTheRowThatFollowed_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QStringList>("afterEachDelete");
  QTest::newRow("first") << 0 << QStringList{"Name 2", "Name 3", "Name 4", "Name 5", ""};
  // Starts on 'Name 3'. Deleting it brings up 'Name 4', then 'Name 5'; once that last row is gone
  // there is none following, so the cursor falls back to 'Name 2' and 'Name 1'.
  QTest::newRow("middle") << 2 << QStringList{"Name 4", "Name 5", "Name 2", "Name 1", ""};
  QTest::newRow("last") << 4 << QStringList{"Name 4", "Name 3", "Name 2", "Name 1", ""};
}

void TestDBGrid::deleteLandsOnTheRowThatFollowed() {
  QFETCH(int, row);
  QFETCH(QStringList, afterEachDelete);
  QAbstractItemModelTester tester(m_grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  widgets::setDeleteConfirmation([](QWidget*) { return true; });
  // Starts in the CITY column so that the loop can check that deleting keeps the column, while the
  // names are read from column 0.
  m_grid->setCurrentIndex(m_grid->model()->index(row, 1));
  QCOMPARE(m_query->CurrentRow(), row);

  // Dataset and grid are recorded separately and compared after the loop, so a grid that points to
  // another row than its dataset shows up.
  QStringList inDataSet, inGrid;
  for (int i = 0; i < afterEachDelete.size(); ++i) {
    QTest::keyClick(m_grid, Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCOMPARE(m_grid->model()->rowCount(), m_query->RowCount());
    inDataSet << (m_query->IsEmpty() ? QString() : m_query->FieldByName(QStringLiteral("NAME"))->AsString());
    inGrid << m_grid->model()->index(m_grid->currentIndex().row(), 0).data().toString();
    if (!m_query->IsEmpty()) {
      QCOMPARE(m_grid->currentIndex().row(), m_query->CurrentRow());
      QCOMPARE(m_grid->currentIndex().column(), 1);
      QCOMPARE(markOf(m_query->CurrentRow()), Mark::Current);
    }
  }
  QCOMPARE(inDataSet, afterEachDelete);
  QCOMPARE(inGrid, afterEachDelete);
  QCOMPARE(count(), 0);
}

void TestDBGrid::failedRefreshLeavesNoStaleRows() {
  QAbstractItemModelTester tester(m_grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  testsupport::RereadFault fault(m_connection);
  m_query->Close();
  // The fault works through a condition in the statement, so it has to be part of the SQL before
  // the query is opened.
  m_query->setSQL(
      QStringLiteral("SELECT * FROM PERSON WHERE %1 ORDER BY ID").arg(testsupport::RereadFault::condition()));
  m_query->Open();
  QCoreApplication::processEvents();
  QCOMPARE(m_grid->model()->rowCount(), 5);

  fault.arm();
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, m_query->Refresh());
  QCOMPARE(m_grid->model()->rowCount(), m_query->RowCount());
  // The five old rows must not stay on show once the dataset has lost them.
  QCOMPARE(m_grid->model()->rowCount(), 0);

  fault.disarm();
  m_query->Refresh();
  QCoreApplication::processEvents();
  QCOMPARE(m_grid->model()->rowCount(), 5);
  QCOMPARE(m_grid->currentIndex().row(), 0);
}

void TestDBGrid::cellOfARowThatIsGoneIsNeverWritten_data() {
  QTest::addColumn<bool>("failedReread");
  QTest::newRow("re-read failed") << true;
  QTest::newRow("rows deleted elsewhere") << false;
}

void TestDBGrid::cellOfARowThatIsGoneIsNeverWritten() {
  QFETCH(bool, failedReread);
  testsupport::RereadFault fault(m_connection);
  m_query->Close();
  m_query->setSQL(
      QStringLiteral("SELECT * FROM PERSON WHERE %1 ORDER BY ID").arg(testsupport::RereadFault::condition()));
  m_query->Open();
  QCoreApplication::processEvents();
  // Points to the CITY of 'Name 5', the last row, and is kept while that row disappears from the
  // dataset.
  const QModelIndex cell = m_grid->model()->index(4, 1);
  QCOMPARE(cell.data().toString(), QStringLiteral("City 5"));

  // While the controls are suspended the grid still shows rows the dataset
  // no longer has.
  m_query->DisableControls();
  if (failedReread) {
    fault.arm();
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, m_query->Refresh());
    fault.disarm();
  } else {
    // Deleted over the connection, past the query, so only the Refresh tells the dataset. Three
    // rows remain and row 4 no longer exists.
    m_connection.ExecuteDirect(QStringLiteral("DELETE FROM PERSON WHERE NAME IN ('Name 4', 'Name 5')"));
    m_query->Refresh();
  }
  // The write must be refused with an exception, not land on whichever record is current. The
  // dataset must not be left in edit state either.
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, m_grid->model()->setData(cell, QStringLiteral("Erfurt")));
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  m_query->EnableControls();
  QCOMPARE(count(QStringLiteral("WHERE CITY = 'Erfurt'")), 0);
  // A failed re-read deletes nothing, so all 5 rows are still in the table; the other case removed
  // two.
  QCOMPARE(count(), failedReread ? 5 : 3);
  QCOMPARE(m_grid->model()->rowCount(), m_query->RowCount());
}

// The include after this line is needed because a class with Q_OBJECT is declared in a source
// file, so its moc output has to be compiled in here.
WIDGETTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
