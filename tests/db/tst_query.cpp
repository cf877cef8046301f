/*
 * Drives db::Query against a real database file: stepwise reading, bookmarks, editing, master and
 * detail, notices to controls and failed re-reads, down to the raw row buffer. initTestCase runs
 * first and builds the large table BIG and the small table SMALL, which the other slots share. The
 * datasets under test use m_connection; m_other is attached to the same file and changes rows
 * behind their back or looks at what was committed. Slots that need known rows in SMALL refill it,
 * except one that goes on with what the slot before it left.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/datasource.h"
#include "db/query.h"
#include "rereadfault.h"
#include "db/rowstore.h"
#include "db/sqlmessage.h"
#include "testdatabase.h"

using db::DataSetState;
using db::Query;

class TestQuery : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void readsOnlyAsFarAsNeeded();
  void suspendedControlsSeeOneChange();
  void bookmarkFindsItsRowAfterOthersWent();
  void bookmarkOfARemovedRowIsNotFound();
  void postAndDeleteAreSingleStatements();
  void hiddenFieldReachesALeftOutColumn();
  void detailFollowsItsMaster();
  void leavingANewRowLandsOnTheRowAimedAt();
  void ownNewRowIsShownOnceWhenReadingOn();
  void onlyColumnsOfOneTableAreWritable_data();
  void onlyColumnsOfOneTableAreWritable();
  void textLinkIsRefusedAtOpen_data();
  void textLinkIsRefusedAtOpen();
  void rowNoticesAnnounceEachChange();
  void failedRefreshTellsTheControls();
  void refreshRecordReadsOneRowByItsKey();
  void fetchedTextIsBoundByItsColumn_data();
  void fetchedTextIsBoundByItsColumn();

 private:
  // Declared before the connections and so destroyed after them: the folder with the database file
  // goes last.
  QTemporaryDir m_dir;
  db::Connection m_connection;
  db::Connection m_other;
};

void TestQuery::initTestCase() {
  const QString path = m_dir.filePath(QStringLiteral("query.fdb"));
  testsupport::configure(m_connection, path, true);
  m_connection.Connect();
  m_connection.Properties().clear();
  m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE BIG (ID BIGINT PRIMARY KEY, NAME VARCHAR(20))"));
  m_connection.ExecuteDirect(
      QStringLiteral("CREATE TABLE SMALL (ID BIGINT PRIMARY KEY, NAME VARCHAR(20), HIDDEN BIGINT)"));
  // Generated on the server: one statement instead of 200,000 round trips.
  m_connection.ExecuteDirect(
      QStringLiteral("EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN WHILE (i < 200000) DO BEGIN "
                     "INSERT INTO BIG VALUES (:i, 'Straße ' || :i); i = i + 1; END END"));
  // BIG now holds the IDs 0 to 199999, with names from Straße 0 on. m_other may only attach, so it
  // comes after the creation.
  testsupport::configure(m_other, path, false);
  m_other.Connect();
}

void TestQuery::readsOnlyAsFarAsNeeded() {
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM BIG"));
  q.Open();
  // Open reads a first batch and not the whole table; the test bounds it below 100 without fixing
  // its size.
  QVERIFY2(q.RowsFetched() < 100, qPrintable(QString::number(q.RowsFetched())));
  QCOMPARE(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Straße 0"));
  // MoveBy returns the distance moved. Counting starts at 1 for RecNo and at 0 for the IDs, so
  // 1000 steps from the first row reach record 1001 with ID 1000.
  QCOMPARE(q.MoveBy(1000), 1000);
  QCOMPARE(q.RecNo(), 1001);
  QVERIFY(q.RowsFetched() < 2000);
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 1000);
  QVERIFY(q.CanFetchMore());
  // Last has to read the remaining rows, which is why RecordCount is the full 200000 afterwards
  // and CanFetchMore turns false.
  q.Last();
  QVERIFY(q.Eof());
  QCOMPARE(q.RecordCount(), 200000);
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 199999);
  QVERIFY(!q.CanFetchMore());
  // Compact rows: far below one heap object per cell.
  QVERIFY2(q.BytesHeld() < 200000u * 40u, qPrintable(QString::number(q.BytesHeld())));
  q.Close();
  QVERIFY(!q.Active());
  QCOMPARE(q.RowCount(), 0);
}

void TestQuery::suspendedControlsSeeOneChange() {
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM BIG"));
  db::DataSource source;
  source.setDataSet(&q);
  q.Open();
  QSignalSpy changed(&source, &db::DataSource::dataSetChanged);
  QSignalSpy moved(&source, &db::DataSource::currentChanged);
  q.DisableControls();
  // The calls nest: two DisableControls need two EnableControls, so the first EnableControls below
  // must still send nothing.
  q.DisableControls();
  q.MoveBy(500);
  q.Refresh();
  q.EnableControls();
  QCOMPARE(changed.count(), 0);
  QCOMPARE(moved.count(), 0);
  q.EnableControls();
  QCOMPARE(changed.count(), 1);
  QCOMPARE(q.RecNo(), 501);  // the refresh kept the row
  q.EnableControls();        // unbalanced extra resume is harmless
  QVERIFY(!q.ControlsDisabled());
}

void TestQuery::bookmarkFindsItsRowAfterOthersWent() {
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  for (int i = 1; i <= 5; ++i) {
    m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID, NAME) VALUES (?, ?)"),
                               {i, QStringLiteral("n%1").arg(i)});
  }
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  q.Open();
  // Three steps from ID 1 lead to ID 4, at record 4. Once m_other has removed ID 1, the same row
  // is record 3, so a bookmark that kept a position would land on ID 5.
  q.MoveBy(3);
  const db::Bookmark mark = q.GetBookmark();
  m_other.ExecuteDirect(QStringLiteral("DELETE FROM SMALL WHERE ID = 1"));
  q.Refresh();
  q.GotoBookmark(mark);
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 4);
  QCOMPARE(q.RecNo(), 3);
}

// Starts from the rows the slot before it left, IDs 2 to 5, so it depends on the order of the
// slots. The last row, ID 5, is marked and then removed by m_other.
void TestQuery::bookmarkOfARemovedRowIsNotFound() {
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  q.Open();
  q.Last();
  const db::Bookmark mark = q.GetBookmark();
  const qint64 id = q.FieldByName(QStringLiteral("ID"))->AsLargeInt();
  m_other.ExecuteDirect(QStringLiteral("DELETE FROM SMALL WHERE ID = ?"), {id});
  q.Refresh();
  try {
    q.GotoBookmark(mark);
    QFAIL("found a removed row");
  } catch (const db::DatabaseError& e) {
    QCOMPARE(e.message(), QStringLiteral("Bookmark was not found"));
  }
}

void TestQuery::hiddenFieldReachesALeftOutColumn() {
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL VALUES (10, 'ten', 77)"));
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  q.addField({QStringLiteral("QID"), QStringLiteral("ID"), db::FieldKind::LargeInt, 0, true});
  q.addField({QStringLiteral("QNAME"), QStringLiteral("NAME"), db::FieldKind::String, 80, false});
  q.Open();
  // Added while open, and still not exposed among the fields.
  db::Field* hidden = q.addHiddenField(
      {QStringLiteral("QHIDDEN"), QStringLiteral("HIDDEN"), db::FieldKind::LargeInt, 0, false});
  QCOMPARE(q.FieldCount(), 2);
  QVERIFY(!q.FindField(QStringLiteral("HIDDEN")));
  // Looked up by column name without regard to case, while FindField does not see the hidden field
  // at all.
  QCOMPARE(q.FindHiddenField(QStringLiteral("hidden")), hidden);
  QCOMPARE(q.FieldAt(hidden->Index()), hidden);
  QCOMPARE(hidden->AsLargeInt(), 77);

  q.Edit();
  hidden->setValue(78);
  q.Post();
  QCOMPARE(q.StatementsSent(), 1);
  QCOMPARE(
      m_other.SelectRows(QStringLiteral("SELECT HIDDEN FROM SMALL WHERE ID = 10")).value(0).value(0).toInt(),
      78);
  // Opened again, the hidden field finds its column anew.
  q.Close();
  q.Open();
  // The pointer got from addHiddenField is used across Close and Open, so the Field object has to
  // outlive the open result.
  QCOMPARE(hidden->AsLargeInt(), 78);
  // A hidden field for a column the query does not have is refused when it is added to the open
  // dataset.
  QVERIFY_THROWS_EXCEPTION(
      db::DatabaseError,
      q.addHiddenField({QStringLiteral("QNONE"), QStringLiteral("NONE"), db::FieldKind::LargeInt, 0, false}));
}

void TestQuery::postAndDeleteAreSingleStatements() {
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL VALUES (10, 'ten', 77)"));
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  q.addField({QStringLiteral("QID"), QStringLiteral("ID"), db::FieldKind::LargeInt, 0, true});
  q.addField({QStringLiteral("QNAME"), QStringLiteral("NAME"), db::FieldKind::String, 80, false});
  q.Open();
  QCOMPARE(q.FieldCount(), 2);  // only the persistent fields are exposed

  q.Edit();
  q.FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("zehn"));
  q.Post();
  QCOMPARE(q.StatementsSent(), 1);
  QCOMPARE(q.State(), DataSetState::dsBrowse);
  // HIDDEN is not among the fields, and the update leaves its 77 alone.
  QCOMPARE(m_other.SelectRows(QStringLiteral("SELECT NAME, HIDDEN FROM SMALL")),
           (QList<QVariantList>{{QStringLiteral("zehn"), QVariant::fromValue<qint64>(77)}}));

  q.Append();
  q.FieldByName(QStringLiteral("ID"))->setValue(11);
  q.FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("elf"));
  q.Post();
  QCOMPARE(q.StatementsSent(), 2);
  QCOMPARE(q.RecNo(), 2);
  QVERIFY(m_other.SelectRows(QStringLiteral("SELECT HIDDEN FROM SMALL WHERE ID = 11"))
              .value(0)
              .value(0)
              .isNull());

  // A refused post keeps the input and the state.
  q.Edit();
  // One character more than VARCHAR(20) holds. The field accepts the value and the refusal comes
  // with Post.
  q.FieldByName(QStringLiteral("NAME"))->setValue(QString(21, QLatin1Char('x')));
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, q.Post());
  QCOMPARE(q.State(), DataSetState::dsEdit);
  QCOMPARE(q.FieldByName(QStringLiteral("NAME"))->AsString(), QString(21, QLatin1Char('x')));
  q.Cancel();
  QCOMPARE(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("elf"));

  q.First();
  q.Delete();
  // The refused post did not count: update, insert and delete make three.
  QCOMPARE(q.StatementsSent(), 3);
  QCOMPARE(q.RowCount(), 1);
  // With ID 10 gone the cursor stands on the row that followed it.
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 11);
  QCOMPARE(m_other.SelectRows(QStringLiteral("SELECT COUNT(*) FROM SMALL")).value(0).value(0).toLongLong(),
           1);
}

void TestQuery::detailFollowsItsMaster() {
  m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE M (ID BIGINT PRIMARY KEY)"));
  m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE D (ID BIGINT PRIMARY KEY, MID BIGINT)"));
  // 7 and 300 have no common factor, so MOD(i * 7, 300) meets each value from 0 to 299 once and a
  // master row gets exactly two detail rows. For i = 1 these are the IDs 2 and 3 with MID 7.
  m_connection.ExecuteDirect(
      QStringLiteral("EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN WHILE (i < 300) DO BEGIN "
                     "INSERT INTO M VALUES (:i); INSERT INTO D VALUES (:i * 2, MOD(:i * 7, 300)); "
                     "INSERT INTO D VALUES (:i * 2 + 1, MOD(:i * 7, 300)); i = i + 1; END END"));
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO D VALUES (5000, NULL)"));
  Query master, detail;
  db::DataSource masterSource;
  masterSource.setDataSet(&master);
  master.setConnection(&m_connection);
  master.setSQL(QStringLiteral("SELECT * FROM M"));
  detail.setConnection(&m_connection);
  detail.setSQL(QStringLiteral("SELECT * FROM D"));
  detail.setMasterSource(&masterSource);
  detail.setMasterFields(QStringLiteral("ID"));
  detail.setLinkedFields(QStringLiteral("MID"));
  master.Open();
  // master stands on ID 0, so Open reads its two rows out of the 601 in D.
  detail.Open();
  // Each master row's own rows are read when it becomes current, no others.
  QCOMPARE(detail.RowsFetched(), 2);
  for (int step = 0; step < 300; step += 37) {
    const qint64 fetched = detail.RowsFetched();
    // MoveTo counts from 0 and the IDs of M do as well, so step is both position and ID. At step 0
    // the master does not move and nothing is read; the later steps, 37, 74 and so on to 296, read
    // two rows.
    master.MoveTo(step);
    QCOMPARE(detail.RowsFetched() - fetched, step == 0 ? 0 : 2);
    const qint64 mid = master.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    QCOMPARE(detail.RecordCount(), 2);
    QVERIFY(detail.Bof());
    for (detail.First(); !detail.Eof(); detail.Next()) {
      QCOMPARE(detail.FieldByName(QStringLiteral("MID"))->AsLargeInt(), mid);
    }
  }

  // A new detail row belongs to the current master row before any input,
  // and is found under it after posting.
  const qint64 mid = master.FieldByName(QStringLiteral("ID"))->AsLargeInt();
  detail.Insert();
  QCOMPARE(detail.FieldByName(QStringLiteral("MID"))->AsLargeInt(), mid);
  detail.FieldByName(QStringLiteral("ID"))->setValue(9000);
  detail.Post();
  // Leaving the master row and coming back makes the detail read again, so the third row counted
  // is the stored one. mid serves as position because it equals the ID.
  master.First();
  master.MoveTo(static_cast<int>(mid));
  QCOMPARE(detail.RecordCount(), 3);
  // Editing the link moves the row to its new master.
  detail.First();
  detail.Edit();
  // Moves one of the three rows from master 296 to master 0, which had two rows and has three now.
  detail.FieldByName(QStringLiteral("MID"))->setValue(0);
  detail.Post();
  master.First();
  QCOMPARE(detail.RecordCount(), 3);
}

void TestQuery::leavingANewRowLandsOnTheRowAimedAt() {
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  for (int i = 1; i <= 5; ++i)
    m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID) VALUES (?)"), {i});
  Query q;
  db::DataSource source;
  source.setDataSet(&q);
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  q.Open();
  QList<bool> eofSeen;
  // Records what Eof says during each currentChanged, not after the move has finished.
  connect(&source, &db::DataSource::currentChanged, this, [&] { eofSeen.append(q.Eof()); });

  // Shown: 1, new, 2, 3, 4, 5. Row 3 is the stored row with ID 3; the
  // untouched new row goes, and the cursor still lands on ID 3.
  q.MoveTo(1);
  q.Insert();
  // The target is a position among the six rows shown. Without the new row ID 3 is at position 2,
  // so the 3 has to be taken down by one once the new row goes.
  q.MoveTo(3);
  QCOMPARE(q.State(), DataSetState::dsBrowse);
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 3);

  // Typed input is posted when the row is left, not lost by the next insert.
  q.Edit();
  q.FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("drei"));
  q.Insert();
  QCOMPARE(
      m_other.SelectRows(QStringLiteral("SELECT NAME FROM SMALL WHERE ID = 3")).value(0).value(0).toString(),
      QStringLiteral("drei"));
  q.Cancel();

  eofSeen.clear();
  q.Last();
  // The first notice counts: Eof must already be true when it arrives. With no notice at all
  // value(0, false) gives false and the test fails.
  QCOMPARE(eofSeen.value(0, false), true);  // controls see the final flags
}

void TestQuery::ownNewRowIsShownOnceWhenReadingOn() {
  // The dataset reads under read committed while rows remain; its own insert
  // is committed at once and lies ahead of the cursor.
  constexpr qint64 newId = 1'000'000;
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM BIG"));
  q.Open();
  QVERIFY(q.CanFetchMore());
  q.Insert();
  q.FieldByName(QStringLiteral("ID"))->setValue(newId);
  q.FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("neu"));
  q.Post();
  QVERIFY(q.CanFetchMore());
  // Reads on to the end, past the place where the committed row now lies in the table.
  q.Last();
  const int id = q.FieldByName(QStringLiteral("ID"))->Index();
  int seen = 0;
  for (int row = 0; row < q.RowCount(); ++row) {
    if (q.FieldValueAt(row, id).toLongLong() == newId) ++seen;
  }
  // Removed before the comparisons, because a failing QCOMPARE returns from the slot and would
  // leave BIG with an extra row. The dataset keeps the rows it has read, so its count below is
  // still 200000 + 1.
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM BIG WHERE ID = ?"), {newId});
  QCOMPARE(seen, 1);
  QCOMPARE(q.RecordCount(), 200001);
}

void TestQuery::onlyColumnsOfOneTableAreWritable_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("writable");
  QTest::newRow("all columns") << "SELECT * FROM SMALL" << true;
  QTest::newRow("after a comment") << "/* every row */ SELECT * FROM SMALL" << true;
  QTest::newRow("table alias") << "SELECT s.ID, s.NAME FROM SMALL s" << true;
  // RDB$DATABASE has one row, so the join adds a column but no rows; the second table alone makes
  // the result not writable.
  QTest::newRow("second table") << "SELECT s.*, r.RDB$RELATION_ID FROM SMALL s CROSS JOIN RDB$DATABASE r"
                                << false;
  // NAME is an expression here and carries the column's name just as an alias, so the name alone
  // must not make it writable.
  QTest::newRow("expression") << "SELECT ID, NAME || '' AS NAME FROM SMALL" << false;
}

