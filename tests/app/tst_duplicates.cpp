/*
 * Exercises the search for duplicate addresses and their merging against a real database, from
 * single matching rules up to clicks in the dialogs. Before a test runs, a template database is
 * copied afresh and emptied of addresses and contacts; the test then adds its own. Some tests call
 * the finder and the merge directly, others open the main window over the same data module. The
 * keys returned by add() tie rows to the pairs found, and the row versions read by the search go
 * on to the merge, which must refuse once a row has changed. Outcomes are mostly read back from
 * the tables by SQL.
 */
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "data/addressextras.h"
#include "data/addressmerge.h"
#include "appfolder.h"
#include "commitfault.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "widgets/dbgrid.h"
#include "data/duplicatefinder.h"
#include "app/duplicatesdialog.h"
#include "exchange/importfile.h"
#include "exchange/importjob.h"
#include "app/mergeaddressesdialog.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"
#include "widgettestsupport.h"

using namespace Qt::StringLiterals;

// Registers the type with Qt's meta-type system, through which the data table of the merge test
// hands its columns to QFETCH.
Q_DECLARE_METATYPE(data::AddressExtras)

namespace data {
// QCOMPARE finds this overload through the namespace of its argument, so it has to stay in data.
// The test framework frees the returned array. An unset field prints like an empty one: a missing
// photo reads "0 bytes".
char* toString(const AddressExtras& e) {
  return QTest::toString(
      u"birthday %1, notes \"%2\", photo of %3 bytes, groups %4"_s
          .arg(e.birthday.value_or(QDate()).toString(Qt::ISODate), e.notes.value_or(QString()))
          .arg(e.photo.value_or(QByteArray()).size())
          .arg(e.groups.value_or(QStringList()).join(u", "_s)));
}
}  // namespace data

namespace {

// An address as a test spells it out. Rows are built by position, as in Person{"Anna", "Becker",
// {}, {"Phone=112"}}, so reordering the members would silently turn surnames into cities.
struct Person {
  QString forename, surname, city;
  QStringList contacts;  // "Title=Content1"
};

using Pair = QPair<qint64, qint64>;

// Sets all four fields even when given nothing: extrasOf({}, {}, {}, {}) holds a null date and
// empty values, not absent ones. The tests expect the same from readAddressExtras() for an address
// without extras.
data::AddressExtras extrasOf(const QDate& birthday, const QString& notes, const QByteArray& photo,
                             const QStringList& groups) {
  return {birthday, notes, photo, groups};
}

// A radio button takes a click on its mark or its text only, not anywhere in
// the cell it fills.
void clickMark(QAbstractButton* button) {
  // Half the height serves as the distance from the left edge too. A button 300 wide and 24 high
  // is clicked at (12, 12), on its mark, while the default click at its centre (150, 12) could
  // land on blank space.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

}  // namespace

// Finding and merging duplicate addresses, on the program's own database:
// the finder and the merge directly, and the dialogs in the main window.
class TestDuplicates : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls initTestCase() once before the tests, and init() and cleanup() around every run
  // of a test, so also around each row of a _data table. No row sees what the one before it wrote.
  void initTestCase();
  void init();
  void cleanup();

  void eachRuleFindsItsPair_data();
  void eachRuleFindsItsPair();
  void theLikeliestPairsComeFirst();
  void aLimitListsTheLikeliestAndSaysThereMayBeMore();
  void largeGroupsCostNeighboursNotSquares();
  void groupsOfMoreThanTwoAreReadWhole();

  void mergeKeepsEveryContactOnce();
  void mergeCarriesTheOthersBirthdayNotesPhotoAndGroups_data();
  void mergeCarriesTheOthersBirthdayNotesPhotoAndGroups();
  void aFailedCommitLeavesBothAddressesAsTheyWere();
  void anotherUsersChangeStopsTheMerge_data();
  void anotherUsersChangeStopsTheMerge();

  void theDialogListsAndTheSideBySideViewMergesTheChosenFields();
  void aConflictInTheDialogIsShownAndChangesNothing();
  void importingAPhoneExportTwiceAndMergingLeavesOneOfEach();

 private:
  // Valid between init() and cleanup() only, while m_module exists. The connection is not const,
  // so that the const helpers below can query through it.
  db::Connection& connection() const { return *m_module->ZConnectionMain; }
  qint64 add(const Person& person);
  QList<Pair> pairsOf(const data::DuplicateSearch& search, unsigned rules) const;
  QStringList contactsOf(qint64 id) const;
  QVariantList addressRow(qint64 id) const;
  qint64 count(const QString& table) const;
  void openWindow();
  DuplicatesDialog* openDuplicates();

  // Declared first and so destroyed last: the folder is deleted with this object, and the template
  // and the application folder both lie in it.
  QTemporaryDir m_dir;
  // The application folder is shared by the tests; init() replaces the database inside it.
  QString m_folder;
  QString m_template;
  // Declared ahead of the window, so that the window goes first even when the members are
  // destroyed without cleanup().
  std::unique_ptr<TQuorinBRDataModule> m_module;
  std::unique_ptr<TBVFormMain> m_window;
};

void TestDuplicates::initTestCase() {
  // Makes QStandardPaths answer with test locations, so paths obtained from it do not lead to the
  // user's own data.
  QStandardPaths::setTestModeEnabled(true);
  // The Firebird client can take its password from this variable; a value left in the developer's
  // shell could change how the tests log in.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  // The program's database is made once and copied for each test.
  m_template = testsupport::seededDatabase(m_dir.filePath(u"template"_s));
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s));
}

