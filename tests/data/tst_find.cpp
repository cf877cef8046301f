/*
 * Searches and sorts the address dataset through the Firebird engine and compares the addresses
 * shown, their order and the server's access plan with fixed expectations. applyFilter builds a
 * filter from the search text, puts it on ZQuery1 and calls Requery; shownIds and shownValues then
 * walk the result. An order or filter is set first and takes effect with the Requery or Refresh
 * after it. m_contactLimit switches between two ways of searching contacts, which must find the
 * same addresses. Tests that search numbers first call catchUpPhoneIndex, because that index lags
 * behind writes.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "data/addressfilter.h"
#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/offthreadrunner.h"
#include "data/phoneindex.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// Walks the whole set from its first row and leaves the cursor on the last. CurrentRow is negative
// for an empty set, which gives an empty list; MoveBy answers 0 at the end. Duplicates are kept,
// so an address shown twice fails a comparison. idField has to belong to q.
QList<qint64> shownIds(db::Query& q, db::Field* idField) {
  QList<qint64> ids;
  q.First();
  while (q.CurrentRow() >= 0) {
    ids << idField->AsLargeInt();
    if (q.MoveBy(1) == 0) break;
  }
  return ids;
}

// The same walk for the text of one field. It also serves the contacts dataset, and it too leaves
// the cursor on the last row.
QStringList shownValues(db::Query& q, db::Field* field) {
  QStringList values;
  q.First();
  while (q.CurrentRow() >= 0) {
    values << field->AsString();
    if (q.MoveBy(1) == 0) break;
  }
  return values;
}

// A statement that keeps the server busy for a long time, for cancelling.
const QString kSlowCondition =
    u"(SELECT COUNT(*) FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B CROSS JOIN RDB$FIELDS C) < 0"_s;

}  // namespace

// Find and sort on the address dataset of the data module, on the demo
// database the data module creates, through the real engine.
class TestFind : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void matchingRules_data();
  void matchingRules();
  void foundInTheOrderOfWhatMatched();
  void linguisticOrder_data();
  void linguisticOrder();
  void findAndSortCombine();
  void startsWithAndSortAreServedByIndexes();
  void aPostedRowStaysCurrentUnderAFilter();
  void bookmarksWorkUnderASort();
  void contactsFollowTheFilteredAddresses();
  void contactsSortToo();
  void aValueIsAParameterNeverText();
  void aRunningSearchIsCancelledAndTheNextOneWorks();
  void aCancelWhileNothingRunsDoesNotHitTheNextSearch();
  void anErrorOtherThanTheCancelIsReported();
  void severalWords_data();
  void severalWords();
  void phoneForms_data();
  void phoneForms();
  void phoneNumbers_data();
  void phoneNumbers();
  void thePhoneIndexFollowsEveryWriter();
  void severalWordsAreServedByIndexes();

 private:
  void addSortNames();
  // Good only between init and cleanup, since each test gets a module of its own.
  db::Query& q() { return *m_module->ZQuery1; }
  // As the window does: the found set in the order of what matched unless
  // the user chose one.
  void applyFilter(const QString& text, data::MatchMode mode) {
    applyFilter(text, mode, q().Order().isEmpty() ? data::FoundOrder::ByMatch : data::FoundOrder::Chosen);
  }
  // Reads m_contactLimit at the moment of the call, so a test that wants the other way of
  // searching must set it beforehand and apply the filter again.
  void applyFilter(const QString& text, data::MatchMode mode, data::FoundOrder order) {
    data::applyAddressFilter(
        q(), data::addressFilter(text, mode, order, *m_module->ZConnectionMain, m_contactLimit));
    q().Requery();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_module;
  // When more contacts match than this, they are not listed by key and the filter takes another
  // form. 1000 lies far above the seeded contacts, so the tests lower it to 2 or 0 to force that
  // form.
  int m_contactLimit = 1000;
};

// Drops the password the Firebird client would otherwise take from the environment, before any
// module connects.
void TestFind::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
}

// Unlike a setup with two connections, rows here are added through the module's own connection;
// they show up in the dataset only after the next Requery.
void TestFind::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_module = testsupport::openedDataModule(testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s)));
}

// QtTest uses one object for all tests, so a lowered limit would carry over to the next one.
// Resetting it here also covers tests that end early on a failed check. The module goes before the
// folder that holds its files.
void TestFind::cleanup() {
  m_contactLimit = 1000;
  m_module.reset();
  m_dir.reset();
}

// Expected keys are in ascending order, because matchingRules sorts what it finds. A row whose
// name ends in "many" runs with a limit of 2; that is why the search for +49 170 stands here twice
// with the same result.
void TestFind::matchingRules_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("contains");
  QTest::addColumn<QList<qint64>>("expected");
  // Many addresses matching through contacts take the other way to the same rows.
  QTest::newRow("phone of a contact, many")
      << u"+49 170"_s << false << QList<qint64>{105, 119, 125, 130, 139};
  QTest::newRow("lower case with umlaut") << u"mül"_s << false << QList<qint64>{106};
  QTest::newRow("upper case with umlaut") << u"MÜL"_s << false << QList<qint64>{106};
  QTest::newRow("capitalised") << u"Mül"_s << false << QList<qint64>{106};
  QTest::newRow("without the accent") << u"mul"_s << false << QList<qint64>{106};
  QTest::newRow("blanks around are ignored") << u"  Mül  "_s << false << QList<qint64>{106};
  QTest::newRow("city") << u"münch"_s << false << QList<qint64>{106};
  QTest::newRow("postcode") << u"803"_s << false << QList<qint64>{106};
  QTest::newRow("company") << u"kessler"_s << false << QList<qint64>{102, 108, 126};
  QTest::newRow("e-mail of a contact") << u"felix.mue"_s << false << QList<qint64>{106};
  QTest::newRow("phone of a contact") << u"+49 170"_s << false << QList<qint64>{105, 119, 125, 130, 139};
  // Case and accents are ignored, so "mul" finds Müller, but ß is a letter of its own and "weiss"
  // must not find Weiß.
  QTest::newRow("sharp s") << u"weiß"_s << false << QList<qint64>{125};
  QTest::newRow("sharp s upper case") << u"WEIß"_s << false << QList<qint64>{125};
  QTest::newRow("ss is not sharp s") << u"weiss"_s << false << QList<qint64>{};
  // The same text in both modes: "ller" begins no searched value, but lies inside some of them.
  QTest::newRow("starts with is not inside") << u"ller"_s << false << QList<qint64>{};
  QTest::newRow("contains finds inside") << u"ller"_s << true << QList<qint64>{106, 126};
  QTest::newRow("contains, company and name") << u"BAU"_s << true << QList<qint64>{102, 108, 126, 130};
  QTest::newRow("nothing") << u"xyz"_s << false << QList<qint64>{};
  // 150 characters fit none of the searched columns. The search must come back empty and not raise
  // a truncation error for its parameter.
  QTest::newRow("longer than every column") << QString(150, u'a') << true << QList<qint64>{};
}

void TestFind::matchingRules() {
  QFETCH(QString, text);
  QFETCH(bool, contains);
  QFETCH(QList<qint64>, expected);
  // Five addresses match this text, so more than two contacts do, and a limit of 2 is exceeded.
  if (QByteArray(QTest::currentDataTag()).endsWith("many")) m_contactLimit = 2;
  // The same addresses whether they come in the order of what matched or in
  // one the user chose.
  for (const data::FoundOrder order : {data::FoundOrder::ByMatch, data::FoundOrder::Chosen}) {
    applyFilter(text, contains ? data::MatchMode::Contains : data::MatchMode::StartsWith, order);
    QList<qint64> ids = shownIds(q(), m_module->ZQuery1ADRESSID);
    // The two orders list the same rows in different sequence, so only the set is compared.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, expected);
  }
}

void TestFind::foundInTheOrderOfWhatMatched() {
  // Two contacts of one address that match alone, so only a contact finds it.
  for (const QString& mail : {u"kb.two@example.org"_s, u"kb.one@example.org"_s}) {
    // NULL for CONTACTID leaves the key to the database. Both mail addresses begin with k, and
    // address 143 matches through nothing else, so it has to come once, in the last group.
    m_module->ZConnectionMain->ExecuteDirect(
        u"INSERT INTO CONTACT (CONTACTID, ADRESSID, CONTENT1) VALUES (NULL, 143, ?)"_s, {mail});
  }
  // No order has been set, so this overload asks for the order of what matched.
  applyFilter(u"k"_s, data::MatchMode::StartsWith);
  // Surnames in linguistic order (Köhler between Koch and Krause), then
  // forenames, companies, cities, contacts; each address once, under the
  // first that matched.
  QCOMPARE(shownIds(q(), m_module->ZQuery1ADRESSID),
           (QList<qint64>{122, 126, 111, 108, 116, 120, 141, 115, 138, 102, 123, 119, 143}));
}

void TestFind::addSortNames() {
  // Entered in another order than they sort in.
  for (const QString& name : {u"Zander"_s, u"Bauer"_s, u"Ärger"_s, u"anders"_s, u"Anton"_s}) {
    // The common company name marks these rows, so a test can select just them among the seeded
    // addresses.
    m_module->ZConnectionMain->ExecuteDirect(
        u"INSERT INTO ADRESS (ADRESSID, SURNAME, COMPANY) VALUES (NULL, ?, 'Sortierprobe')"_s, {name});
  }
}

// Comparing by character codes would give Anton, Bauer, Zander, anders, Ärger: capitals first and
// the umlaut last. The expected lists tell this apart from an order that ignores case and sorts Ä
// with A.
void TestFind::linguisticOrder_data() {
  QTest::addColumn<bool>("descending");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("ascending") << false
                             << QStringList{u"anders"_s, u"Anton"_s, u"Ärger"_s, u"Bauer"_s, u"Zander"_s};
  QTest::newRow("descending") << true
                              << QStringList{u"Zander"_s, u"Bauer"_s, u"Ärger"_s, u"Anton"_s, u"anders"_s};
}

void TestFind::linguisticOrder() {
  QFETCH(bool, descending);
  QFETCH(QStringList, expected);
  addSortNames();
  // Sets the condition directly, without the search rules, and hands over the company as a bound
  // value. Filter and order are both in place before the one Requery that applies them.
  q().setFilter(u"COMPANY = ?"_s, {u"Sortierprobe"_s});
  q().setOrder(
      data::linguisticOrder(u"SURNAME"_s, true, descending ? Qt::DescendingOrder : Qt::AscendingOrder));
  q().Requery();
  QCOMPARE(shownValues(q(), m_module->ZQuery1SURNAME), expected);
}

void TestFind::findAndSortCombine() {
  addSortNames();
  // Has to come before applyFilter, which looks at Order() to decide how the found set is
  // arranged. Without it the rows would come in groups by the column that matched.
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
  applyFilter(u"a"_s, data::MatchMode::StartsWith);
  const QStringList surnames = shownValues(q(), m_module->ZQuery1SURNAME);
  // Every name starting with a or Ä, in linguistic order, among the others
  // that match through another column.
  QStringList ours;
  // Other addresses match "a" through other columns, such as the forename or the city, and stand
  // in between. Picking out the known surnames keeps their relative order, and that is what gets
  // compared.
  for (const QString& s : surnames) {
    if (QStringList{u"anders"_s, u"Anton"_s, u"Ärger"_s, u"Albrecht"_s}.contains(s)) ours << s;
  }
  QCOMPARE(ours, (QStringList{u"Albrecht"_s, u"anders"_s, u"Anton"_s, u"Ärger"_s}));
  QVERIFY(!surnames.contains(u"Bauer"_s));
}

void TestFind::startsWithAndSortAreServedByIndexes() {
  // In the order of what matched, each group walks its own index.
  applyFilter(u"mül"_s, data::MatchMode::StartsWith);
  QString plan = q().Plan();
  // In a Firebird plan "ORDER" and an index name mean that rows are delivered in index order
  // without a separate sort. Each searched column needs its own index for this.
  for (const char* index :
       {"ORDER ADRESS_SURNAME_CI", "ORDER ADRESS_FORENAME_CI", "ORDER ADRESS_COMPANY_CI",
        "ORDER ADRESS_CITY_CI", "ORDER ADRESS_POSTCODE_CI", "ORDER CONTACT_CONTENT1_CI"}) {
    QVERIFY2(plan.contains(QLatin1String(index)), qPrintable(plan));
  }
  // NATURAL in a plan means a table is read from end to end.
  QVERIFY2(!plan.contains(u"NATURAL"_s), qPrintable(plan));
  // The earlier contacts of an address are looked up by the address alone,
  // not by gathering every contact that matches or lies below in key order.
  QVERIFY2(plan.contains(u"(M E INDEX (RDB$FOREIGN"_s), qPrintable(plan));
  QVERIFY2(!plan.contains(u"RDB$PRIMARY2"_s), qPrintable(plan));
  // In a chosen order, one condition over the indexes together.
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
  applyFilter(u"mül"_s, data::MatchMode::StartsWith);
  plan = q().Plan();
  // Without the word ORDER, since here the indexes only look up matching rows and do not set the
  // sequence of the result.
  for (const char* index : {"ADRESS_SURNAME_CI", "ADRESS_FORENAME_CI", "ADRESS_COMPANY_CI", "ADRESS_CITY_CI",
                            "ADRESS_POSTCODE_CI"}) {
    QVERIFY2(plan.contains(QLatin1String(index)), qPrintable(plan));
  }
  QVERIFY2(!plan.contains(u"NATURAL"_s), qPrintable(plan));
  // Through a contact too, found first by its own index.
  applyFilter(u"felix.mue"_s, data::MatchMode::StartsWith);
  QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(q().Plan()));
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 106);
  // With limit 0 even a single matching contact is too many to list by key, so the statement must
  // reach the contacts itself and name their index in its plan.
  m_contactLimit = 0;
  applyFilter(u"felix.mue"_s, data::MatchMode::StartsWith);
  QVERIFY2(q().Plan().contains(u"CONTACT_CONTENT1_CI"_s), qPrintable(q().Plan()));
  QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(q().Plan()));
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 106);
  // An empty filter takes the search away. What remains is the sort alone, which must also run
  // along an index rather than sort the whole table.
  data::applyAddressFilter(q(), {});
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
  q().Requery();
  QVERIFY2(q().Plan().contains(u"ORDER ADRESS_SURNAME_CI"_s), qPrintable(q().Plan()));
  // Firebird walks an index in one direction only, so the descending order needs an index of its
  // own.
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::DescendingOrder));
  q().Requery();
  QVERIFY2(q().Plan().contains(u"ORDER ADRESS_SURNAME_CI_DESC"_s), qPrintable(q().Plan()));
}

// Post keeps its row shown and current even when the row does not match the search; the filter
// decides again only when the query is run anew.
void TestFind::aPostedRowStaysCurrentUnderAFilter() {
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
  applyFilter(u"mül"_s, data::MatchMode::StartsWith);
  QCOMPARE(q().RecordCount(), 1);
  // A new address that does not match the search stays shown and current.
  q().Append();
  m_module->ZQuery1SURNAME->setValue(u"Neubauer"_s);
  q().Post();
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), u"Neubauer"_s);
  // The seeded keys end at 143, so a greater one was drawn by the database and read back into the
  // row.
  QVERIFY(m_module->ZQuery1ADRESSID->AsLargeInt() > 143);
  QCOMPARE(q().RecordCount(), 2);
  // An edit that makes the row no longer match keeps it too.
  q().First();
  q().Edit();
  m_module->ZQuery1SURNAME->setValue(u"Miller"_s);
  q().Post();
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), u"Miller"_s);
  QCOMPARE(q().RecNo(), 1);
  // Until the search is run again.
  q().Refresh();
  // Neither Miller nor Neubauer begins with "mül", so both rows leave the set.
  QCOMPARE(q().RecordCount(), 0);
}

// A bookmark must find its row in a sorted set, and a refresh must return to the same row although
// rows do not come in key order.
void TestFind::bookmarksWorkUnderASort() {
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::DescendingOrder));
  q().Requery();
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), u"Zimmermann"_s);
  // Five steps from row 1 lead to row 6, the number checked again after the refresh.
  q().MoveBy(5);
  const QString surname = m_module->ZQuery1SURNAME->AsString();
  const db::Bookmark mark = q().GetBookmark();
  q().Last();
  q().GotoBookmark(mark);
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), surname);
  q().Refresh();
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), surname);
  QCOMPARE(q().RecNo(), 6);
}

void TestFind::contactsFollowTheFilteredAddresses() {
  applyFilter(u"kessler"_s, data::MatchMode::StartsWith);
  db::Query& contacts = *m_module->ZQuery2;
  // All three addresses match through their company. The cursor starts on the first after Requery,
  // and each pass ends by moving to the next.
  for (qint64 id : {102, 108, 126}) {
    QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), id);
    // The loop below looks at a row before it moves, so it needs at least one contact.
    QVERIFY(contacts.RecordCount() > 0);
    contacts.First();
    do {
      QCOMPARE(m_module->ZQuery2ADRESSID->AsLargeInt(), id);
    } while (contacts.MoveBy(1) == 1);
    q().Next();
  }
}

void TestFind::contactsSortToo() {
  db::Query& contacts = *m_module->ZQuery2;
  applyFilter(u"kessler"_s, data::MatchMode::StartsWith);
  q().MoveBy(2);  // Keller, with two e-mail addresses
  QCOMPARE(m_module->ZQuery1ADRESSID->AsLargeInt(), 126);
  // The order is set on the contacts dataset itself and applied by its own Refresh; the addresses
  // keep their filter and position.
  contacts.setOrder(data::linguisticOrder(u"CONTENT1"_s, true, Qt::DescendingOrder));
  contacts.Refresh();
  const QStringList down = shownValues(contacts, m_module->ZQuery2CONTENT1);
  // The expected list is made by sorting the values just read, so this checks their order and not
  // their content. At least two values are needed for the order to mean something, hence the check
  // on the size.
  QStringList expected = down;
  std::sort(expected.begin(), expected.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
  QCOMPARE(down, expected);
  QVERIFY(down.size() >= 2);
  // The order stays when the master moves on and back.
  q().Prior();
  q().Next();
  QCOMPARE(shownValues(contacts, m_module->ZQuery2CONTENT1), down);
}

// The quotes and the condition in this text must be searched for as plain characters. If they
// became part of the statement, 1=1 would be true for every address and the set would not be
// empty. Both match modes are tried, and the stored condition is looked at as well.
void TestFind::aValueIsAParameterNeverText() {
  applyFilter(u"x' OR 1=1 OR SURNAME STARTING WITH '"_s, data::MatchMode::Contains);
  QCOMPARE(q().RecordCount(), 0);
  QVERIFY(!q().Filter().contains(u"1=1"_s));
  applyFilter(u"x' OR 1=1 OR SURNAME STARTING WITH '"_s, data::MatchMode::StartsWith);
  QCOMPARE(q().RecordCount(), 0);
  QVERIFY(!q().KeyFilter().contains(u"1=1"_s));
}

void TestFind::aRunningSearchIsCancelledAndTheNextOneWorks() {
  db::OffThreadRunner runner(*m_module->ZConnectionMain);
  // The query keeps this function, which refers to the local runner, so no refresh may be started
  // after the test returns. cleanup then destroys the module.
  q().setRefreshRunner([&](const std::function<void()>& work) { runner.run(work); });
  q().setFilter(kSlowCondition);
  const int rowsBefore = q().RowCount();
  QVERIFY(rowsBefore > 0);
  // The next keystroke arrives while the statement runs: events go on, and
  // the cancel stops the statement at the server.
  bool eventsHandled = false;
  // Fires while Requery is still waiting below, which is possible only if the runner lets events
  // through. The runner is the context object, so a timer still pending when it is destroyed does
  // not fire.
  QTimer::singleShot(200, &runner, [&] {
    eventsHandled = true;
    QVERIFY(q().Busy());
    // The rows of before stay to be looked at, without a current one.
    QCOMPARE(q().RowCount(), rowsBefore);
    QCOMPARE(q().FieldValueAt(0, m_module->ZQuery1SURNAME->Index()).toString(), u"Becker"_s);
    QCOMPARE(q().CurrentRow(), -1);
    runner.cancel();
  });
  // Requery returns by exception when it is cancelled. The type matters, since a caller has to
  // tell a cancel from a real database error.
  QVERIFY_THROWS_EXCEPTION(db::OperationCancelled, q().Requery());
  QVERIFY(eventsHandled);
  QVERIFY(!q().Busy());
  // The old rows were kept only while the statement ran; after the cancel the set is empty until
  // the next Requery.
  QCOMPARE(q().RowCount(), 0);
  // The attachment goes on: the next search runs on it.
  applyFilter(u"mül"_s, data::MatchMode::StartsWith);
  QCOMPARE(q().RecordCount(), 1);
  QCOMPARE(m_module->ZQuery1SURNAME->AsString(), u"Müller"_s);
}

// A cancel that comes when the search is already finished must have no later effect. Were it kept
// pending, the search for "kessler" would be stopped instead of showing its three addresses.
void TestFind::aCancelWhileNothingRunsDoesNotHitTheNextSearch() {
  db::OffThreadRunner runner(*m_module->ZConnectionMain);
  q().setRefreshRunner([&](const std::function<void()>& work) { runner.run(work); });
  applyFilter(u"mül"_s, data::MatchMode::StartsWith);
  runner.cancel();  // too late: nothing runs
  m_module->ZConnectionMain->attachment();
  applyFilter(u"kessler"_s, data::MatchMode::StartsWith);
  QCOMPARE(q().RecordCount(), 3);
}

void TestFind::anErrorOtherThanTheCancelIsReported() {
  db::OffThreadRunner runner(*m_module->ZConnectionMain);
  q().setRefreshRunner([&](const std::function<void()>& work) { runner.run(work); });
  q().setFilter(u"NO_SUCH_COLUMN = 1"_s);
  bool thrown = false;
  // The error arises in the work handed to the runner and has to reach the caller of Requery with
  // its message. The cancel is caught first so that it cannot pass as an ordinary database error;
  // thrown stays false if nothing was thrown or the message does not name the column.
  try {
    q().Requery();
  } catch (const db::OperationCancelled&) {
    QFAIL("reported as cancelled");
  } catch (const db::DatabaseError& e) {
    thrown = e.message().contains(u"NO_SUCH_COLUMN"_s);
  }
  QVERIFY(thrown);
}

namespace {

QList<qint64> sortedIds(QList<qint64> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// The words may match in different columns, but it must be one address that has them all. "anna"
// and "kassel" each find addresses, yet no single one has both, so the result is empty.
void TestFind::severalWords_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("contains");
  QTest::addColumn<QList<qint64>>("expected");
  QTest::newRow("forename surname") << u"anna becker"_s << false << QList<qint64>{101};
  QTest::newRow("surname forename") << u"becker anna"_s << false << QList<qint64>{101};
  QTest::newRow("case and accents") << u"ANNA BÉCKER"_s << false << QList<qint64>{101};
  QTest::newRow("blanks between") << u"  anna    beck "_s << false << QList<qint64>{101};
  QTest::newRow("company and surname") << u"kessler koch"_s << false << QList<qint64>{108};
  QTest::newRow("company and city") << u"kessler kassel"_s << false << QList<qint64>{102, 108, 126};
  QTest::newRow("e-mail and city") << u"felix.mue münch"_s << false << QList<qint64>{106};
  QTest::newRow("name and phone") << u"lukas 0177 365"_s << false << QList<qint64>{102};
  QTest::newRow("name and post code") << u"koch 341"_s << false << QList<qint64>{108};
  QTest::newRow("one word matches nothing") << u"anna kassel"_s << false << QList<qint64>{};
  QTest::newRow("each word anywhere, contains") << u"ECKE NNA"_s << true << QList<qint64>{101};
  QTest::newRow("contains, company and city") << u"bau assel"_s << true << QList<qint64>{102, 108, 126};
  QTest::newRow("contains, nothing") << u"ecke assel"_s << true << QList<qint64>{};
}

// Every word must match, each in any of the searched columns or contacts,
// in the order of what matched and in an order the user chose.
void TestFind::severalWords() {
  QFETCH(QString, text);
  QFETCH(bool, contains);
  QFETCH(QList<qint64>, expected);
  // Texts such as "lukas 0177 365" contain part of a number and are looked up among the stored
  // phone forms, which must be up to date.
  data::catchUpPhoneIndex(*m_module->ZConnectionMain);
  const auto mode = contains ? data::MatchMode::Contains : data::MatchMode::StartsWith;
  applyFilter(text, mode);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
  // From here on Order() is not empty, so the same applyFilter call builds the search for a chosen
  // order.
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
  applyFilter(text, mode);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
  const QStringList surnames = shownValues(q(), m_module->ZQuery1SURNAME);
  QStringList inOrder = surnames;
  // Checks the sequence against Qt's own locale-aware comparison, so no surname lists are needed
  // in the data rows.
  std::sort(inOrder.begin(), inOrder.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  QCOMPARE(surnames, inOrder);
  // Also where the contacts that match are too many to list by key.
  m_contactLimit = 0;
  applyFilter(text, mode);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
}

// A number yields up to three forms: international, national without prefix, and national with the
// trunk prefix. "0151 / 234-567" in Germany loses its separators and leading 0 to give 151234567,
// from which +49151234567 and 0151234567 follow. The order of the forms is part of the
// expectation.
void TestFind::phoneForms_data() {
  QTest::addColumn<QString>("content");
  QTest::addColumn<QString>("country");
  QTest::addColumn<QStringList>("forms");
  QTest::newRow("international, at home")
      << u"+49 151 75167501"_s << u"Germany"_s
      << QStringList{u"+4915175167501"_s, u"15175167501"_s, u"015175167501"_s};
  QTest::newRow("national, the country in German")
      << u"0151 / 234-567"_s << u"Deutschland"_s
      << QStringList{u"+49151234567"_s, u"151234567"_s, u"0151234567"_s};
  QTest::newRow("national, Austria") << u"0650 6307422"_s << u"Austria"_s
                                     << QStringList{u"+436506307422"_s, u"6506307422"_s, u"06506307422"_s};
  QTest::newRow("ISO code") << u"(0)151 234567"_s << u"de"_s
                            << QStringList{u"+49151234567"_s, u"151234567"_s, u"0151234567"_s};
  // Seen from Germany only the country code is taken off, with no form that begins with 0.
  QTest::newRow("abroad: no trunk prefix")
      << u"+41 44 1234567"_s << u"Germany"_s << QStringList{u"+41441234567"_s, u"441234567"_s};
  // Without a country there is no code to put in front, so only the digits as written are kept.
  QTest::newRow("no country: as written") << u"0151 234567"_s << QString() << QStringList{u"0151234567"_s};
  QTest::newRow("no country, international")
      << u"+49 151 234567"_s << QString() << QStringList{u"+49151234567"_s, u"151234567"_s};
  // Content that is not a number gives no form at all, and so no entry to find it by as a phone
  // number.
  QTest::newRow("e-mail") << u"anna.becker@netzpost.de"_s << u"Germany"_s << QStringList{};
  QTest::newRow("words") << u"Kessler Bau"_s << u"Germany"_s << QStringList{};
  QTest::newRow("empty") << QString() << u"Germany"_s << QStringList{};
}

void TestFind::phoneForms() {
  QFETCH(QString, content);
  QFETCH(QString, country);
  QFETCH(QStringList, forms);
  QCOMPARE(data::phoneForms(content, country), forms);
}

// A search matches when its digits begin one of the stored forms. "0151 7516" becomes 01517516,
// the start of 015175167501, and 0049 counts as +49. "0151 7517" differs in the eighth digit and
// finds nothing. Austrian numbers are stored under +43, so +49 650 finds none.
void TestFind::phoneNumbers_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<qint64>>("expected");
  // Felix Müller (106, Germany) has +49 151 75167501.
  QTest::newRow("national with trunk prefix") << u"0151 7516"_s << QList<qint64>{106};
  QTest::newRow("digits run together") << u"1517516"_s << QList<qint64>{106};
  QTest::newRow("international") << u"+491517516"_s << QList<qint64>{106};
  QTest::newRow("international, blanks") << u"+49 151 7516"_s << QList<qint64>{106};
  QTest::newRow("international by 00") << u"0049 151-7516"_s << QList<qint64>{106};
  QTest::newRow("with a slash") << u"0151/75167"_s << QList<qint64>{106};
  // Petra Lehmann (121) and Emil Pohl (142) are in Austria: +43 650 ...
  QTest::newRow("trunk prefix of Austria") << u"0650"_s << QList<qint64>{121, 142};
  QTest::newRow("national of Austria") << u"0650 630"_s << QList<qint64>{121};
  QTest::newRow("wrong country code") << u"+49 650"_s << QList<qint64>{};
  QTest::newRow("Luxembourg, international") << u"+352 691"_s << QList<qint64>{141};
  QTest::newRow("another number") << u"0151 7517"_s << QList<qint64>{};
}

// Numbers compare as numbers, by the forms the index keeps, in both orders.
void TestFind::phoneNumbers() {
  QFETCH(QString, text);
  QFETCH(QList<qint64>, expected);
  data::catchUpPhoneIndex(*m_module->ZConnectionMain);
  QVERIFY(!data::phoneIndexBehind(*m_module->ZConnectionMain));
  applyFilter(text, data::MatchMode::StartsWith);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
  q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::DescendingOrder));
  applyFilter(text, data::MatchMode::StartsWith);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
  // A number gives the same addresses in this mode as well; "0650" must not bring in further ones.
  applyFilter(text, data::MatchMode::Contains);
  QCOMPARE(sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID)), expected);
}

// Rows written by any writer, here plain SQL as another tool would send it,
// are noted by the database and entered on the next catch-up: a new contact,
// a changed number, an address moved to another country, a deleted contact.
void TestFind::thePhoneIndexFollowsEveryWriter() {
  db::Connection& c = *m_module->ZConnectionMain;
  data::catchUpPhoneIndex(c);
  QVERIFY(!data::phoneIndexBehind(c));
  // Runs the search against the index as it is now. It does not catch up by itself, so each step
  // below does that first.
  auto found = [this](const QString& text) {
    applyFilter(text, data::MatchMode::StartsWith);
    return sortedIds(shownIds(q(), m_module->ZQuery1ADRESSID));
  };
  // Anna Becker, Giessen, Germany.
  QVariantList returned;
  // RETURNING hands back the key the database drew, which the later statements need to address
  // this contact.
  c.ExecuteDirect(
      u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (101, 'Phone', ?) RETURNING CONTACTID"_s,
      {u"0641 998877"_s}, &returned);
  const qint64 contact = returned.value(0).toLongLong();
  QVERIFY(data::phoneIndexBehind(c));
  data::catchUpPhoneIndex(c);
  QVERIFY(!data::phoneIndexBehind(c));
  QCOMPARE(found(u"+49 641 998"_s), QList<qint64>{101});
  QCOMPARE(found(u"641998"_s), QList<qint64>{101});
  c.ExecuteDirect(u"UPDATE CONTACT SET CONTENT1 = ? WHERE CONTACTID = ?"_s,
                  {u"0641 112233"_s, QVariant::fromValue(contact)});
  // Catching up must remove the forms of the old number as well as add the new ones, so 641998 no
  // longer finds anything.
  data::catchUpPhoneIndex(c);
  QCOMPARE(found(u"641998"_s), QList<qint64>{});
  QCOMPARE(found(u"0641 1122"_s), QList<qint64>{101});
  // Read in Austria, "0641 112233" is an Austrian number.
  c.ExecuteDirect(u"UPDATE ADRESS SET COUNTRY = ? WHERE ADRESSID = 101"_s, {u"Österreich"_s});
  data::catchUpPhoneIndex(c);
  // Only the international form depends on the country: +49 641 becomes +43 641, while 0641 1122
  // is found as before.
  QCOMPARE(found(u"+49 641 1122"_s), QList<qint64>{});
  QCOMPARE(found(u"0043 641 1122"_s), QList<qint64>{101});
  QCOMPARE(found(u"0641 1122"_s), QList<qint64>{101});
  c.ExecuteDirect(u"DELETE FROM CONTACT WHERE CONTACTID = ?"_s, {QVariant::fromValue(contact)});
  // The stored forms are gone as soon as the contact is deleted, even before the next catch-up.
  QCOMPARE(
      c.SelectRows(u"SELECT COUNT(*) FROM CONTACTPHONE WHERE CONTACTID = ?"_s, {QVariant::fromValue(contact)})
          .value(0)
          .value(0)
          .toInt(),
      0);
  data::catchUpPhoneIndex(c);
  QCOMPARE(found(u"0043 641 1122"_s), QList<qint64>{});
}

// A several-word or number search reads indexes only, never the whole
// address table.
void TestFind::severalWordsAreServedByIndexes() {
  data::catchUpPhoneIndex(*m_module->ZConnectionMain);
  // A name, either way round, is read from its full-name index first.
  applyFilter(u"anna beck"_s, data::MatchMode::StartsWith);
  // The two words may be forename and surname or the reverse, so the plan must use one index for
  // each reading.
  QVERIFY2(q().Plan().contains(u"ORDER ADRESS_FORENAME_SURNAME_CI"_s), qPrintable(q().Plan()));
  QVERIFY2(q().Plan().contains(u"ORDER ADRESS_SURNAME_FORENAME_CI"_s), qPrintable(q().Plan()));
  // Each text is tried in three forms: in the order of what matched, in a chosen order, and in
  // that order with contacts that are too many to list.
  for (const QString& text : {u"anna becker"_s, u"becker 0177 725"_s, u"0151 7516"_s}) {
    applyFilter(text, data::MatchMode::StartsWith);
    QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(text + u": "_s + q().Plan()));
    q().setOrder(data::linguisticOrder(u"SURNAME"_s, true, Qt::AscendingOrder));
    applyFilter(text, data::MatchMode::StartsWith);
    QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(text + u": "_s + q().Plan()));
    m_contactLimit = 0;
    applyFilter(text, data::MatchMode::StartsWith);
    QVERIFY2(!q().Plan().contains(u"NATURAL"_s), qPrintable(text + u": "_s + q().Plan()));
    // Both settings go back so that the next text starts again without a chosen order and with the
    // usual limit.
    m_contactLimit = 1000;
    q().setOrder({});
  }
}

// The QCoreApplication started here supplies the event handling that the timer and the runner in
// the cancel test depend on.
QTEST_GUILESS_MAIN(TestFind)
#include "tst_find.moc"