void TestQuery::onlyColumnsOfOneTableAreWritable() {
  QFETCH(QString, sql);
  QFETCH(bool, writable);
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID, NAME) VALUES (1, 'eins')"));
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID, NAME) VALUES (2, 'zwei')"));
  const QString rows = QStringLiteral("SELECT ID, NAME FROM SMALL ORDER BY ID");
  const QList<QVariantList> before = m_other.SelectRows(rows);
  Query q;
  q.setConnection(&m_connection);
  q.setSQL(sql);
  q.Open();
  q.Edit();
  q.FieldByName(QStringLiteral("NAME"))->setValue(QStringLiteral("one"));
  // Row 1 is renamed, row 2 deleted and row 3 appended without a name, which is NULL in the table.
  if (writable) {
    q.Post();
    q.Next();
    q.Delete();
    q.Append();
    q.FieldByName(QStringLiteral("ID"))->setValue(3);
    q.Post();
    QCOMPARE(m_other.SelectRows(rows),
             (QList<QVariantList>{{QVariant::fromValue<qint64>(1), QStringLiteral("one")},
                                  {QVariant::fromValue<qint64>(3), QVariant()}}));
    return;
  }
  // No table to write to: each write is a clear error and nothing changes.
  auto refusal = [](auto write) -> QString {
    try {
      write();
    } catch (const db::DatabaseError& e) {
      return e.message();
    }
    // A write that goes through yields this text, so the contains check fails and prints it.
    return QStringLiteral("(written)");
  };
  const QString update = refusal([&] { q.Post(); });
  QVERIFY2(update.contains(QStringLiteral("no single table")), qPrintable(update));
  // The refused post left the dataset in edit state with its input; Cancel ends that before Delete
  // is tried.
  q.Cancel();
  const QString removal = refusal([&] { q.Delete(); });
  QVERIFY2(removal.contains(QStringLiteral("no single table")), qPrintable(removal));
  q.Append();
  q.FieldByName(QStringLiteral("ID"))->setValue(3);
  const QString insert = refusal([&] { q.Post(); });
  QVERIFY2(insert.contains(QStringLiteral("no single table")), qPrintable(insert));
  q.Cancel();
  QCOMPARE(m_other.SelectRows(rows), before);
}

