#include "sync/cardlines.h"

#include <QHash>
#include <cctype>

#include "exchange/addressrecord.h"
#include "exchange/textdecoding.h"
#include "exchange/vcardwriter.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

// The physical lines of a text, each with its line end.
class PhysicalLines {
 public:
  explicit PhysicalLines(const QByteArray& text) : m_text(text) {}

  bool atEnd() const { return m_pos >= m_text.size(); }
  // The next line with its end, and its content without it; the position is
  // kept until take().
  QByteArrayView peek(QByteArrayView* content) const {
    qsizetype nl = m_text.indexOf('\n', m_pos);
    const qsizetype stop = nl < 0 ? m_text.size() : nl + 1;
    const QByteArrayView line = QByteArrayView(m_text).sliced(m_pos, stop - m_pos);
    QByteArrayView c = line;
    if (c.endsWith('\n')) c.chop(1);
    if (c.endsWith('\r')) c.chop(1);
    // A byte-order mark at the start of a line is dropped, as the file reader drops it.
    if (c.startsWith("\xEF\xBB\xBF")) c = c.sliced(3);
    *content = c;
    return line;
  }
  void take(QByteArrayView line) { m_pos += line.size(); }

 private:
  const QByteArray& m_text;
  qsizetype m_pos = 0;
};

bool startsBlank(QByteArrayView raw) {
  if (raw.startsWith("\xEF\xBB\xBF")) raw = raw.sliced(3);
  return raw.startsWith(' ') || raw.startsWith('\t');
}

bool isBase64Text(QByteArrayView line) {
  for (char c : line)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == ' ' ||
          c == '\t'))
      return false;
  return true;
}

void parseLine(CardLine& line, const QByteArray& unfolded) {
  qsizetype colon = -1;
  bool quoted = false;
  for (qsizetype i = 0; i < unfolded.size(); ++i) {
    if (unfolded[i] == '"') quoted = !quoted;
    if (unfolded[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon <= 0) return;  // not a content line; kept as it is
  // Parameters split at every semicolon, quoted or not, as the file reader
  // splits them: a line maps to the contact the address book read from it.
  QList<QByteArray> head = unfolded.left(colon).split(';');
  line.rawName = head.takeFirst();
  QByteArray name = line.rawName.trimmed().toUpper();
  if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0) name = name.mid(dot + 1);
  line.name = name;
  line.rawParams = head;
  line.value = unfolded.mid(colon + 1);
}

// The key and values of one parameter as spelled; bare words are TYPE, or
// ENCODING for the encodings vCard 2.1 names bare.
std::pair<QByteArray, QList<QByteArray>> parameter(const QByteArray& spelled) {
  const QByteArray p = spelled.trimmed();
  const qsizetype eq = p.indexOf('=');
  QByteArray key;
  QByteArray value;
  if (eq < 0) {
    value = p;
    const QByteArray up = p.toUpper();
    key = (up == "QUOTED-PRINTABLE" || up == "BASE64" || up == "8BIT" || up == "7BIT") ? "ENCODING" : "TYPE";
  } else {
    key = p.left(eq).trimmed().toUpper();
    value = p.mid(eq + 1).trimmed();
  }
  if (value.startsWith('"') && value.endsWith('"') && value.size() >= 2)
    value = value.mid(1, value.size() - 2);
  QList<QByteArray> values;
  for (const QByteArray& v : value.split(','))
    values << (key == "TYPE" ? v.trimmed().toLower() : v.trimmed());
  return {key, values};
}

}  // namespace

QList<QByteArray> CardLine::param(const QByteArray& key) const {
  QList<QByteArray> values;
  for (const QByteArray& spelled : rawParams) {
    if (spelled.trimmed().isEmpty()) continue;
    auto [k, v] = parameter(spelled);
    if (k == key) values << v;
  }
  return values;
}

QString CardLine::text() const {
  QByteArray bytes = value;
  const QList<QByteArray> encoding = param("ENCODING");
  if (!encoding.isEmpty() && encoding.first().toUpper() == "QUOTED-PRINTABLE")
    bytes = exchange::decodeQuotedPrintable(bytes);
  return exchange::cleanValue(exchange::decodeCharset(bytes, param("CHARSET").value(0)));
}

QByteArray CardLine::group() const {
  const QByteArray spelled = rawName.trimmed();
  const qsizetype dot = spelled.lastIndexOf('.');
  return dot < 0 ? QByteArray() : spelled.left(dot + 1);
}

bool CardLine::isBase64Photo() const {
  const QByteArray encoding = param("ENCODING").value(0).toUpper();
  if (encoding == "B" || encoding == "BASE64") return true;
  const QByteArray data = value.trimmed();
  if (data.left(5).toLower() != "data:") return false;
  const qsizetype comma = data.indexOf(',');
  return comma > 0 && data.left(comma).toLower().endsWith(";base64");
}

