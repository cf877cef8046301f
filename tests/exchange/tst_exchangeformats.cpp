/*
 * Tests the export of address records to vCard 3.0, 4.0 and CSV, and the import of those formats
 * and of vCard 2.1 from other programs. Round-trip tests start from sample(), write it to bytes,
 * hand the bytes to a reader and call next() until it yields nothing, then compare columns and
 * contacts. The remaining tests feed fixtures or hand-built bytes and check the values, the
 * detected encoding, or the line number and wording of the FormatError. The test class holds no
 * state of its own, but expected bytes and line numbers are derived from sample() and kCard, so a
 * change to either one has to be followed through the tests that use it.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <type_traits>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "exchange/csvreader.h"
#include "exchange/csvwriter.h"
#include "exchangefiles.h"
#include "exchange/formaterror.h"
#include "exchange/importfile.h"
#include "exchange/linereader.h"
#include "exchange/vcardreader.h"
#include "exchange/vcardwriter.h"

using namespace exchange;
using testsupport::fixture;
using namespace Qt::StringLiterals;

namespace {

// "COLUMN=value|COLUMN=value" for the columns a case checks.
using Expected = QMap<QString, QString>;

QString describeContacts(const AddressRecord& r) {
  QStringList parts;
  for (const Contact& c : r.contacts) parts << c.title + u':' + c.content1;
  return parts.join(u'|');
}

// Checks only the columns named in expected, and then the complete contact list. A failing
// QVERIFY2 or QCOMPARE returns from this helper alone: the test is marked as failed, but the
// calling function carries on with its next line.
void checkRecord(const AddressRecord& r, const Expected& expected, const QString& contacts) {
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    // Columns are looked up by name so that test data can be written as text. The -1 stays when no
    // name matches, and the check below then fails, so a misspelt column in the data cannot pass
    // unnoticed.
    int column = -1;
    for (int c = 0; c < kColumnCount; ++c)
      if (columnName(static_cast<Column>(c)) == it.key()) column = c;
    QVERIFY2(column >= 0, qPrintable(it.key()));
    // "<NULL>" in the test data stands for a column without a value, which differs from an empty
    // one. The other branch puts the same marker in for a missing value, so expecting "" fails
    // when the column has no value at all.
    if (it.value() == u"<NULL>"_s)
      QVERIFY2(!r.values[column].has_value(), qPrintable(it.key()));
    else
      QCOMPARE(r.values[column].value_or(u"<NULL>"_s), it.value());
  }
  QCOMPARE(describeContacts(r), contacts);
}

// The record most round trips start from. Its values are picked to be awkward: a forename ending
// in a blank, a company holding both a comma and a semicolon, a postcode with a leading zero, and
// columns that are present but empty. Salutation, Title and Lookup stay without a value.
// writesVCard compares its output byte for byte, so a change here needs new expected bytes there.
AddressRecord sample() {
  AddressRecord r;
  // 101 is 0x65, which is why the expected UIDs end in 000000000065.
  r.id = 101;
  r.origin = u"0f3c59a2-7d41-8b6e-9a10"_s;
  r[Column::Forename] = u"Anna "_s;
  r[Column::Middlename] = u""_s;
  r[Column::Surname] = u"Schmidt"_s;
  r[Column::Company] = u"ACME, Inc.; Berlin"_s;
  r[Column::AdressLine1] = u"Weg 1"_s;
  r[Column::AdressLine2] = u""_s;
  r[Column::Postcode] = u"01234"_s;
  r[Column::City] = u"Köln"_s;
  r[Column::Country] = u"Germany"_s;
  // The mobile number stands before the phone on purpose of comparison: vCard gives this order
  // back, while CSV groups by kind and returns the phone first.
  r.contacts = {
      {u"Email"_s, u"a@b.de"_s, u""_s}, {u"Handy"_s, u"+49 1"_s, u""_s}, {u"Phone"_s, u"+49 2"_s, u""_s}};
  return r;
}

// Every CSV record as Python's csv module reads it, an independent reader.
QJsonArray readCsvWithPython(const QByteArray& bytes) {
  // Lives until the function returns, so the directory exists for the whole Python call and is
  // removed afterwards.
  QTemporaryDir dir;
  return testsupport::readWithPython(u"readcsv.py"_s, bytes, dir.path());
}

// Travels through the test data tables as an int, so a test converts it back with Way(way) before
// calling throughFile.
enum class Way { VCard4, VCard3, Csv };

// The record written in one of our formats and read back by our own import.
AddressRecord throughFile(const AddressRecord& r, Way way) {
  QByteArray out;
  if (way == Way::Csv) {
    CsvLayout layout;
    // The UTF-8 byte-order mark goes in front of the header, once per file and not per record.
    out = "\xEF\xBB\xBF";
    appendCsvRecord(out, layout.header());
    appendCsvRecord(out, layout.fields(r));
  } else {
    // Anything that is neither CSV nor VCard4 is written as 3.0, so a new Way needs its own case
    // here.
    appendVCard(out, r, way == Way::VCard4 ? VCardVersion::V4 : VCardVersion::V3);
  }
  // The format is not passed on: ImportFile has to recognise vCard or CSV from the bytes alone,
  // which makes that detection part of each round trip.
  ImportFile in(out);
  const auto back = in.next();
  // QVERIFY returns without a value and so cannot be used in a function that returns a record.
  // qFatal ends the whole test program instead of one test.
  if (!back) qFatal("nothing read back");
  // One record written has to be one record read; a value with a line break or separator that
  // split the record would show up here.
  if (in.next()) qFatal("more read back than written");
  return *back;
}

}  // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// _data, which fills its table. A test with a table runs once per row and picks the row's values
// up with QFETCH, by column name and exact type.
class TestExchangeFormats : public QObject {
  Q_OBJECT

 private slots:
  void uidsNameTheDatabase_data();
  void uidsNameTheDatabase();
  void recordsTellWhatTheyCarry_data();
  void recordsTellWhatTheyCarry();
  void foldingKeepsCharactersWhole_data();
  void foldingKeepsCharactersWhole();
  void writesVCard_data();
  void writesVCard();
  void readsWhatItWrites_data();
  void readsWhatItWrites();
  void readsFilesOfOtherPrograms_data();
  void readsFilesOfOtherPrograms();
  void countsPropertiesItDoesNotCarry();
  void malformedFileNamesTheLine_data();
  void malformedFileNamesTheLine();
  void writesCsvFields_data();
  void writesCsvFields();
  void detectsEncoding_data();
  void detectsEncoding();
  void readsOutlookCsvInWindows1252();
  void readsWebMailCsvInUtf16();
  void readsOwnCsvBack();
  void refusesWhatIsNotARegularFile_data();
  void refusesWhatIsNotARegularFile();
  void refusesALineOverTheLimit_data();
  void refusesALineOverTheLimit();
  void takesACardWithALargePhoto_data();
  void takesACardWithALargePhoto();
  void refusesARecordOfTooManyColumns();
  void refusesARecordBeyondItsBounds_data();
  void refusesARecordBeyondItsBounds();
  void countsAtMostSoManyPropertyNames();
  void readsConcatenatedVCards();
  void readsUtf16VCards_data();
  void readsUtf16VCards();
  void readsUtf16PairsAcrossTheReadersChunks_data();
  void readsUtf16PairsAcrossTheReadersChunks();
  void statesTheFallbackToWindows1252();
  void readsAFileFromDiskAsAStream();
  void csvCellsNeverRunAsFormulas_data();
  void csvCellsNeverRunAsFormulas();
  void honorificPrefixesKeepTheirColumns_data();
  void honorificPrefixesKeepTheirColumns();
  void valuesSurviveEveryFormat_data();
  void valuesSurviveEveryFormat();
  void controlCharactersImportAndExportAgain();
  void lonelyQuoteInAnUnquotedField();
  void halfASurrogatePairExportsAndImportsAgain();
};

void TestExchangeFormats::uidsNameTheDatabase_data() {
  QTest::addColumn<QString>("uid");
  QTest::addColumn<qint64>("id");  // -1: no key taken
  QTest::addColumn<QString>("origin");
  const QString origin = u"0f3c59a2-7d41-8b6e-9a10"_s;
  // The last group is the key in hexadecimal: 0x65 is 101. The first four groups are the origin,
  // the part that names the database.
  QTest::newRow("ours") << u"urn:uuid:0f3c59a2-7d41-8b6e-9a10-000000000065"_s << qint64(101) << origin;
  // Blanks around the UID and upper-case letters are accepted; 0x6A is 106, and the origin comes
  // out in lower case.
  QTest::newRow("ours, upper case") << u" URN:UUID:0F3C59A2-7D41-8B6E-9A10-00000000006A "_s << qint64(106)
                                    << origin;
  // 281474976710656 is 2 to the power of 48, one more than the twelve hexadecimal digits of a
  // UUID's last group can hold. Such a key is written in decimal in a URN of its own form.
  QTest::newRow("ours, a wide key") << u"urn:brisvane:0f3c59a2-7d41-8b6e-9a10:adress:281474976710656"_s
                                    << qint64(281474976710656) << origin;
  // Has the shape of a UUID and ends in 65 like the first row, yet neither key nor origin may be
  // taken from it.
  QTest::newRow("older, no database")
      << u"urn:uuid:b71e0a52-3c9d-8f40-a6e1-000000000065"_s << qint64(-1) << QString();
  QTest::newRow("older, wide, no database") << u"urn:brisvane:adress:102"_s << qint64(-1) << QString();
  // Differs from the first row only in the third group, 4b6e instead of 8b6e. That one digit keeps
  // a UUID made elsewhere from being read as a key of ours.
  QTest::newRow("another program's") << u"urn:uuid:0f3c59a2-7d41-4b6e-9a10-000000000065"_s << qint64(-1)
                                     << QString();
  QTest::newRow("not hex") << u"urn:uuid:0f3c59a2-7d41-8b6e-9a10-00000000006x"_s << qint64(-1) << QString();
  QTest::newRow("plain text") << u"1234"_s << qint64(-1) << QString();
}

void TestExchangeFormats::uidsNameTheDatabase() {
  QFETCH(QString, uid);
  QFETCH(qint64, id);
  QFETCH(QString, origin);
  AddressRecord r;
  takeUid(r, uid);
  // An id that was not set becomes -1, the table's mark for "no key taken".
  QCOMPARE(r.id.value_or(-1), id);
  QCOMPARE(r.origin, origin);
  // Where a key was taken, writing the UID again has to give the same text, apart from outer
  // blanks and letter case. This ties uidOf and takeUid together as inverses.
  if (id >= 0) QCOMPARE(uidOf(r), uid.trimmed().toLower());
  // The origin is the UUID in lower case without its last group, and with the version digit set to
  // 8: 4011 becomes 8011. The rows above that yield a key carry the same digit.
  QCOMPARE(uidOrigin(u"6F9619FF-8B86-4011-B42D-00C04FC964FF"_s), u"6f9619ff-8b86-8011-b42d"_s);
  // A database without an identity writes no UID at all.
  r.origin.clear();
  r.id = 5;
  QCOMPARE(uidOf(r), QString());
}

// A record knows which columns its source had a place for, apart from whether they hold a value.
// The rows list the columns expected from a header or from the properties of a card.
void TestExchangeFormats::recordsTellWhatTheyCarry_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("carried");
  // The UID column adds nothing to the list, because it is not one of the record's columns.
  QTest::newRow("CSV, three columns") << QByteArray("UID,First Name,Last Name\r\nx,Anna,Schmidt\r\n")
                                      << QStringList{u"FORENAME"_s, u"SURNAME"_s};
  // A single prefix column counts for both SALUTATION and TITLE, since its text may end up in
  // either: the salutation is carried here although the cell says only "Dr.".
  QTest::newRow("CSV, a prefix column") << QByteArray("Anrede;Nachname;Ort geschäftlich\r\nDr.;Weiß;Köln\r\n")
                                        << QStringList{u"SALUTATION"_s, u"TITLE"_s, u"SURNAME"_s, u"CITY"_s};
  // N alone carries all five name columns, although prefix and middle name are empty in this card.
  QTest::newRow("vCard, N only") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:S;F;;;\r\nEND:VCARD\r\n")
                                 << QStringList{u"SALUTATION"_s, u"TITLE"_s, u"FORENAME"_s, u"MIDDLENAME"_s,
                                                u"SURNAME"_s};
  // Without an N the name in FN stands for SURNAME, and no other name column is carried. ADR
  // carries both address lines, even with its second component left empty.
  QTest::newRow("vCard, FN, ORG, ADR, lookup")
      << QByteArray(
             "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna\r\nORG:A\r\nADR:;;W;K;;1;D\r\n"
             "X-BRISVANE-LOOKUP:AN\r\nEND:VCARD\r\n")
      << QStringList{u"LOOKUP"_s,      u"SURNAME"_s,  u"COMPANY"_s, u"ADRESSLINE1"_s,
                     u"ADRESSLINE2"_s, u"POSTCODE"_s, u"CITY"_s,    u"COUNTRY"_s};
}

void TestExchangeFormats::recordsTellWhatTheyCarry() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, carried);
  ImportFile in(file);
  const auto r = in.next();
  QVERIFY(r);
  QStringList got;
  for (int c = 0; c < kColumnCount; ++c)
    if (r->carries(static_cast<Column>(c))) got << columnName(static_cast<Column>(c));
  // Both lists are sorted, so the rows may name their columns in any order.
  got.sort();
  carried.sort();
  QCOMPARE(got, carried);
}

void TestExchangeFormats::foldingKeepsCharactersWhole_data() {
  QTest::addColumn<QString>("line");
  QTest::newRow("ascii") << u"NOTE:"_s + QString(200, u'x');
  // Two bytes a character, starting at byte 2: the one at bytes 74 and 75, counted from 0,
  // straddles the limit of 75 bytes, so the line has to break before it.
  QTest::newRow("umlauts across every boundary") << u"N:"_s + QString(120, u'ä');
  QTest::newRow("odd offset") << u"NOTE:a"_s + QString(90, u'ß');
  // Four bytes a character, starting at byte 5: the one at bytes 73 to 76 straddles the limit.
  QTest::newRow("four-byte characters") << u"NOTE:"_s + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40);
  // Five bytes of name and 70 of text fill a line exactly, the longest content that fits without a
  // fold.
  QTest::newRow("exactly 75") << u"NOTE:"_s + QString(70, u'y');
}

// Undoes the folding by hand rather than with the project's reader, so that an error shared by
// writer and reader cannot hide. Joined again, the physical lines have to give the original text.
void TestExchangeFormats::foldingKeepsCharactersWhole() {
  QFETCH(QString, line);
  QByteArray out;
  appendFoldedLine(out, line.toUtf8());
  QVERIFY(out.endsWith("\r\n"));
  // The last line end is cut off first, or the split would leave an empty line at the end. The
  // other lines keep their carriage return, which is removed below.
  const QList<QByteArray> physical = out.chopped(2).split('\n');
  QByteArray unfolded;
  for (qsizetype i = 0; i < physical.size(); ++i) {
    QByteArray l = physical[i];
    if (l.endsWith('\r')) l.chop(1);
    // The limit counts bytes, not characters, and includes the blank that opens a continuation
    // line.
    QVERIFY2(l.size() <= 75, l.constData());
    if (i > 0) {
      // Continuation lines begin with one blank that belongs to the fold and not to the text, so
      // exactly one character is taken off.
      QVERIFY(l.startsWith(' '));
      l = l.mid(1);
    }
    QStringDecoder d(QStringConverter::Utf8);
    d(l);
    QVERIFY2(!d.hasError(), "a physical line is not whole UTF-8");
    unfolded += l;
  }
  QCOMPARE(QString::fromUtf8(unfolded), line);
}

void TestExchangeFormats::writesVCard_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<QByteArray>("expected");
  // FN is put together without the forename's trailing blank, while N keeps it as "Anna ". Commas
  // and semicolons inside a value are escaped with a backslash; the bare semicolons separate
  // components, and the empty one after the city is the region, for which the record has no
  // column. Handy becomes the type cell, Phone the type voice.
  QTest::newRow("4.0") << int(VCardVersion::V4)
                       << QByteArray(
                              "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                              "UID:urn:uuid:0f3c59a2-7d41-8b6e-9a10-000000000065\r\n"
                              "FN:Anna Schmidt\r\nN:Schmidt;Anna ;;;\r\n"
                              "ORG:ACME\\, Inc.\\; Berlin\r\n"
                              "ADR;TYPE=work:;;Weg 1;K\xC3\xB6ln;;01234;Germany\r\n"
                              "EMAIL:a@b.de\r\nTEL;TYPE=cell:+49 1\r\nTEL;TYPE=voice:+49 2\r\nEND:VCARD\r\n");
  // The same card as 4.0, except for the version, the upper-case types and the e-mail, which gets
  // the type INTERNET.
  QTest::newRow("3.0") << int(VCardVersion::V3)
                       << QByteArray(
                              "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                              "UID:urn:uuid:0f3c59a2-7d41-8b6e-9a10-000000000065\r\n"
                              "FN:Anna Schmidt\r\nN:Schmidt;Anna ;;;\r\n"
                              "ORG:ACME\\, Inc.\\; Berlin\r\n"
                              "ADR;TYPE=WORK:;;Weg 1;K\xC3\xB6ln;;01234;Germany\r\n"
                              "EMAIL;TYPE=INTERNET:a@b.de\r\nTEL;TYPE=CELL:+49 1\r\nTEL;TYPE=VOICE:+49 2\r\n"
                              "END:VCARD\r\n");
}

void TestExchangeFormats::writesVCard() {
  QFETCH(int, version);
  QFETCH(QByteArray, expected);
  QByteArray out;
  appendVCard(out, sample(), static_cast<VCardVersion>(version));
  QCOMPARE(out, expected);
}

void TestExchangeFormats::readsWhatItWrites_data() {
  QTest::addColumn<int>("version");
  QTest::newRow("4.0") << int(VCardVersion::V4);
  QTest::newRow("3.0") << int(VCardVersion::V3);
}

// Writes two cards, one with difficult values, and reads them back with VCardReader directly. The
// second card shows that the reader finds the end of the first and carries on.
void TestExchangeFormats::readsWhatItWrites() {
  QFETCH(int, version);
  AddressRecord r = sample();
  r[Column::Lookup] = u"SCHMIDT"_s;
  r[Column::Salutation] = u"Frau"_s;
  r[Column::Title] = u"Dr."_s;
  // Holds each character vCard escapes (backslash, comma, semicolon, line break) and a trailing
  // blank that has to survive.
  r[Column::AdressLine2] = u"Hof\\hinten, links;\r\nzweite Zeile "_s;
  r[Column::Surname] = QString(60, u'ö');  // folded over several lines
  QByteArray out;
  appendVCard(out, r, static_cast<VCardVersion>(version));
  appendVCard(out, sample(), static_cast<VCardVersion>(version));
  VCardReader reader(out);
  const auto back = reader.next();
  QVERIFY(back);
  QCOMPARE(back->id, std::optional<qint64>(101));
  for (int c = 0; c < kColumnCount; ++c) {
    QString expected = r.values[c].value_or(QString());
    // vCard has a single form of line break, so CR LF comes back as LF.
    expected.replace(u"\r\n"_s, u"\n"_s);
    // Missing and empty count as equal here: Middlename is written empty and Salutation of a plain
    // record is not written at all, and the format does not have to tell the two apart.
    QCOMPARE(back->values[c].value_or(QString()), expected);
  }
  QCOMPARE(describeContacts(*back), describeContacts(r));
  QVERIFY(reader.next());
  QVERIFY(!reader.next());
  // Whatever the writer puts out, the reader has to know; a property added to the writer alone
  // would be counted as ignored and fail here.
  QVERIFY(reader.ignoredProperties().isEmpty());
}

// Each row names a fixture, the index of the card to check, the number of cards in the file, the
// columns to compare and the complete contacts.
void TestExchangeFormats::readsFilesOfOtherPrograms_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("index");
  QTest::addColumn<int>("cards");
  QTest::addColumn<Expected>("expected");
  QTest::addColumn<QString>("contacts");
  // "Dr." goes to TITLE and leaves SALUTATION without a value, while the 4.0 row below expects
  // "Mr." in SALUTATION: the reader sorts a prefix by its wording. MIDDLENAME is empty but
  // present, unlike LOOKUP.
  QTest::newRow("phone 3.0, grouped names, lower-case types")
      << u"phone-3.0.vcf"_s << 0 << 2
      << Expected{{u"SURNAME"_s, u"Müller"_s},
                  {u"FORENAME"_s, u"Jürgen"_s},
                  {u"MIDDLENAME"_s, u""_s},
                  {u"TITLE"_s, u"Dr."_s},
                  {u"SALUTATION"_s, u"<NULL>"_s},
                  {u"COMPANY"_s, u"Bäckerei Müller GmbH"_s},
                  {u"ADRESSLINE1"_s, u"Hauptstraße 5"_s},
                  {u"ADRESSLINE2"_s, u""_s},
                  {u"CITY"_s, u"Berlin"_s},
                  {u"POSTCODE"_s, u"01099"_s},
                  {u"COUNTRY"_s, u"Germany"_s},
                  {u"LOOKUP"_s, u"<NULL>"_s}}
      << u"Email:juergen@example.de|Handy:+49 171 2345678|Phone:+49 30 1234567"_s;
  QTest::newRow("phone 3.0, comma-separated types")
      << u"phone-3.0.vcf"_s << 1 << 2
      << Expected{{u"SURNAME"_s, u"Schmidt"_s}, {u"FORENAME"_s, u"Anna"_s}, {u"COMPANY"_s, u""_s}}
      << u"Email:anna@example.org|Handy:+49 160 9876543"_s;
  // The expected numbers are bare: the tel: scheme is dropped and the hyphens stay.
  // valuesSurviveEveryFormat covers the opposite case, a stored value that itself begins with
  // "tel:".
  QTest::newRow("4.0, quoted type list, tel: URIs")
      << u"contacts-4.0.vcf"_s << 0 << 1
      << Expected{{u"SURNAME"_s, u"Åsen"_s},   {u"FORENAME"_s, u"Ørjan"_s},
                  {u"SALUTATION"_s, u"Mr."_s}, {u"ADRESSLINE1"_s, u"Storgata 1"_s},
                  {u"CITY"_s, u"Oslo"_s},      {u"POSTCODE"_s, u"0150"_s},
                  {u"COUNTRY"_s, u"Norway"_s}}
      << u"Email:orjan@example.no|Handy:+47-912-34-567|Phone:+47-22-33-44-55"_s;
  QTest::newRow("2.1, TEL;CELL, quoted-printable umlauts in two character sets")
      << u"old-2.1.vcf"_s << 0 << 1
      << Expected{{u"SURNAME"_s, u"Müller"_s},
                  {u"FORENAME"_s, u"Jürgen"_s},
                  {u"ADRESSLINE1"_s, u"Straße des 17. Juni 10"_s},
                  {u"CITY"_s, u"München"_s},
                  {u"POSTCODE"_s, u"80331"_s}}
      << u"Handy:+49 171 1111111|Phone:+49 89 222222|Email:jm@example.de"_s;
  QTest::newRow("folded lines, one inside a character")
      << u"folded.vcf"_s << 0 << 1
      << Expected{{u"SURNAME"_s, u"Grünewald-Weißenfels"_s},
                  {u"FORENAME"_s, u"Maximilian"_s},
                  {u"MIDDLENAME"_s, u"Friedrich"_s},
                  {u"ADRESSLINE2"_s, u"Hinterhaus"_s},
                  {u"ADRESSLINE1"_s, u"Lange Straße mit sehr langem Namen 117"_s},
                  {u"POSTCODE"_s, u"08150"_s},
                  {u"COUNTRY"_s, u"Deutschland"_s}}
      << u"Email:max@example.de"_s;
}

void TestExchangeFormats::readsFilesOfOtherPrograms() {
  QFETCH(QString, file);
  QFETCH(int, index);
  QFETCH(int, cards);
  QFETCH(Expected, expected);
  QFETCH(QString, contacts);
  ImportFile in(fixture(file));
  QVERIFY(in.isVCard());
  QList<AddressRecord> all;
  while (auto r = in.next()) all << *r;
  // Has to come before the access by index: a wrong number of cards ends the test here instead of
  // reaching past the end of the list.
  QCOMPARE(all.size(), cards);
  checkRecord(all[index], expected, contacts);
}

void TestExchangeFormats::countsPropertiesItDoesNotCarry() {
  VCardReader reader(fixture(u"phone-3.0.vcf"_s));
  // The counts grow as cards are read, so the file is read to its end before they are compared.
  while (reader.next()) {
  }
  // The birthday and the note are carried now; only what has no place is counted.
  const QMap<QString, int> expected{{u"X-ABLABEL"_s, 1}, {u"X-ABADR"_s, 1}};
  QCOMPARE(reader.ignoredProperties(), expected);
  // A 2.1 photo whose base64 lines are not indented is one property: the
  // whole picture is carried.
  VCardReader old(fixture(u"old-2.1.vcf"_s));
  const auto oldCard = old.next();
  QVERIFY(oldCard);
  QVERIFY(!old.next());
  QVERIFY(oldCard->extras.photo);
  // The first and last two bytes show that neither end of the decoded picture was cut off.
  QVERIFY(oldCard->extras.photo->startsWith("\xFF\xD8"));
  QVERIFY(oldCard->extras.photo->endsWith("\xFF\xD9"));
  QCOMPARE(old.ignoredProperties(), (QMap<QString, int>{{u"X-MS-OL-DEFAULT-POSTAL-ADDRESS"_s, 1}}));
}

void TestExchangeFormats::malformedFileNamesTheLine_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("words");
  QTest::newRow("unterminated quote") << u"unterminated.csv"_s << 3 << u"never closed"_s;
  QTest::newRow("missing END:VCARD") << u"no-end.vcf"_s << 1 << u"END:VCARD"_s;
  QTest::newRow("binary junk") << u"junk.vcf"_s << 4 << u"binary"_s;
  QTest::newRow("text after a closing quote") << u"broken-quote.csv"_s << 3 << u"closing quote"_s;
}

// The file must open without complaint, as the ImportFile is built outside the try; the error has
// to come from next(). It must name the line and hold the expected words, and what() has to put
// "Line N: " in front for callers that see only a std::exception.
void TestExchangeFormats::malformedFileNamesTheLine() {
  QFETCH(QString, file);
  QFETCH(int, line);
  QFETCH(QString, words);
  ImportFile in(fixture(file));
  try {
    while (in.next()) {
    }
    QFAIL("no error");
  } catch (const FormatError& e) {
    QCOMPARE(e.line(), qint64(line));
    QVERIFY2(e.message().contains(words), qPrintable(e.message()));
    QVERIFY(QString::fromStdString(e.what()).startsWith(u"Line %1: "_s.arg(line)));
  }
}

// A field is quoted only if it holds a separator, a quote or a line break. Umlauts and blanks need
// no quotes, and an empty field is written as nothing between two commas.
void TestExchangeFormats::writesCsvFields_data() {
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("plain") << QStringList{u"a"_s, u""_s, u"b c"_s} << QByteArray("a,,b c\r\n");
  QTest::newRow("separator") << QStringList{u"a,b"_s} << QByteArray("\"a,b\"\r\n");
  QTest::newRow("quote doubled") << QStringList{u"say \"hi\""_s, u"x"_s}
                                 << QByteArray("\"say \"\"hi\"\"\",x\r\n");
  QTest::newRow("line break") << QStringList{u"one\r\ntwo"_s, u"l\nf"_s}
                              << QByteArray("\"one\r\ntwo\",\"l\nf\"\r\n");
  // The literal is split before the e because a hexadecimal escape takes in all hex digits that
  // follow, and \x9Fe would be read as one number.
  QTest::newRow("umlauts unquoted") << QStringList{u"Größe"_s}
                                    << QByteArray(
                                           "Gr\xC3\xB6\xC3\x9F"
                                           "e\r\n");
}

void TestExchangeFormats::writesCsvFields() {
  QFETCH(QStringList, fields);
  QFETCH(QByteArray, expected);
  QByteArray out;
  appendCsvRecord(out, fields);
  QCOMPARE(out, expected);
  // The parser has to give the very same fields back, so a CR LF or LF inside quotes is kept as it
  // was.
  CsvParser parser(QString::fromUtf8(out), u',');
  CsvRow row;
  QVERIFY(parser.next(row));
  QStringList normalised = fields;
  QCOMPARE(row.fields, normalised);
}

void TestExchangeFormats::detectsEncoding_data() {
  const QString text = u"Vorname;Straße\r\nJürgen;Hauptstraße 1\r\n"_s;
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("encoding");
  QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << int(TextEncoding::Utf8);
  QTest::newRow("UTF-8 without mark") << text.toUtf8() << int(TextEncoding::Utf8);
  // For the characters in this text Latin-1 and Windows-1252 have the same bytes, so toLatin1
  // yields a valid Windows-1252 file. The single bytes for ß and ü are not valid UTF-8 here, which
  // is what tells the two apart.
  QTest::newRow("Windows-1252") << text.toLatin1() << int(TextEncoding::Windows1252);
  // The encoder writes no mark by default, so the mark is put in front by hand, in the byte order
  // of the text: FF FE for little endian, FE FF for big endian.
  auto utf16 = [&text](bool le, bool mark) {
    QStringEncoder e(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    QByteArray b = e(text);
    if (mark) b.prepend(le ? "\xFF\xFE" : "\xFE\xFF");
    return b;
  };
  QTest::newRow("UTF-16 LE with mark") << utf16(true, true) << int(TextEncoding::Utf16LE);
  QTest::newRow("UTF-16 LE without mark") << utf16(true, false) << int(TextEncoding::Utf16LE);
  QTest::newRow("UTF-16 BE with mark") << utf16(false, true) << int(TextEncoding::Utf16BE);
}

void TestExchangeFormats::detectsEncoding() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, encoding);
  // Starts at Automatic, a value no row expects, so a decodeText that left it untouched would
  // fail.
  TextEncoding detected = TextEncoding::Automatic;
  const QString text = decodeText(bytes, TextEncoding::Automatic, &detected);
  QCOMPARE(int(detected), encoding);
  // The same text is expected for all rows, so a byte-order mark must not remain as its first
  // character.
  QCOMPARE(text, u"Vorname;Straße\r\nJürgen;Hauptstraße 1\r\n"_s);
  QCOMPARE(detectSeparator(text), u';');
}

void TestExchangeFormats::readsOutlookCsvInWindows1252() {
  ImportFile in(fixture(u"outlook-de.csv"_s));
  QVERIFY(!in.isVCard());
  QCOMPARE(int(in.encoding()), int(TextEncoding::Windows1252));
  QCOMPARE(in.separator(), u';');
  QCOMPARE(in.mapping().preset, u"Outlook"_s);
  const auto first = in.next();
  QVERIFY(first);
  QCOMPARE(first->line, qint64(2));
  checkRecord(*first,
              {{u"SALUTATION"_s, u"Frau"_s},
               {u"TITLE"_s, u"<NULL>"_s},
               {u"FORENAME"_s, u"Käthe"_s},
               {u"SURNAME"_s, u"Groß"_s},
               {u"COMPANY"_s, u"Müller & Söhne; Bäckerei"_s},
               {u"ADRESSLINE1"_s, u"Königsallee 2"_s},
               {u"CITY"_s, u"Düsseldorf"_s},
               {u"POSTCODE"_s, u"04109"_s},
               {u"COUNTRY"_s, u"Deutschland"_s}},
              u"Phone:+49 211 123456|Handy:+49 151 7654321|Email:kaethe@example.de"_s);
  const auto second = in.next();
  QVERIFY(second);
  QCOMPARE(second->line, qint64(4));  // the notes of the first span two lines
  checkRecord(*second, {{u"SURNAME"_s, u"Weiß"_s}, {u"CITY"_s, u"Köln"_s}, {u"POSTCODE"_s, u""_s}},
              u"Email:pw@example.de"_s);
  QVERIFY(!in.next());
  // The notes are carried, their line break and quotes included.
  QCOMPARE(first->extras.notes, std::optional<QString>(u"Mag \"Apfelstrudel\"\r\nund Kaffee"_s));
  QCOMPARE(second->extras.notes, std::optional<QString>(u""_s));
  QCOMPARE(in.ignored(), (QMap<QString, int>()));
}

void TestExchangeFormats::readsWebMailCsvInUtf16() {
  ImportFile in(fixture(u"webmail.csv"_s));
  QCOMPARE(int(in.encoding()), int(TextEncoding::Utf16LE));
  QCOMPARE(in.separator(), u',');
  QCOMPARE(in.mapping().preset, u"Google"_s);
  // Five records are asked for and the file has one, so one comes back. The preview must not use
  // it up: next() below still has to return that record.
  QCOMPARE(in.preview(5).size(), 1);
  const auto r = in.next();
  QVERIFY(r);
  checkRecord(*r,
              {{u"FORENAME"_s, u"Zoë"_s},
               {u"SURNAME"_s, u"Ångström"_s},
               {u"ADRESSLINE1"_s, u"Drottninggatan 3"_s},
               {u"CITY"_s, u"Stockholm"_s},
               {u"POSTCODE"_s, u"111 51"_s},
               {u"COUNTRY"_s, u"Sweden"_s}},
              u"Email:zoe@example.se|Email:zoe.work@example.se|Handy:+46 70 123 45 67|Phone:+46 8 123 456"_s);
  QVERIFY(!in.next());
  // Columns without a place in the record are counted under their header text.
  QCOMPARE(in.ignored(), (QMap<QString, int>{{u"E-mail 1 - Type"_s, 1}, {u"Name"_s, 1}}));
}

void TestExchangeFormats::readsOwnCsvBack() {
  AddressRecord r = sample();
  r[Column::Title] = u"Prof."_s;
  r[Column::Lookup] = u"ANNA"_s;
  CsvLayout layout;
  // Two e-mail columns for a record with one address: the empty second cell must not turn into a
  // contact.
  layout.emails = 2;
  QByteArray out("\xEF\xBB\xBF");
  appendCsvRecord(out, layout.header());
  appendCsvRecord(out, layout.fields(r));
  ImportFile in(out);
  QCOMPARE(in.mapping().preset, u"Brisvane"_s);
  const auto back = in.next();
  QVERIFY(back);
  QCOMPARE(back->id, std::optional<qint64>(101));
  // Compares the optionals themselves, stricter than the vCard test: Salutation was never set and
  // has to come back without a value, while Middlename was empty and has to come back empty.
  for (int c = 0; c < kColumnCount; ++c) QCOMPARE(back->values[c], r.values[c]);
  // Columns group the contacts by kind: e-mail, phone, mobile.
  QCOMPARE(describeContacts(*back), u"Email:a@b.de|Phone:+49 2|Handy:+49 1"_s);
}

namespace {

const QByteArray kCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\nEMAIL:jana@example.de\r\nEND:VCARD\r\n";

// The error the whole file gives when read to its end; none: an empty error.
std::optional<FormatError> readToEnd(ImportFile& in, int* records = nullptr) {
  // The count is added to and not reset, so the caller starts it at 0. After an error it tells how
  // many records came out before the faulty one.
  try {
    while (in.next())
      if (records) ++*records;
  } catch (const FormatError& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace

void TestExchangeFormats::refusesWhatIsNotARegularFile_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("endless device") << u"device"_s;
  QTest::newRow("folder") << u"folder"_s;
#ifndef _WIN32
  QTest::newRow("named pipe") << u"pipe"_s;
#endif
}

void TestExchangeFormats::refusesWhatIsNotARegularFile() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  QString path;
  if (kind == u"device"_s) {
    path = u"/dev/zero"_s;
    // The device exists only on Unix-like systems; elsewhere the row is skipped rather than
    // failed.
    if (!QFile::exists(path)) QSKIP("no /dev/zero here");
  } else if (kind == u"folder"_s) {
    path = dir.path();
  } else {
#ifndef _WIN32
    path = dir.filePath(u"pipe"_s);
    // Nobody writes to this pipe, and a plain blocking open for reading would wait for a writer,
    // so the refusal has to come without such an open.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
  }
  try {
    ImportFile::open(path);
    QFAIL("taken");
  } catch (const FormatError&) {
    // A FormatError would mean that the content was already being parsed. The refusal has to come
    // earlier, as a plain runtime error that names the path.
    QFAIL("read as a file");
  } catch (const std::runtime_error& e) {
    const QString message = QString::fromStdString(e.what());
    QVERIFY2(message.contains(path) && message.contains(u"not a regular file"_s), qPrintable(message));
  }
}

void TestExchangeFormats::refusesALineOverTheLimit_data() {
  // Each file: a first line or card that is fine, then one line one byte over
  // the limit, starting on line `line`.
  const qsizetype over = LineReader::kMaxLineBytes + 1;
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<qint64>("line");
  QTest::newRow("vCard, one line") << kCard + "BEGIN:VCARD\r\nNOTE:" + QByteArray(over, 'x') << qint64(7);
  QByteArray folded = kCard + "BEGIN:VCARD\r\nNOTE:x\r\n";
  for (qsizetype n = 0; n < over; n += 73) folded += ' ' + QByteArray(73, 'x') + "\r\n";
  folded += "END:VCARD\r\n";
  QTest::newRow("vCard, folded") << folded << qint64(7);
  QByteArray base64 = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Jana\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n";
  for (qsizetype n = 0; n < over; n += 76) base64 += QByteArray(76, 'A') + "\r\n";
  base64 += "\r\nEND:VCARD\r\n";
  QTest::newRow("vCard 2.1, base64 lines") << base64 << qint64(4);
  QTest::newRow("CSV, no line end") << "First Name,Last Name\nJana,Ott\n" + QByteArray(over, 'a')
                                    << qint64(3);
  QTest::newRow("CSV, quote never closed")
      << "First Name,Last Name\n\"Jana\n" + QByteArray(over, '\n') << qint64(2);
  QTest::newRow("only zero bytes") << QByteArray(over, '\0') << qint64(1);
}

void TestExchangeFormats::refusesALineOverTheLimit() {
  QFETCH(QByteArray, bytes);
  QFETCH(qint64, line);
  std::optional<FormatError> error;
  // The constructor looks into the bytes as well, so the limit may be met there or while reading.
  // Both ways count.
  try {
    ImportFile in(bytes);
    error = readToEnd(in);
  } catch (const FormatError& e) {
    error = e;
  }
  QVERIFY(error);
  QCOMPARE(error->line(), line);
  QVERIFY2(error->message().contains(u"16 MiB"_s), qPrintable(error->message()));
}

void TestExchangeFormats::takesACardWithALargePhoto_data() {
  QTest::addColumn<QByteArray>("bytes");
  // 5 MiB of picture become 6,990,508 base64 characters, well below the 16 MiB limit for a line.
  const QByteArray photo = QByteArray(5 * 1024 * 1024, '\x5A').toBase64();
  QByteArray v4 = "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Ott;Jana;;;\r\nPHOTO:data:image/jpeg;base64,";
  // A blank and 74 characters make a continuation line of 75 bytes. The first piece gets no blank
  // because it continues the PHOTO line itself.
  for (qsizetype i = 0; i < photo.size(); i += 74) v4 += (i ? " " : "") + photo.mid(i, 74) + "\r\n";
  QTest::newRow("4.0, folded") << v4 + "EMAIL:jana@example.de\r\nEND:VCARD\r\n";
  QTest::newRow("3.0, one line") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\nPHOTO;ENCODING=b:" +
                                        photo + "\r\nEMAIL:jana@example.de\r\nEND:VCARD\r\n";
}

void TestExchangeFormats::takesACardWithALargePhoto() {
  QFETCH(QByteArray, bytes);
  ImportFile in(bytes);
  const auto r = in.next();
  QVERIFY(r);
  QCOMPARE(r->text(Column::Surname), u"Ott"_s);
  QCOMPARE(describeContacts(*r), u"Email:jana@example.de"_s);
  QVERIFY(!in.next());
  // The reader hands the photo on as it is; the import bounds it.
  QVERIFY(r->extras.photo);
  // The size is that of the decoded picture, so the base64 text was joined over all folds without
  // loss.
  QCOMPARE(r->extras.photo->size(), qsizetype(5 * 1024 * 1024));
  QCOMPARE(in.ignored(), (QMap<QString, int>()));
}

void TestExchangeFormats::refusesARecordOfTooManyColumns() {
  QByteArray many = "First Name,Last Name\nJana,Ott\n";
  // Four times the permitted columns, and no line end after them: the refusal must come from the
  // number of columns, with the record before it already delivered.
  for (qsizetype i = 0; i < 4 * CsvParser::kMaxColumns; ++i) many += "a,";
  ImportFile in(many);
  int records = 0;
  const std::optional<FormatError> error = readToEnd(in, &records);
  QCOMPARE(records, 1);
  QVERIFY(error);
  QCOMPARE(error->line(), qint64(3));
  QVERIFY2(error->message().contains(u"more than %1 columns"_s.arg(CsvParser::kMaxColumns)),
           qPrintable(error->message()));
}

void TestExchangeFormats::refusesARecordBeyondItsBounds_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<qint64>("line");
  QTest::addColumn<QString>("words");
  QByteArray emails;
  // The loop includes kMaxContacts, giving one address too many: a0 to a1000 are 1001.
  for (qsizetype i = 0; i <= kMaxContacts; ++i)
    emails += "EMAIL:a" + QByteArray::number(i) + "@example.de\r\n";
  QTest::newRow("card of too many contacts")
      << kCard + "BEGIN:VCARD\r\nVERSION:3.0\r\n" + emails + "END:VCARD\r\n"
      << qint64(6) << u"more than 1000 contacts"_s;
  QByteArray justEnough = emails;
  // Cuts the text off where the address a1000 begins, which leaves a0 to a999, exactly the 1000
  // that are allowed.
  justEnough.chop(emails.size() - emails.indexOf("EMAIL:a1000@"));
  QTest::newRow("card of just enough contacts")
      << kCard + "BEGIN:VCARD\r\nVERSION:3.0\r\n" + justEnough + "END:VCARD\r\n"
      << qint64(0) << QString();
  const QByteArray note = "NOTE:" + QByteArray(6 * 1024 * 1024, 'n') + "\r\n";
  QTest::newRow("card of 18 MiB") << kCard + "BEGIN:VCARD\r\nVERSION:3.0\r\n" + note + note + note +
                                         "END:VCARD\r\n"
                                  << qint64(6) << u"16 MiB"_s;
  QByteArray joined = "First Name,E-mail 1 - Value\r\nJana,a@example.de\r\nJana,";
  // The sequence " ::: " separates several contacts within one cell, so this single cell holds
  // 1001 addresses.
  for (qsizetype i = 0; i <= kMaxContacts; ++i) joined += "a@example.de ::: ";
  QTest::newRow("row of too many contacts") << joined + "\r\n" << qint64(3) << u"more than 1000 contacts"_s;
}

void TestExchangeFormats::refusesARecordBeyondItsBounds() {
  QFETCH(QByteArray, bytes);
  QFETCH(qint64, line);
  QFETCH(QString, words);
  ImportFile in(bytes);
  int records = 0;
  const std::optional<FormatError> error = readToEnd(in, &records);
  if (line == 0) {
    QVERIFY2(!error, error ? error->what() : "");
    QCOMPARE(records, 2);
    return;
  }
  QVERIFY(error);
  // The record before the faulty one is still delivered; the error comes only with the call that
  // reaches the bad record.
  QCOMPARE(records, 1);
  QCOMPARE(error->line(), line);
  QVERIFY2(error->message().contains(words), qPrintable(error->message()));
}

void TestExchangeFormats::countsAtMostSoManyPropertyNames() {
  QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\n";
  for (int i = 0; i < 1200; ++i) card += "X-P" + QByteArray::number(i) + ":1\r\n";
  ImportFile in(card + "END:VCARD\r\n");
  QVERIFY(in.next());
  const QMap<QString, int> ignored = in.ignored();
  // Of the 1200 different names 1000 are counted by name and the other 200 together under one
  // entry, which makes 1001 entries. This bounds the map however many names a file brings.
  QCOMPARE(ignored.size(), 1001);
  QCOMPARE(ignored.value(u"(further properties)"_s), 200);
  QCOMPARE(ignored.value(u"X-P0"_s), 1);
}

void TestExchangeFormats::readsConcatenatedVCards() {
  // `cat a.vcf b.vcf` of two files that each begin with a byte-order mark.
  const QByteArray bom = "\xEF\xBB\xBF";
  QByteArray second = kCard;
  second.replace("Jana", "Jörg");
  ImportFile in(bom + kCard + bom + second);
  QVERIFY(in.isVCard());
  int records = 0;
  QVERIFY(!readToEnd(in, &records));
  QCOMPARE(records, 2);
}

void TestExchangeFormats::readsUtf16VCards_data() {
  QTest::addColumn<bool>("littleEndian");
  QTest::newRow("UTF-16 LE") << true;
  QTest::newRow("UTF-16 BE") << false;
}

void TestExchangeFormats::readsUtf16VCards() {
  QFETCH(bool, littleEndian);
  QStringEncoder encode(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                        QStringConverter::Flag::WriteBom);
  QByteArray text = kCard;
  text.replace("Jana", "J\xC3\xB6rg");
  ImportFile in(QByteArray(encode(QString::fromUtf8(text + text))));
  QVERIFY(in.isVCard());
  QCOMPARE(int(in.encoding()), int(littleEndian ? TextEncoding::Utf16LE : TextEncoding::Utf16BE));
  QList<AddressRecord> all;
  while (auto r = in.next()) all << *r;
  QCOMPARE(all.size(), 2);
  QCOMPARE(all[1].text(Column::Forename), u"Jörg"_s);
  QCOMPARE(all[1].line, qint64(6));
  QCOMPARE(describeContacts(all[1]), u"Email:jana@example.de"_s);
}

void TestExchangeFormats::readsUtf16PairsAcrossTheReadersChunks_data() { readsUtf16VCards_data(); }

void TestExchangeFormats::readsUtf16PairsAcrossTheReadersChunks() {
  // The file is read in pieces of 64 KiB: a character outside the BMP whose
  // two halves fall into two pieces must come through whole.
  QFETCH(bool, littleEndian);
  const QString name = u"J\U0001F600rg"_s;
  QString head = u"BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:"_s;
  const QString tail = u"\r\nN:Ott;"_s;
  const qsizetype halfway = 64 * 1024 / 2 - 1;  // the last unit of the first piece, after the BOM
  // A piece holds 32768 UTF-16 units, numbered 0 to 32767, and the mark takes unit 0. The padding
  // brings head and tail to 32765 units, so the J is unit 32766 of the file and the high half unit
  // 32767, the last of the first piece. The low half then opens the second piece.
  head += QString(halfway - 1 - head.size() - tail.size() - 1, u'x');
  const QString text = head + tail + name + u";;;\r\nEND:VCARD\r\n"_s;
  QCOMPARE(text.indexOf(name) + 1 + 1, halfway);  // the high half sits at the last unit
  QStringEncoder encode(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                        QStringConverter::Flag::WriteBom);
  ImportFile in(QByteArray(encode(text)));
  const auto r = in.next();
  QVERIFY(r);
  QCOMPARE(r->text(Column::Forename), name);
}

void TestExchangeFormats::statesTheFallbackToWindows1252() {
  // One byte that is not UTF-8, far down the file, decides for all of it, and
  // the file says which line it was.
  QByteArray bytes = "First Name,Last Name\r\nJ\xC3\xBCrgen,M\xC3\xBCller\r\n";
  for (int i = 0; i < 5000; ++i) bytes += "Jana,Ott\r\n";
  bytes += "Ren\xE9,Ott\r\n";
  ImportFile in(bytes);
  QCOMPARE(int(in.encoding()), int(TextEncoding::Windows1252));
  QVERIFY2(in.encodingNote().contains(u"Line 5003"_s) && in.encodingNote().contains(u"Windows-1252"_s),
           qPrintable(in.encodingNote()));
  QCOMPARE(in.notes(), QStringList{in.encodingNote()});
  const auto first = in.next();
  QVERIFY(first);
  QCOMPARE(first->text(Column::Surname), u"MÃ¼ller"_s);  // as stated: the file is read as Windows-1252
  // Valid UTF-8 throughout: nothing to report.
  ImportFile utf8(bytes.chopped(10));
  QCOMPARE(int(utf8.encoding()), int(TextEncoding::Utf8));
  // The encoding note exists in both cases, but it joins the notes for the user only when the
  // fallback was taken.
  QCOMPARE(utf8.notes(), QStringList());
  QCOMPARE(utf8.encodingNote(), u"Read as UTF-8."_s);
}

void TestExchangeFormats::readsAFileFromDiskAsAStream() {
  // Line numbers are 64 bits wide both in the error and in the record; these checks stop the build
  // if one of them is narrowed.
  static_assert(std::is_same_v<decltype(std::declval<FormatError>().line()), qint64>);
  static_assert(std::is_same_v<decltype(AddressRecord::line), qint64>);
  QTemporaryDir dir;
  const QString path = dir.filePath(u"cards.vcf"_s);
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 30000 cards of 75 bytes are 2,250,000 bytes, many times the 64 KiB the reader takes at once.
    for (int i = 0; i < 30000; ++i) f.write(kCard);
  }
  const std::unique_ptr<ImportFile> in = ImportFile::open(path);
  QVERIFY(in->isVCard());
  int records = 0;
  double progress = 0;
  try {
    while (in->next()) {
      ++records;
      // Progress may stand still between two records of one piece, but it must not go back.
      QVERIFY(in->progress() >= progress);
      progress = in->progress();
      // Half of the records are out, so progress has to be near 0.5. The band leaves room for data
      // read ahead of the current record.
      if (records == 15000)
        QVERIFY2(progress > 0.45 && progress < 0.6, qPrintable(QString::number(progress)));
    }
  } catch (const FormatError& e) {
    QFAIL(e.what());
  }
  QCOMPARE(records, 30000);
  QCOMPARE(in->progress(), 1.0);
}

// A cell a spreadsheet would compute gets an apostrophe in front; the import takes it off again.
// The rows mark the boundary: "=", "@" and a tab at the start call for it, a plus or minus only if
// more than a number or phone number follows.
void TestExchangeFormats::csvCellsNeverRunAsFormulas_data() {
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("cell");  // as a spreadsheet gets it
  QTest::newRow("formula") << u"=HYPERLINK(\"http://x\",\"y\")"_s << u"'=HYPERLINK(\"http://x\",\"y\")"_s;
  QTest::newRow("at") << u"@SUM(A1:A2)"_s << u"'@SUM(A1:A2)"_s;
  QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
  QTest::newRow("plus with more than a number") << u"+1+cmd|' /C calc'!A0"_s << u"'+1+cmd|' /C calc'!A0"_s;
  QTest::newRow("minus with more than a number") << u"-2+3"_s << u"'-2+3"_s;
  QTest::newRow("phone number") << u"+49 170 1234567"_s << u"+49 170 1234567"_s;
  QTest::newRow("phone number with punctuation") << u"+49 (0)30/123.45-6"_s << u"+49 (0)30/123.45-6"_s;
  QTest::newRow("lone minus") << u"-"_s << u"-"_s;
  QTest::newRow("quote before a letter") << u"'s-Hertogenbosch"_s << u"'s-Hertogenbosch"_s;
  // A value that already has an apostrophe before a formula gets one more. Otherwise the import
  // could not tell it from an apostrophe added on export and would return "=1" for "'=1".
  QTest::newRow("quote before a formula") << u"'=1"_s << u"''=1"_s;
  QTest::newRow("quotes before a formula") << u"''@x"_s << u"'''@x"_s;
  QTest::newRow("quotes alone") << u"''"_s << u"''"_s;
  QTest::newRow("inner equals") << u"a=b"_s << u"a=b"_s;
}

void TestExchangeFormats::csvCellsNeverRunAsFormulas() {
  QFETCH(QString, value);
  QFETCH(QString, cell);
  AddressRecord r = sample();
  r[Column::Company] = value;
  r[Column::City] = value;
  r.contacts = {{u"Phone"_s, value, u""_s}};
  CsvLayout layout;
  QByteArray out("\xEF\xBB\xBF");
  appendCsvRecord(out, layout.header());
  appendCsvRecord(out, layout.fields(r));
  // Python shows the cell as any other program sees it, the added apostrophe included. The second
  // half of the test reads through our own import, which has to return the value without it.
  const QJsonArray rows = readCsvWithPython(out);
  QCOMPARE(rows.size(), 2);
  const QVariantList header = rows[0].toArray().toVariantList();
  const QJsonArray fields = rows[1].toArray();
  // The guard has to work for plain columns and for contacts alike, so all three cells are
  // compared.
  for (const QString& column : {u"Company"_s, u"City"_s, u"Phone 1"_s})
    QCOMPARE(fields[header.indexOf(column)].toString(), cell);
  const AddressRecord back = throughFile(r, Way::Csv);
  QCOMPARE(back.text(Column::Company), value);
  QCOMPARE(back.text(Column::City), value);
  QCOMPARE(describeContacts(back), u"Phone:"_s + value);
}

void TestExchangeFormats::honorificPrefixesKeepTheirColumns_data() {
  QTest::addColumn<int>("way");
  QTest::addColumn<QString>("salutation");
  QTest::addColumn<QString>("title");
  // Salutation and title share one prefix in other programs' files, and the reader sorts it by
  // wording. These pairs go against that wording ("Herr" as a title, "Dr." as a salutation) or
  // contain commas, semicolons and backslashes, so our own files have to say which column a part
  // belongs to.
  const QList<QPair<QString, QString>> pairs{{u""_s, u"Dr., MBA"_s},  {u"Frau"_s, u"Prof. Dr., MBA"_s},
                                             {u""_s, u"Herr"_s},      {u"Dr."_s, u""_s},
                                             {u"Herr, Dr."_s, u""_s}, {u"Mr."_s, u""_s},
                                             {u""_s, u"Dr."_s},       {u"Frau"_s, u"Dr.;\\x"_s}};
  // Eight pairs in three formats give 24 rows.
  for (const auto& [way, name] :
       {std::pair{Way::VCard4, "4.0"}, std::pair{Way::VCard3, "3.0"}, std::pair{Way::Csv, "CSV"}})
    for (const auto& [s, t] : pairs)
      QTest::addRow("%s: %s / %s", name, qPrintable(s), qPrintable(t)) << int(way) << s << t;
}

void TestExchangeFormats::honorificPrefixesKeepTheirColumns() {
  QFETCH(int, way);
  QFETCH(QString, salutation);
  QFETCH(QString, title);
  AddressRecord r = sample();
  // An empty text in the table means that the column gets no value at all, not an empty one;
  // text() gives an empty string when it comes back.
  if (!salutation.isEmpty()) r[Column::Salutation] = salutation;
  if (!title.isEmpty()) r[Column::Title] = title;
  const AddressRecord back = throughFile(r, Way(way));
  QCOMPARE(back.text(Column::Salutation), salutation);
  QCOMPARE(back.text(Column::Title), title);
}

void TestExchangeFormats::valuesSurviveEveryFormat_data() {
  QTest::addColumn<int>("way");
  QTest::addColumn<QString>("value");
  // Values that look like syntax: a tel: scheme, the separator between contacts in a CSV cell,
  // backslash escapes, a line break and blanks at both ends. None of them may be interpreted or
  // trimmed.
  const QStringList values{u"tel:+49 30 1234"_s, u"TEL:0800"_s,    u"a ::: b"_s,
                           u"x\\,y\\;z"_s,       u"Hof\nhinten"_s, u" Rand "_s};
  for (const auto& [way, name] :
       {std::pair{Way::VCard4, "4.0"}, std::pair{Way::VCard3, "3.0"}, std::pair{Way::Csv, "CSV"}})
    for (const QString& v : values)
      QTest::addRow("%s: %s", name, qPrintable(QString(v).replace(u'\n', u"\\n"_s))) << int(way) << v;
}

void TestExchangeFormats::valuesSurviveEveryFormat() {
  QFETCH(int, way);
  QFETCH(QString, value);
  AddressRecord r = sample();
  r[Column::Surname] = value;
  r[Column::Lookup] = value;
  // E-mail, phone, mobile is the order in which CSV groups contacts, so one comparison holds for
  // all three formats.
  r.contacts = {{u"Email"_s, value, u""_s}, {u"Phone"_s, value, u""_s}, {u"Handy"_s, value, u""_s}};
  const AddressRecord back = throughFile(r, Way(way));
  QCOMPARE(back.text(Column::Surname), value);
  QCOMPARE(back.text(Column::Lookup), value);
  QCOMPARE(describeContacts(back), describeContacts(r));
}

void TestExchangeFormats::controlCharactersImportAndExportAgain() {
  // A vertical tab, a form feed and a zero byte in quoted-printable; a line
  // break there is a line break.
  const QByteArray card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Doe=0B;Jane=0C=00;;;\r\n"
      "ADR;ENCODING=QUOTED-PRINTABLE:;;Weg 1=0D=0AHof;Ort;;;\r\nEND:VCARD\r\n";
  ImportFile in(card);
  const auto r = in.next();
  QVERIFY(r);
  // Each control character becomes one blank and is not dropped: =0B gives the blank after "Doe",
  // =0C and =00 the two after "Jane".
  QCOMPARE(r->text(Column::Surname), u"Doe "_s);
  QCOMPARE(r->text(Column::Forename), u"Jane  "_s);
  QCOMPARE(r->text(Column::AdressLine1), u"Weg 1\nHof"_s);
  // Whatever the address book holds, its export imports again.
  AddressRecord stored = *r;
  // The vertical tab and the U+001F turn into blanks on export. The CR LF and the lone CR count as
  // line breaks, so vCard returns both as LF.
  stored[Column::Company] = u"A\u000BB\u001FC\r\nD\rE"_s;
  for (Way way : {Way::VCard4, Way::VCard3, Way::Csv}) {
    const AddressRecord back = throughFile(stored, way);
    QCOMPARE(back.text(Column::Surname), u"Doe "_s);
    QCOMPARE(back.text(Column::Forename), u"Jane  "_s);
    QCOMPARE(back.text(Column::AdressLine1), u"Weg 1\nHof"_s);
    // vCard has no CR; CSV carries the line breaks as they are.
    QCOMPARE(back.text(Column::Company), way == Way::Csv ? u"A B C\r\nD\rE"_s : u"A B C\nD\nE"_s);
  }
  // The same character as a byte of the file, quoted or not, is refused.
  for (const QByteArray& csv : {QByteArray("Name,Vorname\r\nDoe,Jane\r\n\"Do\x0B\",Jane\r\n"),
                                QByteArray("Name,Vorname\r\nDoe,Jane\r\nDo\x0B,Jane\r\n")}) {
    ImportFile bad(csv);
    QVERIFY(bad.next());
    try {
      bad.next();
      QFAIL("a control character was taken");
    } catch (const FormatError& e) {
      QCOMPARE(e.line(), 3);
      QVERIFY2(e.message().contains(u"binary"_s), qPrintable(e.message()));
    }
  }
}

// A quote opens a quoted field only at the field's start. Further inside it is an ordinary
// character, so O"Brien and Emil "E" are kept as written, whereas text after the closing quote of
// a quoted field is an error.
void TestExchangeFormats::lonelyQuoteInAnUnquotedField() {
  ImportFile in(QByteArray("Last Name,First Name,E-mail Address\r\nO\"Brien,Emil \"E\",emil@example.de\r\n"));
  const auto r = in.next();
  QVERIFY(r);
  QCOMPARE(r->text(Column::Surname), u"O\"Brien"_s);
  QCOMPARE(r->text(Column::Forename), u"Emil \"E\""_s);
}

void TestExchangeFormats::halfASurrogatePairExportsAndImportsAgain() {
  // Half a surrogate pair, as a row written by another program may hold it, in
  // a name and a contact: every format gives U+FFFD back for it, alike.
  AddressRecord stored = sample();
  // A high half followed by a letter, and a low half at the end: neither has its partner, and each
  // is replaced by one U+FFFD.
  stored[Column::Surname] = u"A"_s + QChar(0xD83A) + u"b"_s + QChar(0xDC00);
  // The U+FEFF at both ends of the address is gone after the round trip, in all three formats.
  stored.contacts = {{u"Phone"_s, QChar(0xDE00) + u"1"_s, u""_s}, {u"Email"_s, u"\uFEFFa@b\uFEFF"_s, u""_s}};
  for (Way way : {Way::VCard4, Way::VCard3, Way::Csv}) {
    const AddressRecord back = throughFile(stored, way);
    QCOMPARE(back.text(Column::Surname), u"A\uFFFDb\uFFFD"_s);
    // The order differs because CSV groups by kind with e-mail first, while vCard keeps the
    // record's own order.
    QCOMPARE(describeContacts(back),
             way == Way::Csv ? u"Email:a@b|Phone:\uFFFD1"_s : u"Phone:\uFFFD1|Email:a@b"_s);
  }
}

// Supplies main() with a QCoreApplication, as the tests need no windows. The moc output is
// included after it because a class with Q_OBJECT that is defined in a source file needs its
// meta-object code compiled in the same place.
QTEST_GUILESS_MAIN(TestExchangeFormats)
#include "tst_exchangeformats.moc"