void TestQuery::textLinkIsRefusedAtOpen_data() {
  QTest::addColumn<QString>("masterFields");
  QTest::addColumn<QString>("linkedFields");
  QTest::addColumn<QString>("named");
  QTest::newRow("linked field") << "ID"
                                << "NAME"
                                << "NAME";
  QTest::newRow("master field") << "NAME"
                                << "ID"
                                << "NAME";
}

void TestQuery::textLinkIsRefusedAtOpen() {
  QFETCH(QString, masterFields);
  QFETCH(QString, linkedFields);
  QFETCH(QString, named);
  m_connection.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  // ID 12 and NAME '12' would match if compared as text or converted, so an Open that let the link
  // pass would find a row.
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID, NAME) VALUES (12, '12')"));
  Query master, detail;
  db::DataSource masterSource;
  masterSource.setDataSet(&master);
  master.setConnection(&m_connection);
  master.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  master.Open();
  detail.setConnection(&m_connection);
  detail.setSQL(QStringLiteral("SELECT * FROM SMALL"));
  detail.setMasterSource(&masterSource);
  detail.setMasterFields(masterFields);
  detail.setLinkedFields(linkedFields);
  try {
    // The link fields are set outside the try block: the refusal is expected from Open.
    detail.Open();
    QFAIL("a text field links a detail to its master");
  } catch (const db::DatabaseError& e) {
    QVERIFY2(e.message().contains(named), qPrintable(e.message()));
  }
  QVERIFY(!detail.Active());
}

