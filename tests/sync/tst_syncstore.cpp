/*
 * Runs the sync store and the functions around it against real Firebird files and checks the
 * outcome through the store's own reads and through plain SQL. An upgraded template database is
 * built once, and each run of a test, data rows included, works on its own fresh copy, so tests
 * can change and delete rows freely. The usual path is to save an account so that the triggers
 * log, work in a SyncStore inside a block, commit it or let it be destroyed, and then look at the
 * result over the test's own connection. Address numbers from 101 on are rows of the seeded
 * database.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "appfolder.h"
#include "data/addressextras.h"
#include "data/schemaupgrade.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "exchange/addressrecord.h"
#include "sync/localcard.h"
#include "sync/syncerror.h"
#include "sync/syncpassword.h"
#include "sync/syncstore.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using exchange::AddressRecord;
using exchange::Column;

// Lets addColumn and QFETCH carry a whole record through QTest's data table.
Q_DECLARE_METATYPE(exchange::AddressRecord)

// The sync's state in a real database made by the program: the change log the
// triggers keep, one sync's transaction, links and tombstones, the account and
// the conflict log; and where the password comes from.
class TestSyncStore : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls initTestCase() once, and init() and cleanup() around each run of a test, so also
  // around each data row.
  void initTestCase();
  void init();
  void cleanup();

  // A slot whose name ends in _data fills the table for the test of the same name, which then runs
  // once per row.
  void theUpgradeAddsTablesAndTriggers();
  void localChangesAreLoggedOnlyWithAnAccount_data();
  void localChangesAreLoggedOnlyWithAnAccount();
  void theStoresOwnWritesAreNotLogged();
  void anEditDuringASyncStaysForTheNext();
  void writeAndReadGiveTheFittedRecord_data();
  void writeAndReadGiveTheFittedRecord();
  void overlongValuesAreCutAndStayCut();
  void unchangedContactsKeepTheirRows();
  void aLocalDeleteLeavesATombstone();
  void theStoreDeletesAnAddressWithWhatHangsOnIt();
  void linksKeepLongCardsWhole();
  void theLocalCardKeepsTheAddressWhole_data();
  void theLocalCardKeepsTheAddressWhole();
  void aUidFindsOnlyThisDatabasesUnlinkedAddress_data();
  void aUidFindsOnlyThisDatabasesUnlinkedAddress();
  void savingTheAccountAgain_data();
  void savingTheAccountAgain();
  void aConflictIsKeptUntilDecided_data();
  void aConflictIsKeptUntilDecided();
  void aStoreNotCommittedLeavesNothing_data();
  void aStoreNotCommittedLeavesNothing();
  void thePasswordComesFromTheEnvironment();
  void withoutAKeyringTheErrorSaysWhatToDo_data();
  void withoutAKeyringTheErrorSaysWhatToDo();

 private:
  // The connection that stands for the program's own window: edits made here are the user's,
  // beside the transaction of a store. It is replaced by renew(), so don't hold the reference
  // across that call.
  db::Connection& c() { return *m_db; }
  std::unique_ptr<db::Connection> open(const QString& path);
  carddav::SyncAccount account(const QString& book = u"http://127.0.0.1:5232/anna/contacts/"_s,
                               const QString& user = u"anna"_s) const;
  // Addresses in the change log as c() sees it, each once and ascending, whatever the number of
  // log rows.
  QList<qint64> logged();
  int count(const QString& sql, const QVariantList& params = {});
  void renew();

  // Holds the seeded database and the upgraded template for the whole run.
  QTemporaryDir m_templates;
  // Path of the template that init() copies; after initTestCase() nothing writes to it.
  QString m_upgraded;
  // Declared before m_db so that members destroyed in reverse order close the connection before
  // the directory with its file is removed. cleanup() keeps the same order.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<db::Connection> m_db;
};

namespace {

// A record as a text a failing comparison shows: columns (null apart from
// empty), contacts in order of their values, every part of the extras.
QString described(const AddressRecord& r) {
  // The id is left out on purpose: a record made by a test has none, one read from the database
  // has, and the two must still compare equal.
  QStringList lines;
  for (int c = 0; c < exchange::kColumnCount; ++c)
    lines << exchange::columnName(Column(c)) + u'=' + (r.values[c] ? u'"' + *r.values[c] + u'"' : u"null"_s);
  // Sorting makes the comparison independent of contact order, but doubles are kept, so a contact
  // lost from a pair still shows. Groups further down are joined in the order they have.
  QStringList contacts;
  for (const exchange::Contact& k : r.contacts) contacts << k.title + u'|' + k.content1 + u'|' + k.content2;
  contacts.sort();
  lines << u"contacts="_s + contacts.join(u"; "_s);
  const data::AddressExtras& e = r.extras;
  // A part that is not carried shows as "-", a part carried but empty shows as nothing after the
  // equals sign. An invalid QDate formats to an empty string, so the birthday follows the same
  // rule.
  lines << u"birthday="_s + (e.birthday ? e.birthday->toString(Qt::ISODate) : u"-"_s);
  lines << u"notes="_s + (e.notes ? *e.notes : u"-"_s);
  // Only the first 40 base64 characters, which are 30 bytes, and the size are shown, to keep the
  // text of a failed comparison readable.
  lines << u"photo="_s + (e.photo ? QString::fromLatin1(e.photo->toBase64().left(40)) + u' ' +
                                        QString::number(e.photo->size())
                                  : u"-"_s);
  lines << u"groups="_s + (e.groups ? e.groups->join(u',') : u"-"_s);
  return lines.join(u'\n');
}

// Paints a pattern that is the same on every run and encodes it as JPEG in memory. The modulo
// keeps each channel within 0 to 255: the pixel at x 300, y 200 gets red 44, green 200 and blue
// 60000 % 256 = 96.
QByteArray picture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 95);
  return bytes;
}

// The smallest useful record: no contacts, and no part of the extras set, which is different from
// setting them to empty values.
AddressRecord record(const QString& forename, const QString& surname) {
  AddressRecord r;
  r[Column::Forename] = forename;
  r[Column::Surname] = surname;
  r[Column::City] = u"Kassel"_s;
  return r;
}

// A record meant to strain each conversion on the way to the database and back: letters outside
// ASCII, a line break inside an address line, a contact that occurs twice, and all four parts of
// the extras.
AddressRecord fullRecord() {
  AddressRecord r = record(u"Änne"_s, u"Groß-Weiß"_s);
  r[Column::Lookup] = u"ÄNNE"_s;
  r[Column::Salutation] = u"Frau"_s;
  r[Column::Title] = u"Dr."_s;
  r[Column::Middlename] = u"Zoë"_s;
  r[Column::Company] = u"Müller & Söhne"_s;
  r[Column::AdressLine1] = u"Straße 1"_s;
  r[Column::AdressLine2] = u"Hinterhaus\nlinks"_s;
  r[Column::Postcode] = u"34117"_s;
  r[Column::Country] = u"Germany"_s;
  r.contacts = {{u"Email"_s, u"anne@example.org"_s, u""_s},
                {u"Handy"_s, u"+49 170 1234567"_s, u"privat"_s},
                {u"Email"_s, u"anne@example.org"_s, u""_s}};
  r.extras.birthday = QDate(1985, 3, 14);
  QString notes;
  // One line is 13 UTF-16 units but 18 bytes in UTF-8, because the clef takes two units and four
  // bytes. The notes come to 15,600 units and 21,600 bytes, so a length counted in the wrong unit
  // would show.
  for (int i = 0; i < 1200; ++i) notes += u"Zeile ä 𝄞 €\n"_s;
  r.extras.notes = notes;
  r.extras.photo = picture(64, 48);
  r.extras.groups = QStringList{u"Verein"_s, u"Familie"_s};
  return r;
}

// The record with every part of the extras set, as a read gives it: a part
// not carried is empty.
AddressRecord withEveryPart(AddressRecord r) {
  // value_or() keeps a part that is set and turns a missing one into its empty value. Without
  // this, a record made by a test would show "-" where the read one shows an empty part, and
  // described() would differ.
  r.extras.birthday = r.extras.birthday.value_or(QDate());
  r.extras.notes = r.extras.notes.value_or(QString());
  r.extras.photo = r.extras.photo.value_or(QByteArray());
  r.extras.groups = r.extras.groups.value_or(QStringList());
  return r;
}

}  // namespace

// Gives back a connection that is already connected. The caller owns it, and the file stays open
// until it is destroyed.
std::unique_ptr<db::Connection> TestSyncStore::open(const QString& path) {
  auto connection = std::make_unique<db::Connection>();
  testsupport::configure(*connection, path, false);
  connection->Connect();
  return connection;
}

// Leaves the pin, the sync token and the last sync at their defaults, so a test that needs one of
// them sets it itself. The password is no part of it; syncPassword() looks it up for an account.
carddav::SyncAccount TestSyncStore::account(const QString& book, const QString& user) const {
  carddav::SyncAccount a;
  a.serverUrl = QUrl(u"http://127.0.0.1:5232/"_s);
  a.user = user;
  a.addressBook = QUrl(book);
  a.intervalMinutes = 15;
  return a;
}

// DISTINCT folds several log rows of one address into one, as when its contacts and then the
// address itself are deleted. The fixed order allows a direct comparison with a list.
QList<qint64> TestSyncStore::logged() {
  QList<qint64> ids;
  for (const QVariantList& row :
       c().SelectRows(u"SELECT DISTINCT ADRESSID FROM SYNC_CHANGE ORDER BY ADRESSID"_s))
    ids << row.value(0).toLongLong();
  return ids;
}

// The first column of the first row. With no row at all, value(0) falls back to empty defaults and
// the result is 0.
int TestSyncStore::count(const QString& sql, const QVariantList& params) {
  return c().SelectRows(sql, params).value(0).value(0).toInt();
}

void TestSyncStore::initTestCase() {
  // Firebird's client takes a password from this variable when a connection names none, so a value
  // from the developer's shell could change how the tests log in. It has to go before the first
  // connection.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  const QString seeded = testsupport::seededDatabase(m_templates.filePath(u"app"_s));
  m_upgraded = m_templates.filePath(u"upgraded.fdb"_s);
  QVERIFY(QFile::copy(seeded, m_upgraded));
  // A copy takes over the permissions of its source, so it is made writable explicitly. The
  // connection opened for the upgrade is a temporary that ends with its statement, which closes
  // the template before init() copies it.
  QFile::setPermissions(m_upgraded, QFile::ReadOwner | QFile::WriteOwner);
  // As the program opens it: with every schema step, so with an identity.
  data::upgradeSchema(*open(m_upgraded));
}

// Copying the upgraded file spares each test the seeding and the schema steps, and no test sees
// what another one wrote.
void TestSyncStore::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(m_upgraded, m_dir->filePath(u"db.fdb"_s)));
  QFile::setPermissions(m_dir->filePath(u"db.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  m_db = open(m_dir->filePath(u"db.fdb"_s));
}

// The connection goes first: the directory can only be removed cleanly once nothing holds the
// database file open.
void TestSyncStore::cleanup() {
  m_db.reset();
  m_dir.reset();
}

// Starts over with a fresh copy in the middle of a test. Whatever was done before is lost, and a
// store still open on the old connection must be gone by then.
void TestSyncStore::renew() {
  cleanup();
  init();
}

void TestSyncStore::theUpgradeAddsTablesAndTriggers() {
  const QList<int> steps = data::appliedSchemaSteps(c());
  QVERIFY(steps.contains(7) && steps.contains(8));
  for (const QString& table : {u"SYNC_ACCOUNT"_s, u"SYNC_CARD"_s, u"SYNC_CHANGE"_s, u"SYNC_CONFLICT"_s})
    QCOMPARE(count(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"_s, {table}), 1);
  // System names are padded with blanks, hence the TRIM. A table with two active triggers of this
  // prefix would appear twice and a disabled trigger not at all, so the comparison demands exactly
  // one active trigger on each of the four tables.
  QStringList triggers;
  for (const QVariantList& row : c().SelectRows(
           u"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME STARTING WITH "
           "'SYNC_NOTE_' AND RDB$TRIGGER_INACTIVE = 0 ORDER BY 1"_s))
    triggers << row.value(0).toString();
  QCOMPARE(triggers, (QStringList{u"ADRESS"_s, u"ADRESSCATEGORY"_s, u"ADRESSEXTRA"_s, u"CONTACT"_s}));
  // The upgrade creates the account table but no account, which is the state in which the triggers
  // must stay quiet.
  QVERIFY(!carddav::readSyncAccount(c()));
}

// Each row is one kind of edit the user can make, as plain SQL, with the addresses the log must
// name afterwards. The edits cover the address itself and the three tables that hang on it.
void TestSyncStore::localChangesAreLoggedOnlyWithAnAccount_data() {
  QTest::addColumn<QStringList>("statements");
  QTest::addColumn<QList<qint64>>("expected");
  QTest::newRow("column") << QStringList{u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 101"_s}
                          << QList<qint64>{101};
  QTest::newRow("new address")
      << QStringList{u"INSERT INTO ADRESS (ADRESSID, SURNAME) VALUES (5000, 'Neu')"_s} << QList<qint64>{5000};
  // The contacts go before the address they belong to. Both statements touch address 106, which
  // must still come out once.
  QTest::newRow("deleted address") << QStringList{u"DELETE FROM CONTACT WHERE ADRESSID = 106"_s,
                                                  u"DELETE FROM ADRESS WHERE ADRESSID = 106"_s}
                                   << QList<qint64>{106};
  QTest::newRow("contact added")
      << QStringList{u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1) VALUES (102, 'Email', 'l@h.de')"_s}
      << QList<qint64>{102};
  QTest::newRow("contact edited")
      << QStringList{u"UPDATE CONTACT SET CONTENT1 = '0561 1' WHERE CONTACTID = "
                     "(SELECT MIN(CONTACTID) FROM CONTACT WHERE ADRESSID = 105)"_s}
      << QList<qint64>{105};
  // Moving a contact changes two addresses: 107 loses it and 108 gains it, so the trigger has to
  // note the old and the new owner.
  QTest::newRow("contact moved")
      << QStringList{u"UPDATE CONTACT SET ADRESSID = 108 WHERE CONTACTID = "
                     "(SELECT MIN(CONTACTID) FROM CONTACT WHERE ADRESSID = 107)"_s}
      << QList<qint64>{107, 108};
  QTest::newRow("extras") << QStringList{u"INSERT INTO ADRESSEXTRA (ADRESSID, NOTES) VALUES (109, 'Notiz')"_s}
                          << QList<qint64>{109};
  QTest::newRow("group")
      << QStringList{u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Verein', 110)"_s}
      << QList<qint64>{110};
}

// Runs the same statements twice on equal databases, first without an account, where nothing may
// be logged, then with one. The renew() between them is needed because the inserts and deletes
// would not have the same effect a second time.
void TestSyncStore::localChangesAreLoggedOnlyWithAnAccount() {
  QFETCH(QStringList, statements);
  QFETCH(QList<qint64>, expected);
  for (const QString& s : statements) c().ExecuteDirect(s);
  QCOMPARE(logged(), QList<qint64>{});

  renew();
  carddav::saveSyncAccount(c(), account());
  for (const QString& s : statements) c().ExecuteDirect(s);
  QCOMPARE(logged(), expected);
  carddav::SyncStore store(c());
  QList<qint64> changed = store.changedAddresses();
  // Sorted because the expected lists are ascending.
  std::sort(changed.begin(), changed.end());
  QCOMPARE(changed, expected);
}

void TestSyncStore::theStoresOwnWritesAreNotLogged() {
  carddav::saveSyncAccount(c(), account());
  // A user's edit from before the sync, so that there is something for commit() to clear.
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 101"_s);
  {
    carddav::SyncStore store(c());
    QCOMPARE(store.changedAddresses(), QList<qint64>{101});
    // Changes a column, groups and notes, then adds one address and deletes another, so that
    // writes to the address and its dependent tables all run past the triggers.
    AddressRecord r = *store.readAddress(102);
    r[Column::City] = u"Marburg"_s;
    r.extras.groups = QStringList{u"Verein"_s};
    r.extras.notes = u"Notiz"_s;
    store.writeAddress(102, r);
    store.addAddress(fullRecord());
    store.deleteAddress(103);
    store.commit();
  }
  // What was logged before is done, and the sync's writes are none of it.
  QCOMPARE(logged(), QList<qint64>{});
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = 103"_s), 0);
  // The account was saved without a last sync, so a valid time here comes from commit().
  QVERIFY(carddav::readSyncAccount(c())->lastSync.isValid());
  // The user's next edit is logged again.
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Gießen' WHERE ADRESSID = 102"_s);
  QCOMPARE(logged(), QList<qint64>{102});
}

void TestSyncStore::anEditDuringASyncStaysForTheNext() {
  carddav::saveSyncAccount(c(), account());
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 101"_s);
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 104"_s);
  {
    carddav::SyncStore store(c());
    // The store takes in what was logged up to now. Address 104 is not touched again, address 101
    // is, and that makes the difference at the end.
    QCOMPARE(store.changedAddresses(), (QList<qint64>{101, 104}));
    // The user edits on while the sync runs, in transactions of their own.
    c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Hanau' WHERE ADRESSID = 101"_s);
    c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Hanau' WHERE ADRESSID = 102"_s);
    // The answer stays the same within one store, although 101 has a second log entry by now and
    // 102 a first one.
    QCOMPARE(store.changedAddresses(), (QList<qint64>{101, 104}));
    store.commit();
  }
  // Commit clears only the entries this store saw: 104 is done, while 101 stays for its second
  // edit and 102 for its first. Clearing the whole table would lose both edits for the next sync.
  QCOMPARE(logged(), (QList<qint64>{101, 102}));
}

void TestSyncStore::writeAndReadGiveTheFittedRecord_data() {
  QTest::addColumn<AddressRecord>("input");
  QTest::newRow("names only") << record(u"Anna"_s, u"Becker"_s);
  QTest::newRow("every part") << fullRecord();
  // Parts that are set but empty, in contrast to the first row, where they are not set at all.
  AddressRecord empty;
  empty[Column::Surname] = u"Leer"_s;
  empty.extras.birthday = QDate();
  empty.extras.notes = QString();
  empty.extras.photo = QByteArray();
  empty.extras.groups = QStringList();
  QTest::newRow("empty parts") << empty;
  AddressRecord large = fullRecord();
  large.extras.photo = picture(900, 700);
  QTest::newRow("large photo") << large;
  AddressRecord loaded = fullRecord();
  // Bytes appended to a small JPEG, which image readers ignore. At 64 by 48 the size check in the
  // test allows 64 * 48 * 4 + 16384 = 28,672 bytes, so the 102,400 extra bytes must not be stored.
  loaded.extras.photo = picture(64, 48) + QByteArray(100 * 1024, 'z');
  QTest::newRow("photo with a load behind it") << loaded;
}

// Checks that fitted() foretells exactly what a later read gives, for a new address and for one
// written over. Nothing is committed: the reads go through the same store and see its own writes.
void TestSyncStore::writeAndReadGiveTheFittedRecord() {
  QFETCH(AddressRecord, input);
  carddav::saveSyncAccount(c(), account());
  carddav::SyncStore store(c());
  const AddressRecord fitted = store.fitted(input);
  // Fitting what is fitted changes nothing, so a sync never sees a change
  // where there was only a cut.
  QCOMPARE(described(store.fitted(fitted)), described(fitted));

  const qint64 added = store.addAddress(input);
  std::optional<AddressRecord> read = store.readAddress(added);
  QVERIFY(read);
  // A new address holds no extras it was not given.
  QCOMPARE(described(*read), described(withEveryPart(fitted)));
  QCOMPARE(read->id, std::optional<qint64>(added));

  // Over an address that had every part and other contacts.
  const AddressRecord over = withEveryPart(input);
  // The target starts with all parts filled, and the record written over it has all parts set too.
  // For the row with names only this means that birthday, notes, photo, groups and contacts must
  // be emptied, not left behind.
  const qint64 other = store.addAddress(fullRecord());
  store.writeAddress(other, over);
  QCOMPARE(described(*store.readAddress(other)), described(store.fitted(over)));
  // An empty photo has nothing to decode. For the others both sides must be within 512 pixels,
  // which the 900 by 700 picture only meets after scaling, and the bytes must be in proportion to
  // the pixels.
  if (input.extras.photo && input.extras.photo->size() > 0) {
    const QImage stored = QImage::fromData(*read->extras.photo);
    QVERIFY(stored.width() <= 512 && stored.height() <= 512);
    QVERIFY(read->extras.photo->size() < stored.width() * stored.height() * 4 + 16 * 1024);
  }
}

void TestSyncStore::overlongValuesAreCutAndStayCut() {
  // Each value is longer than its column, some by a single character: 36 against 35 in the
  // contact's second content, 60 against 50 in the surname.
  AddressRecord r = record(u"Anna"_s, QString(60, u'S'));
  r[Column::Postcode] = u"12345678901234"_s;
  r.contacts = {{u"Telefon privat zuhause"_s, QString(40, u'7'), QString(36, u'x')}};
  r.extras.notes = QString(data::kMaxNotesLength + 10, u'n');
  r.extras.groups = QStringList{QString(60, u'G')};
  carddav::SyncStore store(c());
  const qint64 id = store.addAddress(r);
  const AddressRecord read = *store.readAddress(id);
  QCOMPARE(read.text(Column::Surname), QString(50, u'S'));
  QCOMPARE(read.text(Column::Postcode), u"1234567890"_s);
  QCOMPARE(read.contacts.size(), 1);
  // Cut after 15 characters, which leaves a blank at the end. The blank has to survive writing and
  // reading, or the stored title would differ from the fitted one and look like a change.
  QCOMPARE(read.contacts[0].title, u"Telefon privat "_s);
  QCOMPARE(read.contacts[0].content1, QString(35, u'7'));
  QCOMPARE(read.contacts[0].content2, QString(35, u'x'));
  QCOMPARE(read.extras.notes->size(), data::kMaxNotesLength);
  QCOMPARE(*read.extras.groups, QStringList{QString(50, u'G')});
  QCOMPARE(described(read), described(withEveryPart(store.fitted(r))));
}

void TestSyncStore::unchangedContactsKeepTheirRows() {
  const QList<QVariantList> before =
      c().SelectRows(u"SELECT CONTACTID, CONTENT1 FROM CONTACT WHERE ADRESSID = 108 ORDER BY CONTACTID"_s);
  QCOMPARE(before.size(), 2);
  carddav::SyncStore store(c());
  AddressRecord r = *store.readAddress(108);
  // Replaces the second contact and leaves the first alone. This relies on readAddress() listing
  // the contacts in the order of their CONTACTID, as the query above does.
  r.contacts.removeAt(1);
  r.contacts.append({u"Phone"_s, u"0561 123"_s, u""_s});
  store.writeAddress(108, r);
  store.commit();
  const QList<QVariantList> after =
      c().SelectRows(u"SELECT CONTACTID, CONTENT1 FROM CONTACT WHERE ADRESSID = 108 ORDER BY CONTACTID"_s);
  QCOMPARE(after.size(), 2);
  // The untouched contact keeps its row with the same id, and the new one gets a higher id instead
  // of taking over the row of the removed one. Deleting and inserting all contacts on each write
  // would fail here.
  QCOMPARE(after[0], before[0]);
  QVERIFY(after[1].value(0).toLongLong() > before[1].value(0).toLongLong());
  QCOMPARE(after[1].value(1).toString(), u"0561 123"_s);
}

void TestSyncStore::aLocalDeleteLeavesATombstone() {
  carddav::saveSyncAccount(c(), account());
  {
    carddav::SyncStore store(c());
    // The fields are address, href, ETag, the card as on the server and the local card. The quotes
    // belong to the ETag and are stored with it.
    store.saveLink({104, u"/anna/contacts/104.vcf"_s, "\"e1\"", "BEGIN:VCARD\r\nEND:VCARD\r\n", "local"});
    store.commit();
  }
  // As the window deletes an address: its contacts, then itself.
  c().ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = 104"_s);
  c().ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = 104"_s);
  carddav::SyncStore store(c());
  // Three things together make the tombstone: the address is still reported as changed, reading it
  // gives nothing, and its link still knows the href and ETag of the card on the server.
  QCOMPARE(store.changedAddresses(), QList<qint64>{104});
  QVERIFY(!store.readAddress(104));
  const std::optional<carddav::CardLink> link = store.linkOfAddress(104);
  QVERIFY(link);
  QCOMPARE(link->href, u"/anna/contacts/104.vcf"_s);
  QCOMPARE(link->etag, QByteArray("\"e1\""));
  // An address that is gone must not be offered as one that has no card yet.
  QVERIFY(!store.unlinkedAddresses().contains(104));
}

void TestSyncStore::theStoreDeletesAnAddressWithWhatHangsOnIt() {
  data::ConnectionSql sql(c());
  // The address gets a row in the extras and in the groups first, and the check on its contacts
  // below serves the same end: without rows beforehand, the zeros at the end would prove nothing.
  data::AddressExtras extras;
  extras.notes = u"Notiz"_s;
  extras.groups = QStringList{u"Verein"_s};
  data::writeAddressExtras(sql, 105, extras);
  QVERIFY(count(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = 105"_s) > 0);
  carddav::SyncStore store(c());
  store.deleteAddress(105);
  store.commit();
  for (const QString& table : {u"ADRESS"_s, u"CONTACT"_s, u"ADRESSEXTRA"_s, u"ADRESSCATEGORY"_s})
    QCOMPARE(count(u"SELECT COUNT(*) FROM %1 WHERE ADRESSID = 105"_s.arg(table)), 0);
}

void TestSyncStore::linksKeepLongCardsWhole() {
  carddav::saveSyncAccount(c(), account());
  QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  // About 70,900 bytes in UTF-8, more than a Firebird VARCHAR (32,765 bytes) or a single blob
  // segment (65,535 bytes) can hold. The characters of two to four bytes would show a cut or a
  // wrong conversion anywhere in the text.
  for (int i = 0; i < 3000; ++i) card += "X-ZEILE:ä𝄞€ " + QByteArray::number(i) + "\r\n";
  card += "END:VCARD\r\n";
  const QString href = u"/anna/contacts/Grüße 1.vcf"_s;
  {
    carddav::SyncStore store(c());
    // The extra letter makes the two cards differ, so a mix-up of their columns is noticed.
    store.saveLink({101, href, "\"v1\"", card, card + "L"});
    store.commit();
  }
  // A second store reads what the first one committed, so the card comes from the database and not
  // from memory.
  carddav::SyncStore store(c());
  const std::optional<carddav::CardLink> byHref = store.linkOfHref(href);
  QVERIFY(byHref);
  QCOMPARE(byHref->adressId, qint64(101));
  QCOMPARE(byHref->serverCard, card);
  QCOMPARE(byHref->localCard, card + "L");
  // The same card linked to another address replaces the stale link.
  store.saveLink({102, href, "\"v2\"", "short", "short"});
  QVERIFY(!store.linkOfAddress(101));
  QCOMPARE(store.linkOfHref(href)->adressId, qint64(102));
  // Had the old link stayed beside the new one, the same href would belong to two addresses and
  // there would be two entries.
  QCOMPARE(store.linkedHrefs().size(), 1);
  store.dropLink(102);
  QVERIFY(store.linkedHrefs().isEmpty());
  // What a hostile server names beyond the columns is refused, not cut.
  for (const carddav::CardLink& link :
       {carddav::CardLink{103, u"/a/"_s + QString(1000, u'x'), "\"e\"", "c", "c"},
        carddav::CardLink{103, u"/a/1.vcf"_s, QByteArray(1001, 'e'), "c", "c"}}) {
    // One link has only its href too long, with 1,003 characters, the other only its ETag, with
    // 1,001 bytes, so each limit is tested by itself. Both must end in an error of kind Protocol.
    try {
      store.saveLink(link);
      QFAIL("a link beyond its columns");
    } catch (const carddav::SyncError& e) {
      QCOMPARE(e.kind(), carddav::SyncError::Kind::Protocol);
    }
  }
  // The refused links left nothing behind, not even in part.
  QVERIFY(!store.linkOfAddress(103));
}

void TestSyncStore::theLocalCardKeepsTheAddressWhole_data() {
  QTest::addColumn<AddressRecord>("input");
  QTest::newRow("every part") << fullRecord();
  // Text that a careless card writer would damage: a blank at the end of the forename, the vCard
  // separators semicolon and comma, a backslash, a line break, and a contact without a title.
  AddressRecord odd = record(u"Jonas "_s, u"Fischer; Sohn"_s);
  odd.contacts = {{u"Fax"_s, u"0641 99"_s, u"Büro\nzwei; drei, vier \\ fünf"_s},
                  {u"Mobil"_s, u"+49 151 1"_s, u""_s},
                  {u""_s, u"irgendwas"_s, u"x"_s},
                  {u"Email"_s, u"a@b.de"_s, u"privat"_s}};
  QTest::newRow("contacts beyond a vCard's kinds") << odd;
  QTest::newRow("no contacts") << record(u"Anna"_s, u"Becker"_s);
}

// Sends a record through the card text and back and expects no difference. The result is fitted
// and completed once more, so that a part the card does not mention counts as empty on both sides.
void TestSyncStore::theLocalCardKeepsTheAddressWhole() {
  QFETCH(AddressRecord, input);
  carddav::SyncStore store(c());
  const AddressRecord fitted = withEveryPart(store.fitted(input));
  const QByteArray text = carddav::localCardText(fitted);
  QCOMPARE(described(withEveryPart(store.fitted(carddav::recordOfLocalCard(text)))), described(fitted));
  QVERIFY(text.startsWith("BEGIN:VCARD\r\nVERSION:4.0\r\n"));
  QVERIFY(text.endsWith("END:VCARD\r\n"));
}

// "own:" with a number is shorthand of this table for the UID that the test's database gives that
// address; it cannot be written down here. The other values are used as they are.
void TestSyncStore::aUidFindsOnlyThisDatabasesUnlinkedAddress_data() {
  QTest::addColumn<QString>("uid");
  QTest::addColumn<bool>("found");
  QTest::newRow("this database") << u"own:101"_s << true;
  QTest::newRow("linked already") << u"own:102"_s << false;
  QTest::newRow("no such address") << u"own:99999"_s << false;
  QTest::newRow("another database") << u"urn:uuid:0a1b2c3d-4e5f-8a7b-8c9d-000000000065"_s << false;
  QTest::newRow("another program's") << u"6f1c2b8e-90d2-4a57-b0f5-3f0c5e7d1a22"_s << false;
}

void TestSyncStore::aUidFindsOnlyThisDatabasesUnlinkedAddress() {
  QFETCH(QString, uid);
  QFETCH(bool, found);
  carddav::SyncStore store(c());
  // Gives 102 a card, so its UID, though it is this database's own, must no longer find it.
  store.saveLink({102, u"/b/102.vcf"_s, "\"e\"", "card", "card"});
  QVERIFY(store.uidOf(101).startsWith(u"urn:uuid:"_s));
  // Cuts off the four characters of "own:", so "own:101" becomes the UID of address 101. Number
  // 99999 gets a UID as well, although no such address exists; only the search must come back
  // empty.
  if (uid.startsWith(u"own:"_s)) uid = store.uidOf(uid.mid(4).toLongLong());
  QCOMPARE(store.unlinkedAddressOfUid(uid).has_value(), found);
  if (found) QCOMPARE(*store.unlinkedAddressOfUid(uid), qint64(101));
}

void TestSyncStore::savingTheAccountAgain_data() {
  QTest::addColumn<QString>("book");
  QTest::addColumn<QString>("user");
  // Links belong to one address book of one user. If either changes, they say nothing about the
  // new cards and must go.
  QTest::addColumn<bool>("linksStay");
  QTest::newRow("same book") << u"http://127.0.0.1:5232/anna/contacts/"_s << u"anna"_s << true;
  QTest::newRow("another book") << u"http://127.0.0.1:5232/anna/work/"_s << u"anna"_s << false;
  QTest::newRow("another user") << u"http://127.0.0.1:5232/anna/contacts/"_s << u"ben"_s << false;
}

void TestSyncStore::savingTheAccountAgain() {
  QFETCH(QString, book);
  QFETCH(QString, user);
  QFETCH(bool, linksStay);
  carddav::SyncAccount first = account();
  // Set on the first account only, to see whether the second save clears it.
  first.pinnedSha256 = u"AB:CD"_s;
  carddav::saveSyncAccount(c(), first);
  {
    carddav::SyncStore store(c());
    QCOMPARE(store.account().addressBook, first.addressBook);
    store.saveLink({101, u"/anna/contacts/101.vcf"_s, "\"e\"", "card", "card"});
    store.setSyncToken("http://radicale.org/ns/sync/abc");
    store.commit();
  }
  // An edit that waits for the next sync while the account is saved again.
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 103"_s);

  carddav::SyncAccount second = account(book, user);
  second.intervalMinutes = 30;
  carddav::saveSyncAccount(c(), second);
  const carddav::SyncAccount read = *carddav::readSyncAccount(c());
  QCOMPARE(read.addressBook, QUrl(book));
  QCOMPARE(read.user, user);
  QCOMPARE(read.intervalMinutes, 30);
  QCOMPARE(read.pinnedSha256, QString());
  // The second account carries no token itself, so the one found for the same book is what saving
  // left in place. For another book the token, the last sync, the links and the log all go
  // together.
  QCOMPARE(read.syncToken, linksStay ? QByteArray("http://radicale.org/ns/sync/abc") : QByteArray());
  QCOMPARE(read.lastSync.isValid(), linksStay);
  QCOMPARE(count(u"SELECT COUNT(*) FROM SYNC_CARD"_s), linksStay ? 1 : 0);
  QCOMPARE(logged(), linksStay ? QList<qint64>{103} : QList<qint64>{});

  // What does not fit its column is refused with a word, and nothing changes.
  carddav::SyncAccount overlong = second;
  overlong.serverUrl = QUrl(u"http://127.0.0.1:5232/"_s + QString(2000, u'x'));
  QVERIFY_THROWS_EXCEPTION(carddav::SyncError, carddav::saveSyncAccount(c(), overlong));
  // The start of this pin was accepted in the first account, so it is the text after it that must
  // be refused.
  carddav::SyncAccount badPin = second;
  badPin.pinnedSha256 = u"AB:CD'; DROP"_s;
  QVERIFY_THROWS_EXCEPTION(carddav::SyncError, carddav::saveSyncAccount(c(), badPin));
  // Neither refused save changed the stored account.
  QCOMPARE(carddav::readSyncAccount(c())->serverUrl, second.serverUrl);

  // Removing the account takes its links along, but no addresses.
  carddav::removeSyncAccount(c());
  QVERIFY(!carddav::readSyncAccount(c()));
  QCOMPARE(count(u"SELECT COUNT(*) FROM SYNC_CARD"_s), 0);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = 101"_s), 1);
}

void TestSyncStore::aConflictIsKeptUntilDecided_data() {
  QTest::addColumn<bool>("keepLocal");
  QTest::newRow("local value kept") << true;
  QTest::newRow("server value kept") << false;
}

// Plays a sync in which the server wins: the server's values are written to the address, and the
// local ones are kept in the conflict log with the whole local record. Afterwards each conflict is
// decided one way or the other.
void TestSyncStore::aConflictIsKeptUntilDecided() {
  QFETCH(bool, keepLocal);
  carddav::saveSyncAccount(c(), account());
  {
    carddav::SyncStore store(c());
    AddressRecord server = *store.readAddress(101);
    server[Column::City] = u"Serverstadt"_s;
    AddressRecord local = *store.readAddress(101);
    local[Column::City] = u"Lokalstadt"_s;
    local.contacts.append({u"Fax"_s, u"0641 99"_s, u"Büro"_s});
    store.writeAddress(101, server);
    store.logConflict(101, {u"CITY"_s, u"City"_s, u"Lokalstadt"_s, u"Serverstadt"_s}, local);
    // The text names only the title and number of the fax, not its "Büro". The contact can only be
    // restored in full from the record passed along. The null value stands for a server side that
    // has no such contact.
    store.logConflict(101, {u"CONTACTS"_s, u"Contacts"_s, u"Fax 0641 99"_s, QString()}, local);
    store.commit();
  }
  QCOMPARE(logged(), QList<qint64>{});
  const QList<carddav::LoggedConflict> conflicts = carddav::loggedConflicts(c());
  QCOMPARE(conflicts.size(), 2);
  // Relies on conflicts being listed in the order they were logged.
  const carddav::LoggedConflict& city = conflicts[0];
  QCOMPARE(city.adressId, qint64(101));
  QCOMPARE(city.addressName, u"Becker, Anna"_s);
  QCOMPARE(city.conflict.key, u"CITY"_s);
  QCOMPARE(city.conflict.field, u"City"_s);
  QCOMPARE(city.conflict.local, u"Lokalstadt"_s);
  QCOMPARE(city.conflict.server, u"Serverstadt"_s);
  // A day of leeway either way: the check is only that a current time was stored.
  QVERIFY(qAbs(city.loggedAt.secsTo(QDateTime::currentDateTimeUtc())) < 24 * 3600);

  // The list was read before the loop, so deciding one conflict does not disturb the walk over the
  // rest. Both ways must remove the entry.
  for (const carddav::LoggedConflict& conflict : conflicts) {
    if (keepLocal)
      carddav::keepLocalValue(c(), conflict.id);
    else
      carddav::dismissConflict(c(), conflict.id);
  }
  QVERIFY(carddav::loggedConflicts(c()).isEmpty());
  QCOMPARE(c().SelectRows(u"SELECT CITY FROM ADRESS WHERE ADRESSID = 101"_s).value(0).value(0).toString(),
           keepLocal ? u"Lokalstadt"_s : u"Serverstadt"_s);
  // The contact comes back exactly as the address had it.
  QCOMPARE(
      count(u"SELECT COUNT(*) FROM CONTACT WHERE ADRESSID = 101 AND TITLE = 'Fax' AND CONTENT2 = 'Büro'"_s),
      keepLocal ? 1 : 0);
  // The value kept goes to the server with the next sync.
  QCOMPARE(logged(), keepLocal ? QList<qint64>{101} : QList<qint64>{});
}

void TestSyncStore::aStoreNotCommittedLeavesNothing_data() {
  QTest::addColumn<bool>("commit");
  QTest::newRow("committed") << true;
  QTest::newRow("destroyed") << false;
}

// Uses each kind of write a store offers, then either commits or just lets the store go out of
// scope, which must undo them all.
void TestSyncStore::aStoreNotCommittedLeavesNothing() {
  QFETCH(bool, commit);
  carddav::saveSyncAccount(c(), account());
  c().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Fulda' WHERE ADRESSID = 101"_s);
  const int addresses = count(u"SELECT COUNT(*) FROM ADRESS"_s);
  {
    carddav::SyncStore store(c());
    AddressRecord r = *store.readAddress(102);
    r[Column::City] = u"Marburg"_s;
    store.writeAddress(102, r);
    const qint64 added = store.addAddress(fullRecord());
    store.deleteAddress(103);
    store.saveLink({added, u"/a/new.vcf"_s, "\"1\"", "card", "card"});
    store.setSyncToken("token-2");
    store.logConflict(102, {u"CITY"_s, u"City"_s, u"a"_s, u"b"_s}, r);
    if (commit) store.commit();
  }
  // One address is added and one deleted, so the total is the same in both cases; the checks after
  // it tell the two apart.
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS"_s), addresses);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE CITY = 'Marburg'"_s), commit ? 1 : 0);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE ADRESSID = 103"_s), commit ? 0 : 1);
  QCOMPARE(count(u"SELECT COUNT(*) FROM SYNC_CARD"_s), commit ? 1 : 0);
  QCOMPARE(count(u"SELECT COUNT(*) FROM SYNC_CONFLICT"_s), commit ? 1 : 0);
  QCOMPARE(carddav::readSyncAccount(c())->syncToken, commit ? QByteArray("token-2") : QByteArray());
  // Without a commit the user's edit to 101 stays in the log, so the next sync still picks it up.
  QCOMPARE(logged(), commit ? QList<qint64>{} : QList<qint64>{101});
}

void TestSyncStore::thePasswordComesFromTheEnvironment() {
  qputenv(carddav::kPasswordVariable, "geheim äö");
  const QString password = carddav::syncPassword(account());
  // Removed before the comparison, because a failing QCOMPARE leaves the function at once and the
  // variable would stay set for the tests after it.
  qunsetenv(carddav::kPasswordVariable);
  QCOMPARE(password, u"geheim äö"_s);
}

// Two ways of having no keyring: no bus address at all, and an address whose socket does not
// exist.
void TestSyncStore::withoutAKeyringTheErrorSaysWhatToDo_data() {
  QTest::addColumn<bool>("withBus");
  QTest::newRow("no session bus") << false;
  QTest::newRow("a bus nobody listens on") << true;
}

void TestSyncStore::withoutAKeyringTheErrorSaysWhatToDo() {
  QFETCH(bool, withBus);
  // No secret service answers here.
  qunsetenv(carddav::kPasswordVariable);
  if (withBus)
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(m_dir->filePath(u"no-bus"_s)));
  else
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  try {
    carddav::syncPassword(account());
    QFAIL("a password without a keyring");
  } catch (const carddav::SyncError& e) {
    QCOMPARE(e.kind(), carddav::SyncError::Kind::Local);
    // The message has to say which account is meant, by user and host, and name the variable that
    // can supply the password instead.
    QVERIFY2(e.message().contains(u"anna"_s) && e.message().contains(u"127.0.0.1"_s),
             qPrintable(e.message()));
    QVERIFY2(e.message().contains(QLatin1String(carddav::kPasswordVariable)), qPrintable(e.message()));
  }
  try {
    carddav::storeSyncPassword(account(), u"Streng-Geheim-42"_s);
    QFAIL("a password kept without a keyring");
  } catch (const carddav::SyncError& e) {
    QCOMPARE(e.kind(), carddav::SyncError::Kind::Local);
    // An error text may end up on the screen or in a log, so it must not repeat the password that
    // could not be stored.
    QVERIFY2(!e.message().contains(u"Streng-Geheim-42"_s), qPrintable(e.message()));
    QVERIFY2(e.message().contains(QLatin1String(carddav::kPasswordVariable)), qPrintable(e.message()));
  }
}

// A main without a GUI application is enough, as QImage works without one, so the tests need no
// display. The .moc include is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSyncStore)
#include "tst_syncstore.moc"
