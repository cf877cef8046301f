/*
 * Reads, adds, rewrites and deletes address rows with their contacts and extras, through
 * statements that live as long as the object and run in the caller's transaction; nothing here
 * commits. The constructor first loads the character lengths of the text columns, and `fitted`
 * uses them to bring a record into the form that a later `read` gives back. `add` and `write` pass
 * their record through `fitted` before they bind anything. Column values are bound and read by
 * position, so the SQL texts and the loops all follow the order of the `Column` enum.
 */
#include "sync/storedaddresses.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

#include "data/addressextras.h"
#include "data/addressgroups.h"
#include "db/preparedstatement.h"
#include "exchange/databaseidentity.h"
#include "exchange/photo.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

using exchange::AddressRecord;
using exchange::Column;
using exchange::Contact;
using exchange::kColumnCount;

// The first `length` characters, never half a surrogate pair.
QString firstCharacters(const QString& s, int length) {
  // Zero means no limit: `m_lengths` gives 0 for a column it does not know, and such text passes
  // uncut.
  if (length <= 0) return s;
  qsizetype i = 0;
  // `n` counts characters and `i` UTF-16 units. With a length of 2, an "a" followed by an emoji
  // and a "b" moves `i` to 1 and then to 3, so the result is the "a" and the whole emoji.
  for (int n = 0; n < length && i < s.size(); ++n) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    ++i;
  }
  return s.left(i);
}

// The position in this list is the enum value: result column `c` in `read` and parameter `c` in
// `bindColumns` both rely on it.
QString columnList() {
  QStringList names;
  for (int c = 0; c < kColumnCount; ++c) names << exchange::columnName(static_cast<Column>(c));
  return names.join(u", "_s);
}

// A photo this program stored already, or one as small: its bytes stay as
// they are, since a second scaling would give other bytes and the next sync
// would take that for a change.
bool isBoundedPhoto(const QByteArray& photo) {
  if (photo.size() > data::kMaxStoredPhotoBytes) return false;
  // Only PNG and JPEG signatures pass; a picture in another format goes through `boundedPhoto`,
  // however small it is.
  if (!photo.startsWith("\x89PNG") && !photo.startsWith("\xFF\xD8\xFF")) return false;
  QBuffer buffer;
  buffer.setData(photo);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  // The size also sets the byte bound at the end: 100 by 100 pixels allow 100 * 100 * 4 + 16384 =
  // 56384 bytes.
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.isEmpty() || size.width() > exchange::kMaxPhotoSide ||
      size.height() > exchange::kMaxPhotoSide)
    return false;
  // No more bytes than its pixels could need: a picture with a load behind
  // it is written anew.
  return photo.size() <= qsizetype(size.width()) * size.height() * 4 + 16 * 1024;
}

QString cleanText(const QString& value) { return exchange::cleanValue(value); }

// Title and both contents must match exactly. A contact whose title alone changed is therefore a
// different one to `write`, which deletes the old row and inserts a new one with a new key.
bool sameContact(const Contact& a, const Contact& b) {
  return a.title == b.title && a.content1 == b.content1 && a.content2 == b.content2;
}

}  // namespace

