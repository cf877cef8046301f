/*
 * Brings records into the database within one transaction, or in Check mode only reports what they
 * would do. For each record add() chooses between an update and a new address, then fits values,
 * extras and contacts to their limits. New addresses gather in m_batch until flushBatch() writes
 * them, and only then are their keys known and their extras stored; updates and addresses with too
 * many contacts for a group are written at once. The caller must end with commit(), which writes
 * the last group, as destruction rolls back.
 */
#include "exchange/importer.h"

#include <QCoreApplication>
#include <QSet>

#include "data/columncaptions.h"
#include "db/connection.h"
#include "db/preparedstatement.h"
#include "exchange/databaseidentity.h"
#include "exchange/importbatch.h"
#include "exchange/photo.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// Counts code points, as the column lengths do, and not QString's UTF-16 units: a letter followed
// by a surrogate pair has size 3 and counts as 2. An unpaired surrogate counts as one.
qsizetype characterCount(const QString& s) {
  qsizetype n = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

// The first `length` characters, never half a surrogate pair.
QString firstCharacters(const QString& s, int length) {
  qsizetype i = 0;
  for (int n = 0; n < length && i < s.size(); ++n) {
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
    ++i;
  }
  return s.left(i);
}

// The zero character keeps the parts apart, so "ab" with "c" and "a" with "bc" give different
// keys. CONTENT2 takes no part in the comparison.
QString contactKey(const QString& title, const QString& content) { return title + QChar(0) + content; }

}  // namespace

QString ImportReport::summary() const {
  // Counted apart, so that one address reads "1 address added".
  QString s = QCoreApplication::translate("exchange", "%n addresses added", nullptr, addressesAdded) +
              QCoreApplication::translate("exchange", ", %1 updated, %2 skipped; ")
                  .arg(addressesUpdated)
                  .arg(addressesSkipped) +
              QCoreApplication::translate("exchange", "%n contacts added", nullptr, contactsAdded) +
              QCoreApplication::translate("exchange", ", %1 already there, %2 skipped")
                  .arg(contactsUnchanged)
                  .arg(contactsSkipped);
  if (!shortened.isEmpty())
    s += QCoreApplication::translate("exchange", "; %1 values shortened")
             .arg(shortened.size() + shortenedLeftOut);
  int ignoredCount = 0;
  for (int n : ignored) ignoredCount += n;
  if (ignoredCount > 0)
    s += QCoreApplication::translate("exchange", "; %1 values not carried").arg(ignoredCount);
  return s + u'.';
}

QString ImportReport::details(int maxLines) const {
  QStringList lines{summary()};
  lines << notes;
  for (const QString& l : skipped) lines << QCoreApplication::translate("exchange", "Skipped: %1").arg(l);
  for (const QString& l : shortened) lines << QCoreApplication::translate("exchange", "Shortened: %1").arg(l);
  if (skippedLeftOut + shortenedLeftOut > 0)
    lines << QCoreApplication::translate("exchange", "(%1 more skipped or shortened not listed)")
                 .arg(skippedLeftOut + shortenedLeftOut);
  for (auto it = ignored.cbegin(); it != ignored.cend(); ++it)
    lines << QCoreApplication::translate("exchange", "Not carried: %1 (%2 times)")
                 .arg(it.key())
                 .arg(it.value());
  // The summary line is not counted against maxLines, and a negative maxLines lists everything.
  // With 10 lines and maxLines 4, the summary and 4 lines stay, and the closing line says 10 - 1 -
  // 4 = 5 more.
  if (maxLines >= 0 && lines.size() > maxLines + 1) {
    const qsizetype more = lines.size() - 1 - maxLines;
    lines = lines.mid(0, maxLines + 1);
    lines << QCoreApplication::translate("exchange", "… and %1 more.").arg(more);
  }
  return lines.join(u'\n');
}

Importer::Importer(db::Connection& connection, OverlongValues overlong, ImportMode mode)
    : m_connection(connection),
      m_overlong(overlong),
      m_mode(mode),
      m_transaction(db::Transaction::start(connection, mode == ImportMode::Check
                                                           ? db::Transaction::Kind::ReadOnly
                                                           : db::Transaction::Kind::ReadWrite)) {
  {
    // Collects the limits under keys such as ADRESS.CITY. Columns without a character length are
    // left out; fit() then gets 0 and sets no limit. TRIM removes the padding of the catalogue's
    // names, which would spoil the keys.
    db::PreparedStatement lengths(
        connection, m_transaction,
        u"SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME IN ('ADRESS', 'CONTACT') AND f.RDB$CHARACTER_LENGTH IS NOT NULL"_s);
    lengths.open();
    while (lengths.fetch())
      m_lengths.insert(lengths.text(0) + u'.' + lengths.text(1), static_cast<int>(lengths.integer(2)));
    lengths.close();
  }
  m_origin = uidOrigin(databaseUuid(connection, m_transaction));
}

