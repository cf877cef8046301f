/*
 * Merges two edited copies of an address, each compared with its own base, into one record with
 * change flags and a list of conflicts. Columns, birthday, notes, photo and groups go through
 * pick(), which finds the side that changed, and then FieldMerge::note(), which sets the flags and
 * chooses the value. Contacts are merged by counting equal ones instead and raise no conflict. In
 * a conflict the server's value enters the record and the local text is listed beside it;
 * takeField() copies a single field by the same keys.
 */
#include "sync/recordmerge.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "data/addressgroups.h"
#include "data/columncaptions.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

const QString kContacts = u"CONTACTS"_s;
const QString kBirthday = u"BIRTHDAY"_s;
const QString kNotes = u"NOTES"_s;
const QString kPhoto = u"PHOTO"_s;
const QString kGroups = u"GROUPS"_s;

// Merging, comparing and takeField() all walk this list. A column left out of it would keep its
// local value in a merge, count as equal in sameAddress() and be ignored by takeField(). Column
// conflicts are listed in this order.
constexpr std::array kColumns{
    exchange::Column::Lookup,   exchange::Column::Salutation,  exchange::Column::Title,
    exchange::Column::Forename, exchange::Column::Middlename,  exchange::Column::Surname,
    exchange::Column::Company,  exchange::Column::AdressLine1, exchange::Column::AdressLine2,
    exchange::Column::Postcode, exchange::Column::City,        exchange::Column::Country};

// Which side a field's merged value comes from.
enum class Pick { Neither, Local, Server, Both, Conflict };

// Neither: no side changed it (the local value stays, and neither side is
// told, even where the two spell the same thing differently: a photo the
// address book scaled down). Both: both changed it to the same value.
template <typename T>
Pick pick(const T& localBase, const T& local, const T& serverBase, const T& server) {
  // Each side is measured against its own base, never against the other side's, so a lasting
  // difference in spelling between the two does not look like an edit.
  const bool localChanged = !(local == localBase);
  const bool serverChanged = !(server == serverBase);
  if (!localChanged && !serverChanged) return Pick::Neither;
  if (!serverChanged) return Pick::Local;
  if (!localChanged) return Pick::Server;
  return local == server ? Pick::Both : Pick::Conflict;
}

// Columns for which nullWhenEmpty() holds store an empty text as null; the others keep the empty
// string.
std::optional<QString> columnValue(exchange::Column c, const QString& text) {
  if (text.isEmpty() && exchange::nullWhenEmpty(c)) return std::nullopt;
  return text;
}

// Stands in for the photo in a conflict entry, which holds text: the size is shown, not the bytes.
QString photoText(const QByteArray& photo) {
  if (photo.isEmpty()) return {};
  return QCoreApplication::translate("SyncFields", "(photo, %n bytes)", nullptr, int(photo.size()));
}

// A contact without a number or address: a card cannot carry it, so it stays
// in the address book and counts for neither side.
bool isBlank(const exchange::Contact& c) { return c.content1.trimmed().isEmpty(); }