StoredAddresses::StoredAddresses(db::Connection& connection, db::Transaction& transaction)
    : m_connection(connection), m_transaction(transaction) {
  // The catalog pads its names with blanks, hence the TRIM: the keys must equal "ADRESS." or
  // "CONTACT." plus the bare column name, or the lookups in `fitted` find no length and cut
  // nothing.
  db::PreparedStatement lengths(
      connection, transaction,
      u"SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH "
      "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "WHERE rf.RDB$RELATION_NAME IN ('ADRESS', 'CONTACT') AND f.RDB$CHARACTER_LENGTH IS NOT NULL"_s);
  lengths.open();
  while (lengths.fetch())
    m_lengths.insert(lengths.text(0) + u'.' + lengths.text(1), static_cast<int>(lengths.integer(2)));
  lengths.close();
  m_origin = exchange::uidOrigin(exchange::databaseUuid(connection, transaction));
  m_extras = std::make_unique<data::TransactionSql>(connection, transaction);
}

StoredAddresses::~StoredAddresses() = default;

// Prepares on first use and afterwards returns the same statement, ignoring `sql`. Each slot must
// therefore go with one fixed text, and a caller that opens a statement has to close it before the
// slot is used again.
db::PreparedStatement& StoredAddresses::statement(std::unique_ptr<db::PreparedStatement>& s,
                                                  const QString& sql) {
  if (!s) s = std::make_unique<db::PreparedStatement>(m_connection, m_transaction, sql);
  return *s;
}

// Cleaning comes before cutting, so characters that cleaning drops do not use up a column's
// length. The engine also calls this to compute what an address will hold after a write, so its
// rules for empty values have to stay in step with `read`.
AddressRecord StoredAddresses::fitted(const AddressRecord& record) const {
  AddressRecord out;
  out.id = record.id;
  out.origin = record.origin;
  for (int c = 0; c < kColumnCount; ++c) {
    const auto column = static_cast<Column>(c);
    const QString value = firstCharacters(cleanText(record.text(column)),
                                          m_lengths.value(u"ADRESS."_s + exchange::columnName(column)));
    if (!(value.isEmpty() && exchange::nullWhenEmpty(column))) out.values[c] = value;
  }
  const int titleLength = m_lengths.value(u"CONTACT.TITLE"_s);
  const int content1Length = m_lengths.value(u"CONTACT.CONTENT1"_s);
  const int content2Length = m_lengths.value(u"CONTACT.CONTENT2"_s);
  // Contacts beyond the first `kMaxContacts` are dropped.
  for (const Contact& contact : record.contacts.mid(0, exchange::kMaxContacts)) {
    out.contacts.append({firstCharacters(cleanText(contact.title), titleLength),
                         firstCharacters(cleanText(contact.content1), content1Length),
                         firstCharacters(cleanText(contact.content2), content2Length)});
  }
  const data::AddressExtras& in = record.extras;
  data::AddressExtras& extras = out.extras;
  // An extra the record does not carry stays absent, and one it carries as empty stays empty.
  // `write` depends on the difference: absent leaves the stored part alone, empty clears it.
  if (in.birthday) {
    // The column's range; a date beyond it is no birthday.
    const bool fits = in.birthday->isValid() && in.birthday->year() >= 1 && in.birthday->year() <= 9999;
    extras.birthday = fits ? *in.birthday : QDate();
  }
  if (in.notes) extras.notes = firstCharacters(cleanText(*in.notes), data::kMaxNotesLength);
  if (in.photo) {
    if (in.photo->isEmpty() || isBoundedPhoto(*in.photo)) {
      extras.photo = *in.photo;
    } else {
      // A photo that is no picture is not taken; what is stored stays.
      const QByteArray photo = exchange::boundedPhoto(*in.photo);
      if (!photo.isEmpty()) extras.photo = photo;
    }
  }
  if (in.groups) {
    QStringList groups;
    for (const QString& g : *in.groups) groups << cleanText(g);
    extras.groups = data::normalizedGroups(groups);
  }
  return out;
}

// Shared by `read` and `write`, which both take the texts from 0 to 2; `write` also needs the key
// at 3. Ordering by key gives the contacts in the same order on each read.
db::PreparedStatement& StoredAddresses::contactsOf() {
  return statement(m_readContacts,
                   u"SELECT TITLE, CONTENT1, CONTENT2, CONTACTID FROM CONTACT WHERE ADRESSID = ? "
                   "ORDER BY CONTACTID"_s);
}

std::optional<AddressRecord> StoredAddresses::read(qint64 adressId) {
  db::PreparedStatement& address =
      statement(m_readAddress, u"SELECT "_s + columnList() + u" FROM ADRESS WHERE ADRESSID = ?"_s);
  address.setInteger(0, adressId);
  address.open();
  if (!address.fetch()) {
    // Closed on this path too, since the statement is kept and opened again for the next address.
    address.close();
    return std::nullopt;
  }
  AddressRecord r;
  r.id = adressId;
  r.origin = m_origin;
  for (int c = 0; c < kColumnCount; ++c) {
    // The same rule as in `fitted`: an empty value is left out only where the column stores NULL
    // for it.
    const QString value = cleanText(address.text(c));
    if (!(value.isEmpty() && exchange::nullWhenEmpty(static_cast<Column>(c)))) r.values[c] = value;
  }
  address.close();
  db::PreparedStatement& contacts = contactsOf();
  contacts.setInteger(0, adressId);
  contacts.open();
  while (contacts.fetch())
    r.contacts.append(
        {cleanText(contacts.text(0)), cleanText(contacts.text(1)), cleanText(contacts.text(2))});
  contacts.close();
  r.extras = data::readAddressExtras(*m_extras, adressId);
  if (r.extras.notes) r.extras.notes = cleanText(*r.extras.notes);
  return r;
}

// Fills parameters 0 to `kColumnCount` - 1, so a statement passed here must name the address
// columns first and in enum order. An absent value is bound as NULL, which means an update
// overwrites the column instead of skipping it.
void StoredAddresses::bindColumns(db::PreparedStatement& s, const AddressRecord& record) {
  for (int c = 0; c < kColumnCount; ++c) {
    const std::optional<QString>& v = record.values[c];
    if (v && !(v->isEmpty() && exchange::nullWhenEmpty(static_cast<Column>(c))))
      s.setText(static_cast<unsigned>(c), *v);
    else
      s.setNull(static_cast<unsigned>(c));
  }
}

void StoredAddresses::insertContact(qint64 adressId, const Contact& contact) {
  db::PreparedStatement& s = statement(
      m_insertContact, u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) VALUES (?, ?, ?, ?)"_s);
  s.setInteger(0, adressId);
  s.setText(1, contact.title);
  s.setText(2, contact.content1);
  s.setText(3, contact.content2);
  s.execute();
}

qint64 StoredAddresses::add(const AddressRecord& record) {
  // The record's own id plays no part in the insert; the new key comes back through RETURNING.
  const AddressRecord r = fitted(record);
  QStringList marks;
  for (int c = 0; c < kColumnCount; ++c) marks << u"?"_s;
  db::PreparedStatement& s =
      statement(m_insertAddress, u"INSERT INTO ADRESS ("_s + columnList() + u") VALUES ("_s +
                                     marks.join(u", "_s) + u") RETURNING ADRESSID"_s);
  bindColumns(s, r);
  s.execute();
  const qint64 id = s.integer(0);
  for (const Contact& contact : r.contacts) insertContact(id, contact);
  // A new address has nothing to clear: only what it holds is written.
  data::AddressExtras extras;
  if (r.extras.birthday && r.extras.birthday->isValid()) extras.birthday = r.extras.birthday;
  if (r.extras.notes && !r.extras.notes->isEmpty()) extras.notes = r.extras.notes;
  if (r.extras.photo && !r.extras.photo->isEmpty()) extras.photo = r.extras.photo;
  if (r.extras.groups && !r.extras.groups->isEmpty()) extras.groups = r.extras.groups;
  if (extras.carriesAny()) data::writeAddressExtras(*m_extras, id, extras);
  return id;
}

bool StoredAddresses::write(qint64 adressId, const AddressRecord& record) {
  const AddressRecord r = fitted(record);
  QStringList sets;
  for (int c = 0; c < kColumnCount; ++c) sets << exchange::columnName(static_cast<Column>(c)) + u" = ?"_s;
  db::PreparedStatement& s = statement(m_updateAddress, u"UPDATE ADRESS SET "_s + sets.join(u", "_s) +
                                                            u" WHERE ADRESSID = ? RETURNING ADRESSID"_s);
  bindColumns(s, r);
  // The columns take the parameters before this one, so the key of the WHERE clause comes right
  // after them.
  s.setInteger(kColumnCount, adressId);
  s.execute();
  // RETURNING yields a row only if the update hit one. Leaving here keeps contacts and extras from
  // being written for an address that is gone.
  if (!s.hasRow()) return false;

  // The contacts as a multiset: rows that stay keep their keys (and what
  // hangs on them), only those gone are deleted and only new ones added.
  struct Row {
    qint64 id;
    Contact contact;
    // Set once a wanted contact has claimed the row, so that a second equal contact needs a row of
    // its own.
    bool kept = false;
  };
  std::vector<Row> rows;
  db::PreparedStatement& contacts = contactsOf();
  contacts.setInteger(0, adressId);
  contacts.open();
  while (contacts.fetch())
    rows.push_back({contacts.integer(3),
                    {cleanText(contacts.text(0)), cleanText(contacts.text(1)), cleanText(contacts.text(2))}});
  contacts.close();
  QList<Contact> added;
  // With A, A, B stored and A, C wanted, the first A is kept, C is noted as new, and the second A
  // and B are deleted below.
  for (const Contact& contact : r.contacts) {
    auto it = std::find_if(rows.begin(), rows.end(), [&contact](const Row& row) {
      return !row.kept && sameContact(row.contact, contact);
    });
    if (it != rows.end())
      it->kept = true;
    else
      added << contact;
  }
  for (const Row& row : rows) {
    if (row.kept) continue;
    db::PreparedStatement& remove = statement(m_deleteContact, u"DELETE FROM CONTACT WHERE CONTACTID = ?"_s);
    remove.setInteger(0, row.id);
    remove.execute();
  }
  for (const Contact& contact : std::as_const(added)) insertContact(adressId, contact);
  // Skipped when the record carries no extras at all, which leaves the stored ones as they are.
  if (r.extras.carriesAny()) data::writeAddressExtras(*m_extras, adressId, r.extras);
  return true;
}

// An id that is not there deletes nothing and is not reported.
void StoredAddresses::remove(qint64 adressId) {
  // The contacts' foreign key has no cascade; extras and groups go with the
  // address by theirs.
  db::PreparedStatement& contacts = statement(m_deleteContacts, u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s);
  contacts.setInteger(0, adressId);
  contacts.execute();
  db::PreparedStatement& address = statement(m_deleteAddress, u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s);
  address.setInteger(0, adressId);
  address.execute();
}

// False has two meanings here: the address does not exist, or a row in SYNC_CARD already names it.
bool StoredAddresses::existsUnlinked(qint64 adressId) {
  db::PreparedStatement& s = statement(m_unlinked,
                                       u"SELECT 1 FROM ADRESS A WHERE A.ADRESSID = ? AND NOT EXISTS "
                                       "(SELECT 1 FROM SYNC_CARD L WHERE L.ADRESSID = A.ADRESSID)"_s);
  s.setInteger(0, adressId);
  s.open();
  const bool found = s.fetch();
  s.close();
  return found;
}

}  // namespace carddav
