/*
 * Writes an address as a vCard with one extra line per contact, and reads it back with those lines
 * taking the place of the contacts the vCard reader found. Both directions must agree on the
 * prefix, on the order title, content1, content2, and on the escaping that structuredParts undoes,
 * so a change to one needs the same change in the other.
 */
#include "sync/localcard.h"

#include <QStringList>

#include "exchange/vcardreader.h"
#include "exchange/vcardwriter.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

constexpr char kContactLine[] = "X-BRISVANE-CONTACT:";

// The parts of an escaped structured value, unescaped.
QStringList structuredParts(QStringView value) {
  // Starting with one empty part keeps parts.last() valid from the first character. The value
  // a\;b;c gives the parts "a;b" and "c".
  QStringList parts{QString()};
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\' && i + 1 < value.size()) {
      const QChar n = value[++i];
      parts.last() += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
    } else if (c == u';') {
      parts << QString();
    } else {
      parts.last() += c;
    }
  }
  return parts;
}

}  // namespace

QByteArray localCardText(const exchange::AddressRecord& record) {
  QByteArray card;
  exchange::appendVCard(card, record, exchange::VCardVersion::V4);
  QByteArray contacts;
  for (const exchange::Contact& c : record.contacts) {
    exchange::appendFoldedLine(contacts,
                               (QString::fromLatin1(kContactLine) + exchange::escapeText(c.title) + u';' +
                                exchange::escapeText(c.content1) + u';' + exchange::escapeText(c.content2))
                                   .toUtf8());
  }
  // The contact lines belong inside the card, so they go ahead of its last END:VCARD.
  const qsizetype end = card.lastIndexOf("END:VCARD");
  card.insert(end < 0 ? card.size() : end, contacts);
  return card;
}

exchange::AddressRecord recordOfLocalCard(const QByteArray& text) {
  exchange::VCardReader reader(text);
  exchange::AddressRecord record = reader.next().value_or(exchange::AddressRecord());
  // Folded lines are joined before the split, or a long contact would lose its tail.
  QByteArray unfolded = text;
  unfolded.replace("\r\n ", "").replace("\r\n\t", "");
  QList<exchange::Contact> contacts;
  for (const QByteArray& line : unfolded.split('\n')) {
    if (!line.startsWith(kContactLine)) continue;
    QByteArray value = line.mid(qsizetype(sizeof kContactLine) - 1);
    if (value.endsWith('\r')) value.chop(1);
    const QStringList parts = structuredParts(QString::fromUtf8(value));
    contacts.append({parts.value(0), parts.value(1), parts.value(2)});
    if (contacts.size() >= exchange::kMaxContacts) break;
  }
  // Replaces the reader's list even when no such line was found, which leaves the address without
  // contacts.
  record.contacts = contacts;
  return record;
}

}  // namespace carddav
