#include "sync/cardtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <functional>

#include "data/addressgroups.h"
#include "exchange/formaterror.h"
#include "exchange/photo.h"
#include "exchange/vcardreader.h"
#include "exchange/vcardwriter.h"
#include "sync/cardlines.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

using exchange::AddressRecord;
using exchange::Column;
using exchange::escapeText;

// Parts joined by blanks, empty ones left out.
QString joined(const AddressRecord& r, std::initializer_list<Column> columns) {
  QStringList parts;
  for (Column c : columns)
    if (const QString v = r.text(c).trimmed(); !v.isEmpty()) parts << v;
  return parts.join(u' ');
}

// The ways a card's FN is commonly made from the name; the first is the one
// this program writes. An FN made one of these ways follows the name when it
// changes, in the same way; any other FN is one the user chose and stays.
const QList<std::function<QString(const AddressRecord&)>>& nameStyles() {
  static const QList<std::function<QString(const AddressRecord&)>> styles{
      [](const AddressRecord& r) {
        const QString name =
            joined(r, {Column::Title, Column::Forename, Column::Middlename, Column::Surname});
        return name.isEmpty() ? r.text(Column::Company) : name;
      },
      [](const AddressRecord& r) {
        return joined(r, {Column::Forename, Column::Middlename, Column::Surname});
      },
      [](const AddressRecord& r) {
        return joined(r, {Column::Forename, Column::Surname});
      },
      [](const AddressRecord& r) {
        return joined(
            r, {Column::Salutation, Column::Title, Column::Forename, Column::Middlename, Column::Surname});
      },
      [](const AddressRecord& r) {
        const QString surname = r.text(Column::Surname).trimmed();
        const QString given = joined(r, {Column::Forename, Column::Middlename});
        return surname.isEmpty() || given.isEmpty() ? surname + given : surname + u", "_s + given;
      },
      [](const AddressRecord& r) {
        return joined(r, {Column::Surname, Column::Forename});
      },
      [](const AddressRecord& r) { return r.text(Column::Company).trimmed(); },
  };
  return styles;
}

// N's honorific prefixes as the file writer makes them, so that a reader tells
// salutation and title apart again.
QString prefixes(const AddressRecord& r) {
  const QString salutation = exchange::cleanValue(r.text(Column::Salutation));
  const QString title = exchange::cleanValue(r.text(Column::Title));
  if (!salutation.isEmpty() && !title.isEmpty()) return escapeText(salutation) + u',' + escapeText(title);
  if (!salutation.isEmpty())
    return escapeText(salutation) +
           (exchange::prefixColumn(salutation) == Column::Salutation ? QString() : u","_s);
  if (!title.isEmpty())
    return (exchange::prefixColumn(title) == Column::Title ? QString() : u","_s) + escapeText(title);
  return {};
}

// A full date as cards write it; a date without a year is none.
QDate parseBirthday(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(u"--"_s)) return {};
  QDate d = QDate::fromString(t.left(10), Qt::ISODate);
  if (!d.isValid()) d = QDate::fromString(t.left(8), u"yyyyMMdd"_s);
  return d;
}

// What a TEL or EMAIL line holds as a contact, read the way the file reader
// reads it; nullopt for any other line.
std::optional<ContactKey> contactOfLine(const CardLine& line) {
  if (line.name == "EMAIL") return ContactKey{exchange::ContactKind::Email, unescapeText(line.text())};
  if (line.name != "TEL") return std::nullopt;
  QString number = unescapeText(line.text());
  const QByteArray valueType = line.param("VALUE").value(0).toLower();
  if (valueType != "text" && number.startsWith(u"tel:"_s, Qt::CaseInsensitive)) number = number.mid(4);
  const QList<QByteArray> types = line.param("TYPE");
  const bool cell = types.contains("cell") || types.contains("mobile");
  return ContactKey{cell ? exchange::ContactKind::Mobile : exchange::ContactKind::Phone, number};
}

