/*
 * Holds the rules for the values of an address: which column a prefix belongs to, how text is
 * cleaned, what kind of contact a title means, and how a UID is built and read back. uidOrigin
 * cuts a database UUID down to an origin, uidOf joins that with the key, and takeUid splits the
 * two again. Writing and reading share the prefixes and the origin length, so a change to either
 * form must be made on both sides.
 */
#include "exchange/addressrecord.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace exchange {

QString columnName(Column column) {
  // Indexed by the enum's value, so the names must keep the order of Column; the index is not
  // checked.
  static const std::array<QString, kColumnCount> names{
      u"LOOKUP"_s,  u"SALUTATION"_s,  u"TITLE"_s,       u"FORENAME"_s, u"MIDDLENAME"_s, u"SURNAME"_s,
      u"COMPANY"_s, u"ADRESSLINE1"_s, u"ADRESSLINE2"_s, u"POSTCODE"_s, u"CITY"_s,       u"COUNTRY"_s};
  return names[static_cast<int>(column)];
}

bool nullWhenEmpty(Column column) {
  return column == Column::Lookup || column == Column::Salutation || column == Column::Title;
}

Column prefixColumn(const QString& prefix) {
  // The whole prefix must match apart from case and outer blanks, and a dot is not stripped, hence
  // both "mr" and "mr.". "Herr Dr." matches no entry and goes to TITLE.
  static const QStringList salutations{u"herr"_s, u"herrn"_s, u"frau"_s,     u"mr"_s,     u"mr."_s,
                                       u"mrs"_s,  u"mrs."_s,  u"ms"_s,       u"ms."_s,    u"miss"_s,
                                       u"mx"_s,   u"mx."_s,   u"monsieur"_s, u"madame"_s, u"mme"_s,
                                       u"sir"_s,  u"madam"_s, u"signora"_s,  u"signor"_s};
  return salutations.contains(prefix.trimmed().toLower()) ? Column::Salutation : Column::Title;
}

namespace {

// A control character other than tab and line feed (CR too, unless kept), half
// of a surrogate pair without its other half (UTF-8 cannot carry it), or a
// byte-order mark, which every UTF-8 decoder drops at the start of a text and
// a line of a file.
bool isUnclean(const QString& value, qsizetype i, bool keepCr) {
  const QChar c = value[i];
  if (c.unicode() < 0x20) return c != u'\t' && c != u'\n' && !(keepCr && c == u'\r');
  if (c.unicode() == 0xFEFF) return true;
  if (c.isHighSurrogate()) return i + 1 >= value.size() || !value[i + 1].isLowSurrogate();
  if (c.isLowSurrogate()) return i == 0 || !value[i - 1].isHighSurrogate();
  return false;
}

}  // namespace

QString cleanValue(const QString& value, LineBreaks breaks) {
  const bool keepCr = breaks == LineBreaks::AsTheyAre;
  qsizetype i = 0;
  while (i < value.size() && !isUnclean(value, i, keepCr)) ++i;
  if (i == value.size()) return value;
  QString out = value.left(i);
  out.reserve(value.size());
  for (; i < value.size(); ++i) {
    const QChar c = value[i];
    if (!isUnclean(value, i, keepCr))
      out += c;
    else if (c.unicode() == 0xFEFF)
      continue;
    else if (c.isSurrogate())
      out += QChar::ReplacementCharacter;
    else if (c == u'\r') {
      // Skips the LF of a CR LF, or "a\r\nb" would come out with two line breaks.
      if (i + 1 < value.size() && value[i + 1] == u'\n') ++i;
      out += u'\n';
    } else
      out += u' ';
  }
  return out;
}

ContactKind kindOfTitle(const QString& title) {
  // The whole title has to match, so "Email privat" counts as a phone, as does an empty title.
  const QString t = title.trimmed().toLower();
  if (t == u"email"_s || t == u"e-mail"_s || t == u"mail"_s) return ContactKind::Email;
  if (t == u"handy"_s || t == u"mobile"_s || t == u"mobil"_s || t == u"cell"_s) return ContactKind::Mobile;
  return ContactKind::Phone;
}

