/*
 * Exercises export and import of addresses as vCard 3.0, vCard 4.0 and CSV against real Firebird
 * database files. Two template files are built once, one with the program's demo rows and one
 * emptied, and each test gets fresh copies of both, so it may change or damage them freely.
 * Usually the demo copy is exported into memory and the bytes are imported into the emptied copy
 * or back into the same one. Results are judged by turning rows into text, by letting Python
 * scripts read the file, and by the import's own report. Many expected numbers rest on the demo
 * rows: 43 addresses with keys 101 to 143, and 85 contacts.
 */
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "data/addressextras.h"
#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "exchangefiles.h"
#include "exchange/exporter.h"
#include "exchange/formaterror.h"
#include "exchange/importjob.h"
#include "exchange/photo.h"
#include "data/schemaupgrade.h"
#include "testdatabase.h"
#include "exchange/vcardreader.h"

using namespace exchange;
using namespace Qt::StringLiterals;
using testsupport::readWithPython;

namespace {

// Order and separator both matter. Selects that put ADRESSID in front find the column at position
// c here at c + 1, the CSV test expects the exported columns in this order, and one test splits
// the text at comma and space to get the names back.
const QString kAddressColumns =
    u"LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, "
    "CITY, COUNTRY"_s;

// Every address and its contacts as text, keys left out, NULL told from empty.
// A CSV groups contacts by kind, so `csv` compares them in sorted order and
// without the empty ones a cell cannot tell from none.
QStringList snapshot(db::Connection& c, bool csv = false) {
  QStringList out;
  // Sorted by key but compared by position: the n-th address of one database is set against the
  // n-th of another, even when the two have different keys.
  const auto addresses =
      c.SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  for (const QVariantList& a : addresses) {
    QStringList cells;
    // Starts at 1 because a[0] is the key, which differs after an import into another database.
    for (qsizetype i = 1; i < a.size(); ++i)
      cells << (a[i].isNull() ? u"<NULL>"_s : u'[' + a[i].toString() + u']');
    // CONTACTID order is the order of insertion, so without `csv` the snapshot also shows whether
    // contacts kept their sequence.
    const auto contacts = c.SelectRows(
        u"SELECT TITLE, CONTENT1, CONTENT2, CONTACTPOSSIBILITYID FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID"_s,
        {a[0]});
    QStringList kinds;
    for (const QVariantList& k : contacts) {
      if (csv && k[1].toString().isEmpty()) continue;
      QStringList kc;
      for (const QVariant& v : k) kc << (v.isNull() ? u"<NULL>"_s : v.toString());
      kinds << u"{"_s + kc.join(u'/') + u'}';
    }
    // Sorting only the contacts leaves the address columns before them in their fixed places.
    if (csv) kinds.sort();
    cells += kinds;
    out << cells.join(u' ');
  }
  return out;
}

// The origin this database's UIDs carry.
QString originOf(db::Connection& c) {
  // The two value(0) calls yield an invalid variant when the table has no row, so uidOrigin then
  // gets an empty string instead of the lookup going out of range.
  return uidOrigin(
      c.SelectRows(u"SELECT DATABASE_UUID FROM BRISVANE_DATABASE"_s).value(0).value(0).toString());
}

// Another database from then on: what a colleague's database or one built
// elsewhere is.
void giveNewIdentity(db::Connection& c) {
  // Has to run before an export or import that is meant to see the new identity, since UIDs are
  // compared by the origin derived from this value.
  c.ExecuteDirect(u"UPDATE BRISVANE_DATABASE SET DATABASE_UUID = LOWER(UUID_TO_CHAR(GEN_UUID()))"_s);
}

// One address as text, NULL told from empty.
QStringList addressRow(db::Connection& c, qint64 id) {
  // A missing address gives an empty list rather than a row of NULL cells, because value(0) of an
  // empty result is an empty row.
  QStringList cells;
  for (const QVariant& v :
       c.SelectRows(u"SELECT "_s + kAddressColumns + u" FROM ADRESS WHERE ADRESSID = ?"_s, {id}).value(0))
    cells << (v.isNull() ? u"<NULL>"_s : u'[' + v.toString() + u']');
  return cells;
}

// The table name goes into the statement as it stands, so pass only fixed names from the tests.
int count(db::Connection& c, const QString& table) {
  return c.SelectRows(u"SELECT COUNT(*) FROM "_s + table).value(0).value(0).toInt();
}

// Without `ids` all addresses are exported; an empty list is something else and exports none. Ids
// in the list set the order of the output.
QByteArray exportAll(db::Connection& c, Format format, const std::optional<QList<qint64>>& ids = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  Exporter e(c, buffer, format, ids);
  // step returns true while work is left. The small argument splits the export into several calls,
  // so that its state has to carry over from one to the next.
  while (e.step(7)) {
  }
  return buffer.data();
}

// Runs a whole import and hands back a copy of the report, which outlives the job. An error such
// as FormatError passes through to the caller; by then the job has been destroyed, so a test that
// catches it sees the database as the failed import left it.
ImportReport importBytes(db::Connection& c, const QByteArray& bytes,
                         OverlongValues overlong = OverlongValues::Skip) {
  // Declared before the job, so it is destroyed after it.
  ImportFile file(bytes);
  ImportJob job(c, file, overlong);
  while (job.step(5)) {
  }
  return job.report();
}

// Gives a one-coloured picture in the named format. With `transparent` the alpha is 100 of 255,
// which only a format with an alpha channel, such as PNG, can keep. A format Qt cannot write ends
// the whole program, since the tests that use it would mean nothing.
QByteArray imageBytes(int width, int height, const char* format, bool transparent = false) {
  QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  image.fill(transparent ? QColor(0, 128, 128, 100) : QColor(0, 128, 128));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) qFatal("cannot write a %s", format);
  return bytes;
}

// The fields of the result are optionals; the tests dereference them directly where a value, even
// an empty one, is expected after an import.
data::AddressExtras extrasOf(db::Connection& c, qint64 id) {
  data::ConnectionSql sql(c);
  return data::readAddressExtras(sql, id);
}

// Sets all four fields, so a null date, an empty text or an empty list is passed on as a value and
// not as a field left out.
void setExtras(db::Connection& c, qint64 id, const QDate& birthday, const QString& notes,
               const QByteArray& photo, const QStringList& groups) {
  data::AddressExtras e;
  e.birthday = birthday;
  e.notes = notes;
  e.photo = photo;
  e.groups = groups;
  data::ConnectionSql sql(c);
  data::writeAddressExtras(sql, id, e);
}

