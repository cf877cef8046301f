/*
 * Turns the bytes of a CSV file into address records. decodeText gives the text, detectSeparator
 * picks the separator from its first line, and CsvParser cuts it into rows that know their line.
 * mappingForHeader gives each header column a target, and recordFromRow files a row's fields by
 * those targets, matched by position, so the targets must stand in the order of the file's
 * columns. CsvParser keeps its position and line between calls of next and works on a whole text
 * or on lines fetched as needed. Input that breaks the quoting or a limit ends in a FormatError.
 */
#include "exchange/csvreader.h"

#include <QDate>

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include "data/addressgroups.h"
#include "data/columncaptions.h"
#include "exchange/csvcell.h"
#include "exchange/formaterror.h"
#include "exchange/textdecoding.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// Zero bytes in most odd (LE) or even (BE) positions of the first kilobyte.
TextEncoding guessUtf16(const QByteArray& bytes) {
  // Rounded down to an even count, since the loop reads pairs and would otherwise run one byte
  // past the end.
  const qsizetype n = std::min<qsizetype>(bytes.size(), 1024) & ~qsizetype(1);
  if (n < 4) return TextEncoding::Automatic;
  int zeroEven = 0;
  int zeroOdd = 0;
  for (qsizetype i = 0; i < n; i += 2) {
    if (bytes[i] == 0) ++zeroEven;
    if (bytes[i + 1] == 0) ++zeroOdd;
  }
  const int pairs = static_cast<int>(n / 2);
  // At least 70 % zeros on one side and under 10 % on the other. "Name" as UTF-16LE has 4 pairs
  // with 4 odd zeros and no even one: 40 >= 28 and 0 < 4, so it is taken as LE.
  if (zeroOdd * 10 >= pairs * 7 && zeroEven * 10 < pairs) return TextEncoding::Utf16LE;
  if (zeroEven * 10 >= pairs * 7 && zeroOdd * 10 < pairs) return TextEncoding::Utf16BE;
  return TextEncoding::Automatic;
}

// Captions are compared in this form only: "  E-Mail   Address " becomes "e-mail address". The
// keys of knownCaptions and the patterns in mappingForHeader must therefore be lower case with
// single blanks.
QString normalised(const QString& caption) { return caption.trimmed().toLower().simplified(); }

ColumnTarget field(Column c) { return {ColumnTarget::Field, c, -1}; }
ColumnTarget of(ColumnTarget::Kind k) { return {k, Column::Lookup, -1}; }

const QHash<QString, ColumnTarget>& knownCaptions() {
  static const QHash<QString, ColumnTarget> known = [] {
    QHash<QString, ColumnTarget> h;
    // insert replaces an entry that has the same key, so a caption listed twice would silently
    // take the later target.
    auto add = [&h](std::initializer_list<const char16_t*> names, ColumnTarget t) {
      for (const char16_t* n : names) h.insert(QString::fromUtf16(n), t);
    };
    add({u"uid"}, of(ColumnTarget::Uid));
    add({u"lookup"}, field(Column::Lookup));
    add({u"salutation"}, field(Column::Salutation));
    // These captions may hold "Frau" as well as "Dr.", so the column is chosen for each value by
    // prefixColumn. mappingForHeader overrides "title" when the header has a UID column.
    add({u"title", u"name prefix", u"anrede"}, of(ColumnTarget::Prefix));
    add({u"first name", u"given name", u"vorname"}, field(Column::Forename));
    add({u"middle name", u"additional name", u"weitere vornamen"}, field(Column::Middlename));
    add({u"last name", u"family name", u"nachname"}, field(Column::Surname));
    add({u"company", u"organization name", u"organization 1 - name", u"firma"}, field(Column::Company));
    add({u"street", u"business street", u"home street", u"other street", u"address 1 - street",
         u"straße geschäftlich", u"straße privat", u"weitere straße"},
        field(Column::AdressLine1));
    add({u"street 2", u"business street 2", u"home street 2", u"address 1 - extended address",
         u"straße geschäftlich 2", u"straße privat 2"},
        field(Column::AdressLine2));
    add({u"postal code", u"business postal code", u"home postal code", u"other postal code",
         u"address 1 - postal code", u"postleitzahl geschäftlich", u"postleitzahl privat"},
        field(Column::Postcode));
    add({u"city", u"business city", u"home city", u"other city", u"address 1 - city", u"ort geschäftlich",
         u"ort privat"},
        field(Column::City));
    add({u"country", u"business country/region", u"home country/region", u"other country/region",
         u"address 1 - country", u"land/region geschäftlich", u"land/region privat"},
        field(Column::Country));
    add({u"e-mail address", u"e-mail 2 address", u"e-mail 3 address", u"e-mail-adresse", u"e-mail 2: adresse",
         u"e-mail 3: adresse"},
        of(ColumnTarget::Email));
    add({u"mobile phone", u"mobiltelefon", u"car phone", u"autotelefon"}, of(ColumnTarget::Mobile));
    add({u"business phone", u"business phone 2", u"home phone", u"home phone 2", u"primary phone",
         u"other phone", u"company main phone", u"telefon geschäftlich", u"telefon geschäftlich 2",
         u"telefon privat", u"telefon privat 2", u"haupttelefon", u"weiteres telefon"},
        of(ColumnTarget::Phone));
    add({u"birthday", u"geburtstag"}, of(ColumnTarget::Birthday));
    add({u"notes", u"notizen"}, of(ColumnTarget::Notes));
    add({u"categories", u"kategorien"}, of(ColumnTarget::Categories));
    return h;
  }();
  return known;
}

}  // namespace