// Prepared when first needed: an import of new addresses only uses the
// group's block, and each statement prepared costs the server a round trip.
db::PreparedStatement& Importer::statement(std::unique_ptr<db::PreparedStatement>& s, const QString& sql) {
  if (!s) s = std::make_unique<db::PreparedStatement>(m_connection, m_transaction, sql);
  return *s;
}

db::PreparedStatement& Importer::insertAddress() {
  QStringList names;
  QStringList marks;
  for (int c = 0; c < kColumnCount; ++c) {
    names << columnName(static_cast<Column>(c));
    marks << u"?"_s;
  }
  return statement(m_insertAddress, u"INSERT INTO ADRESS ("_s + names.join(u", "_s) + u") VALUES ("_s +
                                        marks.join(u", "_s) + u") RETURNING ADRESSID"_s);
}

db::PreparedStatement& Importer::contactsOf() {
  return statement(m_contactsOf, u"SELECT TITLE, CONTENT1 FROM CONTACT WHERE ADRESSID = ?"_s);
}

db::PreparedStatement& Importer::insertContact() {
  return statement(m_insertContact,
                   u"INSERT INTO CONTACT (ADRESSID, TITLE, CONTENT1, CONTENT2) VALUES (?, ?, ?, ?)"_s);
}

Importer::~Importer() { rollback(); }

// Makes a value fit its column, counted in characters. Too long a value is cut in place and
// reported, with true as the result; under OverlongValues::Skip it stays as it is, and false tells
// the caller to leave out the address or contact. A length of 0 means no known limit.
bool Importer::fit(QString& value, int length, const QString& where, const QString& name) {
  const qsizetype n = characterCount(value);
  if (length <= 0 || n <= length) return true;
  if (m_overlong == OverlongValues::Skip) {
    m_report.skipped << QCoreApplication::translate("exchange",
                                                    "%1: %2 has %3 characters, the column takes %4")
                            .arg(where, name)
                            .arg(n)
                            .arg(length);
    return false;
  }
  value = firstCharacters(value, length);
  m_report.shortened
      << QCoreApplication::translate("exchange", "%1: %2 cut to %3 characters").arg(where, name).arg(length);
  return true;
}

// A record updates an address only if its origin is this database's and its key was there before
// the import. Keys this import inserted are taken out of the set, and later ones never enter it,
// so a record cannot overwrite an address that came from the same file.
bool Importer::namesExisting(const AddressRecord& record) {
  if (!record.id || m_origin.isEmpty() || record.origin != m_origin) return false;
  if (!m_existing) {
    // One read of the keys instead of a round trip per record.
    m_existing.emplace();
    db::PreparedStatement keys(m_connection, m_transaction, u"SELECT ADRESSID FROM ADRESS"_s);
    keys.open();
    while (keys.fetch()) m_existing->insert(keys.integer(0));
    keys.close();
    for (qint64 id : std::as_const(m_added)) m_existing->remove(id);
  }
  return m_existing->contains(*record.id);
}

// Keeps one statement for each combination of columns, since files tend to repeat the same one.
// The marks follow the column order, as bind() in add() fills them, with the key last. At least
// one column must be set, or the SET list would be empty.
db::PreparedStatement& Importer::updateOf(const std::bitset<kColumnCount>& columns) {
  std::shared_ptr<db::PreparedStatement>& s = m_updates[columns.to_ulong()];
  if (!s) {
    QStringList sets;
    for (int c = 0; c < kColumnCount; ++c)
      if (columns.test(static_cast<std::size_t>(c))) sets << columnName(static_cast<Column>(c)) + u" = ?"_s;
    // RETURNING tells an address another user deleted meanwhile (no row).
    s = std::make_shared<db::PreparedStatement>(
        m_connection, m_transaction,
        u"UPDATE ADRESS SET "_s + sets.join(u", "_s) + u" WHERE ADRESSID = ? RETURNING ADRESSID"_s);
  }
  return *s;
}