// Holds what the formats must escape or quote: a line break, a comma, a semicolon and a backslash,
// and a letter outside ASCII for the encoding.
const QString kNotes = u"Zeile 1\nZeile 2, mit Komma; Semikolon \\ und Ä"_s;

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and each row of its
// `_data` function. A test therefore never sees what an earlier one wrote, and its expected keys
// and counts hold in whatever order the tests run.
class TestExchangeDatabase : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void vcardsAreReadByAnIndependentReader_data();
  void vcardsAreReadByAnIndependentReader();
  void csvIsReadByAnIndependentReader();
  void roundTripIntoAnEmptyDatabase_data();
  void roundTripIntoAnEmptyDatabase();
  void importingAnExportAgainUpdates();
  void anotherDatabasesExportIsAdded_data();
  void anotherDatabasesExportIsAdded();
  void keysBeyondTheGeneratorAreAddedOnce_data();
  void keysBeyondTheGeneratorAreAddedOnce();
  void uidsWithoutADatabaseAreAdded();
  void anUpdateWritesOnlyWhatTheFileCarries_data();
  void anUpdateWritesOnlyWhatTheFileCarries();
  void aCheckTellsTheUpdatesAndWritesNothing();
  void anEmptyListExportsNothing();
  void anAddressDeletedMeanwhileIsAdded();
  void exportsTheGivenAddressesInTheirOrder();
  void importIsAllOrNothing();
  void newAddressesGoInGroups();
  void overlongValues_data();
  void overlongValues();
  void reportListsAtMostSoManyLines();
  void extrasAreReadByAnIndependentReader_data();
  void extrasAreReadByAnIndependentReader();
  void extrasInCsvAreReadByAnIndependentReader();
  void extrasSurviveARoundTrip_data();
  void extrasSurviveARoundTrip();
  void extrasOfAVersion21CardAreTaken();
  void anUpdateKeepsTheExtrasTheFileLacks();
  void photosAreBoundedOnImport_data();
  void photosAreBoundedOnImport();

 private:
  std::unique_ptr<db::Connection> open(const QString& database);

  // Lives as long as the test object, because init copies from it before each test.
  QTemporaryDir m_templates;
  QString m_demo;   // the program's new database
  QString m_empty;  // the same with every address deleted
  // Declared before the two connections, so it would be destroyed after them even if cleanup had
  // not run.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<db::Connection> m_db;      // a copy of the demo database
  std::unique_ptr<db::Connection> m_target;  // a copy of the empty one
};

// Each call makes a connection of its own, so a test can open a second one on the same file and
// act as another user.
std::unique_ptr<db::Connection> TestExchangeDatabase::open(const QString& database) {
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, database, false);
  c->Connect();
  return c;
}

void TestExchangeDatabase::initTestCase() {
  // Firebird's client can take a password from this variable; removing it keeps the tests
  // independent of the shell they are started from.
  qunsetenv("ISC_PASSWORD");
  // Has to come before the first connection, which needs the client library.
  testsupport::loadClientFromBuild();
  const QString seeded = testsupport::seededDatabase(m_templates.filePath(u"app"_s));
  {
    // As the program opens it: with its schema steps, and so an identity.
    auto seed = open(seeded);
    // The connection is gone at the end of this block, before the file is copied below. Both
    // templates are made from this one upgraded file and so share one identity; tests that need a
    // foreign database call giveNewIdentity.
    data::upgradeSchema(*seed);
  }
  m_demo = m_templates.filePath(u"demo.fdb"_s);
  m_empty = m_templates.filePath(u"empty.fdb"_s);
  QVERIFY(QFile::copy(seeded, m_demo));
  QVERIFY(QFile::copy(seeded, m_empty));
  // Only the second copy is emptied. Deleting rows does not turn back a Firebird generator, so the
  // next address here gets key 144, one after the last demo key 143; several tests look for 144
  // and 145.
  auto empty = open(m_empty);
  // Contacts go first because they refer to their address by ADRESSID.
  empty->ExecuteDirect(u"DELETE FROM CONTACT"_s);
  empty->ExecuteDirect(u"DELETE FROM ADRESS"_s);
}

void TestExchangeDatabase::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(m_demo, m_dir->filePath(u"db.fdb"_s)));
  QVERIFY(QFile::copy(m_empty, m_dir->filePath(u"target.fdb"_s)));
  // QFile::copy carries over the permissions of its source; setting them makes the copy writable
  // whatever the template had.
  QFile::setPermissions(m_dir->filePath(u"db.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  QFile::setPermissions(m_dir->filePath(u"target.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  m_db = open(m_dir->filePath(u"db.fdb"_s));
  m_target = open(m_dir->filePath(u"target.fdb"_s));
}

// The connections close before the directory is removed, since a file still in use cannot be
// deleted on every platform.
void TestExchangeDatabase::cleanup() {
  m_db.reset();
  m_target.reset();
  m_dir.reset();
}

// The second column is the version text that the Python reader must find in each card.
void TestExchangeDatabase::vcardsAreReadByAnIndependentReader_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("version");
  QTest::newRow("4.0") << int(Format::VCard4) << u"4.0"_s;
  QTest::newRow("3.0") << int(Format::VCard3) << u"3.0"_s;
}