// Judges by the first bytes alone and returns Automatic when neither a mark nor the zero bytes
// decide. It makes no UTF-8 check, unlike decodeText, which has the whole text.
TextEncoding encodingOfStart(QByteArrayView start) {
  if (start.startsWith("\xEF\xBB\xBF")) return TextEncoding::Utf8;
  if (start.startsWith("\xFF\xFE")) return TextEncoding::Utf16LE;
  if (start.startsWith("\xFE\xFF")) return TextEncoding::Utf16BE;
  return guessUtf16(start.toByteArray());
}

QString decodeText(const QByteArray& bytes, TextEncoding encoding, TextEncoding* detected) {
  QByteArrayView body(bytes);
  // The order matters: a mark is the surest sign, then the zero bytes of UTF-16. These come before
  // the UTF-8 check because plain ASCII text stored as UTF-16 without a mark is also valid UTF-8,
  // zero bytes included. Windows-1252 is what remains.
  if (encoding == TextEncoding::Automatic) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
      encoding = TextEncoding::Utf8;
    else if (bytes.startsWith("\xFF\xFE"))
      encoding = TextEncoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
      encoding = TextEncoding::Utf16BE;
    else if (const TextEncoding u = guessUtf16(bytes); u != TextEncoding::Automatic)
      encoding = u;
    else
      encoding = isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
  }
  // Reports the encoding in use, also when the caller had fixed it.
  if (detected) *detected = encoding;
  switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      // The mark is cut off here because the encoding may have been chosen by the caller as well
      // as found by the mark; it must not become part of the first caption.
      if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")) body = body.sliced(2);
      QStringDecoder d(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                         : QStringConverter::Utf16BE);
      return d(body);
    }
    case TextEncoding::Windows1252:
      return fromWindows1252(body);
    default:
      if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
      return QString::fromUtf8(body);
  }
}

QChar detectSeparator(const QString& text) {
  int comma = 0, semicolon = 0, tab = 0;
  bool quoted = false;
  for (const QChar c : text) {
    // A doubled quote flips the state twice and so leaves it as it was. Separators inside quotes
    // do not count: in Name;"Doe, John";City there are two semicolons and no comma.
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u'\n' || c == u'\r') break;
    if (c == u',') ++comma;
    if (c == u';') ++semicolon;
    if (c == u'\t') ++tab;
  }
  // A tie between semicolon and tab goes to the semicolon, any tie with the comma at the top goes
  // to the comma, and so does a line with no separator at all.
  if (semicolon > comma && semicolon >= tab) return u';';
  if (tab > comma && tab > semicolon) return u'\t';
  return u',';
}

// Without a line reader fill returns at once, and next works on this text alone.
CsvParser::CsvParser(QString text, QChar separator) : m_text(std::move(text)), m_separator(separator) {}