QString titleOfKind(ContactKind kind) {
  switch (kind) {
    case ContactKind::Email:
      return u"Email"_s;
    case ContactKind::Mobile:
      return u"Handy"_s;
    case ContactKind::Phone:
      break;
  }
  return u"Phone"_s;
}

namespace {
constexpr char kUidPrefix[] = "urn:uuid:";
constexpr char kWideUidPrefix[] = "urn:brisvane:";
constexpr char kWideUidKey[] = ":adress:";
// The last group of a UUID has twelve hexadecimal digits, which hold 48 bits; a larger key takes
// the wide form.
constexpr qint64 kLargestInUuid = (qint64(1) << 48) - 1;
constexpr qsizetype kOriginLength = 23;  // xxxxxxxx-xxxx-8xxx-yxxx
// The fixed name space of the UIDs written before they named a database.
constexpr char kOriginOfNone[] = "b71e0a52-3c9d-8f40-a6e1";

bool isOrigin(QStringView s) {
  if (s.size() != kOriginLength) return false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (i == 8 || i == 13 || i == 18) {
      if (c != u'-') return false;
    } else if (!(c.isDigit() || (c >= u'a' && c <= u'f'))) {
      return false;
    }
  }
  return s[14] == u'8';
}
}  // namespace

QString uidOrigin(const QString& databaseUuid) {
  QString origin = databaseUuid.trimmed().toLower().left(kOriginLength);
  if (origin.size() < kOriginLength) return {};
  // Position 14 is the version digit: "-4d2f-" becomes "-8d2f-". It is set before isOrigin, which
  // asks for an 8 there.
  origin[14] = u'8';
  return isOrigin(origin) ? origin : QString();
}

QString uidOf(const QString& origin, qint64 adressId) {
  if (origin.isEmpty()) return {};
  // Key 255 ends in "-0000000000ff"; a key outside the range is written in decimal after the wide
  // prefix.
  if (adressId >= 0 && adressId <= kLargestInUuid)
    return QString::fromLatin1(kUidPrefix) + origin + u'-' + u"%1"_s.arg(adressId, 12, 16, QLatin1Char('0'));
  return QString::fromLatin1(kWideUidPrefix) + origin + QString::fromLatin1(kWideUidKey) +
         QString::number(adressId);
}

QString uidOf(const AddressRecord& record) {
  return record.id ? uidOf(record.origin, *record.id) : QString();
}

void takeUid(AddressRecord& record, const QString& uid) {
  const QString u = uid.trimmed().toLower();
  const QString prefix = QString::fromLatin1(kUidPrefix);
  const QString wide = QString::fromLatin1(kWideUidPrefix);
  bool ok = false;
  qint64 id = -1;
  QString origin;
  // The length must fit exactly: 13 is the dash and the twelve digits after the origin.
  if (u.startsWith(prefix) && u.size() == prefix.size() + kOriginLength + 13 &&
      u[prefix.size() + kOriginLength] == u'-') {
    origin = u.mid(prefix.size(), kOriginLength);
    id = u.mid(prefix.size() + kOriginLength + 1).toLongLong(&ok, 16);
  } else if (u.startsWith(wide) &&
             QStringView(u).mid(wide.size() + kOriginLength).startsWith(QLatin1String(kWideUidKey))) {
    origin = u.mid(wide.size(), kOriginLength);
    id = u.mid(wide.size() + kOriginLength + qsizetype(sizeof kWideUidKey) - 1).toLongLong(&ok, 10);
  }
  // The record is touched only after every check has passed, so id and origin are set together or
  // not at all.
  if (!ok || id < 0 || !isOrigin(origin) || origin == QLatin1String(kOriginOfNone)) return;
  record.id = id;
  record.origin = origin;
}

}  // namespace exchange