void Importer::add(const AddressRecord& record, const QString& where) {
  const bool update = namesExisting(record);
  const std::bitset<kColumnCount> all = std::bitset<kColumnCount>().set();
  // An update touches only the columns the record carries, so the others keep what they hold; a
  // new address writes them all.
  const std::bitset<kColumnCount> written = update ? record.carried : all;
  // The address first: a value that does not fit skips it with its contacts.
  std::array<std::optional<QString>, kColumnCount> values = record.values;
  bool anything = !record.contacts.isEmpty();
  for (int c = 0; c < kColumnCount; ++c) {
    if (!values[c]) continue;
    if (!values[c]->isEmpty() && written.test(static_cast<std::size_t>(c))) anything = true;
    const QString name = columnName(static_cast<Column>(c));
    if (!fit(*values[c], m_lengths.value(u"ADRESS."_s + name), where, data::ColumnCaption(u"ADRESS", name))) {
      ++m_report.addressesSkipped;
      m_report.contactsSkipped += static_cast<int>(record.contacts.size());
      return;
    }
  }
  // An update that carries columns goes on even if all their values are empty, because it may be
  // meant to clear them. A new address needs a contact or a value that is not empty.
  if (!anything && !(update && written.any())) {
    ++m_report.addressesSkipped;
    m_report.skipped << QCoreApplication::translate("exchange",
                                                    "%1: nothing to take (no name, address or contact)")
                            .arg(where);
    return;
  }
  // Fills the marks for the chosen columns and returns how many it used, which is the place of the
  // key in an UPDATE: two columns take places 0 and 1, and the key goes to 2. An empty text
  // becomes NULL where nullWhenEmpty() asks for it.
  auto bind = [&values](db::PreparedStatement& s, const std::bitset<kColumnCount>& columns) {
    unsigned p = 0;
    for (int c = 0; c < kColumnCount; ++c) {
      if (!columns.test(static_cast<std::size_t>(c))) continue;
      if (values[c] && !(values[c]->isEmpty() && nullWhenEmpty(static_cast<Column>(c))))
        s.setText(p++, *values[c]);
      else
        s.setNull(p++);
    }
    return p;
  };

  qint64 id = 0;
  bool updated = false;
  if (update) {
    id = *record.id;
    if (m_mode == ImportMode::Check) {
      updated = true;
    } else if (written.none()) {
      // Nothing of the address itself: only its contacts may come.
      updated = true;
    } else {
      db::PreparedStatement& s = updateOf(written);
      s.setInteger(bind(s, written), id);
      s.execute();
      updated = s.hasRow() && !s.isNull(0);
    }
  }
  if (updated) {
    // Several records may name the same address; it is listed and counted once.
    if (!m_updated.contains(id)) {
      m_updated.insert(id);
      m_report.updates.append({id, where});
    }
    m_report.addressesUpdated = static_cast<int>(m_updated.size());
  }

  std::optional<data::AddressExtras> extras;
  // Done before Check mode returns, so that its report also names cut notes and refused photos.
  if (record.extras.carriesAny()) extras = fittedExtras(record, where);

  QSet<QString> present;
  if (updated && m_mode == ImportMode::Write) {
    db::PreparedStatement& q = contactsOf();
    q.setInteger(0, id);
    q.open();
    while (q.fetch()) present.insert(contactKey(q.text(0), q.text(1)));
    q.close();
  }
  QList<Contact> contacts;
  for (const Contact& contact : record.contacts) {
    Contact c = contact;
    const QString contactWhere =
        QCoreApplication::translate("exchange", "%1, contact %2").arg(where, contact.content1.left(80));
    if (!fit(c.title, m_lengths.value(u"CONTACT.TITLE"_s), contactWhere,
             data::ColumnCaption(u"CONTACT", u"TITLE")) ||
        !fit(c.content1, m_lengths.value(u"CONTACT.CONTENT1"_s), contactWhere,
             data::ColumnCaption(u"CONTACT", u"CONTENT1")) ||
        !fit(c.content2, m_lengths.value(u"CONTACT.CONTENT2"_s), contactWhere,
             data::ColumnCaption(u"CONTACT", u"CONTENT2"))) {
      ++m_report.contactsSkipped;
      continue;
    }
    // Updating an address adds only the contacts it lacks; a new address
    // takes every contact of the card, twins included.
    if (updated) {
      // Built from the fitted values, so a contact that was cut in an earlier import matches its
      // stored, shortened form.
      const QString key = contactKey(c.title, c.content1);
      if (present.contains(key)) {
        ++m_report.contactsUnchanged;
        continue;
      }
      present.insert(key);
    }
    contacts.append(c);
    ++m_report.contactsAdded;
  }

  if (!updated) {
    // A new address (also one deleted by another user meanwhile) takes every
    // column.
    ++m_report.addressesAdded;
    if (m_mode != ImportMode::Write) return;
    if (AddressBatch::takes(contacts.size())) {
      std::array<std::optional<QString>, kColumnCount> stored;
      for (int c = 0; c < kColumnCount; ++c)
        if (values[c] && !(values[c]->isEmpty() && nullWhenEmpty(static_cast<Column>(c))))
          stored[c] = values[c];
      if (!m_batch) m_batch = std::make_unique<AddressBatch>(m_connection, m_transaction, m_lengths);
      // With 39 contacts gathered, an address with 2 more would need 41 of the 40 places, so the
      // group is written first.
      if (!m_batch->hasRoomFor(contacts.size())) flushBatch();
      const int place = m_batch->add(stored, contacts);
      // The extras need the address's key, which is not known before the group is written; until
      // then its place stands for it.
      if (extras && extras->carriesAny()) m_batchExtras.append({place, *extras});
      return;
    }
    // More contacts than a group holds: this one goes row by row, after the
    // group before it, so that keys follow the file.
    flushBatch();
    db::PreparedStatement& insert = insertAddress();
    bind(insert, all);
    insert.execute();
    id = insert.integer(0);
    m_added.insert(id);
  }
  // Updates and addresses inserted row by row arrive here with a known id; grouped ones have
  // already returned.
  if (m_mode != ImportMode::Write) return;
  if (extras) storeExtras(id, *extras);
  for (const Contact& c : std::as_const(contacts)) {
    db::PreparedStatement& insert = insertContact();
    insert.setInteger(0, id);
    insert.setText(1, c.title);
    insert.setText(2, c.content1);
    insert.setText(3, c.content2);
    insert.execute();
  }
}