CsvParser::CsvParser(std::unique_ptr<LineReader> lines, TextEncoding encoding, QChar separator)
    : m_separator(separator), m_lines(std::move(lines)), m_encoding(encoding) {}

// Makes sure that the text from m_pos on holds one whole record before next parses it, by adding
// lines until a line break stands outside quotes or the input ends. Its idea of where quotes open
// and close must stay the same as that of next, or next would meet the end of the text in the
// middle of a field.
void CsvParser::fill() {
  if (!m_lines) return;
  // Text already parsed goes once it is the larger part, so that dropping it
  // costs no more than reading it did.
  if (m_pos > 0 && m_pos >= m_text.size() / 2) {
    m_text.remove(0, m_pos);
    m_pos = 0;
  }
  // The parse's own states: where a field starts, inside quotes, elsewhere.
  qsizetype i = m_pos;
  // Line of the record being gathered, for the error message; m_line itself moves on over kept
  // text only when next parses it.
  qint64 start = m_line;
  while (i < m_text.size() && (m_text[i] == u'\r' || m_text[i] == u'\n')) {
    if (m_text[i] == u'\n') ++start;
    ++i;
  }
  // Text left over from an earlier call may already hold the start of a record; from then on an
  // empty line can belong to a quoted field and must be kept.
  bool begun = i < m_text.size();
  bool fieldStart = true;
  bool quoted = false;
  for (;;) {
    for (; i < m_text.size(); ++i) {
      const QChar c = m_text[i];
      if (quoted) {
        if (c == u'"') {
          // A doubled quote is skipped as a pair and the field stays open. Every added line ends
          // with LF, so the character after a quote is already there to look at.
          if (i + 1 < m_text.size() && m_text[i + 1] == u'"')
            ++i;
          else
            quoted = false;
        }
      } else if (fieldStart && c == u'"') {
        quoted = true;
        fieldStart = false;
      } else if (c == m_separator) {
        fieldStart = true;
      } else if (c == u'\r' || c == u'\n') {
        // The line break stays in the text; next consumes it as the end of the record.
        return;
      } else {
        fieldStart = false;
      }
    }
    // Bounds the memory a record can take: a quote that is never closed would otherwise pull the
    // rest of the file into m_text.
    if (m_text.size() - m_pos > LineReader::kMaxLineBytes)
      throw FormatError(start, QCoreApplication::translate(
                                   "exchange", "the record is longer than %1 MiB, the most a record may hold")
                                   .arg(LineReader::kMaxLineBytes / (1024 * 1024)));
    QByteArrayView line;
    // With no further line the text stays as it is; if a quote is still open, next reports it.
    if (!m_lines->next(line)) return;
    // Empty lines between records carry nothing and are not kept.
    if (!begun && (line.isEmpty() || line == "\r")) {
      // Dropped lines are still counted here, since next never sees them and later line numbers
      // would be too low.
      ++m_line;
      ++start;
      continue;
    }
    begun = true;
    // Each encoding but Windows-1252 is read as UTF-8. Decoding line by line splits no character
    // there, as the LF byte does not occur inside a multi-byte sequence.
    m_text += m_encoding == TextEncoding::Windows1252 ? fromWindows1252(line) : QString::fromUtf8(line);
    // Puts back a line break for the scan to find; inside quotes it becomes part of the value.
    m_text += u'\n';
  }
}