void TestExchangeDatabase::vcardsAreReadByAnIndependentReader() {
  QFETCH(int, format);
  QFETCH(QString, version);
  // Values that need escaping and folding, besides the demo rows.
  m_db->ExecuteDirect(
      u"INSERT INTO ADRESS (LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, "
      "ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY, COUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
      {u"KÄSE"_s, u"Frau"_s, u"Dr."_s, u"Änne"_s, u"Zoë"_s, u"Groß-Weißenfeldäöüßäöüßäöüßäöüßäöüßäöü"_s,
       u"Müller, Söhne; Co \\ KG"_s, u"Straße 1"_s, u"Hinterhaus\nlinks"_s, u"01234"_s, u"Köln"_s,
       u"Deutschland"_s});
  // Read after the insert, so the new address is the last row. In each row 0 is the key, 1 the
  // lookup, 4 to 6 the names, 7 the company and 8 to 12 the address lines, postcode, city and
  // country.
  const auto rows =
      m_db->SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  const QJsonArray cards =
      readWithPython(u"readvcards.py"_s, exportAll(*m_db, Format(format)), m_dir->path());
  // Checked before the loop, which pairs cards with rows by position.
  QCOMPARE(cards.size(), rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QVariantList& a = rows[i];
    const QJsonObject card = cards[i].toObject();
    QCOMPARE(card[u"version"_s].toString(), version);
    // The UID names this database and the key.
    QCOMPARE(card[u"uid"_s].toString(),
             u"urn:uuid:%1-%2"_s.arg(originOf(*m_db)).arg(a[0].toLongLong(), 12, 16, QLatin1Char('0')));
    // N puts the surname first, then the forename, then the middle name, so the column numbers run
    // 6, 4, 5.
    const QJsonArray n = card[u"n"_s].toArray();
    QCOMPARE(n[0].toString(), a[6].toString());
    QCOMPARE(n[1].toString(), a[4].toString());
    QCOMPARE(n[2].toString(), a[5].toString());
    if (!a[7].toString().isEmpty()) QCOMPARE(card[u"org"_s].toString(), a[7].toString());
    // ADR has seven parts: post box, extended address, street, city, region, postcode, country.
    // The second address line goes into part 1 and the first into part 2; parts 0 and 4 have no
    // column and are not compared.
    const QJsonArray adr = card[u"adr"_s].toArray();
    QCOMPARE(adr[1].toString(), a[9].toString());
    QCOMPARE(adr[2].toString(), a[8].toString());
    QCOMPARE(adr[3].toString(), a[11].toString());
    QCOMPARE(adr[5].toString(), a[10].toString());
    QCOMPARE(adr[6].toString(), a[12].toString());
    // A contact titled Email is expected as EMAIL and any other as TEL, where Handy gives the type
    // cell and the rest voice. Two lists are kept because a card reader returns the two kinds
    // separately, so only the order within a kind can be compared.
    QStringList emails, phones;
    for (const QVariantList& k : m_db->SelectRows(
             u"SELECT TITLE, CONTENT1 FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID"_s, {a[0]})) {
      if (k[0].toString() == u"Email"_s)
        emails << k[1].toString();
      else
        phones << k[1].toString() + (k[0].toString() == u"Handy"_s ? u" cell"_s : u" voice"_s);
    }
    QStringList readEmails, readPhones;
    for (const QJsonValue& e : card[u"email"_s].toArray()) readEmails << e.toString();
    for (const QJsonValue& t : card[u"tel"_s].toArray())
      readPhones << t.toArray()[0].toString() + u' ' + t.toArray()[1].toString();
    QCOMPARE(readEmails, emails);
    QCOMPARE(readPhones, phones);
  }
  // The address inserted above has the highest key and comes out last. Its formatted name is built
  // from title, forename, middle name and surname, without the salutation Frau.
  const QJsonObject last = cards.last().toObject();
  QCOMPARE(last[u"lookup"_s].toString(), u"KÄSE"_s);
  QCOMPARE(last[u"fn"_s].toString(), u"Dr. Änne Zoë Groß-Weißenfeldäöüßäöüßäöüßäöüßäöüßäöü"_s);
}

// The inserted row holds quotes, a comma, a semicolon, a line break inside a cell, a cell of one
// blank and a postcode with leading zeros, all of which must come back unchanged.
void TestExchangeDatabase::csvIsReadByAnIndependentReader() {
  m_db->ExecuteDirect(
      u"INSERT INTO ADRESS (FORENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
      {u"Jörg \"Jo\""_s, u"Weiß, Dr."_s, u"A;B"_s, u"Zeile 1\r\nZeile 2"_s, u" "_s, u"00123"_s,
       u"Düsseldorf"_s});
  const QByteArray csv = exportAll(*m_db, Format::Csv);
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
  QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
  const QJsonArray records = readWithPython(u"readcsv.py"_s, csv, m_dir->path());
  const auto rows =
      m_db->SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  // One record more than there are addresses: the header.
  QCOMPARE(records.size(), rows.size() + 1);
  const QJsonArray header = records[0].toArray();
  QCOMPARE(header[0].toString(), u"UID"_s);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonArray r = records[i + 1].toArray();
    // Records must be as wide as the header even though addresses differ in their number of
    // contacts.
    QCOMPARE(r.size(), header.size());
    // The key is written as twelve hexadecimal digits: 101 is 65 in hexadecimal and gives
    // 000000000065.
    QCOMPARE(r[0].toString(),
             u"urn:uuid:%1-%2"_s.arg(originOf(*m_db)).arg(rows[i][0].toLongLong(), 12, 16, QLatin1Char('0')));
    // Position 0 is the UID in the record and the key in the row, so c + 1 names the same column
    // in both. A NULL column converts to an empty string and matches an empty cell.
    for (int c = 0; c < kColumnCount; ++c) QCOMPARE(r[c + 1].toString(), rows[i][c + 1].toString());
  }
}

void TestExchangeDatabase::roundTripIntoAnEmptyDatabase_data() {
  QTest::addColumn<int>("format");
  QTest::newRow("vCard 4.0") << int(Format::VCard4);
  QTest::newRow("vCard 3.0") << int(Format::VCard3);
  QTest::newRow("CSV") << int(Format::Csv);
}