// Keys come back in the order of the places, so keys.at(place) is the address the extras were kept
// for. The list must be cleared afterwards, because the next group counts its places from 0 again.
void Importer::flushBatch() {
  if (!m_batch || m_batch->isEmpty()) return;
  const QList<qint64> keys = m_batch->flush();
  for (qint64 key : keys) m_added.insert(key);
  for (const auto& [place, extras] : std::as_const(m_batchExtras)) storeExtras(keys.at(place), extras);
  m_batchExtras.clear();
}

data::AddressExtras Importer::fittedExtras(const AddressRecord& record, const QString& where) {
  data::AddressExtras extras = record.extras;
  if (extras.notes && characterCount(*extras.notes) > data::kMaxNotesLength) {
    // Notes are cut, never a reason to skip the address.
    extras.notes = firstCharacters(*extras.notes, data::kMaxNotesLength);
    m_report.shortened << QCoreApplication::translate("exchange", "%1: %2 cut to %3 characters")
                              .arg(where, u"NOTE"_s)
                              .arg(data::kMaxNotesLength);
  }
  // An empty photo is passed on as it is; only one with content has to pass boundedPhoto(), which
  // may return other bytes than it was given.
  if (extras.photo && !extras.photo->isEmpty()) {
    QString why;
    const QByteArray photo = boundedPhoto(*extras.photo, &why);
    if (photo.isEmpty()) {
      // The address comes without it; what was stored stays.
      extras.photo.reset();
      const QString photoWhere =
          record.photoLine > 0 ? QCoreApplication::translate("exchange", "line %1").arg(record.photoLine)
                               : where;
      m_report.skipped
          << QCoreApplication::translate("exchange", "%1: photo not taken: %2").arg(photoWhere, why);
    } else {
      extras.photo = photo;
    }
  }
  return extras;
}

void Importer::storeExtras(qint64 id, const data::AddressExtras& extras) {
  // fittedExtras() may have dropped a photo that was all the record carried.
  if (!extras.carriesAny()) return;
  if (!m_extras) m_extras = std::make_unique<data::TransactionSql>(m_connection, m_transaction);
  data::writeAddressExtras(*m_extras, id, extras);
}

// Drops the statements before the transaction they were prepared in ends. A group not yet written
// is lost with them, so commit() must call flushBatch() first, while rollback() wants just that.
void Importer::releaseStatements() noexcept {
  m_batch.reset();
  m_batchExtras.clear();
  m_extras.reset();
  m_insertAddress.reset();
  m_updates.clear();
  m_contactsOf.reset();
  m_insertContact.reset();
}

void Importer::commit() {
  flushBatch();
  releaseStatements();
  m_transaction.commit();
}

void Importer::rollback() noexcept {
  releaseStatements();
  m_transaction.rollback();
}

}  // namespace exchange