void TestDuplicates::init() {
  QSettings().clear();
  // QFile::copy() does not overwrite. With the last test's database still in place the copy below
  // would fail, and init() with it.
  QFile::remove(testsupport::databaseIn(m_folder));
  QVERIFY(QFile::copy(m_template, testsupport::databaseIn(m_folder)));
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  connection().Connect();
  // Each test makes the addresses it looks for; the demo rows would only
  // add pairs of their own.
  connection().ExecuteDirect(u"DELETE FROM CONTACT"_s);
  // Contacts go before the addresses they refer to by ADRESSID.
  connection().ExecuteDirect(u"DELETE FROM ADRESS"_s);
}

// The window shows the module's datasets, so it has to go first. Tests that open no window leave
// the pointer null, which reset() accepts. The module must be gone before the next init() replaces
// the database file.
void TestDuplicates::cleanup() {
  m_window.reset();
  m_module.reset();
  QSettings().clear();
}

// Inserts the address and its contacts and returns the new key, which RETURNING delivers in the
// first column of the result. The contacts are inserted in list order, which the comparisons with
// contactsOf() build on.
qint64 TestDuplicates::add(const Person& person) {
  QVariantList returned;
  connection().ExecuteDirect(
      u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES (?, ?, ?) RETURNING ADRESSID"_s,
      {person.forename, person.surname, person.city}, &returned);
  const qint64 id = returned.value(0).toLongLong();
  for (const QString& contact : person.contacts) {
    // Splits at the first '='; each entry needs one. Blanks are kept: "E-Mail= anna" gives the
    // title "E-Mail" and the content " anna", which a row of eachRuleFindsItsPair relies on.
    const qsizetype eq = contact.indexOf(u'=');
    connection().ExecuteDirect(u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (?, ?, ?)"_s,
                               {id, contact.left(eq), contact.mid(eq + 1)});
  }
  return id;
}

// Takes pairs whose rules are exactly those given, in the order of the search. A pair that shares
// name and phone is not listed under SameName alone.
QList<Pair> TestDuplicates::pairsOf(const data::DuplicateSearch& search, unsigned rules) const {
  QList<Pair> pairs;
  for (const data::DuplicatePair& p : search.pairs) {
    if (p.rules == rules) pairs.append({p.first, p.second});
  }
  return pairs;
}

// Rebuilds the "Title=Content1" form of Person::contacts, ordered by key, so that a result can be
// compared with what a test passed to add().
QStringList TestDuplicates::contactsOf(qint64 id) const {
  QStringList contacts;
  for (const QVariantList& row : connection().SelectRows(
           u"SELECT TITLE, CONTENT1 FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID"_s, {id}))
    contacts.append(row.value(0).toString() + u'=' + row.value(1).toString());
  return contacts;
}

// For a key that is gone, value(0) of the empty result is an empty list; the tests read isEmpty()
// as "deleted". The tests also use the positions: 2 is the city.
QVariantList TestDuplicates::addressRow(qint64 id) const {
  return connection()
      .SelectRows(u"SELECT FORENAME, SURNAME, CITY, COUNTRY FROM ADRESS WHERE ADRESSID = ?"_s, {id})
      .value(0);
}

// A table name cannot be bound as a parameter, so it is joined into the statement; pass fixed
// names.
qint64 TestDuplicates::count(const QString& table) const {
  return connection().SelectRows(u"SELECT COUNT(*) FROM "_s + table).value(0).value(0).toLongLong();
}