CardLines::CardLines(const QByteArray& text) {
  PhysicalLines physical(text);
  while (!physical.atEnd()) {
    QByteArrayView content;
    QByteArrayView first = physical.peek(&content);
    physical.take(first);
    CardLine line;
    line.raw = first.toByteArray();
    if (content.trimmed().isEmpty()) {
      m_lines << line;
      continue;
    }
    QByteArray unfolded = content.toByteArray();
    const qsizetype colon = unfolded.indexOf(':');
    const QByteArray head = colon > 0 ? unfolded.left(colon).toUpper() : QByteArray();
    if (head.contains("BASE64")) {
      // vCard 2.1 base64 runs on over lines that are not indented, up to an
      // empty line (which belongs to it) or a line that is not base64.
      while (!physical.atEnd()) {
        QByteArrayView more = physical.peek(&content);
        if (!content.trimmed().isEmpty() && !isBase64Text(content)) break;
        physical.take(more);
        line.raw += more;
        if (content.trimmed().isEmpty()) break;
        unfolded += content.trimmed();
      }
    } else {
      const bool quotedPrintable = head.contains("QUOTED-PRINTABLE");
      while (!physical.atEnd()) {
        QByteArrayView more = physical.peek(&content);
        if (quotedPrintable && unfolded.endsWith('=')) {
          unfolded.chop(1);
          unfolded += content;
        } else if (!content.isEmpty() && (content[0] == ' ' || content[0] == '\t')) {
          unfolded += content.sliced(1);
        } else {
          break;
        }
        physical.take(more);
        line.raw += more;
      }
    }
    parseLine(line, unfolded);
    m_lines << line;
  }
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const CardLine& l = m_lines[i];
    if (m_begin < 0 && l.name == "BEGIN" && l.value.trimmed().toUpper() == "VCARD") {
      m_begin = i;
    } else if (m_begin >= 0 && l.name == "END" && l.value.trimmed().toUpper() == "VCARD") {
      m_end = i;
      break;
    }
  }
}

bool CardLines::isVersion4() const {
  const qsizetype v = firstOf("VERSION");
  return v >= 0 && m_lines[v].value.trimmed().startsWith('4');
}

bool CardLines::isVersion21() const {
  const qsizetype v = firstOf("VERSION");
  return v >= 0 && m_lines[v].value.trimmed().startsWith("2.");
}

QByteArray CardLines::folded(QString line, qsizetype colon) const {
  // vCard 2.1 reads text as ASCII unless told otherwise.
  bool ascii = true;
  for (QChar c : line) ascii = ascii && c.unicode() < 0x80;
  if (!ascii && isVersion21()) line.insert(colon < 0 ? line.indexOf(u':') : colon, u";CHARSET=UTF-8"_s);
  QByteArray out;
  exchange::appendFoldedLine(out, line.toUtf8());
  return out;
}

QList<qsizetype> CardLines::indexesOf(const QByteArray& name) const {
  QList<qsizetype> found;
  if (m_begin < 0 || m_end < 0) return found;
  for (qsizetype i = m_begin + 1; i < m_end; ++i)
    if (!m_lines[i].removed && m_lines[i].name == name) found << i;
  return found;
}

qsizetype CardLines::firstOf(const QByteArray& name) const {
  const QList<qsizetype> found = indexesOf(name);
  return found.isEmpty() ? -1 : found.first();
}

qsizetype CardLines::lastOf(const QByteArray& name) const {
  const QList<qsizetype> found = indexesOf(name);
  return found.isEmpty() ? -1 : found.last();
}

namespace {

// What a reader takes for an encoding or a quoted stretch anywhere in a
// line's head; a rewritten line's value is plain UTF-8 and has no quotes.
bool misleads(const QByteArray& spelled) {
  const QByteArray upper = spelled.toUpper();
  return upper.contains("QUOTED-PRINTABLE") || upper.contains("BASE64") || upper.contains('"');
}

// Whether a line's head ends outside quotes with no colon outside them.
bool endsClean(const QByteArray& head) {
  bool quoted = false;
  for (char c : head) {
    if (c == '"') quoted = !quoted;
    if (c == ':' && !quoted) return false;
  }
  return !quoted;
}

// The line's group and name as spelled, for a line written anew; a group that
// would mislead a reader is dropped.
QByteArray writtenName(const CardLine& line) {
  const QByteArray spelled = line.rawName.trimmed();
  const QByteArray group = line.group();
  return misleads(group) ? spelled.mid(group.size()) : spelled;
}

}  // namespace

