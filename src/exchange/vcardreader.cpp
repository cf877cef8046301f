/*
 * Turns the lines of a vCard file into address records, one card per call of next(). Data passes
 * through three stages: physicalLine strips the line end, logicalLine joins continuation lines,
 * and parse splits the result into name, parameters and a still encoded value. next() then undoes
 * the encoding, the character set and the escapes, in that order, and assigns the value to a
 * column, a contact or the extras. Broken structure or an exceeded bound throws FormatError with a
 * line number, while properties without a place are only counted. The line source and the counts
 * last from card to card, so calls continue where the previous one stopped.
 */
#include "exchange/vcardreader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cctype>

#include "data/addressgroups.h"
#include "exchange/formaterror.h"
#include "exchange/textdecoding.h"
#include "exchange/vcardtext.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// Bytes from 0x80 up pass, because the character set is not known yet. A carriage return counts as
// junk here unless it ended the line, where physicalLine has removed it.
bool hasBinaryJunk(QByteArrayView line) {
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t') return true;
  }
  return false;
}

// A full date as vCards write it: 1985-03-14, 19850314, or a date and
// time. A date without a year (--0314) is not a full date.
QDate parseBirthday(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(u"--"_s)) return {};
  // Cutting to ten characters drops a time: "1985-03-14T08:00" leaves "1985-03-14". The basic form
  // "19850314T080000" fails here and is matched by its first eight characters below.
  QDate d = QDate::fromString(t.left(10), Qt::ISODate);
  if (!d.isValid()) d = QDate::fromString(t.left(8), u"yyyyMMdd"_s);
  return d;
}

}  // namespace

VCardReader::VCardReader(QByteArray data) {
  auto buffer = std::make_unique<QBuffer>();
  // QBuffer takes new data only while closed, so this comes before open().
  buffer->setData(std::move(data));
  buffer->open(QIODevice::ReadOnly);
  m_lines = std::make_unique<LineReader>(std::move(buffer));
}

VCardReader::VCardReader(std::unique_ptr<LineReader> lines) : m_lines(std::move(lines)) {}

void VCardReader::ignore(const QString& name) {
  constexpr qsizetype kMaxNames = 1000;
  // A name already in the map keeps its own count even when the map is full; only new names share
  // the one extra entry, so the map ends at 1001 entries.
  if (m_ignored.size() >= kMaxNames && !m_ignored.contains(name))
    ++m_ignored[QCoreApplication::translate("exchange", "(further properties)")];
  else
    ++m_ignored[name];
}

bool VCardReader::physicalLine(QByteArrayView& line) {
  if (!m_lines->next(line)) return false;
  if (line.endsWith('\r')) line.chop(1);
  return true;
}

bool VCardReader::logicalLine(QByteArray& line, qint64& lineNumber) {
  QByteArrayView first;
  do {
    if (!physicalLine(first)) return false;
  } while (first.trimmed().isEmpty());
  // Taken before any continuation is read, so an error in a folded property names the line where
  // the property starts.
  lineNumber = m_lines->lineNumber();
  // Called after each append, because many short continuation lines can add up to a line of any
  // length.
  const auto bounded = [&line, lineNumber] {
    if (line.size() > LineReader::kMaxLineBytes)
      throw FormatError(lineNumber, QCoreApplication::translate(
                                        "exchange",
                                        "the line with its continuation lines is longer than %1 MiB, the "
                                        "most a line may hold")
                                        .arg(LineReader::kMaxLineBytes / (1024 * 1024)));
  };
  if (hasBinaryJunk(first))
    throw FormatError(lineNumber,
                      QCoreApplication::translate("exchange", "not text: the file holds binary data"));
  line = first.toByteArray();
  // Only the part before the colon decides how lines are joined, so the word BASE64 inside a note
  // has no effect. The 3.0 spelling ENCODING=b matches neither word and is unfolded by its leading
  // blanks like other properties.
  const qsizetype colon = line.indexOf(':');
  const QByteArray head = colon > 0 ? line.left(colon).toUpper() : QByteArray();
  const bool quotedPrintable = head.contains("QUOTED-PRINTABLE");
  // 2.1 base64 (a photo) may run on over lines that are not indented, up to
  // an empty line; a line that is not base64 ends it as well.
  if (head.contains("BASE64")) {
    // The colon is not in this alphabet, so a following property such as "END:VCARD" ends the data
    // even without an empty line between.
    auto isBase64 = [](QByteArrayView l) {
      for (char c : l)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == ' ' ||
              c == '\t'))
          return false;
      return true;
    };
    for (;;) {
      QByteArrayView more;
      if (!physicalLine(more)) break;
      if (more.trimmed().isEmpty()) break;
      if (!isBase64(more)) {
        // Handed back so that the next call reads it as a property; otherwise the END:VCARD after
        // a photo would be lost.
        m_lines->unread();
        break;
      }
      line.append(more.trimmed());
      bounded();
    }
    return true;
  }
  for (;;) {
    QByteArrayView more;
    // 2.1 quoted-printable: a line ending in "=" goes on in the next one.
    if (quotedPrintable && line.endsWith('=')) {
      if (!physicalLine(more)) break;
      // The soft break goes and the next line is joined whole, its leading blanks included, since
      // they belong to the text: "Hel=" and "lo" give "Hello". When the file ends instead, the "="
      // stays in the line.
      line.chop(1);
      line.append(more);
      bounded();
      continue;
    }
    if (!physicalLine(more)) break;
    if (!more.isEmpty() && (more[0] == ' ' || more[0] == '\t')) {
      if (hasBinaryJunk(more))
        throw FormatError(m_lines->lineNumber(),
                          QCoreApplication::translate("exchange", "not text: the file holds binary data"));
      // Only the first blank is the fold mark; a second one is text, so "Hello" and "  world" give
      // "Hello world".
      line.append(more.sliced(1));
      bounded();
      continue;
    }
    // A line that is not indented starts the next property and is kept for the next call.
    m_lines->unread();
    break;
  }
  return true;
}