void TestDuplicates::openWindow() {
  m_window = CreateMainWindow();
  m_window->show();
  // A failing QVERIFY leaves this helper but not the test that called it; the test is marked as
  // failed and still runs on.
  QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Opens the dialog through its menu action and waits for the first search to end. It returns null
// at any step that fails, because QVERIFY cannot be used in a function that returns a value;
// callers have to check the result.
DuplicatesDialog* TestDuplicates::openDuplicates() {
  auto* action = m_window->findChild<QAction*>(u"FindDuplicatesAction"_s);
  // The action must also be listed in the Edit menu; one that merely exists would be out of a
  // user's reach.
  if (!action || !m_window->editMenu()->actions().contains(action)) return nullptr;
  action->trigger();
  auto* dialog = m_window->findChild<DuplicatesDialog*>(u"DuplicatesDialog"_s);
  if (!dialog) return nullptr;
  if (!QTest::qWaitForWindowExposed(dialog)) return nullptr;
  // The search starts once the dialog is shown and runs off the window's thread.
  const bool done = QTest::qWaitFor(
      [dialog] {
        // Waits for the resting state of the buttons as well as the end of the search, since the
        // tests go on to click in the dialog. After 20 seconds it gives up.
        return !dialog->searching() && dialog->searchButton()->isEnabled() &&
               dialog->cancelButton()->isHidden();
      },
      20000);
  return done ? dialog : nullptr;
}

void TestDuplicates::eachRuleFindsItsPair_data() {
  QTest::addColumn<Person>("one");
  QTest::addColumn<Person>("other");
  QTest::addColumn<uint>("rules");  // 0: no pair

  // The second surname also ends in a blank and the cities differ: neither may keep the pair from
  // being found.
  QTest::newRow("name, case and accents aside")
      << Person{u"Jürgen"_s, u"Müller"_s, u"Köln"_s, {}} << Person{u"JURGEN"_s, u"muller "_s, u"Bonn"_s, {}}
      << uint(data::SameName);
  // The accent rule turns ü into u, not into ue, so "jurgen" and "juergen" stay apart.
  QTest::newRow("umlaut written out is another name")
      << Person{u"Jürgen"_s, u"Müller"_s, {}, {}} << Person{u"Juergen"_s, u"Mueller"_s, {}, {}} << 0u;
  QTest::newRow("same surname, other forename")
      << Person{u"Anna"_s, u"Becker"_s, {}, {}} << Person{u"Hanna"_s, u"Becker"_s, {}, {}} << 0u;
  // The two titles are spelled differently and the second address starts with a blank, so both
  // have to be normalised before comparing.
  QTest::newRow("e-mail, case aside")
      << Person{u"Anna"_s, u"Becker"_s, {}, {u"Email=Anna.Becker@Example.org"_s}}
      << Person{u"A."_s, u"Schmidt"_s, {}, {u"E-Mail= anna.becker@example.ORG"_s}} << uint(data::SameEmail);
  QTest::newRow("e-mail without the kind, by its @")
      << Person{u"Anna"_s, u"Becker"_s, {}, {u"privat=ab@example.org"_s}}
      << Person{u"Ann"_s, u"Beck"_s, {}, {u"Email=AB@example.org"_s}} << uint(data::SameEmail);
  // Without separators these are +491511234567 and 00491511234567, so a leading 00 has to count as
  // a plus sign. The titles differ as well, and the second person has no surname.
  QTest::newRow("phone digits") << Person{u"Anna"_s, u"Becker"_s, {}, {u"Handy=+49 (151) 123-4567"_s}}
                                << Person{u"Mama"_s, {}, {}, {u"Phone=0049 151 1234567"_s}}
                                << uint(data::SamePhone);
  // Both come down to the digits 112, too few to tell people apart.
  QTest::newRow("short numbers are not compared")
      << Person{u"Anna"_s, u"Becker"_s, {}, {u"Phone=112"_s}}
      << Person{u"Bob"_s, u"Brown"_s, {}, {u"Phone=1-1-2"_s}} << 0u;
  QTest::newRow("an e-mail is no phone number")
      << Person{u"Anna"_s, u"Becker"_s, {}, {u"Email=123456@example.org"_s}}
      << Person{u"Bob"_s, u"Brown"_s, {}, {u"Phone=123456"_s}} << 0u;
  // Three matching rules give one pair with three bits set, not three pairs.
  QTest::newRow("all three")
      << Person{u"Anna"_s, u"Becker"_s, {}, {u"Email=anna@example.org"_s, u"Handy=+49 151 1234567"_s}}
      << Person{u"anna"_s, u"BECKER"_s, {}, {u"Email=ANNA@example.org"_s, u"Handy=+491511234567"_s}}
      << uint(data::SameName | data::SameEmail | data::SamePhone);
  // Neither has a forename or surname; two empty names must not match each other, and a shared
  // city is no rule.
  QTest::newRow("a company alone is no name")
      << Person{{}, {}, u"Berlin"_s, {}} << Person{{}, {}, u"Berlin"_s, {}} << 0u;
}

// Address one is added first and has the lower key, so it is expected as the first of the pair. A
// row with rules 0 ends early, since there is no pair to look into.
void TestDuplicates::eachRuleFindsItsPair() {
  QFETCH(Person, one);
  QFETCH(Person, other);
  QFETCH(uint, rules);
  const qint64 a = add(one);
  const qint64 b = add(other);
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  if (rules == 0) {
    QCOMPARE(found.pairs.size(), 0);
    return;
  }
  // On a wrong size QCOMPARE leaves the test, so the element accesses below do not run on an empty
  // list.
  QCOMPARE(found.pairs.size(), 1);
  QCOMPARE(found.pairs[0].first, a);
  QCOMPARE(found.pairs[0].second, b);
  QCOMPARE(found.pairs[0].rules, rules);
  // The surname has to come back as stored, not in the folded form used for matching. A key
  // missing from the result would yield a default entry, whose surname or version fails here.
  QCOMPARE(found.addresses.value(a).surname, one.surname);
  QVERIFY(found.addresses.value(a).version.isValid());
  QVERIFY(!found.limited);
}

// Makes one pair for each combination of rules in the ranking and expects the search to list them
// in ranking order.
void TestDuplicates::theLikeliestPairsComeFirst() {
  // Added least likely first, so the order cannot come from the keys.
  const QList<unsigned> ranking = data::duplicateRanking();
  QHash<unsigned, Pair> made;
  for (qsizetype i = ranking.size() - 1; i >= 0; --i) {
    const unsigned rules = ranking[i];
    const QString tag = QString::number(i);
    // Both sides differ in exactly what the rules do not name. For rank 2 without SameName they
    // are "Eva2-1 Roth" and "Eva2-2 Roth"; with it, both are "Eva2 Roth". The rank in names, mails
    // and numbers keeps pairs of different ranks from matching each other.
    auto person = [&](int side) {
      Person p;
      p.forename = (rules & data::SameName) ? u"Eva"_s + tag : u"Eva%1-%2"_s.arg(tag).arg(side);
      p.surname = u"Roth"_s;
      if (rules & data::SameEmail) p.contacts.append(u"Email=eva%1@example.org"_s.arg(tag));
      if (rules & data::SamePhone) p.contacts.append(u"Phone=+49 30 77700%1"_s.arg(tag));
      return p;
    };
    const qint64 a = add(person(1));
    const qint64 b = add(person(2));
    made.insert(rules, {a, b});
  }
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  QCOMPARE(found.pairs.size(), ranking.size());
  for (qsizetype i = 0; i < ranking.size(); ++i) {
    QCOMPARE(found.pairs[i].rules, ranking[i]);
    QCOMPARE(Pair(found.pairs[i].first, found.pairs[i].second), made.value(ranking[i]));
  }
  // A smaller rank means a likelier pair: all three rules beat name and phone, which beat the name
  // alone.
  QVERIFY(data::duplicateRank(data::SameName | data::SameEmail | data::SamePhone) <
          data::duplicateRank(data::SameName | data::SamePhone));
  QVERIFY(data::duplicateRank(data::SameName | data::SamePhone) < data::duplicateRank(data::SameName));
}

void TestDuplicates::aLimitListsTheLikeliestAndSaysThereMayBeMore() {
  // Two pairs that share a number and a name, and namesakes besides.
  const qint64 a = add({u"Lea"_s, u"Graf"_s, {}, {u"Handy=0151 5550001"_s}});
  const qint64 b = add({u"Lea"_s, u"Graf"_s, {}, {u"Handy=0151 5550001"_s}});
  const qint64 c = add({u"Jan"_s, u"Haas"_s, {}, {u"Handy=0151 5550002"_s}});
  const qint64 d = add({u"Jan"_s, u"Haas"_s, {}, {u"Handy=0151-5550002"_s}});
  // Four namesakes make six weaker pairs, which compete with the two strong ones for the two
  // places.
  for (int i = 0; i < 4; ++i) add({u"Uwe"_s, u"Vogel"_s, {}, {}});
  data::DuplicateFinder finder(connection());
  finder.setLimit(2);
  const data::DuplicateSearch found = finder.find();
  QVERIFY(found.limited);
  // Both pairs have the same rules, so their order is left open: they are sorted before the
  // comparison.
  QList<Pair> likeliest = pairsOf(found, data::SameName | data::SamePhone);
  std::sort(likeliest.begin(), likeliest.end());
  QCOMPARE(likeliest, (QList<Pair>{{a, b}, {c, d}}));
  QCOMPARE(found.pairs.size(), 2);

  finder.setLimit(data::DuplicateFinder::kDefaultLimit);
  const data::DuplicateSearch all = finder.find();
  QVERIFY(!all.limited);
  // Four namesakes: every pair of them.
  QCOMPARE(pairsOf(all, data::SameName).size(), 6);
}

void TestDuplicates::largeGroupsCostNeighboursNotSquares() {
  // Thirty namesakes: a bounded number of them is read, and each is paired
  // with the few before it, not with all.
  constexpr int n = 30;
  for (int i = 0; i < n; ++i) add({u"Paul"_s, u"Wolf"_s, {}, {}});
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  constexpr int k = data::DuplicateFinder::kNeighbours;
  constexpr int m = std::min(n, data::DuplicateFinder::kGroupMembers);
  // Of the m members read, the first k have 0, 1, ... k - 1 members before them, together k * (k -
  // 1) / 2 pairs; the other m - k have k each. With k = 3 and m = 10 that would be 7 * 3 + 3 = 24.
  QCOMPARE(found.pairs.size(), (m - k) * k + k * (k - 1) / 2);
  // All pairs would be 30 * 29 / 2 = 435. This fails if the finder's constants grow so far that
  // thirty namesakes no longer show the bound.
  QVERIFY(found.pairs.size() < n * (n - 1) / 2);
}

void TestDuplicates::groupsOfMoreThanTwoAreReadWhole() {
  // Three spellings of one number and of one e-mail address, each at three
  // addresses of other names.
  QList<qint64> phones, mails;
  // The names come out as "P+4 Eins0", "P00 Eins1" and "P(0 Eins2", so the number is all these
  // three share.
  for (const QString& number : {u"+49 30 1234567"_s, u"0049-30-1234567"_s, u"(0049) 30/123 45 67"_s})
    phones << add(
        {u"P"_s + number.left(2), u"Eins"_s + QString::number(phones.size()), {}, {u"Phone="_s + number}});
  for (const QString& mail : {u"Team@Example.org"_s, u"team@example.org"_s, u"TEAM@EXAMPLE.ORG"_s})
    mails << add({u"M"_s, u"Zwei"_s + QString::number(mails.size()), {}, {u"E-Mail="_s + mail}});
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  // Neighbours come before pairs further apart: 0-1 and 1-2, then 0-2. A search that went member
  // by member would give 0-1, 0-2, 1-2 and fail.
  QCOMPARE(pairsOf(found, data::SamePhone),
           (QList<Pair>{{phones[0], phones[1]}, {phones[1], phones[2]}, {phones[0], phones[2]}}));
  QCOMPARE(pairsOf(found, data::SameEmail),
           (QList<Pair>{{mails[0], mails[1]}, {mails[1], mails[2]}, {mails[0], mails[2]}}));
  QCOMPARE(found.pairs.size(), 6);
}

// Two of the other address's four contacts are respellings of kept ones, by case, blanks or the
// form of the number, and are dropped; the other two move. That leaves 2 + 2 = 4 in the whole
// table, so the dropped ones may not stay behind as orphans.
void TestDuplicates::mergeKeepsEveryContactOnce() {
  const qint64 keep =
      add({u"Anna"_s, u"Becker"_s, u"Gießen"_s, {u"Email=anna@example.org"_s, u"Handy=+49 151 1234567"_s}});
  const qint64 drop = add({u"anna"_s,
                           u"becker"_s,
                           {},
                           {u"Email=ANNA@Example.org "_s, u"Phone=0049 151 123 45 67"_s,
                            u"Phone=030 555666"_s, u"Email=anna@work.example"_s}});
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  QCOMPARE(found.pairs.size(), 1);
  // Passing the kept address its own values leaves its columns alone, so the city is still there
  // at the end.
  QVariantList values = data::readMergeAddress(connection(), keep).values;
  const data::MergeResult result = data::mergeAddresses(connection(), keep, found.addresses[keep].version,
                                                        drop, found.addresses[drop].version, values);
  QCOMPARE(result.contactsMoved, 2);
  QCOMPARE(result.contactsDropped, 2);
  // The kept spellings and titles win: "Handy" stays although the other address called the number
  // "Phone". Moved contacts follow in their old order.
  QCOMPARE(contactsOf(keep), (QStringList{u"Email=anna@example.org"_s, u"Handy=+49 151 1234567"_s,
                                          u"Phone=030 555666"_s, u"Email=anna@work.example"_s}));
  QVERIFY(addressRow(drop).isEmpty());
  QCOMPARE(count(u"CONTACT"_s), 4);
  QCOMPARE(addressRow(keep).value(2).toString(), u"Gießen"_s);
}

void TestDuplicates::mergeCarriesTheOthersBirthdayNotesPhotoAndGroups_data() {
  QTest::addColumn<data::AddressExtras>("kept");
  QTest::addColumn<data::AddressExtras>("other");
  QTest::addColumn<data::AddressExtras>("merged");
  const QByteArray keptPhoto("\x89PNG kept", 10);
  const QByteArray otherPhoto("\xff\xd8\xff other", 9);
  const data::AddressExtras none = extrasOf({}, {}, {}, {});
  const data::AddressExtras full =
      extrasOf(QDate(1980, 2, 29), u"Met at the fair."_s, otherPhoto, {u"Verein"_s, u"Familie"_s});
  // Everything comes from the other address. The groups go in as Verein, Familie and are expected
  // back in alphabetical order.
  QTest::newRow("the kept one has none")
      << none << full
      << extrasOf(QDate(1980, 2, 29), u"Met at the fair."_s, otherPhoto, {u"Familie"_s, u"Verein"_s});
  // Where both have a value, the kept birthday and photo win, the notes are joined with an empty
  // line between them, and the groups are united with Verein listed once.
  QTest::newRow("the kept one has its own")
      << extrasOf(QDate(1975, 5, 1), u"Old friend."_s, keptPhoto, {u"Verein"_s, u"Arbeit"_s}) << full
      << extrasOf(QDate(1975, 5, 1), u"Old friend.\n\nMet at the fair."_s, keptPhoto,
                  {u"Arbeit"_s, u"Familie"_s, u"Verein"_s});
  QTest::newRow("the same notes once")
      << extrasOf({}, u"Met at the fair."_s, {}, {u"Familie"_s}) << full
      << extrasOf(QDate(1980, 2, 29), u"Met at the fair."_s, otherPhoto, {u"Familie"_s, u"Verein"_s});
  const data::AddressExtras own = extrasOf(QDate(1975, 5, 1), u"Old friend."_s, keptPhoto, {u"Arbeit"_s});
  // Empty extras on the other side must not blank out what the kept address has.
  QTest::newRow("the other has none") << own << none << own;
}

void TestDuplicates::mergeCarriesTheOthersBirthdayNotesPhotoAndGroups() {
  QFETCH(data::AddressExtras, kept);
  QFETCH(data::AddressExtras, other);
  QFETCH(data::AddressExtras, merged);
  const qint64 keep = add({u"Lena"_s, u"Vogt"_s, u"Kassel"_s, {u"Email=lena@example.org"_s}});
  const qint64 drop = add({u"Lena"_s, u"Vogt"_s, {}, {u"Phone=0561 112233"_s}});
  data::ConnectionSql sql(connection());
  data::writeAddressExtras(sql, keep, kept);
  data::writeAddressExtras(sql, drop, other);
  // The search runs after the extras are written, so the versions it returns belong to the rows as
  // the merge will find them.
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  QCOMPARE(found.pairs.size(), 1);
  data::mergeAddresses(connection(), keep, found.addresses[keep].version, drop, found.addresses[drop].version,
                       data::readMergeAddress(connection(), keep).values);
  QVERIFY(addressRow(drop).isEmpty());
  QCOMPARE(data::readAddressExtras(sql, keep), merged);
  // Reading the deleted address must give nothing at all, so its notes, photo and groups went with
  // it.
  QCOMPARE(data::readAddressExtras(sql, drop), extrasOf({}, {}, {}, {}));
}

void TestDuplicates::aFailedCommitLeavesBothAddressesAsTheyWere() {
  const qint64 keep = add({u"Jonas"_s, u"Fischer"_s, u"Leipzig"_s, {u"Email=jf@example.org"_s}});
  const qint64 drop = add({u"Jonas"_s, u"Fischer"_s, u"Halle"_s, {u"Phone=0341 998877"_s}});
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  QCOMPARE(found.pairs.size(), 1);
  testsupport::commitfault::install(connection());
  // Another attachment looks, and disarms the fault.
  db::Connection other;
  testsupport::configure(other, connection().Database(), false);
  other.Connect();
  testsupport::commitfault::arm(connection(), other);
  // The values are those of the address to be deleted. A merge that took effect would turn the
  // kept city from Leipzig into Halle, so a half-done one shows in the checks below.
  QVariantList values = data::readMergeAddress(other, drop).values;
  bool failed = false;
  try {
    data::mergeAddresses(connection(), keep, found.addresses[keep].version, drop,
                         found.addresses[drop].version, values);
  } catch (const db::DatabaseError& e) {
    failed = true;
    // The text is checked as well, so that some other database error cannot pass for the refused
    // commit.
    QVERIFY2(e.message().contains(testsupport::commitfault::message()), qPrintable(e.message()));
  }
  QVERIFY(failed);
  testsupport::commitfault::disarm(other);
  // The update of the kept address, the moved contact and the delete all
  // went with the refused commit.
  QCOMPARE(addressRow(keep).value(2).toString(), u"Leipzig"_s);
  QCOMPARE(addressRow(drop).value(2).toString(), u"Halle"_s);
  QCOMPARE(contactsOf(keep), QStringList{u"Email=jf@example.org"_s});
  QCOMPARE(contactsOf(drop), QStringList{u"Phone=0341 998877"_s});
  // And the same merge goes through once commits work again.
  data::mergeAddresses(connection(), keep, found.addresses[keep].version, drop, found.addresses[drop].version,
                       values);
  // The merge was accepted with the versions read before the failure, which fits rows that the
  // refused commit left untouched. The city is now that of the deleted address, as the values were
  // read from there.
  QCOMPARE(addressRow(keep).value(2).toString(), u"Halle"_s);
  QVERIFY(addressRow(drop).isEmpty());
  QCOMPARE(contactsOf(keep), (QStringList{u"Email=jf@example.org"_s, u"Phone=0341 998877"_s}));
}

// The column changeKept picks the address the second connection touches, and deleteIt says whether
// that address is deleted or updated.
void TestDuplicates::anotherUsersChangeStopsTheMerge_data() {
  QTest::addColumn<bool>("changeKept");
  QTest::addColumn<bool>("deleteIt");
  QTest::addColumn<QString>("says");
  QTest::newRow("kept address changed") << true << false << u"was changed by another user"_s;
  QTest::newRow("other address changed") << false << false << u"was changed by another user"_s;
  QTest::newRow("other address deleted") << false << true << u"was deleted by another user"_s;
}

void TestDuplicates::anotherUsersChangeStopsTheMerge() {
  QFETCH(bool, changeKept);
  QFETCH(bool, deleteIt);
  QFETCH(QString, says);
  const qint64 keep = add({u"Marie"_s, u"Schneider"_s, u"Dresden"_s, {u"Email=ms@example.org"_s}});
  const qint64 drop = add({u"Marie"_s, u"Schneider"_s, u"Pirna"_s, {u"Handy=0171 3334445"_s}});
  const data::DuplicateSearch found = data::DuplicateFinder(connection()).find();
  QCOMPARE(found.pairs.size(), 1);

  db::Connection other;
  testsupport::configure(other, connection().Database(), false);
  other.Connect();
  const qint64 changed = changeKept ? keep : drop;
  if (deleteIt) {
    other.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, {changed});
    other.ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s, {changed});
  } else {
    other.ExecuteDirect(u"UPDATE ADRESS SET COUNTRY = 'Germany' WHERE ADRESSID = ?"_s, {changed});
  }
  // Read after the other user's change, so for a deleted address the expected list is empty.
  const QStringList keptContacts = contactsOf(keep);
  const QStringList droppedContacts = contactsOf(drop);
  QVariantList values = data::readMergeAddress(connection(), keep).values;
  // Asks for a city the kept address does not have, so a merge that wrote before noticing the
  // conflict would show. The values lie in the order of mergeColumns().
  values[data::mergeColumns().indexOf(u"CITY"_s)] = u"Pirna"_s;
  QString message;
  try {
    data::mergeAddresses(connection(), keep, found.addresses[keep].version, drop,
                         found.addresses[drop].version, values);
  } catch (const db::DatabaseError& e) {
    message = e.message();
  }
  // Without an exception the message stays empty and this fails. It must give the reason, the key
  // of the address that was touched and the fact that nothing was merged.
  QVERIFY2(message.contains(says) && message.contains(QString::number(changed)) &&
               message.contains(u"nothing was merged"_s),
           qPrintable(message));
  QCOMPARE(addressRow(keep).value(2).toString(), u"Dresden"_s);
  QCOMPARE(contactsOf(keep), keptContacts);
  QCOMPARE(contactsOf(drop), droppedContacts);
  if (!deleteIt) QCOMPARE(addressRow(drop).value(2).toString(), u"Pirna"_s);
}