void TestExchangeDatabase::roundTripIntoAnEmptyDatabase() {
  QFETCH(int, format);
  const QByteArray file = exportAll(*m_db, Format(format));
  // Makes sure that the 43 addresses counted below can only come from the file.
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
  ImportReport report;
  // A thrown error then fails this row with its own text.
  try {
    report = importBytes(*m_target, file);
  } catch (const std::exception& e) {
    QFAIL(e.what());
  }
  QCOMPARE(report.addressesAdded, 43);
  QCOMPARE(report.addressesUpdated, 0);
  QCOMPARE(report.addressesSkipped, 0);
  QVERIFY2(report.ignored.isEmpty(), qPrintable(report.details()));
  // A CSV cell cannot tell an empty e-mail address from none: those three go.
  const bool csv = Format(format) == Format::Csv;
  // 85 contacts less the three empty ones gives 82.
  QCOMPARE(report.contactsAdded, csv ? 82 : 85);
  QCOMPARE(snapshot(*m_target, csv), snapshot(*m_db, csv));
  // The keys came from the triggers.
  QCOMPARE(m_target->SelectRows(u"SELECT MIN(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong(), 144);
}

void TestExchangeDatabase::importingAnExportAgainUpdates() {
  const QStringList before = snapshot(*m_db);
  const QByteArray file = exportAll(*m_db, Format::VCard4);
  // Changed after the export, so the import has something to set back; the final comparison with
  // `before` fails if an update is counted but not written.
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Anderswo' WHERE ADRESSID = 101"_s);
  const ImportReport report = importBytes(*m_db, file);
  QCOMPARE(report.addressesAdded, 0);
  QCOMPARE(report.addressesUpdated, 43);
  QCOMPARE(report.contactsAdded, 0);
  // Contacts that are already there are recognised and left alone; otherwise each further import
  // would double them.
  QCOMPARE(report.contactsUnchanged, 85);
  QCOMPARE(snapshot(*m_db), before);
  QCOMPARE(count(*m_db, u"ADRESS"_s), 43);
}

void TestExchangeDatabase::anotherDatabasesExportIsAdded_data() {
  QTest::addColumn<int>("format");
  QTest::newRow("vCard 4.0") << int(Format::VCard4);
  QTest::newRow("vCard 3.0") << int(Format::VCard3);
  QTest::newRow("CSV") << int(Format::Csv);
}

void TestExchangeDatabase::anotherDatabasesExportIsAdded() {
  QFETCH(int, format);
  // A colleague's database holds other people under the same keys 101 to 143.
  m_target.reset();
  // The connection was dropped first, because its file is replaced here.
  QVERIFY(QFile::remove(m_dir->filePath(u"target.fdb"_s)));
  QVERIFY(QFile::copy(m_demo, m_dir->filePath(u"target.fdb"_s)));
  QFile::setPermissions(m_dir->filePath(u"target.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  m_target = open(m_dir->filePath(u"target.fdb"_s));
  // The copy has the same identity as m_db until now. Without a new one the file's UIDs would name
  // rows of this database, and the import would overwrite 43 people instead of adding them.
  giveNewIdentity(*m_target);
  // Makes each of their rows differ from the file's row with the same key, so an overwritten row
  // shows in the comparison.
  m_target->ExecuteDirect(u"UPDATE ADRESS SET SURNAME = 'Kollege ' || ADRESSID, CITY = 'Anderswo'"_s);
  QVERIFY(originOf(*m_target) != originOf(*m_db));
  const QStringList theirs = snapshot(*m_target);
  const QByteArray file = exportAll(*m_db, Format(format));
  const ImportReport report = importBytes(*m_target, file);
  QCOMPARE(report.addressesAdded, 43);
  QCOMPARE(report.addressesUpdated, 0);
  QCOMPARE(count(*m_target, u"ADRESS"_s), 86);
  // Their 43 rows as they were, and the file's 43 besides them.
  const bool csv = Format(format) == Format::Csv;
  // New keys lie above 143, so sorted by key their 43 rows come first and the imported ones follow
  // from position 43. Their part is compared in full even for CSV, as no export touched it.
  QCOMPARE(snapshot(*m_target).mid(0, 43), theirs);
  QCOMPARE(snapshot(*m_target, csv).mid(43), snapshot(*m_db, csv));
}

void TestExchangeDatabase::keysBeyondTheGeneratorAreAddedOnce_data() {
  QTest::addColumn<bool>("sameDatabase");
  // An empty database of its own, or an emptied copy of the file's own
  // database (a restore of an old backup): either way no row may be lost.
  QTest::newRow("another database") << false;
  // Here the UIDs name this very database, so the origin alone does not tell that the rows are
  // gone.
  QTest::newRow("the same database, emptied") << true;
}

void TestExchangeDatabase::keysBeyondTheGeneratorAreAddedOnce() {
  QFETCH(bool, sameDatabase);
  // Both files come from the same template, so their origins agree unless one is changed.
  if (!sameDatabase) giveNewIdentity(*m_target);
  QCOMPARE(originOf(*m_target) == originOf(*m_db), sameDatabase);
  // The file names keys 101 to 143; new rows here draw 121, 122, ...: the
  // card for 101 lands on 121 before the file's own 121 comes.
  m_target->ExecuteDirect(u"SET GENERATOR GEN_ADRESSID TO 120"_s);
  // A card without a UID first, which takes 121 before any key is looked at.
  const QByteArray file =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Vorweg;Vera;;;\r\nEND:VCARD\r\n" + exportAll(*m_db, Format::VCard4);
  // The card without a UID takes 121, the card for 101 takes 122, and so on. When the file's own
  // 121 comes up, a row 121 exists, but this import has just added it for someone else. Taking it
  // for an update would overwrite Vorweg and leave 43 rows instead of 44.
  const ImportReport report = importBytes(*m_target, file);
  QCOMPARE(report.addressesAdded, 44);
  QCOMPARE(report.addressesUpdated, 0);
  QCOMPARE(count(*m_target, u"ADRESS"_s), 44);
  const QStringList imported = snapshot(*m_target);
  QVERIFY(imported.first().contains(u"[Vorweg]"_s));
  QCOMPARE(imported.mid(1), snapshot(*m_db));
}

void TestExchangeDatabase::uidsWithoutADatabaseAreAdded() {
  // What earlier versions wrote: a key and no database. It might be anyone's.
  const QStringList before = snapshot(*m_db);
  // The first UID ends in hexadecimal 65, which is 101, and the second names 102. Both keys exist
  // here, yet neither UID carries this database's origin, so both cards must be added and the 43
  // rows stay as they were.
  const QByteArray file =
      "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:b71e0a52-3c9d-8f40-a6e1-000000000065\r\n"
      "N:Alt;Anton;;;\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:brisvane:adress:102\r\nN:Alt;Berta;;;\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_db, file);
  QCOMPARE(report.addressesAdded, 2);
  QCOMPARE(report.addressesUpdated, 0);
  QCOMPARE(snapshot(*m_db).mid(0, 43), before);
}

void TestExchangeDatabase::anUpdateWritesOnlyWhatTheFileCarries_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("written");
  // Written by hand as a user trims an export; %1 is the UID of address 101.
  QTest::newRow("CSV with three columns") << QByteArray("UID,First Name,Last Name\r\n%1,Neu,Neumann\r\n")
                                          << QStringList{u"FORENAME"_s, u"SURNAME"_s};
  // The city cell is empty but its column is there, so the city is blanked; a column missing from
  // the header leaves its value alone. This row also has semicolons as separator and the UID in
  // the last column.
  QTest::newRow("CSV with the city") << QByteArray("Last Name;City;UID\r\nNeumann;;%1\r\n")
                                     << QStringList{u"SURNAME"_s, u"CITY"_s};
  // N stands for all five name columns at once. Its empty parts blank the middle name, salutation
  // and title, while the columns belonging to ADR, ORG and LOOKUP stay.
  QTest::newRow("vCard without ADR, ORG and LOOKUP")
      << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:Neumann;Neu;;;\r\nEND:VCARD\r\n")
      << QStringList{u"FORENAME"_s, u"MIDDLENAME"_s, u"SURNAME"_s, u"SALUTATION"_s, u"TITLE"_s};
  QTest::newRow("vCard with ORG only")
      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:%1\r\nORG:Neu GmbH\r\nEND:VCARD\r\n")
      << QStringList{u"COMPANY"_s};
}

void TestExchangeDatabase::anUpdateWritesOnlyWhatTheFileCarries() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, written);
  // Every column of 101 holds something, so a blanked one shows.
  m_db->ExecuteDirect(
      u"UPDATE ADRESS SET LOOKUP = 'L', SALUTATION = 'Frau', TITLE = 'Dr.', FORENAME = 'F', MIDDLENAME = "
      u"'M', "
      "SURNAME = 'S', COMPANY = 'C', ADRESSLINE1 = 'A1', ADRESSLINE2 = 'A2', POSTCODE = 'P', CITY = 'Ci', "
      "COUNTRY = 'Co' WHERE ADRESSID = 101"_s);
  const QStringList before = addressRow(*m_db, 101);
  // 101 is the lowest key and so the first entry; the rest must not change.
  const QStringList others = snapshot(*m_db).mid(1);
  // The fetched value is this test's own copy, and the UID can only be filled in now, since it
  // depends on the database's identity.
  file.replace("%1", uidOf(originOf(*m_db), 101).toUtf8());
  const ImportReport report = importBytes(*m_db, file);
  QCOMPARE(report.addressesUpdated, 1);
  QCOMPARE(report.addressesAdded, 0);
  QCOMPARE(report.updates.value(0).first, 101);
  const QStringList after = addressRow(*m_db, 101);
  // Gives the names in the order in which addressRow returns the values, so index c means the same
  // column in `columns`, `before` and `after`.
  const QStringList columns = kAddressColumns.split(u", "_s);
  for (int c = 0; c < columns.size(); ++c) {
    if (written.contains(columns[c]))
      QVERIFY2(after[c] != before[c], qPrintable(columns[c]));
    else
      QVERIFY2(after[c] == before[c], qPrintable(columns[c] + u": "_s + after[c]));
  }
  QCOMPARE(snapshot(*m_db).mid(1), others);
  QCOMPARE(count(*m_db, u"ADRESS"_s), 43);
}

void TestExchangeDatabase::aCheckTellsTheUpdatesAndWritesNothing() {
  // The order 105, 101 differs from key order, so the report below shows that it follows the file.
  QByteArray file = exportAll(*m_db, Format::VCard4, QList<qint64>{105, 101});
  file += "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Neu;Nora;;;\r\nEND:VCARD\r\n";
  // Makes the file differ from the database; a check that wrote anything would set the city back
  // and change the snapshot.
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Anderswo' WHERE ADRESSID = 101"_s);
  const QStringList before = snapshot(*m_db);
  ImportFile input(file);
  // Check mode goes through the same steps and fills the same report as an import, which lets a
  // user see in advance which addresses would be overwritten.
  ImportJob check(*m_db, input, OverlongValues::Skip, ImportMode::Check);
  while (check.step(1)) {
  }
  const ImportReport& report = check.report();
  QCOMPARE(report.addressesUpdated, 2);
  QCOMPARE(report.addressesAdded, 1);
  QCOMPARE(report.updates.size(), 2);
  // An entry pairs the key of the address with a text that begins with the line in the file.
  QCOMPARE(report.updates[0].first, 105);
  QCOMPARE(report.updates[1].first, 101);
  QVERIFY2(report.updates[1].second.startsWith(u"line "_s), qPrintable(report.updates[1].second));
  QCOMPARE(snapshot(*m_db), before);
  // The import itself then does what the check said.
  const ImportReport done = importBytes(*m_db, file);
  QCOMPARE(done.addressesUpdated, 2);
  QCOMPARE(done.addressesAdded, 1);
  QVERIFY2(done.summary().contains(u"2 updated"_s), qPrintable(done.summary()));
}

void TestExchangeDatabase::anAddressDeletedMeanwhileIsAdded() {
  // As the program's connection reads: committed rows.
  m_db->Disconnect();
  // Set while disconnected, so that it holds from the new connection on. Under snapshot isolation
  // the job would not see the deletion made below, and the case could not arise.
  m_db->setTransactIsolationLevel(db::TransactIsolationLevel::tiReadCommitted);
  m_db->Connect();
  const QStringList before = snapshot(*m_db);
  // 102 comes first, so the job has already started when 101 disappears.
  const QByteArray file = exportAll(*m_db, Format::VCard4, QList<qint64>{102, 101});
  ImportFile input(file);
  ImportJob job(*m_db, input, OverlongValues::Skip);
  QVERIFY(job.step(1));  // 102 is updated, and the keys are read
  {
    // A second connection plays another user who deletes the address between two steps of the job,
    // after it has learned which keys exist. Its contacts go first, as they refer to it.
    auto other = open(m_dir->filePath(u"db.fdb"_s));
    other->ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = 101"_s);
    other->ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = 101"_s);
  }
  while (job.step(1)) {
  }
  QCOMPARE(job.report().addressesUpdated, 1);
  QCOMPARE(job.report().addressesAdded, 1);
  // The card's person is back, under a new key.
  const QStringList after = snapshot(*m_db);
  // One deleted and one added leaves 43. The new key is the highest, so the person moves from the
  // first place to the last, and the text is equal because snapshot leaves keys out.
  QCOMPARE(after.size(), 43);
  QCOMPARE(after.last(), before.first());
}

void TestExchangeDatabase::anEmptyListExportsNothing() {
  // An empty selection must not be mistaken for no selection, which exports everything, as the
  // next check shows.
  QCOMPARE(exportAll(*m_db, Format::VCard4, QList<qint64>{}), QByteArray());
  QVERIFY(exportAll(*m_db, Format::VCard4).startsWith("BEGIN:VCARD"));
}

void TestExchangeDatabase::exportsTheGivenAddressesInTheirOrder() {
  // 999 names no address and leaves no card and no error. The program's own reader is used here
  // because it gives back the key from the UID; a card without one would show as -1.
  VCardReader reader(exportAll(*m_db, Format::VCard4, QList<qint64>{105, 101, 999}));
  QList<qint64> ids;
  while (auto r = reader.next()) ids << r->id.value_or(-1);
  QCOMPARE(ids, (QList<qint64>{105, 101}));
}

void TestExchangeDatabase::importIsAllOrNothing() {
  QByteArray file = exportAll(*m_db, Format::VCard4);
  // The broken card stands behind 43 good ones, so whatever was written for those has to be
  // undone.
  file += "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Kaputt;Karl;;;\r\n";  // never ended
  const QStringList before = snapshot(*m_target);
  try {
    importBytes(*m_target, file);
    // Reached only if nothing was thrown. QFAIL returns from the test and is not itself caught
    // below.
    QFAIL("the file was taken");
  } catch (const FormatError& e) {
    QVERIFY(e.line() > 1);
  }
  // The job was destroyed while the exception passed through importBytes, so its changes must be
  // rolled back by now.
  QCOMPARE(snapshot(*m_target), before);
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
}

// New addresses are written a group at a time: every value, contact and
// extra must still reach its own address, across groups, with values as long
// as their columns take in four-byte characters, and beside an address with
// more contacts than a group holds.
void TestExchangeDatabase::newAddressesGoInGroups() {
  // One character, but four bytes in UTF-8 and two units in a QString, so sizes counted in
  // different units disagree about it.
  const QString emoji = u"\U0001F600"_s;
  // One length for each entry of kAddressColumns, in the same order and counted in characters; the
  // sixth, 50 for SURNAME, is the limit that overlongValues goes past by one.
  const QList<int> lengths{14, 24, 14, 20, 20, 50, 50, 50, 50, 10, 40, 40};
  for (int i = 0; i < 47; ++i) {
    QVariantList values;
    for (int c = 0; c < lengths.size(); ++c)
      values << (c == 1 ? u"Frau"_s : c == 2 ? u"Dr."_s : i == 3 ? emoji.repeated(lengths[c]) : u"G%1-%2"_s.arg(i).arg(c));
    QVariantList key;
    m_db->ExecuteDirect(u"INSERT INTO ADRESS ("_s + kAddressColumns +
                            u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ADRESSID"_s,
                        values, &key);
    // RETURNING put the key drawn by the database into `key`; the contacts and extras below need
    // it.
    const qint64 id = key.value(0).toLongLong();
    // Address 30 gets 45 contacts and the others 0 to 3 in turn, so addresses with and without
    // contacts stand side by side and a contact given to a neighbour shows.
    const int contacts = i == 30 ? 45 : i % 4;
    for (int k = 0; k < contacts; ++k)
      m_db->ExecuteDirect(u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) VALUES (?, ?, ?, ?)"_s,
                          {id, u"Phone"_s, i == 3 ? emoji.repeated(35) : u"+49 30 %1%2"_s.arg(i).arg(k), QString()});
    // Every third address gets notes, and of these the ones with odd i a birthday too: i = 3 gives
    // 4 January 1970, i = 6 none. The day stays within 1 to 28, so the date is always valid.
    if (i % 3 == 0)
      setExtras(*m_db, id, i % 2 ? QDate(1970, 1, 1 + i % 28) : QDate(), u"Notiz %1"_s.arg(i), {}, {});
  }
  const QByteArray file = exportAll(*m_db, Format::VCard4);
  ImportReport report;
  try {
    report = importBytes(*m_target, file);
  } catch (const std::exception& e) {
    QFAIL(e.what());
  }
  QCOMPARE(report.addressesAdded, 43 + 47);
  QCOMPARE(snapshot(*m_target), snapshot(*m_db));
  // Keys differ between the two databases, so addresses are paired by their position in key order.
  const auto ids = [](db::Connection& c) {
    QList<qint64> out;
    for (const QVariantList& r : c.SelectRows(u"SELECT ADRESSID FROM ADRESS ORDER BY ADRESSID"_s))
      out << r.value(0).toLongLong();
    return out;
  };
  const QList<qint64> from = ids(*m_db);
  const QList<qint64> to = ids(*m_target);
  QCOMPARE(to.size(), from.size());
  for (qsizetype i = 0; i < from.size(); ++i) {
    data::AddressExtras a = extrasOf(*m_db, from[i]);
    data::AddressExtras b = extrasOf(*m_target, to[i]);
    // A missing value and an empty one count as equal here, since an address without extras may
    // give either.
    QCOMPARE(b.notes.value_or(QString()), a.notes.value_or(QString()));
    QCOMPARE(b.birthday.value_or(QDate()), a.birthday.value_or(QDate()));
  }
}