QString contactLine(const ContactKey& contact, bool v4) {
  // A number that itself begins with "tel:" is marked as text, or a reader
  // would take it for a URI.
  const auto tel = [&contact](const QString& head) {
    const bool looksLikeUri = contact.second.startsWith(u"tel:"_s, Qt::CaseInsensitive);
    return head + (looksLikeUri ? u";VALUE=text:"_s : u":"_s) + escapeText(contact.second);
  };
  switch (contact.first) {
    case exchange::ContactKind::Email:
      return (v4 ? u"EMAIL:"_s : u"EMAIL;TYPE=INTERNET:"_s) + escapeText(contact.second);
    case exchange::ContactKind::Mobile:
      return tel(v4 ? u"TEL;TYPE=cell"_s : u"TEL;TYPE=CELL"_s);
    case exchange::ContactKind::Phone:
      break;
  }
  return tel(v4 ? u"TEL;TYPE=voice"_s : u"TEL;TYPE=VOICE"_s);
}

QString groupName(const QString& escapedItem) {
  return unescapeText(escapedItem).simplified().left(data::kMaxGroupLength);
}

// One local edit applied to the lines of the server's card. Each part
// rewrites its property only where `before` and `after` differ and the card
// does not already hold `after`'s value, so a value the server has already
// taken is not written twice and a card the book reads differently from what
// it stores (a scaled-down photo) is not rewritten by a sync that changed
// nothing.
class CardMerge {
 public:
  CardMerge(CardLines& lines, const AddressRecord& before, const AddressRecord& after,
            const AddressRecord& card)
      : m_lines(lines), m_before(before), m_after(after), m_card(card), m_v4(lines.isVersion4()) {}

  void run() {
    name();
    formattedName();
    company();
    address();
    lookup();
    contacts();
    birthday();
    notes();
    groups();
    photo();
    if (m_lines.changed()) revision();
  }

 private:
  bool differs(Column c) const {
    return m_before.text(c) != m_after.text(c) && m_card.text(c) != m_after.text(c);
  }
  // Where a new line goes: after the last line of the first of `names` the
  // card has, or before END.
  qsizetype anchor(std::initializer_list<QByteArray> names) const {
    for (const QByteArray& n : names)
      if (const qsizetype i = m_lines.lastOf(n); i >= 0) return i;
    return -1;
  }
  QString text(qsizetype i) const { return m_lines.lines()[i].text(); }

  void name() {
    const bool surname = differs(Column::Surname), forename = differs(Column::Forename),
               middlename = differs(Column::Middlename),
               prefix = differs(Column::Salutation) || differs(Column::Title);
    if (!surname && !forename && !middlename && !prefix) return;
    const qsizetype n = m_lines.lastOf("N");  // the last one is the one read
    if (n < 0) {
      m_lines.insertAfter(anchor({"FN", "VERSION"}), u"N:"_s + escapeText(m_after.text(Column::Surname)) +
                                                         u';' + escapeText(m_after.text(Column::Forename)) +
                                                         u';' + escapeText(m_after.text(Column::Middlename)) +
                                                         u';' + prefixes(m_after) + u';');
      return;
    }
    QStringList parts = splitComponents(text(n), u';');
    while (parts.size() < 5) parts << QString();
    if (surname) parts[0] = escapeText(m_after.text(Column::Surname));
    if (forename) parts[1] = escapeText(m_after.text(Column::Forename));
    if (middlename) parts[2] = escapeText(m_after.text(Column::Middlename));
    if (prefix) parts[3] = prefixes(m_after);
    m_lines.rewrite(n, joinComponents(parts, u';'));
  }