// Walks through the whole merge as a user would: list, side-by-side view, choices, Return, and the
// grids behind. The older address is suggested as the one to keep, and the test deliberately keeps
// the newer one.
void TestDuplicates::theDialogListsAndTheSideBySideViewMergesTheChosenFields() {
  const qint64 older = add({u"Felix"_s, u"Wagner"_s, u"Jena"_s, {u"Email=felix@example.org"_s}});
  // An unrelated address, which must not turn up in a pair and must survive: two addresses remain
  // at the end.
  add({u"Tobias"_s, u"Koch"_s, u"Kassel"_s, {}});
  const qint64 newer =
      add({u"FELIX"_s, u"Wágner"_s, u"Weimar"_s, {u"Email=FELIX@example.org"_s, u"Handy=0170 1231234"_s}});
  connection().ExecuteDirect(u"UPDATE ADRESS SET COUNTRY = 'Germany' WHERE ADRESSID = ?"_s, {newer});
  m_module->ZQuery1->Open();
  m_module->ZQuery2->Open();
  openWindow();
  DuplicatesDialog* dialog = openDuplicates();
  QVERIFY(dialog);
  QCOMPARE(dialog->list()->topLevelItemCount(), 1);
  QTreeWidgetItem* item = dialog->list()->topLevelItem(0);
  QCOMPARE(item->text(0), u"Name, E-mail"_s);
  QCOMPARE(item->text(1), u"Felix Wagner, Jena"_s);
  QCOMPARE(item->text(2), u"FELIX Wágner, Weimar"_s);
  QCOMPARE(dialog->status()->text(),
           u"Pairs of addresses that probably are one person, likeliest first: 1."_s);

  QVERIFY(dialog->mergeButton()->isEnabled());
  QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
  QTRY_VERIFY(dialog->mergeView() && dialog->mergeView()->isVisible());
  MergeAddressesDialog* view = dialog->mergeView();
  const int forename = static_cast<int>(data::mergeColumns().indexOf(u"FORENAME"_s));
  const int city = static_cast<int>(data::mergeColumns().indexOf(u"CITY"_s));
  const int country = static_cast<int>(data::mergeColumns().indexOf(u"COUNTRY"_s));
  // The older one stays; its values are chosen, an empty one takes the other's.
  QVERIFY(view->keepButton(MergeAddressesDialog::Left)->isChecked());
  QCOMPARE(view->valueButton(forename, MergeAddressesDialog::Left)->text(), u"Felix"_s);
  QVERIFY(view->valueButton(forename, MergeAddressesDialog::Left)->isChecked());
  // The older address has no country, so the other side is chosen from the start rather than the
  // empty value.
  QVERIFY(view->valueButton(country, MergeAddressesDialog::Right)->isChecked());
  QCOMPARE(view->valueButton(country, MergeAddressesDialog::Left)->text(), u"(empty)"_s);
  QCOMPARE(view->contactList(MergeAddressesDialog::Right)->count(), 2);
  // The user keeps the newer address but the older one's name, and the newer city.
  clickMark(view->keepButton(MergeAddressesDialog::Right));
  clickMark(view->valueButton(forename, MergeAddressesDialog::Left));
  // Keeping the other address moved the choice of city to its side. Choices that differ from that,
  // like the forename, therefore have to be clicked after the keep button.
  QVERIFY(view->valueButton(city, MergeAddressesDialog::Right)->isChecked());
  clickMark(view->valueButton(country, MergeAddressesDialog::Right));
  QTest::keyClick(view, Qt::Key_Return);
  QTRY_VERIFY(!dialog->mergeView());

  QVERIFY(addressRow(older).isEmpty());
  QCOMPARE(addressRow(newer), (QVariantList{u"Felix"_s, u"Wágner"_s, u"Weimar"_s, u"Germany"_s}));
  // The newer address keeps its own spelling of the e-mail; the older one's, equal but for case,
  // is dropped.
  QCOMPARE(contactsOf(newer), (QStringList{u"Email=FELIX@example.org"_s, u"Handy=0170 1231234"_s}));
  QCOMPARE(dialog->list()->topLevelItemCount(), 0);
  QVERIFY(dialog->status()->text().startsWith(u"Merged."_s));
  // The grids read anew and stand on the address that stayed.
  QCOMPARE(m_module->ZQuery1->RecordCount(), 2);
  QCOMPARE(m_module->ZQuery1ADRESSID->Value().toLongLong(), newer);
  QCOMPARE(m_module->ZQuery1FORENAME->AsString(), u"Felix"_s);
  QCOMPARE(m_module->ZQuery2->RecordCount(), 2);
  QCOMPARE(m_window->DBGrid1->currentIndex().row(), m_module->ZQuery1->CurrentRow());
  QVERIFY(widgettest::app()->takeErrors().isEmpty());
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close), Qt::LeftButton);
  // Closing has to delete the dialog, not just hide it, or it would still be found as a child of
  // the window.
  QTRY_VERIFY(!m_window->findChild<DuplicatesDialog*>());
}