// Reads one record and leaves m_pos behind its line end; false means that only empty lines or
// nothing was left. A quoted field may span lines, so row.line is the line where the record
// starts.
bool CsvParser::next(CsvRow& row) {
  fill();
  row.fields.clear();
  // Empty lines between records carry nothing.
  while (m_pos < m_text.size() && (m_text[m_pos] == u'\r' || m_text[m_pos] == u'\n')) {
    if (m_text[m_pos] == u'\n') ++m_line;
    ++m_pos;
  }
  if (m_pos >= m_text.size()) return false;
  row.line = m_line;
  QString fieldText;
  for (;;) {
    fieldText.clear();
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
      // Remembers where the quote opened, because an unclosed one is noticed only at the end of
      // the text, far from its cause.
      const qint64 start = m_line;
      ++m_pos;
      for (;;) {
        if (m_pos >= m_text.size())
          throw FormatError(start, QCoreApplication::translate("exchange", "a quoted field is never closed"));
        const QChar c = m_text[m_pos++];
        if (c == u'"') {
          // Two quotes stand for one: "a ""b"" c" in the file gives a "b" c.
          if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
            fieldText += u'"';
            ++m_pos;
            continue;
          }
          break;
        }
        if (c == u'\n') ++m_line;
        // Quotes let line breaks through, never other control characters: those
        // are refused wherever the file holds them as they are.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
          throw FormatError(m_line,
                            QCoreApplication::translate("exchange", "not text: the file holds binary data"));
        fieldText += c;
      }
      // Anything but the separator or the line end after the closing quote means
      // the quoting is broken, and the row would be read garbled.
      if (m_pos < m_text.size() && m_text[m_pos] != m_separator && m_text[m_pos] != u'\r' &&
          m_text[m_pos] != u'\n')
        throw FormatError(m_line,
                          QCoreApplication::translate("exchange", "text after the closing quote of a field"));
    } else {
      while (m_pos < m_text.size() && m_text[m_pos] != m_separator && m_text[m_pos] != u'\r' &&
             m_text[m_pos] != u'\n') {
        const QChar c = m_text[m_pos++];
        if (c.unicode() < 0x20 && c != u'\t')
          throw FormatError(m_line,
                            QCoreApplication::translate("exchange", "not text: the file holds binary data"));
        fieldText += c;
      }
    }
    // Empty fields are added too, to keep the positions in step with the header: "a,,b" gives
    // three fields, and "a," gives two.
    row.fields << fieldText;
    if (row.fields.size() > kMaxColumns)
      throw FormatError(
          row.line,
          QCoreApplication::translate("exchange", "the record has more than %1 columns").arg(kMaxColumns));
    if (m_pos < m_text.size() && m_text[m_pos] == m_separator) {
      ++m_pos;
      continue;
    }
    // CR LF, LF alone and CR alone each end the record and count as one line.
    if (m_pos < m_text.size() && m_text[m_pos] == u'\r') ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == u'\n') ++m_pos;
    ++m_line;
    return true;
  }
}

// Returns one target for each header column, at the same index. The preset is more than a name:
// recordFromRow splits joined contact values unless it is "Brisvane".
CsvMapping mappingForHeader(const QStringList& header) {
  CsvMapping m;
  static const QRegularExpression googleMail(u"^e-mail \\d+ - value$"_s);
  static const QRegularExpression googlePhone(u"^phone (\\d+) - value$"_s);
  bool outlook = false;
  bool google = false;
  bool ours = false;
  static const QRegularExpression oursMail(u"^e-mail \\d+$"_s);
  static const QRegularExpression oursPhone(u"^phone \\d+$"_s);
  static const QRegularExpression oursMobile(u"^mobile phone \\d+$"_s);
  QList<QString> names;
  // Where each caption first stands, so that a phone finds its kind column
  // without searching the header again: thousands of columns stay linear.
  QHash<QString, int> firstColumn;
  names.reserve(header.size());
  for (const QString& h : header) names << normalised(h);
  // Runs backwards so that the leftmost of several equal captions is written last and wins.
  for (qsizetype i = names.size() - 1; i >= 0; --i) firstColumn[names[i]] = static_cast<int>(i);
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& n = names[i];
    ColumnTarget t = knownCaptions().value(n);
    if (n == u"uid"_s) ours = true;
    if (n == u"e-mail address"_s || n == u"e-mail-adresse"_s || n == u"business street"_s) outlook = true;
    // The patterns are anchored, so "e-mail 2" matches here while "e-mail 2 address" keeps its
    // target from knownCaptions.
    if (oursMail.match(n).hasMatch()) t = of(ColumnTarget::Email);
    if (oursPhone.match(n).hasMatch()) t = of(ColumnTarget::Phone);
    if (oursMobile.match(n).hasMatch()) t = of(ColumnTarget::Mobile);
    if (googleMail.match(n).hasMatch()) {
      t = of(ColumnTarget::Email);
      google = true;
    }
    if (const auto pm = googlePhone.match(n); pm.hasMatch()) {
      t = of(ColumnTarget::TypedPhone);
      google = true;
      // For "Phone 2 - Value" the number is 2, and the kind is looked for under "phone 2 - type",
      // then "phone 2 - label". With neither, typeColumn stays -1.
      const QString number = pm.captured(1);
      t.typeColumn = firstColumn.value(u"phone %1 - type"_s.arg(number), -1);
      if (t.typeColumn < 0) t.typeColumn = firstColumn.value(u"phone %1 - label"_s.arg(number), -1);
    }
    if (n == u"given name"_s || n == u"family name"_s) google = true;
    m.targets << t;
  }
  // Our own files have a column for each of SALUTATION and TITLE.
  if (ours) {
    // Needs a pass of its own, because the UID column may stand to the right of the title.
    for (qsizetype i = 0; i < names.size(); ++i)
      if (names[i] == u"title"_s) m.targets[i] = field(Column::Title);
  }
  // A header can show signs of several programs; a UID column outweighs the Outlook captions, and
  // these outweigh the Google ones.
  m.preset = ours ? u"Brisvane"_s : outlook ? u"Outlook"_s : google ? u"Google"_s : QString();
  return m;
}