void TestExchangeDatabase::overlongValues_data() {
  QTest::addColumn<int>("overlong");
  QTest::addColumn<int>("added");
  QTest::addColumn<int>("contacts");
  QTest::addColumn<QString>("surname");
  // Skip drops the whole first card, as its surname is too long, and from the second only the
  // e-mail address: one address with one contact remains. Shorten keeps both cards, with one and
  // two contacts, and cuts the surname to 50 letters.
  QTest::newRow("skip") << int(OverlongValues::Skip) << 1 << 1 << QString();
  QTest::newRow("shorten") << int(OverlongValues::Shorten) << 2 << 3 << QString(50, u'ü');
}

void TestExchangeDatabase::overlongValues() {
  QFETCH(int, overlong);
  QFETCH(int, added);
  QFETCH(int, contacts);
  QFETCH(QString, surname);
  // The surname has 51 letters where 50 fit, and the second e-mail address has 36 + 12 = 48
  // characters. The limit counts letters, not bytes: the 50 that are kept take 100 bytes in UTF-8.
  const QByteArray file = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QString(51, u'ü').toUtf8() +
                          ";Lang;;;\r\nEMAIL:a@example.org\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kurz;Karl;;;\r\nEMAIL:" +
                          QByteArray(36, 'x') + "@example.org\r\nTEL:+49 1\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, file, OverlongValues(overlong));
  QCOMPARE(report.addressesAdded, added);
  QCOMPARE(report.contactsAdded, contacts);
  QCOMPARE(count(*m_target, u"CONTACT"_s), contacts);
  const QString details = report.details();
  // The columns are named as people call them, not as the tables do.
  QVERIFY2(details.contains(u"line 1 (Lang "_s) && details.contains(u": Surname "_s) &&
               !details.contains(u"SURNAME"_s),
           qPrintable(details));
  QVERIFY2(details.contains(u"line 6 (Karl Kurz), contact xxx"_s) && details.contains(u": Phone/e-mail "_s) &&
               !details.contains(u"CONTENT1"_s),
           qPrintable(details));
  // With a limit of 1, one of the two entries is listed and the closing line counts the other.
  QCOMPARE(report.details(1).split(u'\n').size(), 3);
  QVERIFY(report.details(1).endsWith(u"… and 1 more."_s));
  // With Skip the address was not added, so there is no surname to look at.
  if (!surname.isEmpty()) {
    QCOMPARE(m_target->SelectRows(u"SELECT SURNAME FROM ADRESS WHERE FORENAME = 'Lang'"_s)
                 .value(0)
                 .value(0)
                 .toString(),
             surname);
  }
}