  void formattedName() {
    bool changed = false;
    for (Column c : {Column::Salutation, Column::Title, Column::Forename, Column::Middlename, Column::Surname,
                     Column::Company})
      changed = changed || m_before.text(c) != m_after.text(c);
    if (!changed) return;
    const qsizetype fn = m_lines.lastOf("FN");
    if (fn < 0) {
      m_lines.insertAfter(anchor({"VERSION"}), u"FN:"_s + escapeText(nameStyles().first()(m_after)));
      return;
    }
    const QString current = unescapeText(text(fn)).simplified();
    for (const auto& style : nameStyles()) {
      const QString was = style(m_before).simplified();
      if (was.isEmpty() || was != current) continue;
      QString now = style(m_after);
      if (now.trimmed().isEmpty()) now = nameStyles().first()(m_after);
      if (now.simplified() != current) m_lines.rewrite(fn, escapeText(now));
      return;
    }
  }

  void company() {
    if (!differs(Column::Company)) return;
    const QString company = m_after.text(Column::Company);
    const qsizetype org = m_lines.lastOf("ORG");
    if (org < 0) {
      if (!company.isEmpty())
        m_lines.insertAfter(anchor({"N", "FN", "VERSION"}), u"ORG:"_s + escapeText(company));
      return;
    }
    // Only the organisation's name is the book's; its units stay.
    QStringList parts = splitComponents(text(org), u';');
    parts[0] = escapeText(company);
    if (parts.join(QString()).isEmpty())
      m_lines.remove(org);
    else
      m_lines.rewrite(org, joinComponents(parts, u';'));
  }

  void address() {
    // The components of the first ADR that the book keeps; post office box
    // and region stay as the card has them.
    static const std::pair<Column, int> owned[] = {{Column::AdressLine2, 1},
                                                   {Column::AdressLine1, 2},
                                                   {Column::City, 3},
                                                   {Column::Postcode, 5},
                                                   {Column::Country, 6}};
    bool any = false;
    for (const auto& o : owned) any = any || differs(o.first);
    if (!any) return;
    const qsizetype adr = m_lines.firstOf("ADR");
    if (adr < 0) {
      QStringList parts(7);
      for (const auto& [c, index] : owned) parts[index] = escapeText(m_after.text(c));
      if (parts.join(QString()).isEmpty()) return;
      m_lines.insertAfter(anchor({"ORG", "N", "FN", "VERSION"}),
                          (m_v4 ? u"ADR;TYPE=work:"_s : u"ADR;TYPE=WORK:"_s) + parts.join(u';'));
      return;
    }
    QStringList parts = splitComponents(text(adr), u';');
    while (parts.size() < 7) parts << QString();
    for (const auto& [c, index] : owned)
      if (differs(c)) parts[index] = escapeText(m_after.text(c));
    if (parts.join(QString()).isEmpty())
      m_lines.remove(adr);
    else
      m_lines.rewrite(adr, joinComponents(parts, u';'));
  }

  void lookup() {
    if (!differs(Column::Lookup)) return;
    const QString lookup = m_after.text(Column::Lookup);
    const QList<qsizetype> lines = m_lines.indexesOf("X-BRISVANE-LOOKUP");
    if (lookup.isEmpty()) {
      for (qsizetype i : lines) m_lines.remove(i);
    } else if (!lines.isEmpty()) {
      m_lines.rewrite(lines.last(), escapeText(lookup));  // the last one is the one read
    } else {
      m_lines.insertAfter(-1, u"X-BRISVANE-LOOKUP:"_s + escapeText(lookup));
    }
  }