// TypedPhone is not offered, since it needs a second column for the kind, which a single choice
// cannot name.
QList<QPair<QString, ColumnTarget>> selectableTargets() {
  QList<QPair<QString, ColumnTarget>> list{
      {QCoreApplication::translate("exchange", "(ignore)"), of(ColumnTarget::Ignore)},
      {QCoreApplication::translate("exchange", "UID"), of(ColumnTarget::Uid)},
      {QCoreApplication::translate("exchange", "Name prefix"), of(ColumnTarget::Prefix)},
      {QCoreApplication::translate("exchange", "E-mail"), of(ColumnTarget::Email)},
      {QCoreApplication::translate("exchange", "Phone"), of(ColumnTarget::Phone)},
      {QCoreApplication::translate("exchange", "Mobile phone"), of(ColumnTarget::Mobile)},
      {QCoreApplication::translate("exchange", "Birthday"), of(ColumnTarget::Birthday)},
      {QCoreApplication::translate("exchange", "Notes"), of(ColumnTarget::Notes)},
      {QCoreApplication::translate("exchange", "Groups"), of(ColumnTarget::Categories)},
  };
  // The address columns go in behind "(ignore)" and "UID", at 2 to 13, which moves "Name prefix"
  // to 14.
  for (int c = 0; c < kColumnCount; ++c)
    list.insert(2 + c, {data::ColumnCaption(u"ADRESS", columnName(static_cast<Column>(c))),
                        field(static_cast<Column>(c))});
  return list;
}

namespace {

// A date as spreadsheets write it: 1985-03-14, 14.3.1985 or 3/14/1985.
QDate csvDate(const QString& text) {
  const QString t = text.trimmed();
  // The punctuation tells day and month apart: 4.3.1985 is 4 March, 4/3/1985 is 3 April. The cut
  // to ten characters drops a time, as in "1985-03-14 00:00:00". Text that fits no format gives an
  // invalid date.
  for (const QString& format : {u"yyyy-MM-dd"_s, u"d.M.yyyy"_s, u"M/d/yyyy"_s}) {
    const QDate d = QDate::fromString(t.left(10), format);
    if (d.isValid()) return d;
  }
  return QDate::fromString(t.left(10), Qt::ISODate);
}

}  // namespace