// The view is open with the versions from the search when a second connection changes the address
// to be deleted. Return must then produce one message and no merge, and a fresh search has to make
// the same pair mergeable again.
void TestDuplicates::aConflictInTheDialogIsShownAndChangesNothing() {
  const qint64 a = add({u"Sophie"_s, u"Klein"_s, u"Bremen"_s, {u"Handy=0160 2223334"_s}});
  const qint64 b = add({u"Sophie"_s, u"Klein"_s, u"Bremen"_s, {u"Handy=0160 2223334"_s}});
  m_module->ZQuery1->Open();
  m_module->ZQuery2->Open();
  openWindow();
  DuplicatesDialog* dialog = openDuplicates();
  QVERIFY(dialog);
  QCOMPARE(dialog->list()->topLevelItemCount(), 1);
  QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
  QTRY_VERIFY(dialog->mergeView() && dialog->mergeView()->isVisible());
  // Another user changes the address that would be deleted, while the view is open.
  db::Connection other;
  testsupport::configure(other, connection().Database(), false);
  other.Connect();
  other.ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Bremerhaven' WHERE ADRESSID = ?"_s, {b});
  // Installed before the key press, so that the message is recorded rather than missed.
  testsupport::MessageRecorder shown;
  QTest::keyClick(dialog->mergeView(), Qt::Key_Return);
  QTRY_VERIFY(!dialog->mergeView());
  QCOMPARE(shown.texts().size(), 1);
  QVERIFY2(shown.texts().first().contains(u"changed by another user"_s), qPrintable(shown.texts().first()));
  QVERIFY(dialog->status()->text().contains(u"Nothing was merged"_s));
  QCOMPARE(addressRow(a).value(2).toString(), u"Bremen"_s);
  QCOMPARE(addressRow(b).value(2).toString(), u"Bremerhaven"_s);
  QCOMPARE(contactsOf(a).size(), 1);
  QCOMPARE(contactsOf(b).size(), 1);
  // A new search lists the pair as it is now, and it merges.
  QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
  QTRY_VERIFY(!dialog->searching() && dialog->cancelButton()->isHidden());
  QCOMPARE(dialog->list()->topLevelItemCount(), 1);
  QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
  QTRY_VERIFY(dialog->mergeView() && dialog->mergeView()->isVisible());
  QTest::keyClick(dialog->mergeView(), Qt::Key_Return);
  QTRY_VERIFY(!dialog->mergeView());
  QVERIFY(addressRow(b).isEmpty());
  QCOMPARE(contactsOf(a).size(), 1);
  QVERIFY(widgettest::app()->takeErrors().isEmpty());
}