// The contacts as merged: each side's additions and removals since the last
// sync apply to the local list, so what stays keeps its title, comment and
// place. Both sides adding (or removing) the same contact do it once.
QList<exchange::Contact> mergedContacts(const exchange::AddressRecord& localBase,
                                        const exchange::AddressRecord& local,
                                        const exchange::AddressRecord& serverBase,
                                        const exchange::AddressRecord& server) {
  // Counts rather than sets, because the same contact may be listed more than once. The four maps
  // together supply every key that either side has or had.
  const QMap<ContactKey, int> l0 = contactCounts(localBase.contacts);
  const QMap<ContactKey, int> l = contactCounts(local.contacts);
  const QMap<ContactKey, int> s0 = contactCounts(serverBase.contacts);
  const QMap<ContactKey, int> s = contactCounts(server.contacts);
  QMap<ContactKey, int> target;
  for (const auto* counts : {&l0, &l, &s0, &s}) {
    for (auto it = counts->begin(); it != counts->end(); ++it) {
      const ContactKey& key = it.key();
      if (target.contains(key)) continue;
      const int dl = l.value(key) - l0.value(key);
      const int ds = s.value(key) - s0.value(key);
      int change = dl + ds;
      // When both sides moved the count the same way, the larger move is taken instead of the sum.
      // If both add the same number once, dl = 1 and ds = 1 give change = 1, not 2. Moves in
      // opposite directions still cancel out.
      if (dl != 0 && ds != 0 && (dl > 0) == (ds > 0)) change = std::abs(dl) >= std::abs(ds) ? dl : ds;
      // l - dl is the local base count, to which the change is applied. With 1 in both bases and
      // the server's copy removed, dl = 0 and ds = -1 give 1 - 1 = 0. The floor at 0 covers a
      // removal on the server of a contact the local side did not have.
      target[key] = std::max(0, l.value(key) + change - dl);
    }
  }
  QList<exchange::Contact> merged;
  QMap<ContactKey, int> kept;
  // Local contacts come first, in their own order, up to the target count; of surplus duplicates
  // the later ones are dropped. Blank contacts have no target and are let through by the isBlank()
  // test.
  for (const exchange::Contact& c : local.contacts) {
    const ContactKey key = contactKey(c);
    if (!isBlank(c) && kept.value(key) >= target.value(key)) continue;
    ++kept[key];
    merged << c;
  }
  // Only what the local list could not supply is taken from the server, and it goes to the end.
  // Blank server contacts have a target of 0 and are skipped here.
  for (const exchange::Contact& c : server.contacts) {
    const ContactKey key = contactKey(c);
    if (kept.value(key) >= target.value(key)) continue;
    ++kept[key];
    merged << c;
  }
  return merged;
}

// The flags and conflicts of a merge, field by field.
struct FieldMerge {
  MergedRecord& out;

  // Records what `pick` means for the flags and the conflicts; true when the
  // server's value is to be taken.
  bool note(Pick p, bool valuesDiffer, const QString& key, const QString& field, const QString& localText,
            const QString& serverText) {
    switch (p) {
      case Pick::Neither:
      case Pick::Both:
        return false;
      case Pick::Local:
        // A side may have changed its value to what the other already holds. Then the values agree
        // and no flag is set.
        out.localChanges = out.localChanges || valuesDiffer;
        return false;
      case Pick::Server:
        out.serverChanges = out.serverChanges || valuesDiffer;
        return true;
      case Pick::Conflict:
        // A conflict implies differing values, so valuesDiffer need not be asked. localChanges is
        // left alone, since the local value does not enter the record.
        out.serverChanges = true;
        out.conflicts.append({key, field, localText, serverText});
        return true;
    }
    return false;
  }
};

}  // namespace

// Only the title's kind and content1 identify a contact. A new content2, or another title of the
// same kind, is therefore no change, while an edited number counts as one contact removed and
// another added.
ContactKey contactKey(const exchange::Contact& contact) {
  return {exchange::kindOfTitle(contact.title), contact.content1};
}

QMap<ContactKey, int> contactCounts(const QList<exchange::Contact>& contacts) {
  QMap<ContactKey, int> counts;
  for (const exchange::Contact& c : contacts)
    if (!isBlank(c)) ++counts[contactKey(c)];
  return counts;
}

// A missing and an invalid birthday both become a null QDate, so they compare as equal.
QDate birthdayOf(const exchange::AddressRecord& record) {
  const QDate d = record.extras.birthday.value_or(QDate());
  return d.isValid() ? d : QDate();
}

QString notesOf(const exchange::AddressRecord& record) { return record.extras.notes.value_or(QString()); }

QByteArray photoOf(const exchange::AddressRecord& record) {
  return record.extras.photo.value_or(QByteArray());
}

QStringList groupsOf(const exchange::AddressRecord& record) {
  return data::normalizedGroups(record.extras.groups.value_or(QStringList()));
}

// Contacts are compared by their counts, so their order, blank entries, content2 and titles of the
// same kind make no difference.
bool sameAddress(const exchange::AddressRecord& a, const exchange::AddressRecord& b) {
  for (exchange::Column c : kColumns)
    if (a.text(c) != b.text(c)) return false;
  return contactCounts(a.contacts) == contactCounts(b.contacts) && birthdayOf(a) == birthdayOf(b) &&
         notesOf(a) == notesOf(b) && photoOf(a) == photoOf(b) && groupsOf(a) == groupsOf(b);
}

