/*
 * Tests the reading of vCard text into address records, the writing of edited records back into a
 * card's own text, and the merging of local and server edits against a common base. Hand-written
 * cards in versions 2.1, 3.0 and 4.0 go through recordOfCard(), a named edit changes the record,
 * and mergeIntoCard() puts the change into the old text. The result is judged twice: byte by byte,
 * by a line splitter kept apart from the code under test, and by content, by reading the merged
 * card again and comparing describe() texts. Some cards are also read by a Python script as a
 * second opinion. The record merge is tested without any card text, on one small base record with
 * changes given as short strings.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "exchange/formaterror.h"
#include "exchange/vcardwriter.h"
#include "exchangefiles.h"
#include "sync/cardlines.h"
#include "sync/cardtext.h"

using namespace carddav;
using namespace exchange;
using namespace Qt::StringLiterals;

namespace {

// The one list of columns that describe() compares, baseRecord() fills and applyChanges() accepts
// by name. A column missing here would go unchecked in all three places without a test failing.
constexpr std::array kColumns{Column::Lookup,      Column::Salutation, Column::Title,   Column::Forename,
                              Column::Middlename,  Column::Surname,    Column::Company, Column::AdressLine1,
                              Column::AdressLine2, Column::Postcode,   Column::City,    Column::Country};

// Expects bare line feeds. Text that already has CRLF would come out with a doubled CR, which is
// why the cards join their photo lines, already ending in CRLF, outside this call.
QByteArray crlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// Stands in for a picture: only its signature is looked at on the way.
QByteArray pictureBytes(char fill, int size) {
  // The signature adds four bytes to the asked size, so pictureBytes('x', 10) is 14 bytes long.
  // The merge cases rely on this when they expect "(photo, 14 bytes)".
  QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
  bytes += QByteArray(size, fill);
  return bytes;
}
// Its 308 bytes differ from the JPEG bytes in the cards, so a test can tell a photo that was
// replaced from one that was left alone.
QByteArray pngBytes() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'p'); }

// Base64 folded by hand every 60 octets, not the 75 a writer would use, so
// an untouched photo shows whether its folding survived.
QByteArray handFolded(const QByteArray& head, const QByteArray& base64) {
  // The head does not count towards the 60, so the first line may be longer than 75 octets: with
  // the 27 of card30()'s head it has 87. For card30() the 204 picture bytes become 272 base64
  // characters, folded into four pieces of 60 and one of 32.
  QByteArray out = head;
  for (qsizetype i = 0; i < base64.size(); i += 60) {
    if (i > 0) out += "\r\n ";
    out += base64.mid(i, 60);
  }
  return out + "\r\n";
}

// A phone's card: much the address book has no place for, as different
// programs write it.
QByteArray card30() {
  // Several lines are there to be carried along or to trip a writer: a label tied to the e-mail by
  // the group "item1", an ORG with a second unit, two addresses, and a note with an escaped line
  // break and comma. In the folded note the first of the two spaces is the fold and the second is
  // text, so it reads "die hier".
  return crlf(
             "BEGIN:VCARD\n"
             "VERSION:3.0\n"
             "PRODID:-//Apple Inc.//iPhone OS 17.2//EN\n"
             "UID:5E1B9C2A-0D4F-4A8E-9C1B-2F3A4B5C6D7E\n"
             "N:Schmidt;Anna;Maria;Dr.;PhD\n"
             "FN:Dr. Anna Maria Schmidt\n"
             "ORG:Acme GmbH;Vertrieb\n"
             "TITLE:Leiterin Vertrieb\n"
             "item1.EMAIL;type=INTERNET;type=pref:anna@example.org\n"
             "item1.X-ABLabel:_$!<Other>!$_\n"
             "TEL;TYPE=CELL:+49 170 1234567\n"
             "TEL;TYPE=fax:+49 30 7654321\n"
             "ADR;TYPE=WORK:Postfach 12;Haus B;Hauptstraße 5;Berlin;BE;10115;Deutschland\n"
             "ADR;TYPE=HOME:;;Gartenweg 2;Potsdam;;14467;Deutschland\n"
             "BDAY:1980-03-14\n"
             "NOTE:Erste Zeile\\nZweite Zeile mit Umlauten äöü\\, die\n"
             "  hier von Hand gefaltet ist 🙂\n"
             "CATEGORIES:Kunden,Freunde\n") +
         handFolded("PHOTO;ENCODING=b;TYPE=JPEG:", pictureBytes('a', 200).toBase64()) +
         crlf(
             "X-SOCIALPROFILE;type=twitter:https://twitter.com/anna\n"
             "X-ANNIVERSARY:2005-06-01\n"
             "REV:2024-01-02T03:04:05Z\n"
             "END:VCARD\n");
}

QByteArray card40() {
  // Covers what version 4.0 writes differently: phone numbers as tel: URIs, a quoted parameter
  // that holds a colon, dates without hyphens and a photo as a data URI. It has a single category,
  // so taking the first group away leaves none and the whole line has to go.
  return crlf(
             "BEGIN:VCARD\n"
             "VERSION:4.0\n"
             "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\n"
             "FN:Jörg Müller\n"
             "N:Müller;Jörg;;Herr;\n"
             "ORG:Bäckerei Müller;Backstube\n"
             "EMAIL;TYPE=work:joerg@example.de\n"
             "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+49-170-555\n"
             "TEL;VALUE=uri;TYPE=fax:tel:+49-89-556\n"
             "item2.TEL;VALUE=uri:tel:+49-89-557\n"
             "item2.X-ABLabel:Werkstatt\n"
             "ADR;TYPE=home;LABEL=\"Hof: Lindenallee 3\\n80331 München\":;;Lindenallee "
             "3;München;BY;80331;Deutschland\n"
             "ADR;TYPE=work:;;Industriestr. 9;Freising;;85354;Deutschland\n"
             "BDAY:19750101\n"
             "ANNIVERSARY:20000612\n"
             "NOTE;LANGUAGE=de:Kommt dienstags 🥨\n"
             "CATEGORIES:Lieferanten\n") +
         handFolded("PHOTO:data:image/jpeg;base64,", pictureBytes('b', 150).toBase64()) +
         crlf(
             "X-MS-OL-DESIGN;CHARSET=utf-8:<card/>\n"
             "REV:20240102T030405Z\n"
             "END:VCARD\n");
}

// An old program's card: quoted-printable in Latin-1.
QByteArray card21() {
  // The NOTE ends its first line in a soft break, "=", and goes on in a line that is not indented.
  // A splitter that knows only indented folding would take "Zeile zwei" for a property.
  return crlf(
      "BEGIN:VCARD\n"
      "VERSION:2.1\n"
      "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\n"
      "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=F6rg M=FCller\n"
      "TEL;CELL;VOICE:0170 555\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:Zeile eins=0D=0A=\n"
      "Zeile zwei\n"
      "X-OLD-THING:bleibt\n"
      "END:VCARD\n");
}

// Gives the card for a row's name. The name "chosen" has no branch and reaches the last return,
// and so would any unknown name. In the case of the marks the literal is split before END because
// the E would otherwise be read as one more hex digit of \xBF.
QByteArray cardNamed(const QString& name) {
  if (name == u"3.0"_s) return card30();
  if (name == u"4.0"_s) return card40();
  if (name == u"2.1"_s) return card21();
  // A reader takes the last N; the first is left over.
  if (name == u"two names"_s)
    return card30().replace("VERSION:3.0\r\n", "VERSION:3.0\r\nN:Frueher;Name;;;\r\n");
  // A value cut short after a backslash, and a garbled encoding that still
  // names quoted-printable: both must not spill into what is written.
  if (name == u"cut short"_s) return card21().replace("J=F6rg\r\n", "J=F6rg\\\r\n");
  // Neither N nor FN: the card names nobody yet.
  if (name == u"bare"_s) return crlf("BEGIN:VCARD\nVERSION:3.0\nUID:bare-1\nEND:VCARD\n");
  // Byte-order marks at the start of lines, which readers drop.
  if (name == u"marks"_s)
    return card30()
        .replace("TITLE:", "\xEF\xBB\xBFTITLE:")
        .replace("END:VCARD",
                 "\xEF\xBB\xBF"
                 "END:VCARD");
  // Puts an encoded CR and LF inside the surname. FN has the names in the other order and is not
  // matched, so it keeps the plain "Jörg Müller" and no longer agrees with N.
  if (name == u"line break"_s) return card21().replace("M=FCller;J=F6rg", "M=FCller=0D=0Aund Sohn;J=F6rg");
  // The line feed at the start of the pattern ties it to the N line; without it the N at the end
  // of "FN;CHARSET" would match as well and FN would be garbled too.
  if (name == u"garbled"_s)
    return card21().replace("\nN;CHARSET=ISO-8859-1;ENCODING", "\nN;CHARSET-8859-1;XNCODING");
  // The same phone's card with a name the user chose for it.
  return card30().replace("FN:Dr. Anna Maria Schmidt", "FN:Anni (B\xC3\xBCro)");
}

// Every field the address book holds, one per line, contacts as a set.
QString describe(const AddressRecord& r) {
  // Two records count as equal in these tests when their texts are equal. Contacts with blank
  // content are left out, titles are reduced to their kind, and the comment in content2 and the
  // record's id do not appear, so a test that cares about those has to check them itself. Two
  // equal contacts still give two entries.
  QStringList parts;
  for (Column c : kColumns) parts << columnName(c) + u'=' + r.text(c);
  QStringList contacts;
  for (const Contact& c : r.contacts)
    if (!c.content1.trimmed().isEmpty()) contacts << titleOfKind(kindOfTitle(c.title)) + u':' + c.content1;
  contacts.sort();
  parts << u"CONTACTS="_s + contacts.join(u'|');
  parts << u"BIRTHDAY="_s + birthdayOf(r).toString(Qt::ISODate);
  parts << u"NOTES="_s + notesOf(r);
  parts << u"PHOTO="_s + QString::fromLatin1(photoOf(r).toBase64());
  parts << u"GROUPS="_s + groupsOf(r).join(u',');
  return parts.join(u'\n');
}

// Takes out the first contact of that kind in the record's order and returns at once, so the
// shifted indexes do not matter. QFAIL marks the test as failed but returns from this helper only;
// the caller carries on.
void removeFirst(AddressRecord& r, ContactKind kind) {
  for (qsizetype i = 0; i < r.contacts.size(); ++i) {
    if (kindOfTitle(r.contacts[i].title) == kind) {
      r.contacts.removeAt(i);
      return;
    }
  }
  QFAIL("no such contact");
}

// A local edit, by name.
void edit(AddressRecord& r, const QString& what) {
  // Long on purpose, with umlauts and emoji of two and four octets, so that a written line must
  // fold and the fold may fall in the middle of a character. The test of the merged lines looks
  // for just that.
  const QString longName =
      u"Schmidt-Großmann-Überlänge 🙂🙂 mit einem Namen, der weit über eine Zeile geht"_s;
  // Clearing sets an empty string or an invalid QDate and does not reset the optional, so the
  // field is present and empty. The name has to match a branch exactly; "nothing" is the one that
  // changes no field, and an unknown name fails the test.
  if (what == u"surname"_s)
    r[Column::Surname] = longName;
  else if (what == u"forename"_s)
    r[Column::Forename] = u"Änne"_s;
  else if (what == u"salutation"_s)
    r[Column::Salutation] = u"Frau"_s;
  else if (what == u"company"_s)
    r[Column::Company] = u"Neue Firma; AG"_s;
  else if (what == u"company cleared"_s)
    r[Column::Company] = u""_s;
  else if (what == u"street"_s)
    r[Column::AdressLine1] = u"Lindenstraße 7, Hinterhaus"_s;
  else if (what == u"city"_s)
    r[Column::City] = u"Köln"_s;
  else if (what == u"lookup"_s)
    r[Column::Lookup] = u"SCHMIDT"_s;
  else if (what == u"email added"_s)
    r.contacts.append({u"Email"_s, u"neu@example.org"_s, u""_s});
  else if (what == u"phone added"_s)
    r.contacts.append({u"Büro"_s, u"+49 221 99999"_s, u"Zentrale"_s});
  else if (what == u"blank contact added"_s)
    r.contacts.append({u"Phone"_s, u" "_s, u"noch leer"_s});
  else if (what == u"phone removed"_s)
    removeFirst(r, ContactKind::Phone);
  else if (what == u"email removed"_s)
    removeFirst(r, ContactKind::Email);
  else if (what == u"birthday"_s)
    r.extras.birthday = QDate(1981, 4, 15);
  else if (what == u"birthday cleared"_s)
    r.extras.birthday = QDate();
  else if (what == u"notes"_s)
    r.extras.notes = u"Neue Notiz; mit Zeilen\nund Emoji 🎉🎉🎉, lang genug, dass sie gefaltet werden muss"_s;
  else if (what == u"notes cleared"_s)
    r.extras.notes = u""_s;
  else if (what == u"group added"_s)
    r.extras.groups = groupsOf(r) << u"Familie"_s;
  else if (what == u"group removed"_s)
    r.extras.groups = groupsOf(r).mid(1);
  else if (what == u"photo"_s)
    r.extras.photo = pngBytes();
  else if (what != u"nothing"_s)
    QFAIL(qPrintable(u"unknown edit "_s + what));
}

// One property with all its folded parts. Lines are compared by raw, so a value that was merely
// folded anew counts as changed, while name serves to report the change.
struct LogicalLine {
  QByteArray raw;   // with folding and line ends
  QByteArray name;  // upper case, without group
};

// The card's lines, unfolded independently of the code under test.
QList<LogicalLine> logicalLines(const QByteArray& card) {
  // Splitting at the LF leaves the CR on each piece, and the LF is put back when a piece is
  // stored, so raw holds the exact bytes of the card. The empty piece after the last line end is
  // dropped.
  QList<LogicalLine> lines;
  const QList<QByteArray> physical = card.split('\n');
  for (const QByteArray& p : physical) {
    if (p.isEmpty()) continue;
    const bool continues = (p.startsWith(' ') || p.startsWith('\t')) && !lines.isEmpty();
    // vCard 2.1's quoted-printable soft break carries on in a line that is not indented.
    const bool softBreak = !lines.isEmpty() && lines.last().raw.endsWith("=\r\n") &&
                           lines.last().raw.toUpper().contains("QUOTED-PRINTABLE");
    if (continues || softBreak) {
      lines.last().raw += p + '\n';
      continue;
    }
    // The name ends at the first colon or semicolon, whichever comes first.
    // "item1.EMAIL;type=INTERNET" gives "item1.EMAIL" and then "EMAIL"; without a group
    // lastIndexOf() returns -1 and mid(0) keeps the whole name.
    QByteArray name = p.left(std::min(p.indexOf(':'), p.indexOf(';') < 0 ? p.size() : p.indexOf(';')));
    name = name.mid(name.lastIndexOf('.') + 1).toUpper();
    lines.append({p + '\n', name});
  }
  return lines;
}

// The lines that left and came ("-N", "+N"), sorted; REV left out.
QStringList lineChanges(const QByteArray& before, const QByteArray& after, QList<QByteArray>* keptBefore,
                        QList<QByteArray>* keptAfter) {
  // Matches lines by their bytes wherever they stand, so a moved line is no change here; it shows
  // up when the caller compares the order of the two kept lists. A rewritten N gives both "-N" and
  // "+N". An unchanged REV still goes into the kept lists. Both pointers must be valid, and their
  // lists are appended to, not cleared.
  const QList<LogicalLine> a = logicalLines(before);
  const QList<LogicalLine> b = logicalLines(after);
  QList<QByteArray> rawA, rawB;
  for (const LogicalLine& l : a) rawA << l.raw;
  for (const LogicalLine& l : b) rawB << l.raw;
  QStringList changes;
  for (const LogicalLine& l : a) {
    if (rawB.contains(l.raw))
      keptBefore->append(l.raw);
    else if (l.name != "REV")
      changes << u'-' + QString::fromLatin1(l.name);
  }
  for (const LogicalLine& l : b) {
    if (rawA.contains(l.raw))
      keptAfter->append(l.raw);
    else if (l.name != "REV")
      changes << u'+' + QString::fromLatin1(l.name);
  }
  // "+" sorts before "-", so a renamed person gives "+FN +N -FN -N". Expected lists written by
  // hand must have this order.
  changes.sort();
  return changes;
}

// Brings "1980-03-14" and "19800314" to the same form, as 3.0 and 4.0 cards write the date
// differently. It works on a copy because remove() changes the string in place.
QString vobjectDate(const QString& text) { return QString(text).remove(u'-'); }

// What python3-vobject reads in `card` checked against the address.
void checkWithVobject(const QByteArray& card, const AddressRecord& r) {
  // The checks return from this helper alone when they fail, so whatever the caller does after it
  // still runs. The directory and the files in it go when dir leaves scope.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QJsonArray cards = testsupport::readWithPython(u"readvcards.py"_s, card, dir.path());
  QCOMPARE(cards.size(), 1);
  const QJsonObject c = cards.first().toObject();
  const QJsonArray n = c[u"n"_s].toArray();
  QCOMPARE(n[0].toString(), r.text(Column::Surname));
  QCOMPARE(n[1].toString(), r.text(Column::Forename));
  QCOMPARE(n[2].toString(), r.text(Column::Middlename));
  QCOMPARE(c[u"org"_s].toString(), r.text(Column::Company));
  // The parts of ADR come in a fixed order: post office box, extension, street, city, region,
  // postcode, country. In "Postfach 12;Haus B;Hauptstraße 5;Berlin;BE;10115" the street is index
  // 2, the city 3 and the postcode 5.
  const QJsonArray adr = c[u"adr"_s].toArray();
  QCOMPARE(adr[2].toString(), r.text(Column::AdressLine1));
  QCOMPARE(adr[3].toString(), r.text(Column::City));
  QCOMPARE(adr[5].toString(), r.text(Column::Postcode));
  QStringList emails, tels, wantEmails, wantTels;
  for (const QJsonValue& e : c[u"email"_s].toArray()) emails << e.toString();
  // Version 4.0 cards give the number as a URI, and the record holds it without the scheme.
  for (const QJsonValue& t : c[u"tel"_s].toArray()) tels << t.toArray()[0].toString().remove(u"tel:"_s);
  // Whatever is not an e-mail is expected among the phone numbers. Blank contacts are skipped
  // because the merge writes no line for them.
  for (const Contact& k : r.contacts)
    if (!k.content1.trimmed().isEmpty())
      (kindOfTitle(k.title) == ContactKind::Email ? wantEmails : wantTels) << k.content1;
  // The record and the card may list contacts in different orders, so both sides are sorted before
  // they are compared.
  emails.sort(), tels.sort(), wantEmails.sort(), wantTels.sort();
  QCOMPARE(emails, wantEmails);
  QCOMPARE(tels, wantTels);
  QCOMPARE(vobjectDate(c[u"bday"_s].toString()), birthdayOf(r).toString(u"yyyyMMdd"_s));
  QCOMPARE(c[u"note"_s].toString(), notesOf(r));
  QStringList categories;
  for (const QJsonValue& g : c[u"categories"_s].toArray()) categories << g.toString();
  QCOMPARE(data::normalizedGroups(categories), groupsOf(r));
  QCOMPARE(c[u"photo"_s].toObject()[u"data"_s].toString(), QString::fromLatin1(photoOf(r).toBase64()));
}

}  // namespace

// Qt Test runs the private slots. A slot with a partner ending in _data runs once for each row the
// partner adds, the others run once. The slots share no members and build their own cards and
// records, so they can run alone or in any order.
class TestCardText : public QObject {
  Q_OBJECT

 private slots:
  void readsOneCard_data();
  void readsOneCard();
  void uid_data();
  void uid();
  void newCardTakesTheUid();
  void mergeRewritesOnlyTheEditedLines_data();
  void mergeRewritesOnlyTheEditedLines();
  void mergeKeepsWhatTheServerAlreadyHas();
  void aLineAfterOldBase64StaysOnItsOwn();
  void formattedNameFollowsInItsOwnWay_data();
  void formattedNameFollowsInItsOwnWay();
  void bothSidesMergedIntoTheNewCard_data();
  void bothSidesMergedIntoTheNewCard();
  void mergeRecords_data();
  void mergeRecords();
  void unchangedFieldsSetNoFlag();
  void takeFieldTakesTheOtherValue_data();
  void takeFieldTakesTheOtherValue();
  void sameAddressCountsEmptyAsAbsent_data();
  void sameAddressCountsEmptyAsAbsent();
};

void TestCardText::readsOneCard_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("surname");  // empty: a FormatError
  QTest::newRow("one card") << card30() << u"Schmidt"_s;
  QTest::newRow("one card, blank lines around") << "\r\n" + card40() + "\r\n\r\n" << u"Müller"_s;
  QTest::newRow("nothing") << QByteArray() << QString();
  QTest::newRow("not a card") << QByteArray("hello\r\n") << QString();
  // Two whole cards are as wrong as none: recordOfCard() must throw and not quietly pick one of
  // them.
  QTest::newRow("two cards") << card30() + card40() << QString();
  QTest::newRow("no end") << card30().replace("END:VCARD", "") << QString();
}

void TestCardText::readsOneCard() {
  QFETCH(QByteArray, text);
  QFETCH(QString, surname);
  // An empty surname marks the rows that must throw, so a row for a readable card needs a surname.
  if (surname.isEmpty()) {
    QVERIFY_THROWS_EXCEPTION(FormatError, recordOfCard(text));
    return;
  }
  const AddressRecord r = recordOfCard(text);
  QCOMPARE(r.text(Column::Surname), surname);
}

void TestCardText::uid_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("uid");
  QTest::newRow("3.0") << card30() << u"5E1B9C2A-0D4F-4A8E-9C1B-2F3A4B5C6D7E"_s;
  QTest::newRow("4.0 URN") << card40() << u"urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1"_s;
  // Three things at once: a property name in lower case, escaped "," and ";", and a fold between c
  // and d. Unfolding takes away the line break and one space, which gives "a,b;cd".
  QTest::newRow("escaped and folded")
      << crlf("BEGIN:VCARD\nVERSION:3.0\nuid:a\\,b\\;c\n d\nFN:x\nN:x;;;;\nEND:VCARD\n") << u"a,b;cd"_s;
  QTest::newRow("none") << card21() << QString();
  // A UID line outside BEGIN and END belongs to no card. The result is empty and nothing is
  // thrown, unlike recordOfCard() on such text.
  QTest::newRow("not a card") << QByteArray("UID:floating\r\n") << QString();
}

void TestCardText::uid() {
  QFETCH(QByteArray, text);
  QFETCH(QString, uid);
  QCOMPARE(uidOfCard(text), uid);
}

void TestCardText::newCardTakesTheUid() {
  AddressRecord r = recordOfCard(card30());
  // The record brings an id and an origin of its own. The checks below show that the uid passed in
  // is the one written, and that no second UID line appears beside it.
  r.id = 7;
  r.origin = u"0f3c59a2-7d41-8b6e-9a10"_s;
  // The comma and semicolon must be escaped and the length forces a fold, so reading the uid back
  // unchanged proves that both are done and undone correctly.
  const QString uid = u"server-chosen,uid;with:odd characters and a length that folds the UID line"_s;
  const QByteArray card = newCard(r, uid);
  QCOMPARE(uidOfCard(card), uid);
  QCOMPARE(card.count("\nUID:"), 1);
  QCOMPARE(describe(recordOfCard(card)), describe(r));
  QTemporaryDir dir;
  const QJsonArray read = testsupport::readWithPython(u"readvcards.py"_s, card, dir.path());
  QCOMPARE(read.size(), 1);
  QCOMPARE(read[0].toObject()[u"uid"_s].toString(), uid);
  QCOMPARE(read[0].toObject()[u"version"_s].toString(), u"3.0"_s);
}

void TestCardText::mergeRewritesOnlyTheEditedLines_data() {
  QTest::addColumn<QString>("card");
  QTest::addColumn<QString>("what");
  QTest::addColumn<QStringList>("changes");
  // Builds the list for lines replaced in place and sorts it as lineChanges() does: "N" and "FN"
  // become "+FN +N -FN -N". Each name stands for exactly one line out and one in.
  const auto rewritten = [](std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << u'-' + QString::fromLatin1(n) << u'+' + QString::fromLatin1(n);
    out.sort();
    return out;
  };
  // Runs the same edits on the 3.0 and the 4.0 card; the version doubles as the card's name for
  // cardNamed() and as the start of the row's name.
  const auto rows = [&](const QString& version) {
    const auto row = [&](const char* what, const QStringList& changes) {
      QTest::addRow("%s %s", qPrintable(version), what) << version << QString::fromLatin1(what) << changes;
    };
    row("nothing", {});
    row("surname", rewritten({"N", "FN"}));
    row("forename", rewritten({"N", "FN"}));
    // The salutation stands in N alone, not in the FN of these cards, so FN must keep its bytes.
    row("salutation", rewritten({"N"}));
    row("company", rewritten({"ORG"}));
    row("company cleared", rewritten({"ORG"}));  // its unit stays
    // Both cards hold two ADR lines. A single pair of changes means that the address the book does
    // not show stays as it was.
    row("street", rewritten({"ADR"}));
    row("city", rewritten({"ADR"}));
    row("lookup", {u"+X-BRISVANE-LOOKUP"_s});
    row("email added", {u"+EMAIL"_s});
    row("phone added", {u"+TEL"_s});
    // A contact with nothing but a space in it writes no line. With no other edit the card must
    // come back byte for byte, REV included.
    row("blank contact added", {});
    row("phone removed", {u"-TEL"_s});  // the fax: the first line that maps to it
    // In the 3.0 card the label shares the group "item1" with the e-mail and would describe
    // nothing once the address is gone, so it leaves too. The 4.0 card's e-mail has no group.
    row("email removed",
        version == u"3.0"_s ? QStringList{u"-EMAIL"_s, u"-X-ABLABEL"_s} : QStringList{u"-EMAIL"_s});
    row("birthday", rewritten({"BDAY"}));
    row("birthday cleared", {u"-BDAY"_s});
    row("notes", rewritten({"NOTE"}));
    row("notes cleared", {u"-NOTE"_s});
    row("group added", rewritten({"CATEGORIES"}));
    // The 3.0 card has two categories and keeps a line with the one left; the 4.0 card has one, so
    // its line disappears.
    row("group removed", version == u"3.0"_s ? rewritten({"CATEGORIES"}) : QStringList{u"-CATEGORIES"_s});
    row("photo", rewritten({"PHOTO"}));
  };
  rows(u"3.0"_s);
  rows(u"4.0"_s);
  // FN is "Anni (Büro)" here, which is not made up of the name's parts, so a new surname leaves it
  // alone.
  QTest::newRow("chosen name stays") << u"chosen"_s << u"surname"_s << rewritten({"N"});
  QTest::newRow("2.1 surname") << u"2.1"_s << u"surname"_s << rewritten({"N", "FN"});
  QTest::newRow("2.1 notes") << u"2.1"_s << u"notes"_s << rewritten({"NOTE"});
  QTest::newRow("2.1 city") << u"2.1"_s << u"city"_s << QStringList{u"+ADR"_s};
  // The record comes from the second N, so that one is replaced. The first must survive with its
  // bytes; were it rewritten too, there would be two pairs for N.
  QTest::newRow("the last of two N") << u"two names"_s << u"surname"_s << rewritten({"N", "FN"});
  QTest::newRow("cut short") << u"cut short"_s << u"salutation"_s << rewritten({"N"});
  QTest::newRow("bare surname") << u"bare"_s << u"surname"_s << QStringList{u"+FN"_s, u"+N"_s};
  // An edit that has nothing to do with the name must not give the card an N or FN it never had.
  QTest::newRow("bare email") << u"bare"_s << u"email added"_s << QStringList{u"+EMAIL"_s};
  QTest::newRow("bare city") << u"bare"_s << u"city"_s << QStringList{u"+ADR"_s};
  QTest::newRow("marks surname") << u"marks"_s << u"surname"_s << rewritten({"N", "FN"});
  // The closing line starts with a byte-order mark here. The new EMAIL must still land before it,
  // inside the card.
  QTest::newRow("marks email") << u"marks"_s << u"email added"_s << QStringList{u"+EMAIL"_s};
  QTest::newRow("a line break kept") << u"line break"_s << u"forename"_s << rewritten({"N"});
  QTest::newRow("garbled encoding") << u"garbled"_s << u"surname"_s << rewritten({"N"});
}

void TestCardText::mergeRewritesOnlyTheEditedLines() {
  QFETCH(QString, card);
  QFETCH(QString, what);
  QFETCH(QStringList, changes);
  const QByteArray server = cardNamed(card);
  // Both records come from the same reading of the card, so they differ in the named edit and
  // nowhere else. Any other line that changes was touched by the merge without need.
  const AddressRecord before = recordOfCard(server);
  AddressRecord after = before;
  edit(after, what);

  const QByteArray merged = mergeIntoCard(server, before, after);
  QList<QByteArray> keptBefore, keptAfter;
  // Joined into one string, so that a failure prints the whole list and not just the first entry
  // that differs.
  QCOMPARE(lineChanges(server, merged, &keptBefore, &keptAfter).join(u" "_s), changes.join(u" "_s));
  // What stays keeps its bytes, folding and order.
  QCOMPARE(keptAfter, keptBefore);
  if (changes.isEmpty()) QCOMPARE(merged, server);
  // lineChanges() leaves REV out, so it is checked here: the old stamp must be gone as soon as any
  // line changed and must stay when none did. Cards without a REV make both sides false.
  QCOMPARE(merged.contains("REV:2024"), changes.isEmpty() && server.contains("REV:2024"));
  // Lines already in the server's text are skipped, since the hand-folded photos may be longer
  // than 75 octets and have to stay so. The limit holds for what the merge writes.
  for (const QByteArray& line : merged.split('\n')) {
    if (server.contains(line)) continue;
    QVERIFY2(line.size() <= 76, line.constData());  // 75 octets and the CR
    // A fold in the middle of a character leaves half of it on a line. Decoding turns that half
    // into a replacement character, which does not encode back to the same bytes.
    QVERIFY2(QString::fromUtf8(line).toUtf8() == line, line.constData());
  }
  // A new line never comes between a property and its label.
  const QByteArray labelled = "item2.TEL;VALUE=uri:tel:+49-89-557\r\nitem2.X-ABLabel:Werkstatt\r\n";
  QCOMPARE(merged.contains(labelled), server.contains(labelled));
  // A quoted parameter, colon and all, stays on a rewritten line.
  if (server.contains("LABEL=\"Hof: ")) QVERIFY(merged.contains(";LABEL=\"Hof: Lindenallee 3\\n80331 M"));
  QVERIFY(merged.endsWith("END:VCARD\r\n"));  // with or without a mark before it
  // Equal counts mean that no line ends in a bare LF, neither a kept one nor a new one.
  QCOMPARE(merged.count("\n"), merged.count("\r\n"));

  // Reading the merged card again must give the edited record, so the edit has arrived and no
  // other field the book holds was lost on the way.
  QCOMPARE(describe(recordOfCard(merged)), describe(after));
  QCOMPARE(uidOfCard(merged), uidOfCard(server));
  // Old cards, and one that readers read differently (vobject takes the
  // first N), are left to our reader.
  if (card == u"3.0"_s || card == u"4.0"_s || card == u"chosen"_s) checkWithVobject(merged, after);
}

void TestCardText::mergeKeepsWhatTheServerAlreadyHas() {
  // The server's card already holds the new surname (another client wrote
  // it): nothing is written twice, and an unchanged photo the book keeps in
  // other bytes is left as it is.
  const QByteArray server = card30();
  AddressRecord before = recordOfCard(server);
  // From before to after the surname goes from "Alt" to "Schmidt", which the card already says.
  // The photo is the same PNG in both records while the card has a JPEG, so a merge that compared
  // the record with the card, and not before with after, would replace the photo.
  before[Column::Surname] = u"Alt"_s;
  before.extras.photo = pngBytes();
  AddressRecord after = recordOfCard(server);
  after.extras.photo = pngBytes();
  QCOMPARE(mergeIntoCard(server, before, after), server);
}

void TestCardText::aLineAfterOldBase64StaysOnItsOwn() {
  // vCard 2.1's base64 reads on over lines that are not indented, so the
  // indented line after it is a line of its own; once the photo is written
  // anew, folded, that line must not fold into it.
  const QByteArray server = crlf(
      "BEGIN:VCARD\nVERSION:2.1\nN:Meier;Jo\nFN:Jo Meier\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\nSkZJRgABAQ\n\tX-AFTER:bleibt\nEND:VCARD\n");
  const AddressRecord before = recordOfCard(server);
  AddressRecord after = before;
  edit(after, u"photo"_s);
  const QByteArray merged = mergeIntoCard(server, before, after);
  // The tab before X-AFTER has to go. Once the new photo is folded with indented lines, a line
  // that still began with a tab would be read as more base64.
  QVERIFY2(merged.contains("\r\nX-AFTER:bleibt\r\nEND:VCARD\r\n"), merged.constData());
  QCOMPARE(describe(recordOfCard(merged)), describe(after));
}

// The card's N stays "Schmidt;Anna;Maria;Dr.;PhD" in each row, and only FN varies. When FN can be
// put together from the old names or the company, the same pattern is filled with the new ones;
// otherwise it stays. An empty surname or company means that the field is not edited.
void TestCardText::formattedNameFollowsInItsOwnWay_data() {
  QTest::addColumn<QString>("fn");
  QTest::addColumn<QString>("surname");
  QTest::addColumn<QString>("company");
  QTest::addColumn<QString>("expected");
  QTest::newRow("as this program writes it")
      << u"Dr. Anna Maria Schmidt"_s << u"Meyer"_s << QString() << u"Dr. Anna Maria Meyer"_s;
  QTest::newRow("given names first") << u"Anna Maria Schmidt"_s << u"Meyer"_s << QString()
                                     << u"Anna Maria Meyer"_s;
  QTest::newRow("no middle name") << u"Anna Schmidt"_s << u"Meyer"_s << QString() << u"Anna Meyer"_s;
  QTest::newRow("surname first") << u"Schmidt, Anna Maria"_s << u"Meyer"_s << QString()
                                 << u"Meyer, Anna Maria"_s;
  QTest::newRow("the company") << u"Acme GmbH"_s << QString() << u"Neu AG"_s << u"Neu AG"_s;
  QTest::newRow("chosen by the user") << u"Anni"_s << u"Meyer"_s << QString() << u"Anni"_s;
  QTest::newRow("names unchanged") << u"Anni"_s << QString() << QString() << u"Anni"_s;
}

void TestCardText::formattedNameFollowsInItsOwnWay() {
  QFETCH(QString, fn);
  QFETCH(QString, surname);
  QFETCH(QString, company);
  QFETCH(QString, expected);
  // "Schmidt, Anna Maria" holds a comma, which has to be escaped in the card.
  const QByteArray server = card30().replace("FN:Dr. Anna Maria Schmidt", "FN:" + escapeText(fn).toUtf8());
  const AddressRecord before = recordOfCard(server);
  AddressRecord after = before;
  if (!surname.isEmpty()) after[Column::Surname] = surname;
  if (!company.isEmpty()) after[Column::Company] = company;
  // Makes sure the merge has something to write in every row, also where no name changes, so that
  // an unchanged FN is tested on a card that is being rewritten.
  after[Column::Lookup] = u"X"_s;  // a change that leaves the name alone
  QString got;
  // The folds go first, as one could split an escape; then the line end and the three characters
  // "FN:" are cut off, and unescaping comes last. If the merged card had no FN, got would stay
  // empty and the comparison would fail.
  for (const LogicalLine& l : logicalLines(mergeIntoCard(server, before, after)))
    if (l.name == "FN") got = unescapeText(QString::fromUtf8(l.raw).remove(u"\r\n "_s).trimmed().mid(3));
  QCOMPARE(got, expected);
}

void TestCardText::bothSidesMergedIntoTheNewCard_data() {
  // Another client changed the card since the last sync (the way a 412
  // finds it); the local edit is merged with it and into its text.
  QTest::addColumn<QByteArray>("from");  // what the other client replaced in the card
  QTest::addColumn<QByteArray>("to");
  QTest::addColumn<QString>("what");  // the local edit
  QTest::addColumn<QStringList>("changes");
  QTest::addColumn<bool>("localChanges");
  // The other client moved the address to Hamburg while the surname was edited here. The ADR line
  // must not be written again, because the card already has the new city.
  QTest::newRow("different fields") << QByteArray(";Berlin;") << QByteArray(";Hamburg;") << u"surname"_s
                                    << QStringList{u"+FN"_s, u"+N"_s, u"-FN"_s, u"-N"_s} << true;
  // The replacement hits both N and FN, so the other client's card agrees with itself. Both sides
  // changed the surname, the server's value wins, and nothing is left to write.
  QTest::newRow("the same field") << QByteArray("Schmidt") << QByteArray("Schmitt") << u"surname"_s
                                  << QStringList{} << false;
  // The fax is still in the local record but unchanged there, so its removal on the server must
  // stand; a "+TEL" here would mean it had come back.
  QTest::newRow("removed there, added here") << QByteArray("TEL;TYPE=fax:+49 30 7654321\r\n") << QByteArray()
                                             << u"email added"_s << QStringList{u"+EMAIL"_s} << true;
}

void TestCardText::bothSidesMergedIntoTheNewCard() {
  QFETCH(QByteArray, from);
  QFETCH(QByteArray, to);
  QFETCH(QString, what);
  QFETCH(QStringList, changes);
  QFETCH(bool, localChanges);
  const QByteArray serverBase = card30();
  const QByteArray server = QByteArray(serverBase).replace(from, to);
  // Guards the row itself: if from no longer matched anything in card30(), replace() would do
  // nothing and the case would test an unchanged card.
  QVERIFY(server != serverBase);
  // The address book keeps the photo scaled down, in other bytes.
  AddressRecord localBase = recordOfCard(serverBase);
  localBase.carried.set();
  localBase.extras.photo = pngBytes();
  AddressRecord local = localBase;
  edit(local, what);

  // Each side is compared with its own base, so the photo, which differs between the two bases, is
  // no change on either side. The qualification is needed because this class has a member named
  // mergeRecords that hides the function.
  const MergedRecord m =
      carddav::mergeRecords(localBase, local, recordOfCard(serverBase), recordOfCard(server));
  QCOMPARE(m.localChanges, localChanges);
  QCOMPARE(m.conflicts.size(), localChanges ? 0 : 1);
  // The merged record is written against the local base, so it also holds what the server changed.
  // Hamburg differs from the base's Berlin here, but the card already says Hamburg, and its line
  // stays.
  const QByteArray merged = mergeIntoCard(server, localBase, m.record);
  QList<QByteArray> keptBefore, keptAfter;
  QCOMPARE(lineChanges(server, merged, &keptBefore, &keptAfter), changes);
  QCOMPARE(keptAfter, keptBefore);
  if (!localChanges) QCOMPARE(merged, server);
  // The photo was edited on neither side, so the card keeps the server's picture although the
  // merged record holds the book's. The expected record takes the server's bytes for that reason.
  AddressRecord onServer = m.record;
  onServer.extras.photo = photoOf(recordOfCard(server));
  QCOMPARE(describe(recordOfCard(merged)), describe(onServer));
}

void TestCardText::mergeRecords_data() {
  // Each side is the base with edits: "COLUMN=value", "+Kind:content",
  // "-Kind:content", "BIRTHDAY=…", "NOTES=…", "PHOTO=size", "GROUPS=a,b".
  QTest::addColumn<QStringList>("local");
  QTest::addColumn<QStringList>("server");
  QTest::addColumn<QStringList>("expected");  // the merged record's changes from the base
  // localChanges is expected when the merge keeps an edit the server lacks, serverChanges when it
  // keeps one the local side lacks. Equal edits on both sides therefore set neither.
  QTest::addColumn<bool>("localChanges");
  QTest::addColumn<bool>("serverChanges");
  QTest::addColumn<QStringList>("conflicts");  // "KEY|caption|local|server"

  QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{} << false << false
                           << QStringList{};
  QTest::newRow("local only") << QStringList{u"SURNAME=Meyer"_s} << QStringList{}
                              << QStringList{u"SURNAME=Meyer"_s} << true << false << QStringList{};
  QTest::newRow("server only") << QStringList{} << QStringList{u"CITY=Köln"_s, u"NOTES=neu"_s}
                               << QStringList{u"CITY=Köln"_s, u"NOTES=neu"_s} << false << true
                               << QStringList{};
  QTest::newRow("different fields") << QStringList{u"SURNAME=Meyer"_s, u"GROUPS=Kunden,Familie"_s}
                                    << QStringList{u"CITY=Köln"_s}
                                    << QStringList{u"SURNAME=Meyer"_s, u"GROUPS=Kunden,Familie"_s,
                                                   u"CITY=Köln"_s}
                                    << true << true << QStringList{};
  QTest::newRow("same value both sides")
      << QStringList{u"SURNAME=Meyer"_s, u"BIRTHDAY=1990-01-02"_s}
      << QStringList{u"SURNAME=Meyer"_s, u"BIRTHDAY=1990-01-02"_s}
      << QStringList{u"SURNAME=Meyer"_s, u"BIRTHDAY=1990-01-02"_s} << false << false << QStringList{};
  // The server's surname wins and the local one is reported in the conflict. Bonn clashes with
  // nothing and is kept, so there is still something to send and both flags are set.
  QTest::newRow("conflict") << QStringList{u"SURNAME=Meyer"_s, u"CITY=Bonn"_s}
                            << QStringList{u"SURNAME=Müller"_s}
                            << QStringList{u"SURNAME=Müller"_s, u"CITY=Bonn"_s} << true << true
                            << QStringList{u"SURNAME|Surname|Meyer|Müller"_s};
  // With every field in conflict the server wins throughout and nothing local is left to send. The
  // conflicts are expected in this order. Groups are shown sorted, "B,A" as "A, B", and the photo
  // sizes include the four signature bytes: 10 gives 14.
  QTest::newRow("conflicts on the extras")
      << QStringList{u"BIRTHDAY=1990-01-02"_s, u"PHOTO=10"_s, u"GROUPS=B,A"_s, u"NOTES=lokal"_s}
      << QStringList{u"BIRTHDAY=1991-03-04"_s, u"PHOTO=20"_s, u"GROUPS=C"_s, u"NOTES=fern"_s}
      << QStringList{u"BIRTHDAY=1991-03-04"_s, u"PHOTO=20"_s, u"GROUPS=C"_s, u"NOTES=fern"_s} << false << true
      << QStringList{u"BIRTHDAY|Birthday|1990-01-02|1991-03-04"_s, u"NOTES|Notes|lokal|fern"_s,
                     u"PHOTO|Photo|(photo, 14 bytes)|(photo, 24 bytes)"_s, u"GROUPS|Groups|A, B|C"_s};
  // Emptying a field is an edit like any other, so it conflicts with a new value. The local part
  // between the bars is then empty.
  QTest::newRow("emptied against changed")
      << QStringList{u"COMPANY="_s} << QStringList{u"COMPANY=Neu GmbH"_s}
      << QStringList{u"COMPANY=Neu GmbH"_s} << false << true << QStringList{u"COMPANY|Company||Neu GmbH"_s};
  QTest::newRow("contacts added on both sides")
      << QStringList{u"+Email:neu@example.org"_s} << QStringList{u"+Handy:0170 1"_s}
      << QStringList{u"+Email:neu@example.org"_s, u"+Handy:0170 1"_s} << true << true << QStringList{};
  QTest::newRow("same contact added on both sides")
      << QStringList{u"+Phone:0221 5"_s} << QStringList{u"+Phone:0221 5"_s} << QStringList{u"+Phone:0221 5"_s}
      << false << false << QStringList{};
  QTest::newRow("removed on one side, added on the other")
      << QStringList{u"-Phone:030 1"_s} << QStringList{u"+Email:b@example.org"_s}
      << QStringList{u"-Phone:030 1"_s, u"+Email:b@example.org"_s} << true << true << QStringList{};
  QTest::newRow("removed on both sides") << QStringList{u"-Phone:030 1"_s} << QStringList{u"-Phone:030 1"_s}
                                         << QStringList{u"-Phone:030 1"_s} << false << false << QStringList{};
  // The blank contact sets no flag and does not show in describe(). That it is still in the merged
  // record is checked by the count of blanks in the test.
  QTest::newRow("a blank contact stays local")
      << QStringList{u"+Phone: "_s} << QStringList{u"-Phone:030 1"_s} << QStringList{u"-Phone:030 1"_s}
      << false << true << QStringList{};
  QTest::newRow("empty and absent the same")
      << QStringList{u"TITLE="_s, u"NOTES="_s} << QStringList{u"SALUTATION="_s, u"BIRTHDAY="_s}
      << QStringList{} << false << false << QStringList{};
}

namespace {

// The base of the merge cases; "NULL" fields stay absent.
AddressRecord baseRecord() {
  AddressRecord r;
  r.id = 5;
  // Columns that are stored as NULL when empty start without a value, the others with an empty
  // string. Cases such as "TITLE=" can then show that the two count as the same.
  for (Column c : kColumns) r[c] = nullWhenEmpty(c) ? std::nullopt : std::optional<QString>(u""_s);
  r[Column::Surname] = u"Schmidt"_s;
  r[Column::Forename] = u"Anna"_s;
  r[Column::City] = u"Berlin"_s;
  r[Column::Company] = u"Acme"_s;
  // The phone has to stay first and keep its comment "Büro", since mergeRecords() looks at the
  // first contact's content2. Birthday, notes and photo are not set at all.
  r.contacts = {{u"Phone"_s, u"030 1"_s, u"Büro"_s}, {u"Email"_s, u"anna@example.org"_s, u""_s}};
  r.extras.groups = QStringList{u"Kunden"_s};
  return r;
}

// Works through the changes in order, so a contact can be removed and added again in one list,
// which puts it last.
void applyChanges(AddressRecord& r, const QStringList& changes) {
  for (const QString& change : changes) {
    if (change.startsWith(u'+') || change.startsWith(u'-')) {
      const QString title = change.mid(1).section(u':', 0, 0);
      // Takes all that follows the first colon, so the content may hold colons itself.
      const QString content = change.section(u':', 1);
      if (change.startsWith(u'+')) {
        r.contacts.append({title, content, u""_s});
        continue;
      }
      // Finds the contact by its content alone; the title in a "-" change is there for the reader.
      const auto it = std::find_if(r.contacts.begin(), r.contacts.end(),
                                   [&](const Contact& c) { return c.content1 == content; });
      // Leaves before erase() is called with end(), which is undefined. The changes after this one
      // are then not applied.
      QVERIFY(it != r.contacts.end());
      r.contacts.erase(it);
      continue;
    }
    const QString key = change.section(u'=', 0, 0);
    const QString value = change.section(u'=', 1);
    // A date that cannot be parsed, such as "no date" or an empty value, sets an invalid QDate:
    // present but empty, not absent. GROUPS tests for an empty value because split() would return
    // a list with one empty string. A key that is no column's name changes nothing.
    if (key == u"BIRTHDAY"_s)
      r.extras.birthday = QDate::fromString(value, Qt::ISODate);
    else if (key == u"NOTES"_s)
      r.extras.notes = value;
    else if (key == u"PHOTO"_s)
      r.extras.photo = pictureBytes('x', value.toInt());
    else if (key == u"GROUPS"_s)
      r.extras.groups = value.isEmpty() ? QStringList() : value.split(u',');
    else
      for (Column c : kColumns)
        if (columnName(c) == key) r[c] = value;
  }
}

// Starts from a fresh base on each call, so the sides of a merge share no state and an expected
// record is built the same way as the input.
AddressRecord changed(const QStringList& changes) {
  AddressRecord r = baseRecord();
  applyChanges(r, changes);
  return r;
}

}  // namespace

void TestCardText::mergeRecords() {
  QFETCH(QStringList, local);
  QFETCH(QStringList, server);
  QFETCH(QStringList, expected);
  QFETCH(bool, localChanges);
  QFETCH(bool, serverChanges);
  QFETCH(QStringList, conflicts);

  // Both sides have the same base here. Different bases are tested in unchangedFieldsSetNoFlag()
  // and with real cards in bothSidesMergedIntoTheNewCard().
  const MergedRecord m = carddav::mergeRecords(baseRecord(), changed(local), baseRecord(), changed(server));
  QCOMPARE(describe(m.record), describe(changed(expected)));
  QCOMPARE(m.localChanges, localChanges);
  QCOMPARE(m.serverChanges, serverChanges);
  QStringList got;
  for (const FieldConflict& c : m.conflicts) got << QStringList{c.key, c.field, c.local, c.server}.join(u'|');
  QCOMPARE(got, conflicts);
  // What a sync writes clears what the merge cleared: every part is carried.
  QVERIFY(m.record.carried.all());
  // The base has no birthday, notes or photo. The merged record must still hold a value for each,
  // if an empty one.
  QVERIFY(m.record.extras.birthday && m.record.extras.notes && m.record.extras.photo &&
          m.record.extras.groups);
  QCOMPARE(m.record.id, std::optional<qint64>(5));
  // describe() skips blank contacts, so they are counted separately: the merge must keep just as
  // many as the local side had.
  const auto blanks = [](const AddressRecord& r) {
    return std::count_if(r.contacts.begin(), r.contacts.end(),
                         [](const Contact& c) { return c.content1.trimmed().isEmpty(); });
  };
  QCOMPARE(blanks(m.record), blanks(changed(local)));
  // A contact the local side kept keeps its label and comment.
  if (!local.contains(u"-Phone:030 1"_s) && !server.contains(u"-Phone:030 1"_s))
    QCOMPARE(m.record.contacts.first().content2, u"Büro"_s);
}

void TestCardText::unchangedFieldsSetNoFlag() {
  // What the server holds in other bytes than the address book (a photo the
  // book scaled down, a contact it cut to its column) is no change while
  // neither side touches it.
  const AddressRecord local = baseRecord();
  const AddressRecord server =
      changed({u"-Email:anna@example.org"_s, u"+Email:anna@example.org, long"_s, u"PHOTO=9"_s});
  // Each record is passed as its own base, so neither side has an edit although the two differ in
  // a contact and the photo. A merge that compared local with server directly would set flags
  // here.
  const MergedRecord m = carddav::mergeRecords(local, local, server, server);
  QVERIFY(!m.localChanges);
  QVERIFY(!m.serverChanges);
  QVERIFY(m.conflicts.isEmpty());
  // Where the two differ without an edit, the merged record keeps the local form: the shorter
  // e-mail address and no photo.
  QCOMPARE(describe(m.record), describe(local));
}

void TestCardText::takeFieldTakesTheOtherValue_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QStringList>("change");
  QTest::newRow("column") << u"SURNAME"_s << QStringList{u"SURNAME=Meyer"_s};
  QTest::newRow("emptied column") << u"COMPANY"_s << QStringList{u"COMPANY="_s};
  // Contacts are taken over as one list. The removed phone has to vanish from the target and not
  // just the new number be added.
  QTest::newRow("contacts") << u"CONTACTS"_s << QStringList{u"-Phone:030 1"_s, u"+Handy:0170"_s};
  QTest::newRow("birthday") << u"BIRTHDAY"_s << QStringList{u"BIRTHDAY=2001-02-03"_s};
  QTest::newRow("notes") << u"NOTES"_s << QStringList{u"NOTES=lokal"_s};
  QTest::newRow("photo") << u"PHOTO"_s << QStringList{u"PHOTO=3"_s};
  QTest::newRow("groups") << u"GROUPS"_s << QStringList{u"GROUPS="_s};
  QTest::newRow("unknown key") << u"NOPE"_s << QStringList{};
}

void TestCardText::takeFieldTakesTheOtherValue() {
  QFETCH(QString, key);
  QFETCH(QStringList, change);
  // The target has a change of its own, the city, which the other record does not share. It must
  // survive, as takeField() may touch no field but the one named by the key.
  AddressRecord into = changed({u"CITY=Köln"_s});
  takeField(into, changed(change), key);
  // Adds the city to the list of changes itself, which is harmless because the list is not used
  // again.
  QCOMPARE(describe(into), describe(changed(change << u"CITY=Köln"_s)));
}

void TestCardText::sameAddressCountsEmptyAsAbsent_data() {
  QTest::addColumn<QStringList>("a");
  QTest::addColumn<QStringList>("b");
  QTest::addColumn<bool>("same");
  QTest::newRow("same") << QStringList{} << QStringList{} << true;
  QTest::newRow("NULL and empty") << QStringList{u"TITLE="_s, u"LOOKUP="_s} << QStringList{} << true;
  QTest::newRow("no extras and empty ones")
      << QStringList{u"NOTES="_s, u"BIRTHDAY=no date"_s} << QStringList{} << true;
  // Adding the phone again puts it after the e-mail and also loses its comment "Büro", so neither
  // order nor comment counts.
  QTest::newRow("contacts in another order")
      << QStringList{u"-Phone:030 1"_s, u"+Phone:030 1"_s} << QStringList{} << true;
  // The titles "Phone" and "Büro" map to the same kind and count as equal. "Handy" is another
  // kind, which the row with the contact's kind expects to be a difference.
  QTest::newRow("contact's label only")
      << QStringList{u"-Phone:030 1"_s, u"+Büro:030 1"_s} << QStringList{} << true;
  // The spaces are trimmed and the duplicate dropped, which leaves the base's single group
  // "Kunden".
  QTest::newRow("groups in another spelling")
      << QStringList{u"GROUPS= Kunden ,Kunden"_s} << QStringList{} << true;
  QTest::newRow("a blank contact") << QStringList{u"+Phone: "_s} << QStringList{} << true;
  QTest::newRow("a column") << QStringList{u"CITY=Köln"_s} << QStringList{} << false;
  QTest::newRow("a contact's kind") << QStringList{u"-Phone:030 1"_s, u"+Handy:030 1"_s} << QStringList{}
                                    << false;
  // Order does not count but number does: the same phone listed twice is not the same address as
  // the phone listed once.
  QTest::newRow("a second same contact") << QStringList{u"+Phone:030 1"_s} << QStringList{} << false;
  QTest::newRow("the photo") << QStringList{u"PHOTO=1"_s} << QStringList{} << false;
}

void TestCardText::sameAddressCountsEmptyAsAbsent() {
  QFETCH(QStringList, a);
  QFETCH(QStringList, b);
  QFETCH(bool, same);
  QCOMPARE(sameAddress(changed(a), changed(b)), same);
  // The swapped call catches a comparison that looks only for what the first record has and misses
  // what the second has in addition.
  QCOMPARE(sameAddress(changed(b), changed(a)), same);
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardText)
#include "tst_cardtext.moc"
