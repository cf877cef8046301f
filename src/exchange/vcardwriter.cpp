#include "exchange/vcardwriter.h"

#include <QStringList>

#include "exchange/photo.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

constexpr qsizetype kLineOctets = 75;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What SALUTATION and TITLE become in N's honorific prefixes: both when both are
// there, salutation first, so a reader can tell them apart again. A lone one
// that a reader would put into the other column is written with an empty
// partner in its place ("Dr.," for a salutation, ",Herr" for a title).
QString prefixes(const AddressRecord& r) {
  const QString salutation = cleanValue(r.text(Column::Salutation));
  const QString title = cleanValue(r.text(Column::Title));
  if (!salutation.isEmpty() && !title.isEmpty()) return escapeText(salutation) + u',' + escapeText(title);
  if (!salutation.isEmpty())
    return escapeText(salutation) + (prefixColumn(salutation) == Column::Salutation ? u""_s : u","_s);
  if (!title.isEmpty()) return (prefixColumn(title) == Column::Title ? u""_s : u","_s) + escapeText(title);
  return {};
}

QString formattedName(const AddressRecord& r) {
  QStringList parts;
  for (Column c : {Column::Title, Column::Forename, Column::Middlename, Column::Surname}) {
    const QString v = r.text(c).trimmed();
    if (!v.isEmpty()) parts << v;
  }
  if (parts.isEmpty()) return r.text(Column::Company);
  return parts.join(u' ');
}

// A number that itself begins with "tel:" would lose it to a reader taking it
// for a URI; it is marked as text.
QString textTel(const QString& number) {
  const bool looksLikeUri = number.startsWith(u"tel:"_s, Qt::CaseInsensitive);
  return (looksLikeUri ? u";VALUE=text:"_s : u":"_s) + escapeText(number);
}

}  // namespace

QString escapeText(const QString& text) {
  const QString value = cleanValue(text);
  QString out;
  out.reserve(value.size() + 8);
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    switch (c.unicode()) {
      case '\\':
        out += u"\\\\"_s;
        break;
      case ',':
        out += u"\\,"_s;
        break;
      case ';':
        out += u"\\;"_s;
        break;
      case '\r':
        if (i + 1 < value.size() && value[i + 1] == u'\n') ++i;
        out += u"\\n"_s;
        break;
      case '\n':
        out += u"\\n"_s;
        break;
      default:
        out += c;
    }
  }
  return out;
}

void appendFoldedLine(QByteArray& out, QByteArrayView line) {
  qsizetype pos = 0;
  qsizetype room = kLineOctets;
  while (line.size() - pos > room) {
    qsizetype cut = pos + room;
    // Never inside a character: back up to the start of the one that would be cut.
    while (cut > pos && isContinuationByte(line[cut])) --cut;
    if (cut == pos) cut = pos + room;  // not UTF-8 at all; cut where it falls
    out.append(line.sliced(pos, cut - pos));
    out.append("\r\n ");
    pos = cut;
    room = kLineOctets - 1;  // the leading blank counts
  }
  out.append(line.sliced(pos));
  out.append("\r\n");
}

void appendVCard(QByteArray& out, const AddressRecord& r, VCardVersion version) {
  const bool v4 = version == VCardVersion::V4;
  auto line = [&out](const QString& text) { appendFoldedLine(out, text.toUtf8()); };
  out.append("BEGIN:VCARD\r\n");
  out.append(v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n");
  if (const QString uid = uidOf(r); !uid.isEmpty()) line(u"UID:"_s + uid);
  line(u"FN:"_s + escapeText(formattedName(r)));
  line(u"N:"_s + escapeText(r.text(Column::Surname)) + u';' + escapeText(r.text(Column::Forename)) + u';' +
       escapeText(r.text(Column::Middlename)) + u';' + prefixes(r) + u';');
  const QString company = r.text(Column::Company);
  if (!company.isEmpty()) line(u"ORG:"_s + escapeText(company));
  bool anyAddress = false;
  for (Column c : {Column::AdressLine1, Column::AdressLine2, Column::Postcode, Column::City, Column::Country})
    anyAddress = anyAddress || !r.text(c).isEmpty();
  if (anyAddress) {
    line(u"ADR"_s + (v4 ? u";TYPE=work"_s : u";TYPE=WORK"_s) + u":;"_s +
         escapeText(r.text(Column::AdressLine2)) + u';' + escapeText(r.text(Column::AdressLine1)) + u';' +
         escapeText(r.text(Column::City)) + u";;"_s + escapeText(r.text(Column::Postcode)) + u';' +
         escapeText(r.text(Column::Country)));
  }
  for (const Contact& c : r.contacts) {
    switch (kindOfTitle(c.title)) {
      case ContactKind::Email:
        line((v4 ? u"EMAIL:"_s : u"EMAIL;TYPE=INTERNET:"_s) + escapeText(c.content1));
        break;
      case ContactKind::Mobile:
        line((v4 ? u"TEL;TYPE=cell"_s : u"TEL;TYPE=CELL"_s) + textTel(c.content1));
        break;
      case ContactKind::Phone:
        line((v4 ? u"TEL;TYPE=voice"_s : u"TEL;TYPE=VOICE"_s) + textTel(c.content1));
        break;
    }
  }
  const data::AddressExtras& extras = r.extras;
  if (extras.birthday && extras.birthday->isValid()) {
    // 4.0 writes a date in the basic format, 3.0 in the extended one.
    line(u"BDAY:"_s + extras.birthday->toString(v4 ? u"yyyyMMdd"_s : u"yyyy-MM-dd"_s));
  }
  if (extras.notes && !extras.notes->isEmpty()) line(u"NOTE:"_s + escapeText(*extras.notes));
  if (extras.groups && !extras.groups->isEmpty()) {
    QStringList groups;
    for (const QString& g : *extras.groups) groups << escapeText(g);
    line(u"CATEGORIES:"_s + groups.join(u','));
  }
  if (extras.photo && !extras.photo->isEmpty()) {
    const QString base64 = QString::fromLatin1(extras.photo->toBase64());
    if (v4)
      line(u"PHOTO:data:"_s + photoMimeType(*extras.photo) + u";base64,"_s + base64);
    else
      line(u"PHOTO;ENCODING=b;TYPE="_s + photoShortType(*extras.photo) + u':' + base64);
  }
  if (const QString lookup = r.text(Column::Lookup); !lookup.isEmpty())
    line(u"X-BRISVANE-LOOKUP:"_s + escapeText(lookup));
  out.append("END:VCARD\r\n");
}

}  // namespace exchange