namespace {

// Fills SMALL with the rows 1..count, named n1..ncount.
void fillSmall(db::Connection& c, int count) {
  // HIDDEN is not filled and stays NULL. With auto commit on, the rows are committed one by one,
  // so m_other sees them as soon as this returns.
  c.ExecuteDirect(QStringLiteral("DELETE FROM SMALL"));
  for (int i = 1; i <= count; ++i) {
    c.ExecuteDirect(QStringLiteral("INSERT INTO SMALL (ID, NAME) VALUES (?, ?)"),
                    {i, QStringLiteral("n%1").arg(i)});
  }
}

// Every notice a data source passes on, with the rows the dataset shows at
// that moment, so a test sees what a control would see.
QStringList* recordNotices(db::DataSource& source, QObject* context) {
  // The caller owns the list and has to delete it; the signal connections last as long as context
  // and source.
  auto* log = new QStringList;
  // Fetched once here, so the dataset must be set on source before the call and stay the same
  // while the log runs.
  const Query* q = source.DataSet();
  auto rows = [q](const char* what, int first, int last) {
    // RowCount is read when the signal arrives: five rows before an insertion give "about to
    // insert 1-1 of 5", then "inserted 1-1 of 6".
    return QStringLiteral("%1 %2-%3 of %4").arg(QLatin1String(what)).arg(first).arg(last).arg(q->RowCount());
  };
  QObject::connect(&source, &db::DataSource::rowsAboutToBeInserted, context,
                   [=](int f, int l) { log->append(rows("about to insert", f, l)); });
  QObject::connect(&source, &db::DataSource::rowsInserted, context,
                   [=](int f, int l) { log->append(rows("inserted", f, l)); });
  QObject::connect(&source, &db::DataSource::rowsAboutToBeRemoved, context,
                   [=](int f, int l) { log->append(rows("about to remove", f, l)); });
  QObject::connect(&source, &db::DataSource::rowsRemoved, context,
                   [=](int f, int l) { log->append(rows("removed", f, l)); });
  QObject::connect(&source, &db::DataSource::dataSetChanged, context,
                   [=] { log->append(QStringLiteral("reset of %1").arg(q->RowCount())); });
  QObject::connect(&source, &db::DataSource::currentChanged, context,
                   [=](int row) { log->append(QStringLiteral("current %1").arg(row)); });
  return log;
}

}  // namespace