void TestExchangeDatabase::reportListsAtMostSoManyLines() {
  // Every card skipped (nothing to take), one named by a name of a megabyte:
  // the report keeps a bounded list and counts the rest.
  QByteArray cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray(1024 * 1024, 'n') + ";Jana;;;\r\nEND:VCARD\r\n";
  // With the card above this makes kMaxLines + 501 skipped cards: kMaxLines are listed and 501
  // only counted.
  for (qsizetype i = 0; i < ImportReport::kMaxLines + 500; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, cards);
  QCOMPARE(report.addressesSkipped, int(ImportReport::kMaxLines) + 501);
  QCOMPARE(report.skipped.size(), ImportReport::kMaxLines);
  QCOMPARE(report.skippedLeftOut, qint64(501));
  // The first entry is the card with the long name, which must be cut before it goes into the
  // report.
  QVERIFY2(report.skipped.first().size() < 300, qPrintable(report.skipped.first().left(300)));
  QVERIFY(report.details().endsWith(u"(501 more skipped or shortened not listed)"_s));
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
}

void TestExchangeDatabase::extrasAreReadByAnIndependentReader_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("birthday");
  QTest::addColumn<QString>("photoType");
  // Version 4.0 writes the date without hyphens and the photo as a data URI; version 3.0 writes
  // hyphens and names the picture type in a parameter.
  QTest::newRow("4.0") << int(Format::VCard4) << u"19850314"_s << u"data:image/jpeg;base64"_s;
  QTest::newRow("3.0") << int(Format::VCard3) << u"1985-03-14"_s << u"jpeg"_s;
}

