/*
 * Compares SQL text that the db code derives from a query; no database is involved. The first test
 * has withRecordVersion add the record version of table ADRESS to a select, or give back an empty
 * string where that is not possible. The second sets up a SqlShape with query, filter, order and
 * key filter, and checks the statement that select() builds from them.
 */
#include <QtTest>

#include "db/sqlshape.h"

using namespace Qt::StringLiterals;

class TestSqlShape : public QObject {
  Q_OBJECT

 private slots:
  void recordVersionJoinsThePlainSelect_data();
  void recordVersionJoinsThePlainSelect();
  void derivedSelectNarrowsAndOrders_data();
  void derivedSelectNarrowsAndOrders();
};

void TestSqlShape::recordVersionJoinsThePlainSelect_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("versioned");  // empty: the text cannot carry the version
  const QString none;
  // Firebird takes a bare * only when it stands alone in the list, so it gets the table's name
  // once a column joins it.
  QTest::newRow("every column") << u"SELECT * FROM ADRESS"_s
                                << u"SELECT ADRESS.*, ADRESS.RDB$RECORD_VERSION AS ROW$VERSION FROM ADRESS"_s;
  // Once a table has an alias, its columns must be qualified by that and not by the table name.
  // The text from FROM onwards stays as it was written, lower case included.
  QTest::newRow("alias names the table")
      << u"select a.ADRESSID, a.SURNAME from ADRESS a where a.ADRESSID > 0"_s
      << u"SELECT a.ADRESSID, a.SURNAME, a.RDB$RECORD_VERSION AS ROW$VERSION from ADRESS a where a.ADRESSID > 0"_s;
  QTest::newRow("alias after AS, then an order")
      << u"SELECT * FROM ADRESS AS A ORDER BY SURNAME"_s
      << u"SELECT A.*, A.RDB$RECORD_VERSION AS ROW$VERSION FROM ADRESS AS A ORDER BY SURNAME"_s;
  QTest::newRow("quoted table name")
      << u"SELECT * FROM \"ADRESS\""_s
      << u"SELECT \"ADRESS\".*, \"ADRESS\".RDB$RECORD_VERSION AS ROW$VERSION FROM \"ADRESS\""_s;
  // The string holds both a comment marker and the word FROM; neither may count.
  QTest::newRow("FROM inside a string is no clause")
      << u"SELECT '-- FROM X' AS T FROM ADRESS"_s
      << u"SELECT '-- FROM X' AS T, ADRESS.RDB$RECORD_VERSION AS ROW$VERSION FROM ADRESS"_s;
  // A version per record would make equal surnames differ, and DISTINCT would no longer fold them.
  QTest::newRow("distinct rows") << u"SELECT DISTINCT SURNAME FROM ADRESS"_s << none;
  QTest::newRow("first rows") << u"SELECT FIRST 10 * FROM ADRESS"_s << none;
  // The test always asks for the version of ADRESS, which this query does not read.
  QTest::newRow("another table") << u"SELECT * FROM CONTACT"_s << none;
  QTest::newRow("grouped") << u"SELECT SURNAME FROM ADRESS GROUP BY SURNAME"_s << none;
  QTest::newRow("combined") << u"SELECT ADRESSID FROM ADRESS UNION SELECT ADRESSID FROM CONTACT"_s << none;
  QTest::newRow("two tables") << u"SELECT * FROM ADRESS, CONTACT"_s << none;
  QTest::newRow("no SELECT") << u"UPDATE ADRESS SET SURNAME = NULL"_s << none;
}

void TestSqlShape::recordVersionJoinsThePlainSelect() {
  QFETCH(QString, sql);
  QFETCH(QString, versioned);
  QCOMPARE(db::withRecordVersion(sql, u"ADRESS"_s), versioned);
}

void TestSqlShape::derivedSelectNarrowsAndOrders_data() {
  QTest::addColumn<QString>("linked");  // empty: no detail
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("order");
  QTest::addColumn<QString>("keysSql");
  QTest::addColumn<bool>("ordered");
  QTest::addColumn<QString>("select");
  const QString query = u"SELECT * FROM CONTACT"_s;
  // An order is set but not asked for, so the query comes back without a wrapper.
  QTest::newRow("the query itself") << QString() << QString() << u"TITLE"_s << QString() << false << query;
  // The link column is trimmed, put in upper case and quoted. The line breaks around the inner
  // query keep a line comment at its end from swallowing the bracket.
  QTest::newRow("a detail's link") << u" adressid "_s << QString() << QString() << QString() << true
                                   << u"SELECT * FROM (\nSELECT * FROM CONTACT\n) WHERE \"ADRESSID\" = ?"_s;
  // The brackets around the filter keep an OR in it from loosening the link. The link's
  // placeholder comes before the filter's.
  QTest::newRow("link, filter and order")
      << u"ADRESSID"_s << u"TITLE = ?"_s << u"TITLE"_s << QString() << true
      << u"SELECT * FROM (\nSELECT * FROM CONTACT\n) WHERE \"ADRESSID\" = ? AND (TITLE = ?) ORDER BY TITLE"_s;
  // The key query's column is renamed FOUND_KEY, so the join does not depend on its own name.
  QTest::newRow("keys found first")
      << QString() << QString() << QString() << u"SELECT ADRESSID FROM ADRESS"_s << true
      << u"SELECT Q.* FROM (\nSELECT ADRESSID FROM ADRESS\n) M (FOUND_KEY) JOIN (\nSELECT * FROM CONTACT\n) Q "
         u"ON Q.\"ADRESSID\" = M.FOUND_KEY"_s;
}

void TestSqlShape::derivedSelectNarrowsAndOrders() {
  QFETCH(QString, linked);
  QFETCH(QString, filter);
  QFETCH(QString, order);
  QFETCH(QString, keysSql);
  QFETCH(bool, ordered);
  QFETCH(QString, select);
  db::SqlShape shape;
  shape.setSql(u"SELECT * FROM CONTACT"_s);
  shape.setFilter(filter, {});
  shape.setOrder(order);
  if (!keysSql.isEmpty()) shape.setKeyFilter(u" adressid"_s, keysSql, {});
  QCOMPARE(shape.select(ordered, linked.isEmpty() ? nullptr : &linked), select);
}

QTEST_GUILESS_MAIN(TestSqlShape)
#include "tst_sqlshape.moc"