MergedRecord mergeRecords(const exchange::AddressRecord& localBase, const exchange::AddressRecord& local,
                          const exchange::AddressRecord& serverBase, const exchange::AddressRecord& server) {
  MergedRecord out;
  // Starting from the local copy keeps whatever the steps below do not overwrite.
  out.record = local;
  exchange::AddressRecord& r = out.record;
  r.carried.set();
  FieldMerge merge{out};

  for (exchange::Column c : kColumns) {
    const QString l = local.text(c);
    const QString s = server.text(c);
    const Pick p = pick(localBase.text(c), l, serverBase.text(c), s);
    const bool takeServer = merge.note(p, l != s, exchange::columnName(c),
                                       data::ColumnCaption(u"ADRESS", exchange::columnName(c)), l, s);
    // Written even when the local value stays, so that an empty text is brought to the column's
    // null rule.
    r[c] = columnValue(c, takeServer ? s : l);
  }

  r.contacts = mergedContacts(localBase, local, serverBase, server);
  {
    const QMap<ContactKey, int> merged = contactCounts(r.contacts);
    const QMap<ContactKey, int> l = contactCounts(local.contacts);
    const QMap<ContactKey, int> s = contactCounts(server.contacts);
    // Contacts set the flags from whole counts: a side's change matters only if the merged list
    // differs from what the other side has. If both added the same number, merged equals l and s
    // and neither flag is set.
    const bool localChanged = l != contactCounts(localBase.contacts);
    const bool serverChanged = s != contactCounts(serverBase.contacts);
    out.localChanges = out.localChanges || (localChanged && merged != s);
    out.serverChanges = out.serverChanges || (serverChanged && merged != l);
  }

  {
    const QDate l = birthdayOf(local);
    const QDate s = birthdayOf(server);
    const bool takeServer = merge.note(pick(birthdayOf(localBase), l, birthdayOf(serverBase), s), l != s,
                                       kBirthday, QCoreApplication::translate("SyncFields", "Birthday"),
                                       l.toString(Qt::ISODate), s.toString(Qt::ISODate));
    // The field is always filled: without a birthday it holds a null QDate, not an empty optional.
    // Notes, photo and groups below follow the same pattern.
    r.extras.birthday = takeServer ? s : l;
  }
  {
    const QString l = notesOf(local);
    const QString s = notesOf(server);
    const bool takeServer = merge.note(pick(notesOf(localBase), l, notesOf(serverBase), s), l != s, kNotes,
                                       QCoreApplication::translate("SyncFields", "Notes"), l, s);
    r.extras.notes = takeServer ? s : l;
  }
  {
    const QByteArray l = photoOf(local);
    const QByteArray s = photoOf(server);
    const bool takeServer =
        merge.note(pick(photoOf(localBase), l, photoOf(serverBase), s), l != s, kPhoto,
                   QCoreApplication::translate("SyncFields", "Photo"), photoText(l), photoText(s));
    r.extras.photo = takeServer ? s : l;
  }
  {
    const QStringList l = groupsOf(local);
    const QStringList s = groupsOf(server);
    const bool takeServer =
        merge.note(pick(groupsOf(localBase), l, groupsOf(serverBase), s), l != s, kGroups,
                   QCoreApplication::translate("SyncFields", "Groups"), l.join(u", "_s), s.join(u", "_s));
    r.extras.groups = takeServer ? s : l;
  }
  return out;
}

// Overwrites one field without comparing anything; the key is a column name or one of the
// constants above, and an unknown key changes nothing. Contacts are copied as a whole list, blank
// ones included, not merged.
void takeField(exchange::AddressRecord& into, const exchange::AddressRecord& from, const QString& key) {
  for (exchange::Column c : kColumns) {
    if (exchange::columnName(c) == key) {
      into[c] = columnValue(c, from.text(c));
      into.carry(c);
      return;
    }
  }
  if (key == kContacts)
    into.contacts = from.contacts;
  else if (key == kBirthday)
    into.extras.birthday = birthdayOf(from);
  else if (key == kNotes)
    into.extras.notes = notesOf(from);
  else if (key == kPhoto)
    into.extras.photo = photoOf(from);
  else if (key == kGroups)
    into.extras.groups = groupsOf(from);
}

}  // namespace carddav
