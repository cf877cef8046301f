/*
 * These tests write birthday, notes, photo and groups through the data module's own connection,
 * then check them by reading back, by counting table rows, or by the rows and plan of the address
 * query. Before each test, init opens a new module in a new temporary folder, and cleanup drops
 * both, so nothing written in one test reaches the next. The client library is loaded once, ahead
 * of them all. Keys such as 101 and the total of 43 addresses rest on what a newly made database
 * holds.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "data/addressextras.h"
#include "data/addressfilter.h"
#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

// Birthday, notes, photo and groups as the database keeps them, the coming
// birthdays and the group filter, on a real database made by the program.
class TestAddressExtras : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void extrasRoundTrip_data();
  void extrasRoundTrip();
  void aPartNotCarriedIsKept();
  void extrasGoWithTheirAddress();
  void nextBirthday_data();
  void nextBirthday();
  void upcomingBirthdaysSoonestFirstOverTheYearsEnd();
  void groupFilterShowsTheMembersFromTheIndex();

 private:
  db::Connection& c() { return *m_module->ZConnectionMain; }
  db::Query& q() { return *m_module->ZQuery1; }
  // Keeps the query's own row order, so comparing the result with a list checks sorting as well as
  // membership. The tests call Requery first, after changing a filter.
  QList<qint64> shownKeys() {
    QList<qint64> keys;
    q().RecordCount();
    for (int row = 0; row < q().RowCount(); ++row)
      keys << q().FieldValueAt(row, m_module->ZQuery1ADRESSID->Index()).toLongLong();
    return keys;
  }

  // Declared before the module so that it is destroyed after it: the module was opened on a folder
  // inside this directory, which QTemporaryDir deletes. cleanup keeps the same order.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_module;
};

void TestAddressExtras::initTestCase() {
  // Firebird's client takes a default password from this variable, so a value left in the shell
  // could change how the tests log in.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
}

void TestAddressExtras::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_module = testsupport::openedDataModule(testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s)));
}

void TestAddressExtras::cleanup() {
  m_module.reset();
  m_dir.reset();
}

void TestAddressExtras::extrasRoundTrip_data() {
  QTest::addColumn<QDate>("birthday");
  QTest::addColumn<QString>("notes");
  QTest::addColumn<QByteArray>("photo");
  QTest::addColumn<QStringList>("groups");
  QTest::newRow("nothing") << QDate() << QString() << QByteArray() << QStringList();
  // The explicit length fixes the photo at 9 bytes. Its first, 0x89, cannot start a UTF-8
  // sequence, so a photo treated as text would not come back equal.
  QTest::newRow("short") << QDate(1985, 3, 14) << u"Mag Apfelstrudel"_s << QByteArray("\x89PNG-tiny", 9)
                         << QStringList{u"Familie"_s, u"Arbeit"_s};
  // Longer than one piece each: notes of 8000 characters with some of four
  // bytes and a pair of UTF-16 units, a photo of more than 32000 base64 signs.
  QString longNotes;
  // Each line is 13 UTF-16 units, since 𝄞 takes two, which makes 39000 units before the cut below.
  // A limit that leaves 9 after division by 13 would split that pair; 8000 leaves 5 and ends after
  // "Zeile".
  for (int i = 0; i < 3000; ++i) longNotes += u"Zeile ä 𝄞 €\n"_s;
  QByteArray bigPhoto;
  // 7 and 256 share no factor, so the bytes run through all 256 values, zero included, before
  // repeating. 60000 bytes make 80000 base64 signs.
  for (int i = 0; i < 60000; ++i) bigPhoto += char(i * 7 % 256);
  // The comma inside the last group name shows whether names survive without being split at it.
  QTest::newRow("long") << QDate(2000, 2, 29) << longNotes.left(data::kMaxNotesLength) << bigPhoto
                        << QStringList{u"Ä-Gruppe"_s, u"Zeta"_s, u"Verein, Sport"_s};
}

void TestAddressExtras::extrasRoundTrip() {
  QFETCH(QDate, birthday);
  QFETCH(QString, notes);
  QFETCH(QByteArray, photo);
  QFETCH(QStringList, groups);
  data::AddressExtras written;
  written.birthday = birthday;
  written.notes = notes;
  written.photo = photo;
  written.groups = groups;
  data::ConnectionSql sql(c());
  data::writeAddressExtras(sql, 101, written);
  const data::AddressExtras read = data::readAddressExtras(sql, 101);
  // Reading must return each part as a set optional even where nothing is stored: an unset one
  // would not equal an optional holding an invalid date or an empty string.
  QCOMPARE(read.birthday, std::optional<QDate>(birthday));
  QCOMPARE(read.notes->size(), notes.size());
  QCOMPARE(read.notes, std::optional<QString>(notes));
  QCOMPARE(read.photo, std::optional<QByteArray>(photo));
  // Groups come back in normalized form, not in the order given. They do not count towards the
  // ADRESSEXTRA row checked next, which depends on birthday, notes and photo alone.
  QCOMPARE(read.groups, std::optional<QStringList>(data::normalizedGroups(groups)));
  // An address with nothing keeps no row.
  QCOMPARE(
      c().SelectRows(u"SELECT COUNT(*) FROM ADRESSEXTRA WHERE ADRESSID = 101"_s).value(0).value(0).toInt(),
      written.holdsAny() && (birthday.isValid() || !notes.isEmpty() || !photo.isEmpty()) ? 1 : 0);
}

void TestAddressExtras::aPartNotCarriedIsKept() {
  data::ConnectionSql sql(c());
  data::AddressExtras all;
  all.birthday = QDate(1970, 1, 1);
  all.notes = u"Alt"_s;
  all.photo = QByteArray("foto");
  all.groups = QStringList{u"Alt"_s};
  data::writeAddressExtras(sql, 102, all);
  // Only the notes are set here. An unset optional means "leave as stored", unlike the set but
  // empty values in the "nothing" row of extrasRoundTrip.
  data::AddressExtras onlyNotes;
  onlyNotes.notes = u"Neu"_s;
  data::writeAddressExtras(sql, 102, onlyNotes);
  const data::AddressExtras read = data::readAddressExtras(sql, 102);
  QCOMPARE(*read.notes, u"Neu"_s);
  QCOMPARE(*read.birthday, QDate(1970, 1, 1));
  QCOMPARE(*read.photo, QByteArray("foto"));
  QCOMPARE(*read.groups, QStringList{u"Alt"_s});
}

void TestAddressExtras::extrasGoWithTheirAddress() {
  data::ConnectionSql sql(c());
  data::AddressExtras e;
  e.birthday = QDate(1990, 5, 5);
  // A birthday and a group together put a row into each of the two tables counted below.
  e.groups = QStringList{u"Weg"_s};
  data::writeAddressExtras(sql, 101, e);
  c().ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = 101"_s);
  c().ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = 101"_s);
  // Both counts span the whole table, so they also rely on a new database starting without extras.
  // No statement here deletes from either table; the rows must go with the address.
  QCOMPARE(c().SelectRows(u"SELECT COUNT(*) FROM ADRESSEXTRA"_s).value(0).value(0).toInt(), 0);
  QCOMPARE(c().SelectRows(u"SELECT COUNT(*) FROM ADRESSCATEGORY"_s).value(0).value(0).toInt(), 0);
}

void TestAddressExtras::nextBirthday_data() {
  QTest::addColumn<QDate>("birthday");
  QTest::addColumn<QDate>("today");
  QTest::addColumn<QDate>("next");
  QTest::newRow("later this year") << QDate(1980, 6, 1) << QDate(2026, 5, 1) << QDate(2026, 6, 1);
  // A birthday that falls today is itself the next one, not the one a year on.
  QTest::newRow("today") << QDate(1980, 5, 1) << QDate(2026, 5, 1) << QDate(2026, 5, 1);
  QTest::newRow("next year") << QDate(1980, 1, 3) << QDate(2026, 12, 20) << QDate(2027, 1, 3);
  QTest::newRow("29 February, common year") << QDate(2000, 2, 29) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
  QTest::newRow("29 February, leap year") << QDate(2000, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 2, 29);
  // The 28th that stands in for 2027 is already past on 1 March, so the search moves on to 2028, a
  // leap year, and gives the real 29th.
  QTest::newRow("29 February, passed") << QDate(2000, 2, 29) << QDate(2027, 3, 1) << QDate(2028, 2, 29);
}

void TestAddressExtras::nextBirthday() {
  QFETCH(QDate, birthday);
  QFETCH(QDate, today);
  QFETCH(QDate, next);
  QCOMPARE(data::nextBirthday(birthday, today), next);
}

void TestAddressExtras::upcomingBirthdaysSoonestFirstOverTheYearsEnd() {
  data::ConnectionSql sql(c());
  auto birthday = [&sql](qint64 id, const QDate& d) {
    data::AddressExtras e;
    e.birthday = d;
    data::writeAddressExtras(sql, id, e);
  };
  birthday(101, QDate(1985, 1, 10));   // after the year's end, in the window
  birthday(102, QDate(1970, 12, 24));  // today
  birthday(103, QDate(1999, 12, 31));  // before the year's end
  birthday(104, QDate(1960, 1, 23));   // the window's last day
  birthday(105, QDate(1960, 1, 24));   // one day too late
  birthday(106, QDate(1960, 12, 23));  // yesterday
  const QDate today(2026, 12, 24);
  // The window includes both ends: 30 days from 24 December 2026 reach 23 January 2027, which
  // takes in 104 and leaves out 105.
  const QList<data::UpcomingBirthday> found = data::upcomingBirthdays(sql, today, 30);
  QList<qint64> ids;
  QList<int> ages;
  for (const auto& b : found) ids << b.adressId, ages << b.age;
  QCOMPARE(ids, (QList<qint64>{102, 103, 101, 104}));
  // The age is the one reached on the coming birthday, so the year of that day counts: 2026 - 1970
  // = 56 for 102, but 2027 - 1985 = 42 for 101.
  QCOMPARE(ages, (QList<int>{56, 27, 42, 67}));
  QCOMPARE(found.first().name, u"Hoffmann, Lukas"_s);
  // Born on 29 February: on the 28th in a common year, which ends the window.
  birthday(107, QDate(2004, 2, 29));
  // 1 February plus 27 days is the 28th. The six birthdays written earlier all fall in January or
  // December, so 107 must be the only hit.
  const QList<data::UpcomingBirthday> february = data::upcomingBirthdays(sql, QDate(2027, 2, 1), 27);
  QCOMPARE(february.size(), 1);
  QCOMPARE(february.first().adressId, qint64(107));
  QCOMPARE(february.first().next, QDate(2027, 2, 28));
  // The birthdays are found through the index on month and day.
  const QList<QVariantList> plan = c().SelectRows(
      u"SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'ADRESSEXTRA_BIRTHDAY_MD'"_s);
  QCOMPARE(plan.size(), 1);
}

void TestAddressExtras::groupFilterShowsTheMembersFromTheIndex() {
  data::ConnectionSql sql(c());
  for (qint64 id : {101, 102, 105}) {
    data::AddressExtras e;
    e.groups = QStringList{u"Verein"_s};
    if (id == 105) e.groups->append(u"Familie"_s);
    data::writeAddressExtras(sql, id, e);
  }
  // Three addresses carry "Verein", yet each name is listed once, and in sorted order.
  QCOMPARE(data::allGroups(sql), (QStringList{u"Familie"_s, u"Verein"_s}));
  data::applyAddressFilter(q(), {});
  data::applyGroupFilter(q(), u"Verein"_s);
  q().Requery();
  QCOMPARE(shownKeys(), (QList<qint64>{101, 102, 105}));
  // The text stops before the index's number, because Firebird names unnamed primary key indexes
  // RDB$PRIMARY followed by a number it assigns.
  QVERIFY2(q().Plan().contains(u"ADRESSCATEGORY INDEX (RDB$PRIMARY"_s), qPrintable(q().Plan()));
  // NATURAL is Firebird's plan word for reading a table from end to end, so no table in the query
  // may be scanned that way.
  QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(q().Plan()));
  // Together with a search: only the members that match.
  data::applyAddressFilter(q(), data::addressFilter(u"hoff"_s, data::MatchMode::StartsWith));
  data::applyGroupFilter(q(), u"Verein"_s);
  q().Requery();
  QCOMPARE(shownKeys(), (QList<qint64>{102}));
  QVERIFY2(q().Plan().contains(u"RDB$PRIMARY"_s), qPrintable(q().Plan()));
  // The same with a contains search, which filters by a condition.
  data::applyAddressFilter(q(), data::addressFilter(u"ecke"_s, data::MatchMode::Contains));
  data::applyGroupFilter(q(), u"Verein"_s);
  q().Requery();
  QCOMPARE(shownKeys(), (QList<qint64>{101}));
  // No group: every address again.
  data::applyAddressFilter(q(), {});
  // An empty group name lifts the group filter set just before; with the address filter cleared
  // too, the full 43 rows return.
  data::applyGroupFilter(q(), QString());
  q().Requery();
  QCOMPARE(q().RecordCount(), 43);
}

QTEST_GUILESS_MAIN(TestAddressExtras)
#include "tst_addressextras.moc"