// The cards carry 2, 2 and 1 contacts. Imported twice they make 6 addresses and 10 contacts, and
// merging the three pairs has to bring that back to 3 and 5.
void TestDuplicates::importingAPhoneExportTwiceAndMergingLeavesOneOfEach() {
  // As a phone exports its contacts: no UID of ours, its own spellings.
  const QByteArray cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Becker;Anna;;;\r\nFN:Anna Becker\r\n"
      "TEL;TYPE=CELL:+49 177 72555034\r\nEMAIL;TYPE=INTERNET:anna.becker@netzpost.de\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Köhler;Jörg;;;\r\nFN:Jörg Köhler\r\n"
      "TEL;TYPE=HOME:030 1234567\r\nTEL;TYPE=CELL:0151 99887766\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Pizza Roma\r\nORG:Pizza Roma\r\n"
      "TEL;TYPE=WORK:0341 4445556\r\nEND:VCARD\r\n";
  const QString path = m_dir.filePath(u"phone.vcf"_s);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(cards);
  file.close();
  for (int i = 0; i < 2; ++i) {
    const std::unique_ptr<exchange::ImportFile> input = exchange::ImportFile::open(path);
    exchange::ImportJob job(connection(), *input, exchange::OverlongValues::Skip);
    // The job works in portions of up to 100; the loop body is empty because step() itself says
    // whether to go on.
    while (job.step(100)) {
    }
    // Without a UID the second run cannot recognise the addresses of the first, so it adds three
    // again.
    QCOMPARE(job.report().addressesAdded, 3);
  }
  QCOMPARE(count(u"ADRESS"_s), 6);
  QCOMPARE(count(u"CONTACT"_s), 10);

  m_module->ZQuery1->Open();
  m_module->ZQuery2->Open();
  openWindow();
  DuplicatesDialog* dialog = openDuplicates();
  QVERIFY(dialog);
  QCOMPARE(dialog->list()->topLevelItemCount(), 3);
  QCOMPARE(dialog->result().pairs[0].rules, unsigned(data::SameName | data::SameEmail | data::SamePhone));
  // Jörg's two addresses share two numbers and still make a single pair, ranked below the one that
  // also shares an e-mail.
  QCOMPARE(dialog->result().pairs[1].rules, unsigned(data::SameName | data::SamePhone));
  // The company without a name is found by its number.
  QCOMPARE(dialog->result().pairs[2].rules, unsigned(data::SamePhone));
  // Ends because each merge takes its pair off the list. The current item decides which pair the
  // button merges.
  while (dialog->list()->topLevelItemCount() > 0) {
    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(0));
    QTest::mouseClick(dialog->mergeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->mergeView() && dialog->mergeView()->isVisible());
    QTest::keyClick(dialog->mergeView(), Qt::Key_Return);
    QTRY_VERIFY(!dialog->mergeView());
  }
  QCOMPARE(count(u"ADRESS"_s), 3);
  QCOMPARE(count(u"CONTACT"_s), 5);
  // Five contacts with five different contents, spread over three addresses: nothing was lost, and
  // nothing was kept twice.
  const QList<QVariantList> left = connection().SelectRows(
      u"SELECT COUNT(*), COUNT(DISTINCT ADRESSID), COUNT(DISTINCT LOWER(CONTENT1)) FROM CONTACT"_s);
  QCOMPARE(left.value(0).value(0).toInt(), 5);
  QCOMPARE(left.value(0).value(1).toInt(), 3);
  QCOMPARE(left.value(0).value(2).toInt(), 5);
  // Nothing is left to merge.
  QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
  QTRY_VERIFY(!dialog->searching() && dialog->cancelButton()->isHidden());
  QCOMPARE(dialog->list()->topLevelItemCount(), 0);
  QCOMPARE(dialog->status()->text(), u"No probable duplicates found."_s);
  QCOMPARE(m_module->ZQuery1->RecordCount(), 3);
}

// The include below is needed because a class with Q_OBJECT is declared in a .cpp file; its
// meta-object code has to be compiled along with it.
WIDGETTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