VCardReader::ContentLine VCardReader::parse(const QByteArray& line, qint64 lineNumber) const {
  ContentLine cl;
  // The value starts at the first colon outside a quoted parameter value.
  qsizetype colon = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    // In X;LABEL="a:b":c the colon within the quotes is passed over, and the value is "c".
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  // A colon in first place is refused too, since it leaves no property name.
  if (colon <= 0)
    throw FormatError(
        lineNumber, QCoreApplication::translate("exchange", "not a vCard line (no property name and colon)"));
  cl.value = line.mid(colon + 1);
  const QList<QByteArray> head = line.left(colon).split(';');
  QByteArray name = head.first().trimmed().toUpper();
  // Drops a group prefix: "ITEM1.TEL" becomes "TEL".
  if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) name = name.mid(dot + 1);
  cl.name = name;
  for (qsizetype i = 1; i < head.size(); ++i) {
    const QByteArray p = head[i].trimmed();
    if (p.isEmpty()) continue;
    const qsizetype eq = p.indexOf('=');
    QByteArray key;
    QByteArray value;
    if (eq < 0) {
      // 2.1 names bare types and encodings: TEL;CELL;VOICE, ;QUOTED-PRINTABLE.
      value = p;
      const QByteArray up = p.toUpper();
      key =
          (up == "QUOTED-PRINTABLE" || up == "BASE64" || up == "8BIT" || up == "7BIT") ? "ENCODING" : "TYPE";
    } else {
      key = p.left(eq).trimmed().toUpper();
      value = p.mid(eq + 1).trimmed();
    }
    // The quotes go before the split at commas, so TYPE="cell,voice" and TYPE=cell,voice both give
    // two values.
    if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
      value = value.mid(1, value.size() - 2);
    // Values are appended, so TYPE=home;TYPE=cell collects both under one key. Only TYPE values
    // are lowered; code that compares other parameters has to fold the case itself.
    for (const QByteArray& v : value.split(','))
      cl.params[key].append(key == "TYPE" ? v.trimmed().toLower() : v.trimmed());
  }
  return cl;
}