  void contacts() {
    const QMap<ContactKey, int> before = contactCounts(m_before.contacts);
    const QMap<ContactKey, int> after = contactCounts(m_after.contacts);
    const QMap<ContactKey, int> card = contactCounts(m_card.contacts);
    QMap<ContactKey, int> toRemove;
    QMap<ContactKey, int> toAdd;
    for (const auto* counts : {&before, &after}) {
      for (auto it = counts->begin(); it != counts->end(); ++it) {
        const ContactKey& key = it.key();
        const int change = after.value(key) - before.value(key);
        if (change < 0) toRemove[key] = std::min(-change, card.value(key) - after.value(key));
        if (change > 0) toAdd[key] = std::min(change, after.value(key) - card.value(key));
      }
    }
    qsizetype last = -1;
    for (qsizetype i = m_lines.begin() + 1; i < m_lines.end(); ++i) {
      const CardLine& line = m_lines.lines()[i];
      if (line.removed) continue;
      const std::optional<ContactKey> key = contactOfLine(line);
      if (!key) continue;
      last = i;
      if (toRemove.value(*key) > 0) {
        --toRemove[*key];
        m_lines.remove(i);
      }
    }
    if (last < 0) {
      last = anchor({"ADR", "ORG", "N", "FN", "VERSION"});
    } else if (const QByteArray group = m_lines.lines()[last].group(); !group.isEmpty()) {
      // Not between a property and its label.
      for (qsizetype i = last + 1; i < m_lines.end(); ++i)
        if (m_lines.lines()[i].group().compare(group, Qt::CaseInsensitive) == 0) last = i;
    }
    QStringList added;
    for (const exchange::Contact& c : m_after.contacts) {
      const ContactKey key = contactKey(c);
      if (toAdd.value(key) <= 0) continue;
      --toAdd[key];
      added << contactLine(key, m_v4);
    }
    // Inserted in order after the same line, each goes after the one before it.
    for (qsizetype i = added.size() - 1; i >= 0; --i) m_lines.insertAfter(last, added[i]);
  }

  void birthday() {
    if (!m_after.extras.birthday) return;
    const QDate now = birthdayOf(m_after);
    if (birthdayOf(m_before) == now || birthdayOf(m_card) == now) return;
    const QList<qsizetype> lines = m_lines.indexesOf("BDAY");
    QList<qsizetype> dated;
    for (qsizetype i : lines)
      if (parseBirthday(unescapeText(text(i))).isValid()) dated << i;
    if (!now.isValid()) {
      // A birthday without a year was never the book's; it stays.
      for (qsizetype i : dated) m_lines.remove(i);
      return;
    }
    // 4.0 writes a date in the basic format, 3.0 in the extended one.
    const QString value = now.toString(m_v4 ? u"yyyyMMdd"_s : u"yyyy-MM-dd"_s);
    if (!dated.isEmpty())
      m_lines.rewrite(dated.last(), value);  // the last full date is the one read
    else if (!lines.isEmpty())
      m_lines.rewrite(lines.first(), value);
    else
      m_lines.insertAfter(-1, u"BDAY:"_s + value);
  }

  void notes() {
    if (!m_after.extras.notes) return;
    const QString now = notesOf(m_after);
    if (notesOf(m_before) == now || notesOf(m_card) == now) return;
    const QList<qsizetype> lines = m_lines.indexesOf("NOTE");
    // The book holds the card's notes as one text; it goes back as one.
    for (qsizetype k = 0; k < lines.size(); ++k) {
      if (k == 0 && !now.isEmpty())
        m_lines.rewrite(lines[k], escapeText(now));
      else
        m_lines.remove(lines[k]);
    }
    if (lines.isEmpty() && !now.isEmpty()) m_lines.insertAfter(-1, u"NOTE:"_s + escapeText(now));
  }

  void groups() {
    if (!m_after.extras.groups) return;
    const QStringList was = groupsOf(m_before);
    const QStringList now = groupsOf(m_after);
    const QStringList card = groupsOf(m_card);
    if (was == now || card == now) return;
    QStringList added;
    for (const QString& g : now)
      if (!was.contains(g) && !card.contains(g)) added << escapeText(g);
    // Names the book does not hold (beyond its bounds) are not its to remove.
    bool first = true;
    for (qsizetype i : m_lines.indexesOf("CATEGORIES")) {
      const QStringList items = splitComponents(text(i), u',');
      QStringList kept;
      for (const QString& item : items) {
        const QString name = groupName(item);
        if (!(was.contains(name) && !now.contains(name))) kept << item;
      }
      if (first) kept << added;
      first = false;
      if (kept == items) continue;
      kept.removeAll(QString());
      if (kept.isEmpty())
        m_lines.remove(i);
      else
        m_lines.rewrite(i, joinComponents(kept, u','));
    }
    if (first && !added.isEmpty()) m_lines.insertAfter(-1, u"CATEGORIES:"_s + added.join(u','));
  }

