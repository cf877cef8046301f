/*
 * Appends rows to a RowStore and checks that nulls and text come back as they went in, and that
 * replacing one row leaves the others readable. The first test runs once for each row of its data
 * function, with a known row on either side. The second relies on ids counting up from 0 in the
 * order of the appends, so row n holds the number n until it is replaced.
 */
#include <QtTest>
#include <limits>

#include "db/rowstore.h"

using db::ColumnKind;
using db::RowStore;

class TestRowStore : public QObject {
  Q_OBJECT

 private slots:
  void valuesComeBackUnchanged_data();
  void valuesComeBackUnchanged();
  void replacedRowsKeepTheirPlace();
};

void TestRowStore::valuesComeBackUnchanged_data() {
  QTest::addColumn<QVariantList>("row");
  auto i = [](qint64 n) { return QVariant::fromValue<qint64>(n); };
  // In Qt 6 a QVariant around a null QString is not null itself, so both texts must come back as
  // empty text and only the last column as null.
  QTest::newRow("zero and empty") << QVariantList{i(0), QString(), QString(""), QVariant()};
  QTest::newRow("limits") << QVariantList{i(std::numeric_limits<qint64>::min()), QStringLiteral("a"),
                                          QStringLiteral("b"), i(std::numeric_limits<qint64>::max())};
  QTest::newRow("negatives and varint edges")
      << QVariantList{i(-1), QStringLiteral("Straße ÄÖÜ"), QVariant(), i(-64)};
  QTest::newRow("seven-bit boundary")
      << QVariantList{i(63), QString(127, QLatin1Char('x')), QString(128, QLatin1Char('y')), i(64)};
  // 10000 euro signs of three UTF-8 bytes each make 30000 bytes.
  QTest::newRow("long text") << QVariantList{i(1'000'000), QString(32000, QChar(0x20AC)).left(10000),
                                             QVariant(), i(-1'000'000)};
  // Lengths around the two-byte limit, in bytes of UTF-8.
  QTest::newRow("32767 bytes") << QVariantList{i(1), QString(32767, QLatin1Char('a')), QStringLiteral("x"),
                                               i(2)};
  QTest::newRow("32768 bytes") << QVariantList{i(1), QString(32768, QLatin1Char('b')), QStringLiteral("x"),
                                               i(2)};
  // Mixes characters of three, two and one bytes: 16667 * 3 + 25001 * 2 + 1 = 100004.
  QTest::newRow("100004 bytes") << QVariantList{
      i(1), QString(16667, QChar(0x20AC)) + QString(25001, QChar(0x00E4)) + QChar(u'z'), QStringLiteral("x"),
      i(2)};
  QTest::newRow("all null") << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()};
}

void TestRowStore::valuesComeBackUnchanged() {
  QFETCH(QVariantList, row);
  RowStore store({ColumnKind::Integer, ColumnKind::Text, ColumnKind::Text, ColumnKind::Integer});
  // Rows before and after, so a wrong length shows up in a neighbour.
  store.append(
      QVariantList{QVariant::fromValue<qint64>(7), QStringLiteral("before"), QVariant(), QVariant()});
  const RowStore::RowId id = store.append(row);
  store.append(QVariantList{QVariant::fromValue<qint64>(8), QStringLiteral("after"), QVariant(), QVariant()});
  for (int c = 0; c < 4; ++c) {
    const QVariant got = store.value(id, c);
    // Compared first, since toString() gives an empty string for a null as well as for empty text.
    QCOMPARE(got.isNull(), row[c].isNull());
    if (!row[c].isNull()) QCOMPARE(got.toString(), row[c].toString());
  }
  QCOMPARE(store.value(id + 1, 1).toString(), QStringLiteral("after"));
  QCOMPARE(store.integer(id - 1, 0), 7);
}

void TestRowStore::replacedRowsKeepTheirPlace() {
  RowStore store({ColumnKind::Integer, ColumnKind::Text});
  for (int n = 0; n < 100000; ++n)
    store.append(QVariantList{QVariant::fromValue<qint64>(n), QString::number(n)});
  // The new text has seven characters where "500" had three, so the row cannot simply reuse its
  // old space.
  store.replace(500, QVariantList{QVariant::fromValue<qint64>(-5), QStringLiteral("changed")});
  QCOMPARE(store.size(), 100000u);
  QCOMPARE(store.integer(500, 0), -5);
  QCOMPARE(store.value(500, 1).toString(), QStringLiteral("changed"));
  QCOMPARE(store.value(99999, 1).toString(), QStringLiteral("99999"));
  QCOMPARE(store.value(501, 1).toString(), QStringLiteral("501"));
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
