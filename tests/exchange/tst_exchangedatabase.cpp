#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appfolder.h"
#include "connection.h"
#include "exporter.h"
#include "formaterror.h"
#include "importjob.h"
#include "messagerecorder.h"
#include "quorinbrmaindata.h"
#include "testdatabase.h"
#include "vcardreader.h"

using namespace exchange;
using namespace Qt::StringLiterals;

namespace {

const QString kAddressColumns =
    u"LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, "
    "CITY, COUNTRY"_s;

// Every address and its contacts as text, keys left out, NULL told from empty.
// A CSV groups contacts by kind, so `csv` compares them in sorted order and
// without the empty ones a cell cannot tell from none.
QStringList snapshot(db::Connection& c, bool csv = false) {
  QStringList out;
  const auto addresses =
      c.SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  for (const QVariantList& a : addresses) {
    QStringList cells;
    for (qsizetype i = 1; i < a.size(); ++i)
      cells << (a[i].isNull() ? u"<NULL>"_s : u'[' + a[i].toString() + u']');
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
    if (csv) kinds.sort();
    cells += kinds;
    out << cells.join(u' ');
  }
  return out;
}

int count(db::Connection& c, const QString& table) {
  return c.SelectRows(u"SELECT COUNT(*) FROM "_s + table).value(0).value(0).toInt();
}

QByteArray exportAll(db::Connection& c, Format format, const QList<qint64>& ids = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  Exporter e(c, buffer, format, ids);
  while (e.step(7)) {
  }
  return buffer.data();
}

ImportReport importBytes(db::Connection& c, const QByteArray& bytes,
                         OverlongValues overlong = OverlongValues::Skip) {
  ImportFile file(bytes);
  ImportJob job(c, file, overlong);
  while (job.step(5)) {
  }
  return job.report();
}

QJsonArray readWithPython(const QString& script, const QByteArray& bytes, const QString& folder) {
  const QString path = folder + u"/read-back"_s;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  f.close();
  // The system's interpreter, which has the distribution's vobject.
  const QString python = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
  QProcess p;
  p.start(python, {QStringLiteral(BRISVANE_EXCHANGE_SCRIPTS "/") + script, path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    qFatal("python3 %s failed: %s", qPrintable(script), p.readAllStandardError().constData());
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

}  // namespace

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
  void exportsTheGivenAddressesInTheirOrder();
  void importIsAllOrNothing();
  void overlongValues_data();
  void overlongValues();
  void reportListsAtMostSoManyLines();

 private:
  std::unique_ptr<db::Connection> open(const QString& database);

  QTemporaryDir m_templates;
  QString m_demo;   // the program's new database
  QString m_empty;  // the same with every address deleted
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<db::Connection> m_db;      // a copy of the demo database
  std::unique_ptr<db::Connection> m_target;  // a copy of the empty one
};

std::unique_ptr<db::Connection> TestExchangeDatabase::open(const QString& database) {
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, database, false);
  c->Connect();
  return c;
}

void TestExchangeDatabase::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  const QString folder = testsupport::makeApplicationFolder(m_templates.filePath(u"app"_s));
  {
    testsupport::MessageRecorder created;
    TQuorinBRDataModule module(folder);
  }
  m_demo = m_templates.filePath(u"demo.fdb"_s);
  m_empty = m_templates.filePath(u"empty.fdb"_s);
  QVERIFY(QFile::copy(testsupport::databaseIn(folder), m_demo));
  QVERIFY(QFile::copy(testsupport::databaseIn(folder), m_empty));
  auto empty = open(m_empty);
  empty->ExecuteDirect(u"DELETE FROM CONTACT"_s);
  empty->ExecuteDirect(u"DELETE FROM ADRESS"_s);
}