void TestQuery::rowNoticesAnnounceEachChange() {
  fillSmall(m_connection, 5);
  Query q;
  db::DataSource source;
  source.setDataSet(&q);
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL ORDER BY ID"));
  q.Open();
  // Reads the rows to the end, so that later moves cannot fetch more and add notices of their own.
  q.Last();
  QObject context;
  std::unique_ptr<QStringList> log(recordNotices(source, &context));

  q.MoveTo(1);
  log->clear();
  q.Insert();
  QCOMPARE(*log, (QStringList{QStringLiteral("about to insert 1-1 of 5"), QStringLiteral("inserted 1-1 of 6"),
                              QStringLiteral("current 1")}));
  log->clear();
  q.Cancel();
  QCOMPARE(*log, (QStringList{QStringLiteral("about to remove 1-1 of 6"), QStringLiteral("removed 1-1 of 5"),
                              QStringLiteral("current 1")}));

  // A posted new row stays where it was shown: no row comes or goes.
  q.Insert();
  q.FieldByName(QStringLiteral("ID"))->setValue(9);
  log->clear();
  q.Post();
  // The shortened words catch both notices of a pair, as "remov" is in "about to remove" and in
  // "removed". A currentChanged may still be sent.
  QCOMPARE(log->filter(QStringLiteral("insert")) + log->filter(QStringLiteral("remov")) +
               log->filter(QStringLiteral("reset")),
           QStringList());
  QCOMPARE(q.RowCount(), 6);

  log->clear();
  q.Delete();
  QCOMPARE(*log, (QStringList{QStringLiteral("about to remove 1-1 of 6"), QStringLiteral("removed 1-1 of 5"),
                              QStringLiteral("current 1")}));

  // Whatever else changes the rows is one plain reset.
  log->clear();
  q.Refresh();
  QCOMPARE(*log, (QStringList{QStringLiteral("reset of 5"), QStringLiteral("current 1")}));
}

