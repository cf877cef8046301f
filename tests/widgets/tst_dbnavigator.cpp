/*
 * Checks a DBNavigator that shares one data source, and so one query, with a DBGrid in the same
 * window. Each test starts from three fresh PERSON rows, with the query opened last and the focus
 * in the grid. Clicks on the bar act on the query, and the tests then compare its state, the
 * buttons left enabled, the grid and the stored rows. The window has a fixed width and no margins,
 * which the layout test relies on.
 */
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "db/connection.h"
#include "db/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/deleteconfirmation.h"
#include "db/query.h"
#include "widgettestsupport.h"

using db::DataSetState;
using widgets::DBNavigator;

class TestDBNavigator : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void tenButtonsSpreadOverTheWidth();
  void buttonsFollowStateAndPosition_data();
  void buttonsFollowStateAndPosition();
  void insertTypedInTheGridAndPostedGetsTheTriggerKey();
  void deleteAsksFirst_data();
  void deleteAsksFirst();

 private:
  QString enabledButtons() const;

  QTemporaryDir m_dir;
  db::Connection m_connection;
  // Parent of the widgets, the query and the data source; the pointers below are valid only
  // between init and cleanup.
  std::unique_ptr<QWidget> m_window;
  db::Query* m_query = nullptr;
  db::DataSource* m_source = nullptr;
  DBNavigator* m_navigator = nullptr;
  widgets::DBGrid* m_grid = nullptr;
};

void TestDBNavigator::initTestCase() {
  testsupport::createDatabase(m_connection, m_dir.filePath(QStringLiteral("navigator.fdb")));
  widgettest::createPersonTable(m_connection, 0);
}

void TestDBNavigator::init() {
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM PERSON"));
  m_connection.ExecuteDirect(QStringLiteral(
      "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 3) DO BEGIN "
      "INSERT INTO PERSON (NAME, CITY) VALUES ('Name ' || :i, 'City ' || :i); i = i + 1; END END"));
  m_window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(m_window.get());
  // Without margins the bar starts at x = 0 and is as wide as the window, which the geometry
  // checks need.
  layout->setContentsMargins(0, 0, 0, 0);
  m_navigator = new DBNavigator(m_window.get());
  m_navigator->setFixedHeight(25);
  m_grid = new widgets::DBGrid(m_window.get());
  layout->addWidget(m_navigator);
  layout->addWidget(m_grid);
  m_query = new db::Query(m_window.get());
  m_query->setConnection(&m_connection);
  m_query->setSQL(QStringLiteral("SELECT * FROM PERSON ORDER BY ID"));
  m_source = new db::DataSource(m_window.get());
  m_source->setDataSet(m_query);
  m_navigator->setDataSource(m_source);
  m_grid->setColumnList({QStringLiteral("NAME=100"), QStringLiteral("CITY=100")});
  m_grid->setDataSource(m_source);
  m_query->Open();
  m_window->resize(808, 200);
  m_window->show();
  QApplication::setActiveWindow(m_window.get());
  QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  QCoreApplication::processEvents();
  m_grid->setFocus();
}

void TestDBNavigator::cleanup() {
  // Drops the handler a test may have installed, since it refers to that test's local variables.
  widgets::setDeleteConfirmation({});
  m_window.reset();
  QCOMPARE(widgettest::app()->takeErrors(), QStringList());
}

// The enabled buttons as letters: F P N L I D E S(ave) C R, '-' where disabled.
QString TestDBNavigator::enabledButtons() const {
  QCoreApplication::processEvents();
  // Each letter's place must match the value of its NavigateBtn, because the loop uses one index
  // for both.
  const QString letters = QStringLiteral("FPNLIDESCR");
  QString result;
  for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
    result += m_navigator->button(static_cast<DBNavigator::NavigateBtn>(i))->isEnabled() ? letters[i]
                                                                                         : QLatin1Char('-');
  }
  return result;
}

void TestDBNavigator::tenButtonsSpreadOverTheWidth() {
  QCoreApplication::processEvents();
  int left = 0;
  for (int i = 0; i < DBNavigator::ButtonCount; ++i) {
    QToolButton* b = m_navigator->button(static_cast<DBNavigator::NavigateBtn>(i));
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(!b->icon().isNull());
    QVERIFY(!b->toolTip().isEmpty());
    QCOMPARE(b->geometry().left(), left);
    QCOMPARE(b->height(), 25);
    // 808 does not divide by ten: the integer quotient is 80, and 8 pixels are left over to share
    // out, so widths of 80 and 81 both pass.
    QVERIFY(qAbs(b->width() - 808 / 10) <= 1);
    // QRect::right() is the last pixel inside the button, hence the + 1. Each button must begin
    // exactly there, and after the last one the sum must be the full 808.
    left = b->geometry().right() + 1;
  }
  QCOMPARE(left, 808);
  // Clicking a button leaves the focus where it was.
  QTest::mouseClick(m_navigator->button(DBNavigator::nbNext), Qt::LeftButton);
  QVERIFY(m_grid->hasFocus());
  QCOMPARE(m_query->RecNo(), 2);
}