void CardLines::rewrite(qsizetype i, const QString& value) {
  CardLine& line = m_lines[i];
  QByteArray head = writtenName(line);
  QList<QByteArray> kept;
  for (const QByteArray& spelled : line.rawParams) {
    // The value is written as plain UTF-8: an encoding or character set the
    // old value had would make a reader take it for something else. A reader
    // looks for the encodings' names anywhere in a line's head, so a garbled
    // parameter naming one goes too.
    const QByteArray key = parameter(spelled).first;
    const QByteArray upper = spelled.toUpper();
    if (key == "CHARSET" || key == "ENCODING" || upper.contains("QUOTED-PRINTABLE") ||
        upper.contains("BASE64"))
      continue;
    kept << spelled;
  }
  // The value must start at the colon written before it: a reader takes the
  // first colon outside quotes. Should what is kept hold a colon outside
  // quotes, or half a pair (a dropped parameter split it), the parameters
  // that quote or hold a colon go.
  QByteArray params;
  for (const QByteArray& spelled : std::as_const(kept)) params += ';' + spelled;
  if (!endsClean(head + params)) {
    params.clear();
    for (const QByteArray& spelled : std::as_const(kept))
      if (!spelled.contains('"') && !spelled.contains(':')) params += ';' + spelled;
  }
  head += params;
  const QString spelled = QString::fromUtf8(head);
  line.raw = folded(spelled + u':' + value, spelled.size());
  line.rewritten = true;
  m_changed = true;
}

void CardLines::replace(qsizetype i, const QString& text) {
  CardLine& line = m_lines[i];
  const QByteArray group = line.group();
  line.raw = folded(QString::fromUtf8(misleads(group) ? QByteArray() : group) + text);
  line.rewritten = true;
  m_changed = true;
}

void CardLines::remove(qsizetype i) {
  m_lines[i].removed = true;
  m_removedGrouped = m_removedGrouped || !m_lines[i].group().isEmpty();
  m_changed = true;
}

void CardLines::removeOrphanedLabels() {
  // Apple's clients tie a label to a property by a group ("item1.TEL",
  // "item1.X-ABLabel"); a label whose property is gone goes with it.
  if (!m_removedGrouped || m_begin < 0 || m_end < 0) return;
  QHash<QByteArray, int> properties;
  for (qsizetype i = m_begin + 1; i < m_end; ++i) {
    const CardLine& line = m_lines[i];
    const QByteArray group = line.group().toLower();
    if (!group.isEmpty() && !line.removed && !line.name.startsWith("X-AB")) ++properties[group];
  }
  for (qsizetype i = m_begin + 1; i < m_end; ++i) {
    CardLine& line = m_lines[i];
    const QByteArray group = line.group().toLower();
    if (!group.isEmpty() && line.name.startsWith("X-AB") && !properties.contains(group)) line.removed = true;
  }
  m_removedGrouped = false;
}

void CardLines::insertAfter(qsizetype i, const QString& text) {
  if (i < 0) {
    if (m_end < 0) return;
    m_lines[m_end].preceding += folded(text);
  } else {
    m_lines[i].following += folded(text);
  }
  m_changed = true;
}

QByteArray CardLines::text() {
  removeOrphanedLabels();
  QByteArray out;
  // Whether what stands right before a line is no longer what stood there.
  bool changedBefore = false;
  for (const CardLine& line : m_lines) {
    out += line.preceding;
    changedBefore = changedBefore || !line.preceding.isEmpty();
    if (line.removed) {
      changedBefore = true;
    } else if (changedBefore && !line.rewritten && startsBlank(line.raw)) {
      // A line that begins with a blank stood on its own only after a line
      // that reads on without folding (2.1's base64); after any other it
      // would fold into it. Readers ignore the blanks before a name.
      qsizetype k = line.raw.startsWith("\xEF\xBB\xBF") ? 3 : 0;
      while (k < line.raw.size() && (line.raw[k] == ' ' || line.raw[k] == '\t')) ++k;
      out += line.raw.mid(k);
      changedBefore = false;
    } else {
      out += line.raw;
      changedBefore = line.rewritten;
    }
    out += line.following;
    changedBefore = changedBefore || !line.following.isEmpty();
  }
  return out;
}

QString joinComponents(QStringList parts, QChar separator) {
  for (QString& part : parts) {
    // A line break that quoted-printable carried raw is written as an escape.
    part.replace(u'\n', u"\\n"_s);
    qsizetype backslashes = 0;
    while (backslashes < part.size() && part[part.size() - 1 - backslashes] == u'\\') ++backslashes;
    if (backslashes % 2 == 1) part += u'\\';
  }
  return parts.join(separator);
}

}  // namespace carddav