void TestQuery::failedRefreshTellsTheControls() {
  fillSmall(m_connection, 5);
  testsupport::RereadFault fault(m_other);
  Query q;
  db::DataSource source;
  source.setDataSet(&q);
  q.setConnection(&m_connection);
  // The condition ties the query to the fault, so that its rows can be read now and fail once the
  // fault is armed.
  q.setSQL(QStringLiteral("SELECT * FROM SMALL WHERE ") + testsupport::RereadFault::condition());
  q.Open();
  q.MoveBy(2);
  QObject context;
  std::unique_ptr<QStringList> log(recordNotices(source, &context));

  fault.arm();
  try {
    q.Refresh();
    QFAIL("the re-read did not fail");
  } catch (const db::DatabaseError& e) {
    QVERIFY2(e.message().contains(testsupport::RereadFault::message()), qPrintable(e.message()));
  }
  // Nothing is shown that the dataset no longer holds.
  QVERIFY(!q.ControlsDisabled());
  QVERIFY(!log->isEmpty());
  // The reset has to tell the row count that holds after the failure, whatever it is; a control
  // that kept older rows would ask for ones that are gone.
  QCOMPARE(log->filter(QStringLiteral("reset")).value(0), QStringLiteral("reset of %1").arg(q.RowCount()));
  QCOMPARE(q.CurrentRow(), -1);

  fault.disarm();
  log->clear();
  q.Refresh();
  QCOMPARE(q.RecordCount(), 5);
  QCOMPARE(log->filter(QStringLiteral("reset")).size(), 1);
}