void TestDBNavigator::buttonsFollowStateAndPosition_data() {
  QTest::addColumn<QList<int>>("clicks");
  QTest::addColumn<QString>("expected");
  using N = DBNavigator;
  // On the first record First and Previous are off; Save and Cancel are off because nothing is
  // being edited.
  QTest::newRow("opened") << QList<int>{} << QStringLiteral("--NLIDE--R");
  QTest::newRow("next") << QList<int>{N::nbNext} << QStringLiteral("FPNLIDE--R");
  QTest::newRow("last") << QList<int>{N::nbLast} << QStringLiteral("FP--IDE--R");
  QTest::newRow("last, first") << QList<int>{N::nbLast, N::nbFirst} << QStringLiteral("--NLIDE--R");
  QTest::newRow("edit") << QList<int>{N::nbEdit} << QStringLiteral("--NLI--SC-");
  QTest::newRow("edit, cancel") << QList<int>{N::nbEdit, N::nbCancel} << QStringLiteral("--NLIDE--R");
  // Inserting from the first record turns First and Previous on, and the next row shows that they
  // stay on after Cancel, unlike after a cancelled edit.
  QTest::newRow("insert") << QList<int>{N::nbInsert} << QStringLiteral("FPNLI--SC-");
  QTest::newRow("insert, cancel") << QList<int>{N::nbInsert, N::nbCancel} << QStringLiteral("FPNLIDE--R");
  QTest::newRow("refresh") << QList<int>{N::nbNext, N::nbRefresh} << QStringLiteral("FPNLIDE--R");
  // Negative numbers are no buttons but orders to the test: -1 closes the query, -2 empties the
  // table and refreshes.
  QTest::newRow("closed") << QList<int>{-1} << QStringLiteral("----------");
  QTest::newRow("empty") << QList<int>{-2} << QStringLiteral("----I----R");
}

void TestDBNavigator::buttonsFollowStateAndPosition() {
  QFETCH(QList<int>, clicks);
  QFETCH(QString, expected);
  for (int click : clicks) {
    if (click == -1) {
      m_query->Close();
    } else if (click == -2) {
      // The rows go over the connection, so the query notices only through the Refresh that
      // follows.
      m_connection.ExecuteDirect(QStringLiteral("DELETE FROM PERSON"));
      m_query->Refresh();
    } else {
      m_navigator->BtnClick(static_cast<DBNavigator::NavigateBtn>(click));
    }
  }
  QCOMPARE(enabledButtons(), expected);
}

void TestDBNavigator::insertTypedInTheGridAndPostedGetsTheTriggerKey() {
  // GEN_ID with a step of 0 reads the generator without advancing it, so adding 1 predicts the key
  // of the next insert. RDB$DATABASE serves as a table with a single row.
  const qint64 next =
      m_connection.SelectRows(QStringLiteral("SELECT GEN_ID(GEN_PERSON, 0) + 1 FROM RDB$DATABASE"))
          .value(0)
          .value(0)
          .toLongLong();
  // Moves to the second record, so the new row has to appear at grid row 1 and not at either end.
  m_query->Next();
  QTest::mouseClick(m_navigator->button(DBNavigator::nbInsert), Qt::LeftButton);
  QCOMPARE(m_query->State(), DataSetState::dsInsert);
  QCOMPARE(m_grid->currentIndex().row(), 1);

  // Only the first letter goes to the grid. It has to open the editor and also arrive in it, or
  // the text would read "eu".
  QTest::keyClick(m_grid, 'N');  // any key opens the cell's editor
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  QTest::keyClicks(editor, QStringLiteral("eu"));
  QCOMPARE(editor->text(), QStringLiteral("Neu"));
  QCOMPARE(enabledButtons(), QStringLiteral("FPNLI--SC-"));

  // Post while the editor is still open: the bar takes what is in the cell.
  QTest::mouseClick(m_navigator->button(DBNavigator::nbPost), Qt::LeftButton);
  QCOMPARE(m_query->State(), DataSetState::dsBrowse);
  const auto rows = m_connection.SelectRows(QStringLiteral("SELECT ID, CITY FROM PERSON WHERE NAME = 'Neu'"));
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0][0].toLongLong(), next);
  // CITY was never touched and must be stored as NULL.
  QVERIFY(rows[0][1].isNull());
  // The query must show the key given by the database without an explicit refresh in this test.
  QCOMPARE(m_query->FieldByName(QStringLiteral("ID"))->AsLargeInt(), next);
  QCOMPARE(enabledButtons(), QStringLiteral("FPNLIDE--R"));
}

void TestDBNavigator::deleteAsksFirst_data() {
  QTest::addColumn<bool>("answer");
  QTest::newRow("no") << false;
  QTest::newRow("yes") << true;
}

void TestDBNavigator::deleteAsksFirst() {
  QFETCH(bool, answer);
  int asked = 0;
  // Counts the calls as well as answering, so a click that asks twice or not at all fails.
  widgets::setDeleteConfirmation([&](QWidget*) {
    ++asked;
    return answer;
  });
  m_query->Last();
  QTest::mouseClick(m_navigator->button(DBNavigator::nbDelete), Qt::LeftButton);
  QCOMPARE(asked, 1);
  // Table and grid are checked separately: both go from 3 rows to 2 on yes and stay at 3 on no.
  QCOMPARE(m_connection.SelectRows(QStringLiteral("SELECT COUNT(*) FROM PERSON")).value(0).value(0).toInt(),
           answer ? 2 : 3);
  QCOMPARE(m_grid->model()->rowCount(), answer ? 2 : 3);
}

WIDGETTEST_MAIN(TestDBNavigator)
#include "tst_dbnavigator.moc"