std::optional<AddressRecord> VCardReader::next() {
  QByteArray line;
  qint64 lineNumber = 0;
  // The end of the file is a normal end only here, between cards; inside a card it is an error.
  if (!logicalLine(line, lineNumber)) return std::nullopt;
  if (line.trimmed().toUpper() != "BEGIN:VCARD")
    throw FormatError(lineNumber, QCoreApplication::translate("exchange", "expected BEGIN:VCARD"));
  const qint64 begin = lineNumber;
  AddressRecord r;
  r.line = begin;
  // These columns start as empty text. Salutation, Title and Lookup are not among them and are set
  // only when the card gives a value that is not empty.
  for (Column c : {Column::Forename, Column::Middlename, Column::Surname, Column::Company,
                   Column::AdressLine1, Column::AdressLine2, Column::Postcode, Column::City, Column::Country})
    r[c] = QString(u""_s);
  // Only the properties the card has count as carried.
  r.carried.reset();
  bool haveName = false;
  bool haveAddress = false;
  QString formattedName;
  // A card, like a line, is bounded: what it holds is kept until its end.
  qint64 cardBytes = 0;
  for (;;) {
    if (!logicalLine(line, lineNumber))
      throw FormatError(
          begin, QCoreApplication::translate("exchange", "the card that begins here has no END:VCARD"));
    cardBytes += line.size();
    if (cardBytes > LineReader::kMaxLineBytes)
      throw FormatError(
          begin, QCoreApplication::translate("exchange",
                                             "the card that begins here is longer than %1 MiB, the most a "
                                             "card may hold")
                     .arg(LineReader::kMaxLineBytes / (1024 * 1024)));
    // Tested when the next line arrives, END included, so the card's last contact is counted as
    // well.
    if (r.contacts.size() > kMaxContacts)
      throw FormatError(begin, QCoreApplication::translate("exchange",
                                                           "the card that begins here has more than %1 "
                                                           "contacts")
                                   .arg(kMaxContacts));
    const ContentLine cl = parse(line, lineNumber);
    if (cl.name == "END") {
      if (cl.value.trimmed().toUpper() != "VCARD")
        throw FormatError(lineNumber, QCoreApplication::translate("exchange", "expected END:VCARD"));
      break;
    }
    // Reported at the line of the open card, since that is the one lacking its end.
    if (cl.name == "BEGIN")
      throw FormatError(
          begin, QCoreApplication::translate("exchange", "the card that begins here has no END:VCARD"));
    // Octets come first: "=C3=A9" must be two bytes again before the character set can make one
    // character of them.
    QByteArray raw = cl.value;
    const QList<QByteArray> encoding = cl.params.value("ENCODING");
    if (!encoding.isEmpty() && encoding.first().toUpper() == "QUOTED-PRINTABLE")
      raw = decodeQuotedPrintable(raw);
    // Still escaped at this point. Each branch splits first and undoes the escapes once, or an
    // escaped separator would split the text.
    const QString value = cleanValue(decodeCharset(raw, cl.params.value("CHARSET").value(0)));
    const QList<QByteArray> types = cl.params.value("TYPE");

    if (cl.name == "VERSION" || cl.name == "PRODID") continue;
    if (cl.name == "N") {
      // Escapes are kept because the prefixes are split again at commas: "A\, B,C" must give "A,
      // B" and "C". Components missing at the end read as empty through value().
      const QStringList n = splitComponents(value, u';');
      haveName = true;
      for (Column c :
           {Column::Surname, Column::Forename, Column::Middlename, Column::Salutation, Column::Title})
        r.carry(c);
      r[Column::Surname] = unescapeText(n.value(0));
      r[Column::Forename] = unescapeText(n.value(1));
      r[Column::Middlename] = unescapeText(n.value(2));
      const QStringList prefixes = splitEscaped(n.value(3), u',');
      QStringList given;
      for (const QString& p : prefixes)
        if (!p.isEmpty()) given << p;
      if (prefixes.size() == 2) {
        // Exactly two say which is which, an empty one included: that is how a
        // lone title that reads like a salutation (or the other way) is written.
        if (!prefixes[0].isEmpty()) r[Column::Salutation] = prefixes[0];
        if (!prefixes[1].isEmpty()) r[Column::Title] = prefixes[1];
      } else if (given.size() >= 2) {
        // Reached with three or more prefixes: "Herr,Prof.,Dr." gives the salutation "Herr" and
        // the title "Prof. Dr.".
        r[Column::Salutation] = given.first();
        r[Column::Title] = given.mid(1).join(u' ');
      } else if (given.size() == 1) {
        // A single prefix without a comma says nothing about its column, so prefixColumn decides
        // by the text.
        r[prefixColumn(given.first())] = given.first();
      }
      if (!unescapeText(n.value(4)).isEmpty()) ignore(u"N (suffix)"_s);
    } else if (cl.name == "FN") {
      // Held back until the card ends, because N may still follow and takes precedence.
      formattedName = unescapeText(value);
    } else if (cl.name == "ORG") {
      r[Column::Company] = splitEscaped(value, u';').value(0);
      r.carry(Column::Company);
    } else if (cl.name == "ADR") {
      // The first address wins; later ones are counted but not merged into it.
      if (haveAddress) {
        ignore(u"ADR (further addresses)"_s);
        continue;
      }
      haveAddress = true;
      for (Column c :
           {Column::AdressLine1, Column::AdressLine2, Column::City, Column::Postcode, Column::Country})
        r.carry(c);
      const QStringList a = splitEscaped(value, u';');
      // The two address lines are crossed on purpose of the format: the street is component 2, the
      // extended address component 1. ";;Main St 1;Berlin;;10115;Germany" fills AdressLine1, City,
      // Postcode and Country. appendVCard writes the same order.
      r[Column::AdressLine2] = a.value(1);
      r[Column::AdressLine1] = a.value(2);
      r[Column::City] = a.value(3);
      r[Column::Postcode] = a.value(5);
      r[Column::Country] = a.value(6);
      if (!a.value(0).isEmpty()) ignore(u"ADR (post office box)"_s);
      if (!a.value(4).isEmpty()) ignore(u"ADR (region)"_s);
    } else if (cl.name == "EMAIL") {
      r.contacts.append({titleOfKind(ContactKind::Email), unescapeText(value), u""_s});
    } else if (cl.name == "TEL") {
      QString number = unescapeText(value);
      // A tel: URI unless the card says the value is text.
      const QByteArray valueType = cl.params.value("VALUE").value(0).toLower();
      // "tel:+49 30" leaves "+49 30". The writer marks a number that itself begins with "tel:" as
      // VALUE=text, and this test keeps it whole.
      if (valueType != "text" && number.startsWith(u"tel:"_s, Qt::CaseInsensitive)) number = number.mid(4);
      // parse has lowered the types. A number with neither type becomes a Phone contact.
      const bool cell = types.contains("cell") || types.contains("mobile");
      r.contacts.append({titleOfKind(cell ? ContactKind::Mobile : ContactKind::Phone), number, u""_s});
    } else if (cl.name == "UID") {
      takeUid(r, unescapeText(value));
    } else if (cl.name == "BDAY") {
      const QDate birthday = parseBirthday(unescapeText(value));
      if (birthday.isValid())
        r.extras.birthday = birthday;
      else
        ignore(u"BDAY (no full date)"_s);
    } else if (cl.name == "NOTE") {
      const QString note = unescapeText(value);
      // Several notes are joined with a line break; an empty earlier one is replaced, so no blank
      // line starts the text.
      r.extras.notes = r.extras.notes && !r.extras.notes->isEmpty() ? *r.extras.notes + u'\n' + note : note;
    } else if (cl.name == "CATEGORIES") {
      QStringList groups = r.extras.groups.value_or(QStringList());
      groups << splitEscaped(value, u',');
      r.extras.groups = data::normalizedGroups(groups);
    } else if (cl.name == "PHOTO") {
      // Inline data only: base64 in 2.1 and 3.0, a data: URI in 4.0. A link
      // to a picture elsewhere is not fetched.
      const QByteArray enc = encoding.value(0).toUpper();
      // Starts from the undecoded value, since base64 needs neither the character set nor the text
      // cleaning.
      QByteArray data = cl.value.trimmed();
      bool inline_ = enc == "B" || enc == "BASE64";
      if (!inline_ && data.left(5).toLower() == "data:") {
        const qsizetype comma = data.indexOf(',');
        // Only a header ending in ";base64" counts, as in "data:image/png;base64,". Any other
        // data: URI is counted along with the links.
        inline_ = comma > 0 && data.left(comma).toLower().endsWith(";base64");
        data = comma > 0 ? data.mid(comma + 1) : QByteArray();
      }
      if (!inline_) {
        ignore(u"PHOTO (link)"_s);
        continue;
      }
      // Blanks left over from folding must go, because the strict decoding below fails on any
      // character outside the alphabet.
      data.replace(' ', QByteArray()).replace('\t', QByteArray());
      auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded || decoded.decoded.isEmpty()) {
        ignore(u"PHOTO (not base64)"_s);
        continue;
      }
      // A later PHOTO replaces an earlier one, along with its line number.
      r.extras.photo = std::move(decoded.decoded);
      r.photoLine = lineNumber;
    } else if (cl.name == "X-BRISVANE-LOOKUP") {
      r.carry(Column::Lookup);
      // An empty lookup still counts as carried, but leaves the column unset.
      if (const QString lookup = unescapeText(value); !lookup.isEmpty()) r[Column::Lookup] = lookup;
    } else {
      ignore(QString::fromUtf8(cl.name));
    }
  }
  // FN stands in only when the card has no N at all, even an empty one. The writer fills FN with
  // the company when there is no name, so an FN equal to the company must not become a surname.
  if (!haveName && !formattedName.isEmpty() && formattedName != r.text(Column::Company)) {
    r[Column::Surname] = formattedName;
    r.carry(Column::Surname);
  }
  return r;
}

}  // namespace exchange