void TestQuery::refreshRecordReadsOneRowByItsKey() {
  fillSmall(m_connection, 5);
  Query q;
  db::DataSource source;
  source.setDataSet(&q);
  q.setConnection(&m_connection);
  q.setSQL(QStringLiteral("SELECT * FROM SMALL WHERE NAME <> 'weg' ORDER BY ID"));
  q.Open();
  q.MoveTo(2);
  const qint64 fetched = q.RowsFetched();
  m_other.ExecuteDirect(QStringLiteral("UPDATE SMALL SET NAME = 'drei', HIDDEN = 3 WHERE ID = 3"));
  q.RefreshRecord();
  QCOMPARE(q.RecNo(), 3);
  QCOMPARE(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("drei"));
  QCOMPARE(q.FieldByName(QStringLiteral("HIDDEN"))->AsLargeInt(), 3);
  // Reading the single row again is not counted in RowsFetched, and an unchanged count shows that
  // the result set was not read anew.
  QCOMPARE(q.RowsFetched(), fetched);

  // A row that no longer meets the query's condition is gone, as after a re-read.
  QObject context;
  std::unique_ptr<QStringList> log(recordNotices(source, &context));
  m_other.ExecuteDirect(QStringLiteral("UPDATE SMALL SET NAME = 'weg' WHERE ID = 3"));
  try {
    q.RefreshRecord();
    QFAIL("found a row that is gone");
  } catch (const db::DatabaseError& e) {
    QCOMPARE(e.message(), QStringLiteral("Bookmark was not found"));
  }
  // The row after the lost one becomes current, and four rows remain.
  QCOMPARE(q.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 4);
  QCOMPARE(q.RecordCount(), 4);
  QVERIFY(!q.ControlsDisabled());
  QCOMPARE(log->filter(QStringLiteral("reset")).size(), 1);
}

