/*
 * Runs db::Transaction against a real database, created once in a temporary directory with a
 * single table T. The tests write through a transaction, end it by commit, rollback, destruction
 * or assignment, and then count what stayed through the connection itself. Others cover what each
 * kind may write and see, a commit that fails, and a start without a connection. T is emptied
 * before each run, so every data row can use the same ids.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

#include "commitfault.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "testdatabase.h"

using db::Transaction;
using Kind = db::Transaction::Kind;

Q_DECLARE_METATYPE(db::Transaction::Kind)

class TestTransaction : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void endingDecidesWhatStays_data();
  void endingDecidesWhatStays();
  void writesOnlyWhereTheKindAllows_data();
  void writesOnlyWhereTheKindAllows();
  void seesLaterCommitsUnlessASnapshot_data();
  void seesLaterCommitsUnlessASnapshot();
  void movingKeepsTheWorkAndAssigningOverOneRollsItBack();
  void failedCommitLeavesTheWorkOpen_data();
  void failedCommitLeavesTheWorkOpen();
  void startNeedsAnOpenConnection();

 private:
  void insert(Transaction& transaction, qint64 id);
  qint64 countIn(Transaction& transaction);
  qint64 committedRows();

  // Declared before the connection and so destroyed after it: the directory is removed only once
  // the connection object is gone.
  QTemporaryDir m_dir;
  db::Connection m_connection;
};

void TestTransaction::initTestCase() {
  QVERIFY(m_dir.isValid());
  testsupport::createDatabase(m_connection, m_dir.filePath(QStringLiteral("TRANSACTION.FDB")));
  m_connection.ExecuteDirect(QStringLiteral("CREATE TABLE T (ID BIGINT NOT NULL PRIMARY KEY)"));
  testsupport::commitfault::install(m_connection);
}

// QtTest calls this before every test function and again for each of its data rows. Without it a
// second insert of ID 1 would break the primary key.
void TestTransaction::init() { m_connection.ExecuteDirect(QStringLiteral("DELETE FROM T")); }

// The statement belongs to the given transaction and is gone before the caller ends that
// transaction. A refused write leaves here as a DatabaseError.
void TestTransaction::insert(Transaction& transaction, qint64 id) {
  db::PreparedStatement s(m_connection, transaction, QStringLiteral("INSERT INTO T (ID) VALUES (?)"));
  s.setInteger(0, id);
  s.execute();
}

// Counts from inside the transaction, so its own uncommitted rows are included.
qint64 TestTransaction::countIn(Transaction& transaction) {
  db::PreparedStatement s(m_connection, transaction, QStringLiteral("SELECT COUNT(*) FROM T"));
  s.execute();
  return s.integer(0);
}

// Asks through the connection and not through the transaction under test, so uncommitted rows do
// not count. value() turns a missing row or column into 0.
qint64 TestTransaction::committedRows() {
  return m_connection.SelectRows(QStringLiteral("SELECT COUNT(*) FROM T")).value(0).value(0).toLongLong();
}

void TestTransaction::endingDecidesWhatStays_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<qint64>("kept");
  QTest::newRow("commit") << QStringList{"commit"} << qint64(1);
  QTest::newRow("rollback") << QStringList{"rollback"} << qint64(0);
  QTest::newRow("left open") << QStringList{} << qint64(0);
  // The second ending must change nothing: a rollback cannot undo the commit before it, nor can a
  // commit bring back rolled-back work.
  QTest::newRow("rollback once committed") << QStringList{"commit", "rollback"} << qint64(1);
  QTest::newRow("commit once rolled back") << QStringList{"rollback", "commit"} << qint64(0);
}

void TestTransaction::endingDecidesWhatStays() {
  QFETCH(QStringList, steps);
  QFETCH(qint64, kept);
  {
    // The block ends the transaction's life before the rows are counted. With no steps it is still
    // open at the closing brace, and its destructor has to roll the insert back.
    Transaction t = Transaction::start(m_connection, Kind::ReadWrite);
    QVERIFY(t.isOpen());
    insert(t, 1);
    QCOMPARE(countIn(t), qint64(1));
    for (const QString& step : std::as_const(steps)) {
      if (step == QLatin1String("commit"))
        t.commit();
      else
        t.rollback();
    }
    QCOMPARE(t.isOpen(), steps.isEmpty());
  }
  QCOMPARE(committedRows(), kept);
}

void TestTransaction::writesOnlyWhereTheKindAllows_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<bool>("writes");
  QTest::newRow("read-write") << Kind::ReadWrite << true;
  QTest::newRow("read-only") << Kind::ReadOnly << false;
  QTest::newRow("snapshot") << Kind::Snapshot << false;
}

void TestTransaction::writesOnlyWhereTheKindAllows() {
  QFETCH(Kind, kind);
  QFETCH(bool, writes);
  Transaction t = Transaction::start(m_connection, kind);
  if (writes) {
    insert(t, 1);
    t.commit();
    QCOMPARE(committedRows(), qint64(1));
  } else {
    // The exception may come from preparing or from executing, as insert() does both.
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, insert(t, 1));
    // The refused write leaves the transaction to read on.
    QCOMPARE(countIn(t), qint64(0));
  }
}

void TestTransaction::seesLaterCommitsUnlessASnapshot_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<bool>("sees");
  QTest::newRow("read-write") << Kind::ReadWrite << true;
  QTest::newRow("read-only") << Kind::ReadOnly << true;
  QTest::newRow("snapshot") << Kind::Snapshot << false;
}

// Counts twice in one transaction, with a commit by another in between. The read-write and
// read-only kinds go from 1 to 2, while the snapshot stays at 1.
void TestTransaction::seesLaterCommitsUnlessASnapshot() {
  QFETCH(Kind, kind);
  QFETCH(bool, sees);
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO T (ID) VALUES (1)"));
  Transaction t = Transaction::start(m_connection, kind);
  QCOMPARE(countIn(t), qint64(1));
  // Committed by another transaction of the same attachment while t runs.
  m_connection.ExecuteDirect(QStringLiteral("INSERT INTO T (ID) VALUES (2)"));
  QCOMPARE(countIn(t), sees ? qint64(2) : qint64(1));
  t.commit();
  // Both rows are there whatever t could see, since each was committed outside it.
  QCOMPARE(committedRows(), qint64(2));
}

void TestTransaction::movingKeepsTheWorkAndAssigningOverOneRollsItBack() {
  Transaction first = Transaction::start(m_connection, Kind::ReadWrite);
  insert(first, 1);
  // The open work passes to the new object, which alone is used from here on.
  Transaction moved = std::move(first);
  QVERIFY(moved.isOpen());
  QCOMPARE(countIn(moved), qint64(1));
  moved.commit();

  Transaction replaced = Transaction::start(m_connection, Kind::ReadWrite);
  insert(replaced, 2);
  // The right side starts a new transaction while the old one is still open; the assignment then
  // rolls the old one back. Row 2 goes with it, so the new one counts only row 1.
  replaced = Transaction::start(m_connection, Kind::ReadWrite);
  QVERIFY(replaced.isOpen());
  QCOMPARE(countIn(replaced), qint64(1));
  insert(replaced, 3);
  replaced.commit();
  const QList<QVariantList> rows = m_connection.SelectRows(QStringLiteral("SELECT ID FROM T ORDER BY ID"));
  // ID 2 is the gap left by the transaction that was assigned over.
  QCOMPARE(rows, (QList<QVariantList>{{qint64(1)}, {qint64(3)}}));
}

void TestTransaction::failedCommitLeavesTheWorkOpen_data() {
  QTest::addColumn<bool>("commitAgain");
  QTest::addColumn<qint64>("kept");
  QTest::newRow("committed again") << true << qint64(1);
  QTest::newRow("rolled back") << false << qint64(0);
}

void TestTransaction::failedCommitLeavesTheWorkOpen() {
  QFETCH(bool, commitAgain);
  QFETCH(qint64, kept);
  // A second connection to the same file, used to arm and disarm the fault while t stays open on
  // the first.
  db::Connection other;
  testsupport::configure(other, m_dir.filePath(QStringLiteral("TRANSACTION.FDB")), false);
  other.Connect();

  Transaction t = Transaction::start(m_connection, Kind::ReadWrite);
  insert(t, 1);
  testsupport::commitfault::arm(m_connection, other);
  try {
    t.commit();
    QFAIL("The armed commit went through.");
  } catch (const db::DatabaseError& e) {
    QVERIFY2(e.message().contains(testsupport::commitfault::message()), qPrintable(e.message()));
  }
  // The failed commit must leave the transaction usable: it still sees its row, and the caller can
  // choose how to end it.
  QVERIFY(t.isOpen());
  QCOMPARE(countIn(t), qint64(1));
  // Has to come before the second commit, which is expected to go through.
  testsupport::commitfault::disarm(other);
  if (commitAgain)
    t.commit();
  else
    t.rollback();
  QVERIFY(!t.isOpen());
  QCOMPARE(committedRows(), kept);
}

// The connection is configured with the path of the existing database but Connect() is not called,
// so the refusal comes from the connection being closed and not from a missing file.
void TestTransaction::startNeedsAnOpenConnection() {
  db::Connection closed;
  testsupport::configure(closed, m_dir.filePath(QStringLiteral("TRANSACTION.FDB")), false);
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, Transaction::start(closed, Kind::ReadWrite));
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, Transaction::start(closed, Kind::Snapshot));
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