void TestExchangeDatabase::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(QFile::copy(m_demo, m_dir->filePath(u"db.fdb"_s)));
  QVERIFY(QFile::copy(m_empty, m_dir->filePath(u"target.fdb"_s)));
  QFile::setPermissions(m_dir->filePath(u"db.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  QFile::setPermissions(m_dir->filePath(u"target.fdb"_s), QFile::ReadOwner | QFile::WriteOwner);
  m_db = open(m_dir->filePath(u"db.fdb"_s));
  m_target = open(m_dir->filePath(u"target.fdb"_s));
}

void TestExchangeDatabase::cleanup() {
  m_db.reset();
  m_target.reset();
  m_dir.reset();
}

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
  const auto rows =
      m_db->SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  const QJsonArray cards =
      readWithPython(u"readvcards.py"_s, exportAll(*m_db, Format(format)), m_dir->path());
  QCOMPARE(cards.size(), rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QVariantList& a = rows[i];
    const QJsonObject card = cards[i].toObject();
    QCOMPARE(card[u"version"_s].toString(), version);
    QCOMPARE(card[u"uid"_s].toString(), uidOf(a[0].toLongLong()));
    const QJsonArray n = card[u"n"_s].toArray();
    QCOMPARE(n[0].toString(), a[6].toString());
    QCOMPARE(n[1].toString(), a[4].toString());
    QCOMPARE(n[2].toString(), a[5].toString());
    if (!a[7].toString().isEmpty()) QCOMPARE(card[u"org"_s].toString(), a[7].toString());
    const QJsonArray adr = card[u"adr"_s].toArray();
    QCOMPARE(adr[1].toString(), a[9].toString());
    QCOMPARE(adr[2].toString(), a[8].toString());
    QCOMPARE(adr[3].toString(), a[11].toString());
    QCOMPARE(adr[5].toString(), a[10].toString());
    QCOMPARE(adr[6].toString(), a[12].toString());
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
  const QJsonObject last = cards.last().toObject();
  QCOMPARE(last[u"lookup"_s].toString(), u"KÄSE"_s);
  QCOMPARE(last[u"fn"_s].toString(), u"Dr. Änne Zoë Groß-Weißenfeldäöüßäöüßäöüßäöüßäöüßäöü"_s);
}

void TestExchangeDatabase::csvIsReadByAnIndependentReader() {
  m_db->ExecuteDirect(
      u"INSERT INTO ADRESS (FORENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
      {u"Jörg \"Jo\""_s, u"Weiß, Dr."_s, u"A;B"_s, u"Zeile 1\r\nZeile 2"_s, u" "_s, u"00123"_s,
       u"Düsseldorf"_s});
  const QByteArray csv = exportAll(*m_db, Format::Csv);
  QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
  const QJsonArray records = readWithPython(u"readcsv.py"_s, csv, m_dir->path());
  const auto rows =
      m_db->SelectRows(u"SELECT ADRESSID, "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
  QCOMPARE(records.size(), rows.size() + 1);
  const QJsonArray header = records[0].toArray();
  QCOMPARE(header[0].toString(), u"UID"_s);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    const QJsonArray r = records[i + 1].toArray();
    QCOMPARE(r.size(), header.size());
    QCOMPARE(r[0].toString(), uidOf(rows[i][0].toLongLong()));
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
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
  ImportReport report;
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
  QCOMPARE(report.contactsAdded, csv ? 82 : 85);
  QCOMPARE(snapshot(*m_target, csv), snapshot(*m_db, csv));
  // The keys came from the triggers.
  QCOMPARE(m_target->SelectRows(u"SELECT MIN(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong(), 144);
}

void TestExchangeDatabase::importingAnExportAgainUpdates() {
  const QStringList before = snapshot(*m_db);
  const QByteArray file = exportAll(*m_db, Format::VCard4);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Anderswo' WHERE ADRESSID = 101"_s);
  const ImportReport report = importBytes(*m_db, file);
  QCOMPARE(report.addressesAdded, 0);
  QCOMPARE(report.addressesUpdated, 43);
  QCOMPARE(report.contactsAdded, 0);
  QCOMPARE(report.contactsUnchanged, 85);
  QCOMPARE(snapshot(*m_db), before);
  QCOMPARE(count(*m_db, u"ADRESS"_s), 43);
}

void TestExchangeDatabase::exportsTheGivenAddressesInTheirOrder() {
  VCardReader reader(exportAll(*m_db, Format::VCard4, {105, 101, 999}));
  QList<qint64> ids;
  while (auto r = reader.next()) ids << r->id.value_or(-1);
  QCOMPARE(ids, (QList<qint64>{105, 101}));
}

void TestExchangeDatabase::importIsAllOrNothing() {
  QByteArray file = exportAll(*m_db, Format::VCard4);
  file += "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Kaputt;Karl;;;\r\n";  // never ended
  const QStringList before = snapshot(*m_target);
  try {
    importBytes(*m_target, file);
    QFAIL("the file was taken");
  } catch (const FormatError& e) {
    QVERIFY(e.line() > 1);
  }
  QCOMPARE(snapshot(*m_target), before);
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
}

void TestExchangeDatabase::overlongValues_data() {
  QTest::addColumn<int>("overlong");
  QTest::addColumn<int>("added");
  QTest::addColumn<int>("contacts");
  QTest::addColumn<QString>("surname");
  QTest::newRow("skip") << int(OverlongValues::Skip) << 1 << 1 << QString();
  QTest::newRow("shorten") << int(OverlongValues::Shorten) << 2 << 3 << QString(50, u'ü');
}

void TestExchangeDatabase::overlongValues() {
  QFETCH(int, overlong);
  QFETCH(int, added);
  QFETCH(int, contacts);
  QFETCH(QString, surname);
  const QByteArray file = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QString(51, u'ü').toUtf8() +
                          ";Lang;;;\r\nEMAIL:a@example.org\r\nEND:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kurz;Karl;;;\r\nEMAIL:" +
                          QByteArray(36, 'x') + "@example.org\r\nTEL:+49 1\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, file, OverlongValues(overlong));
  QCOMPARE(report.addressesAdded, added);
  QCOMPARE(report.contactsAdded, contacts);
  QCOMPARE(count(*m_target, u"CONTACT"_s), contacts);
  const QString details = report.details();
  QVERIFY2(details.contains(u"line 1 (Lang "_s) && details.contains(u"SURNAME"_s), qPrintable(details));
  QVERIFY2(details.contains(u"line 6 (Karl Kurz), contact xxx"_s) && details.contains(u"CONTENT1"_s),
           qPrintable(details));
  QCOMPARE(report.details(1).split(u'\n').size(), 3);
  QVERIFY(report.details(1).endsWith(u"… and 1 more."_s));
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
  QByteArray cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + QByteArray(1024 * 1024, 'n') +
                     ";Jana;;;\r\nEND:VCARD\r\n";
  for (qsizetype i = 0; i < ImportReport::kMaxLines + 500; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n";
  const ImportReport report = importBytes(*m_target, cards);
  QCOMPARE(report.addressesSkipped, int(ImportReport::kMaxLines) + 501);
  QCOMPARE(report.skipped.size(), ImportReport::kMaxLines);
  QCOMPARE(report.skippedLeftOut, qint64(501));
  QVERIFY2(report.skipped.first().size() < 300, qPrintable(report.skipped.first().left(300)));
  QVERIFY(report.details().endsWith(u"(501 more skipped or shortened not listed)"_s));
  QCOMPARE(count(*m_target, u"ADRESS"_s), 0);
}

QTEST_GUILESS_MAIN(TestExchangeDatabase)
#include "tst_exchangedatabase.moc"