void TestQuery::fetchedTextIsBoundByItsColumn_data() {
  QTest::addColumn<int>("prefix");
  QTest::addColumn<bool>("taken");
  // NAME is VARCHAR(20) in UTF-8: at most 80 bytes.
  QTest::newRow("empty") << 0 << true;
  QTest::newRow("short") << 5 << true;
  QTest::newRow("the column's size") << 80 << true;
  QTest::newRow("one byte past the column") << 81 << false;
  // 65535 is the largest length the two-byte field can state.
  QTest::newRow("past the buffer") << 65535 << false;
}

void TestQuery::fetchedTextIsBoundByItsColumn() {
  QFETCH(int, prefix);
  QFETCH(bool, taken);
  const db::ClientLibrary& client = m_connection.client();
  // Declared before the statement and so released after it.
  const db::Handle<Firebird::ITransaction> transaction = m_connection.startTransaction(true);
  const db::Handle<Firebird::IStatement> statement =
      m_connection.prepare(transaction.get(), QStringLiteral("SELECT NAME FROM SMALL"));
  db::Status st(client);
  const db::Handle<Firebird::IMessageMetadata> native(statement->getOutputMetadata(&st));
  const db::OutputLayout layout(client, native.get());
  QCOMPARE(layout.columns().at(0).length, 80u);

  // A row as a broken or hostile server could send it.
  std::vector<unsigned char> row(layout.bufferLength(), 'x');
  // The null flag has to be set by hand, since the x bytes that fill the buffer cover it too.
  const short notNull = 0;
  std::memcpy(row.data() + layout.columns().at(0).nullOffset, &notNull, sizeof notNull);
  // A VARCHAR value starts with a two-byte length and the text follows. memcpy writes it because
  // the offset need not suit the alignment of the type.
  const auto length = static_cast<ISC_USHORT>(prefix);
  std::memcpy(row.data() + layout.columns().at(0).offset, &length, sizeof length);

  db::RowStore store({db::ColumnKind::Text});
  if (taken) {
    QCOMPARE(layout.text(row.data(), 0).size(), prefix);
    QCOMPARE(store.value(store.append(layout, row.data()), 0).toString(), QString(prefix, u'x'));
  } else {
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, layout.text(row.data(), 0));
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, store.append(layout, row.data()));
    // The refused append must not leave a row begun in the store.
    QCOMPARE(store.size(), 0u);
  }
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