// Builds a record in two passes: the targets first mark what the file carries, then the fields
// fill it in.
AddressRecord recordFromRow(const CsvRow& row, const CsvMapping& mapping) {
  AddressRecord r;
  r.line = row.line;
  for (int c = 0; c < kColumnCount; ++c)
    if (!nullWhenEmpty(static_cast<Column>(c))) r.values[c] = QString(u""_s);
  // The header decides what the file carries, whatever a row holds.
  r.carried.reset();
  for (const ColumnTarget& t : mapping.targets) {
    if (t.kind == ColumnTarget::Field) r.carry(t.column);
    if (t.kind == ColumnTarget::Prefix) {
      r.carry(Column::Salutation);
      r.carry(Column::Title);
    }
    // A set but empty part means that the file has the column. The second loop dereferences
    // birthday, notes and groups without a check and relies on their being set here.
    if (t.kind == ColumnTarget::Birthday) r.extras.birthday = QDate();
    if (t.kind == ColumnTarget::Notes) r.extras.notes = QString();
    if (t.kind == ColumnTarget::Categories) r.extras.groups = QStringList();
  }
  // The first filled column wins: with an empty "Business City" and "Home City" holding Köln the
  // city is Köln, while a filled business city is kept.
  auto setIfEmpty = [&r](Column c, const QString& v) {
    if (!v.isEmpty() && r.text(c).isEmpty()) r[c] = v;
  };
  // Our own files have one value per cell, whatever it holds.
  const bool joined = mapping.preset != u"Brisvane"_s;
  // Stops at the shorter of the two, so a short row leaves its last columns empty and surplus
  // fields are ignored.
  for (qsizetype i = 0; i < mapping.targets.size() && i < row.fields.size(); ++i) {
    const ColumnTarget& t = mapping.targets[i];
    // CSV carries line breaks as they are; a spreadsheet's CR LF in a cell stays.
    const QString v = cleanValue(restoreCell(row.fields[i]), LineBreaks::AsTheyAre);
    // Web mail joins several values of one column with " ::: ". Only contact
    // columns are split, and a record gets no more contacts than a card may.
    QStringList values;
    if (t.kind == ColumnTarget::Email || t.kind == ColumnTarget::Phone || t.kind == ColumnTarget::Mobile ||
        t.kind == ColumnTarget::TypedPhone) {
      // The separator has five characters. For "a ::: b" the first end is 1 and from moves to 6,
      // which gives "a" and "b"; empty parts are skipped. Without a further separator end is the
      // size, and adding 5 ends the loop.
      for (qsizetype from = 0; from <= v.size();) {
        qsizetype end = joined ? v.indexOf(u" ::: "_s, from) : -1;
        if (end < 0) end = v.size();
        if (end > from) values << v.mid(from, end - from);
        if (r.contacts.size() + values.size() > kMaxContacts)
          throw FormatError(row.line,
                            QCoreApplication::translate("exchange", "the record has more than %1 contacts")
                                .arg(kMaxContacts));
        from = end + 5;
      }
    }
    switch (t.kind) {
      case ColumnTarget::Ignore:
        break;
      case ColumnTarget::Uid:
        // A UID that takeUid does not accept leaves the record without an id.
        takeUid(r, v);
        break;
      case ColumnTarget::Field:
        setIfEmpty(t.column, v);
        break;
      case ColumnTarget::Prefix:
        if (!v.isEmpty()) setIfEmpty(prefixColumn(v), v);
        break;
      case ColumnTarget::Email:
        for (const QString& e : values) r.contacts.append({titleOfKind(ContactKind::Email), e, u""_s});
        break;
      case ColumnTarget::Phone:
        for (const QString& p : values) r.contacts.append({titleOfKind(ContactKind::Phone), p, u""_s});
        break;
      case ColumnTarget::Mobile:
        for (const QString& p : values) r.contacts.append({titleOfKind(ContactKind::Mobile), p, u""_s});
        break;
      case ColumnTarget::Birthday:
        // The first readable date stays; after an empty or unreadable one a later birthday column
        // still gets its turn.
        if (!r.extras.birthday->isValid()) r.extras.birthday = csvDate(v);
        break;
      case ColumnTarget::Notes:
        if (r.extras.notes->isEmpty()) r.extras.notes = v;
        break;
      // Several such columns add up. "Family ::: Work" first becomes "Family,Work" and is then
      // split like the rest.
      case ColumnTarget::Categories:
        // Our own files and most others separate groups by commas, web mail by " ::: ".
        r.extras.groups =
            data::normalizedGroups(*r.extras.groups + QString(v).replace(u" ::: "_s, u","_s).split(u','));
        break;
      case ColumnTarget::TypedPhone: {
        // value gives an empty text for index -1 or a row too short to hold the kind, so such a
        // number counts as an ordinary phone.
        const QString type = row.fields.value(t.typeColumn).toLower();
        const bool mobile =
            type.contains(u"mobile"_s) || type.contains(u"cell"_s) || type.contains(u"handy"_s);
        for (const QString& p : values)
          r.contacts.append({titleOfKind(mobile ? ContactKind::Mobile : ContactKind::Phone), p, u""_s});
        break;
      }
    }
  }
  return r;
}

}  // namespace exchange