void TestExchangeDatabase::extrasAreReadByAnIndependentReader() {
  QFETCH(int, format);
  QFETCH(QString, birthday);
  QFETCH(QString, photoType);
  const QByteArray photo = imageBytes(40, 30, "JPEG");
  // The comma in the second group must be escaped, or the reader would find three categories
  // instead of two.
  setExtras(*m_db, 101, QDate(1985, 3, 14), kNotes, photo, {u"Familie"_s, u"Verein, Sport"_s});
  const QJsonArray cards =
      readWithPython(u"readvcards.py"_s, exportAll(*m_db, Format(format)), m_dir->path());
  QCOMPARE(cards.size(), 43);
  const QJsonObject first = cards[0].toObject();
  QCOMPARE(first[u"bday"_s].toString(), birthday);
  QCOMPARE(first[u"note"_s].toString(), kNotes);
  QCOMPARE(first[u"categories"_s].toArray().toVariantList(),
           (QVariantList{u"Familie"_s, u"Verein, Sport"_s}));
  const QJsonObject readPhoto = first[u"photo"_s].toObject();
  QCOMPARE(readPhoto[u"type"_s].toString(), photoType);
  // Compared as Base64 text, so the export must pass the stored picture on byte for byte.
  QCOMPARE(readPhoto[u"data"_s].toString().toLatin1(), photo.toBase64());
  // An address without extras carries none of them.
  const QJsonObject second = cards[1].toObject();
  for (const QString& key : {u"bday"_s, u"note"_s, u"categories"_s, u"photo"_s})
    QVERIFY2(second[key].isNull(), qPrintable(key));
}

void TestExchangeDatabase::extrasInCsvAreReadByAnIndependentReader() {
  setExtras(*m_db, 101, QDate(1985, 3, 14), kNotes, imageBytes(4, 3, "JPEG"), {u"Familie"_s, u"Verein"_s});
  const QJsonArray records = readWithPython(u"readcsv.py"_s, exportAll(*m_db, Format::Csv), m_dir->path());
  const QJsonArray header = records[0].toArray();
  const qsizetype n = header.size();
  // Counted from the end, because the number of contact columns before them depends on the data.
  QCOMPARE(header[n - 3].toString(), u"Birthday"_s);
  QCOMPARE(header[n - 2].toString(), u"Notes"_s);
  QCOMPARE(header[n - 1].toString(), u"Categories"_s);
  // The photo check below searches for /9j/, which is how the bytes FF D8 FF at the start of a
  // JPEG look in Base64.
  const QJsonArray first = records[1].toArray();
  QCOMPARE(first[n - 3].toString(), u"1985-03-14"_s);
  QCOMPARE(first[n - 2].toString(), kNotes);
  QCOMPARE(first[n - 1].toString(), u"Familie, Verein"_s);
  // No photo in CSV, in no column.
  for (const QJsonValue& v : first) QVERIFY(!v.toString().startsWith(u"/9j/"_s));
  const QJsonArray second = records[2].toArray();
  QCOMPARE(second[n - 3].toString(), QString());
  QCOMPARE(second[n - 1].toString(), QString());
}

void TestExchangeDatabase::extrasSurviveARoundTrip_data() {
  QTest::addColumn<int>("format");
  QTest::newRow("vCard 4.0") << int(Format::VCard4);
  QTest::newRow("vCard 3.0") << int(Format::VCard3);
  QTest::newRow("CSV") << int(Format::Csv);
}

void TestExchangeDatabase::extrasSurviveARoundTrip() {
  QFETCH(int, format);
  const bool csv = Format(format) == Format::Csv;
  setExtras(*m_db, 101, QDate(1985, 3, 14), kNotes, imageBytes(60, 40, "JPEG"), {u"Familie"_s, u"Verein"_s});
  // The opposite case to 101: a leap day, a transparent picture, and notes and groups left empty.
  setExtras(*m_db, 102, QDate(2000, 2, 29), QString(), imageBytes(20, 30, "PNG", true), {});
  const ImportReport report = importBytes(*m_target, exportAll(*m_db, Format(format)));
  QVERIFY2(report.skipped.isEmpty(), qPrintable(report.details()));
  QCOMPARE(report.addressesAdded, 43);
  // The trigger's keys follow the file's order, which is the keys' order.
  const data::AddressExtras first = extrasOf(*m_target, 144);
  QCOMPARE(*first.birthday, QDate(1985, 3, 14));
  QCOMPARE(*first.notes, kNotes);
  QCOMPARE(*first.groups, (QStringList{u"Familie"_s, u"Verein"_s}));
  const data::AddressExtras second = extrasOf(*m_target, 145);
  QCOMPARE(*second.birthday, QDate(2000, 2, 29));
  QCOMPARE(*second.notes, QString());
  QCOMPARE(*second.groups, QStringList());
  // The photo field is set but empty, since a CSV file carries no pictures.
  if (csv) {
    QVERIFY(first.photo->isEmpty());
    QVERIFY(second.photo->isEmpty());
  } else {
    // Only the size and the leading bytes are compared, so the import is free to encode the
    // picture again.
    QCOMPARE(QImage::fromData(*first.photo).size(), QSize(60, 40));
    QVERIFY(first.photo->startsWith("\xFF\xD8"));
    // Transparency stays: a PNG.
    QCOMPARE(QImage::fromData(*second.photo).size(), QSize(20, 30));
    QVERIFY(second.photo->startsWith("\x89PNG"));
  }
  // Only the two addresses with extras get a row; the other 41 leave none behind.
  QCOMPARE(count(*m_target, u"ADRESSEXTRA"_s), 2);
}