  void photo() {
    if (!m_after.extras.photo) return;
    const QByteArray now = photoOf(m_after);
    if (photoOf(m_before) == now || photoOf(m_card) == now) return;
    const QList<qsizetype> lines = m_lines.indexesOf("PHOTO");
    QList<qsizetype> inlined;
    for (qsizetype i : lines)
      if (m_lines.lines()[i].isBase64Photo()) inlined << i;
    if (now.isEmpty()) {
      // A link to a picture elsewhere was never the book's; it stays.
      for (qsizetype i : inlined) m_lines.remove(i);
      return;
    }
    const QString base64 = QString::fromLatin1(now.toBase64());
    const QString line = m_v4 ? u"PHOTO:data:"_s + exchange::photoMimeType(now) + u";base64,"_s + base64
                              : u"PHOTO;ENCODING=b;TYPE="_s + exchange::photoShortType(now) + u':' + base64;
    if (!inlined.isEmpty())
      m_lines.replace(inlined.last(), line);  // the last one is the one read
    else if (!lines.isEmpty())
      m_lines.replace(lines.first(), line);
    else
      m_lines.insertAfter(-1, line);
  }

  void revision() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qsizetype i : m_lines.indexesOf("REV")) {
      const bool extended = m_lines.lines()[i].value.contains('-');
      m_lines.rewrite(i, now.toString(extended ? u"yyyy-MM-ddTHH:mm:ssZ"_s : u"yyyyMMddTHHmmssZ"_s));
    }
  }

  CardLines& m_lines;
  const AddressRecord& m_before;
  const AddressRecord& m_after;
  const AddressRecord& m_card;
  const bool m_v4;
};

}  // namespace

AddressRecord recordOfCard(const QByteArray& cardText) {
  exchange::VCardReader reader(cardText);
  std::optional<AddressRecord> record = reader.next();
  if (!record)
    throw exchange::FormatError(1, QCoreApplication::translate("CardText", "the text holds no vCard"));
  if (const std::optional<AddressRecord> more = reader.next())
    throw exchange::FormatError(
        more->line, QCoreApplication::translate("CardText", "the text holds more than one vCard"));
  return *record;
}

QString uidOfCard(const QByteArray& cardText) {
  const CardLines lines(cardText);
  const qsizetype uid = lines.firstOf("UID");
  return uid < 0 ? QString() : unescapeText(lines.lines()[uid].text()).trimmed();
}

QByteArray newCard(const AddressRecord& record, const QString& uid) {
  QByteArray out;
  if (uid.isEmpty()) {
    exchange::appendVCard(out, record, exchange::VCardVersion::V3);
    return out;
  }
  // Written without the record's own UID, then given the server's.
  AddressRecord r = record;
  r.id.reset();
  r.origin.clear();
  exchange::appendVCard(out, r, exchange::VCardVersion::V3);
  const QByteArray version = "VERSION:3.0\r\n";
  QByteArray uidLine;
  exchange::appendFoldedLine(uidLine, (u"UID:"_s + escapeText(uid)).toUtf8());
  out.insert(out.indexOf(version) + version.size(), uidLine);
  return out;
}

QByteArray mergeIntoCard(const QByteArray& serverCard, const AddressRecord& before,
                         const AddressRecord& after) {
  const AddressRecord card = recordOfCard(serverCard);
  CardLines lines(serverCard);
  CardMerge(lines, before, after, card).run();
  return lines.changed() ? lines.text() : serverCard;
}

}  // namespace carddav