void TestExchangeDatabase::extrasOfAVersion21CardAreTaken() {
  const QByteArray base64 = imageBytes(30, 20, "JPEG").toBase64();
  // Collects what sets version 2.1 apart: an N with only two parts, quoted-printable text and
  // Base64 over indented lines. In the note =0D=0A must arrive as a single line feed and =C3=84 as
  // Ä. The = at the line's end joins the next line, whose leading blank belongs to the text and
  // separates the last two words.
  QByteArray card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Jana\r\nBDAY:19850314\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Erste Zeile=0D=0A=C3=84rger, zweite=\r\n Zeile\r\n"
      "CATEGORIES:Familie,Verein\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n";
  // Pieces of 70 characters, each indented by two blanks; the empty line added after the loop ends
  // the picture.
  for (qsizetype i = 0; i < base64.size(); i += 70) card += "  " + base64.mid(i, 70) + "\r\n";
  card += "\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, card);
  QVERIFY2(report.skipped.isEmpty() && report.ignored.isEmpty(), qPrintable(report.details()));
  QCOMPARE(report.addressesAdded, 1);
  const data::AddressExtras e = extrasOf(*m_target, 144);
  QCOMPARE(*e.birthday, QDate(1985, 3, 14));
  QCOMPARE(*e.notes, u"Erste Zeile\nÄrger, zweite Zeile"_s);
  QCOMPARE(*e.groups, (QStringList{u"Familie"_s, u"Verein"_s}));
  QCOMPARE(QImage::fromData(*e.photo).size(), QSize(30, 20));
}

void TestExchangeDatabase::anUpdateKeepsTheExtrasTheFileLacks() {
  const QByteArray photo = imageBytes(10, 10, "JPEG");
  setExtras(*m_db, 101, QDate(1985, 3, 14), u"Bleibt"_s, photo, {u"Verein"_s});
  // Of the extras the card carries only BDAY, so the birthday is replaced while notes, photo and
  // groups keep what was set above.
  const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uidOf(originOf(*m_db), 101).toUtf8() +
                          "\r\nN:Becker;Anna;;;\r\nBDAY:1986-04-15\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_db, card);
  QCOMPARE(report.addressesUpdated, 1);
  const data::AddressExtras e = extrasOf(*m_db, 101);
  QCOMPARE(*e.birthday, QDate(1986, 4, 15));
  QCOMPARE(*e.notes, u"Bleibt"_s);
  // Equal byte for byte: an update without a photo must not even encode the stored one again.
  QCOMPARE(*e.photo, photo);
  QCOMPARE(*e.groups, QStringList{u"Verein"_s});
}

void TestExchangeDatabase::photosAreBoundedOnImport_data() {
  QTest::addColumn<QByteArray>("photo");
  QTest::addColumn<QSize>("stored");  // invalid: refused
  QTest::addColumn<QByteArray>("signature");
  // The longer side is brought down to 512 and the other follows in proportion: 2000 × 1000 gives
  // 512 × 256. In the next row 600 × 900 gives 600 · 512 / 900 = 341.3, so 341 × 512.
  QTest::newRow("wide JPEG") << imageBytes(2000, 1000, "JPEG") << QSize(512, 256) << QByteArray("\xFF\xD8");
  QTest::newRow("tall PNG with transparency")
      << imageBytes(600, 900, "PNG", true) << QSize(341, 512) << QByteArray("\x89PNG");
  // Small enough to keep its size, but stored as JPEG because it has no transparency to preserve.
  QTest::newRow("small BMP, stored as JPEG")
      << imageBytes(64, 48, "BMP") << QSize(64, 48) << QByteArray("\xFF\xD8");
  QTest::newRow("not a picture") << QByteArray(100000, 'x') << QSize() << QByteArray();
  // A header that claims 100000 × 100000 pixels: refused before any pixel.
  QByteArray huge("BM");
  // BMP headers store numbers with the lowest byte first: 54 becomes 36 00 00 00.
  auto le32 = [&huge](quint32 v) {
    for (int i = 0; i < 4; ++i) huge += char((v >> (8 * i)) & 0xFF);
  };
  // The header has 54 bytes and 16 bytes of data follow, so the file is far shorter than the
  // picture it announces.
  le32(54 + 16);
  le32(0);
  le32(54);
  le32(40);
  le32(100000);
  le32(100000);
  // The length is given because the text contains zero bytes, at which it would otherwise end.
  huge += QByteArray("\x01\x00\x18\x00", 4);
  le32(0);
  le32(16);
  le32(2835);
  le32(2835);
  le32(0);
  le32(0);
  huge += QByteArray(16, '\0');
  QTest::newRow("huge BMP header") << huge << QSize() << QByteArray();
}

void TestExchangeDatabase::photosAreBoundedOnImport() {
  QFETCH(QByteArray, photo);
  QFETCH(QSize, stored);
  QFETCH(QByteArray, signature);
  // The card says JPEG in every row, also for the PNG and the BMP, so the expected signatures show
  // that the type is taken from the bytes and not from this label.
  const QByteArray card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + photo.toBase64() +
      "\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, card);
  // The address comes in any case.
  QCOMPARE(report.addressesAdded, 1);
  const data::AddressExtras e = extrasOf(*m_target, 144);
  if (!stored.isValid()) {
    QVERIFY(e.photo->isEmpty());
    QCOMPARE(report.skipped.size(), 1);
    QVERIFY2(report.skipped.first().contains(u"line 4: photo not taken"_s),
             qPrintable(report.skipped.first()));
    return;
  }
  QVERIFY2(report.skipped.isEmpty(), qPrintable(report.details()));
  QCOMPARE(QImage::fromData(*e.photo).size(), stored);
  QVERIFY(e.photo->startsWith(signature));
  // A bound on the stored bytes as well as on the pixels.
  QVERIFY(e.photo->size() < 200 * 1024);
}

// Runs with a QCoreApplication, so no display is needed; QImage works without one. The moc file is
// included at the end because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestExchangeDatabase)
#include "tst_exchangedatabase.moc"
