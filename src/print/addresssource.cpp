#include "print/addresssource.h"

#include <QHash>
#include <algorithm>

#include "db/preparedstatement.h"
#include "db/transaction.h"

using namespace Qt::StringLiterals;

namespace print {

namespace {

// Addresses asked for in one statement: a page of the list holds a few dozen,
// and one round trip for them is far quicker than one per address.
constexpr qsizetype kBatch = 50;

// The columns of exchange::AddressRecord, in its order, after the key.
const QString kAddressColumns =
    u"ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, "
    "POSTCODE, CITY, COUNTRY"_s;

exchange::AddressRecord addressOf(const db::PreparedStatement& s) {
  exchange::AddressRecord r;
  r.id = s.integer(0);
  for (int c = 0; c < exchange::kColumnCount; ++c) {
    if (!s.isNull(c + 1)) r.values[c] = s.text(c + 1);
  }
  return r;
}

QString placeholders() {
  QStringList marks;
  for (qsizetype i = 0; i < kBatch; ++i) marks << u"?"_s;
  return marks.join(u", "_s);
}

}  // namespace

struct AddressSource::Snapshot {
  explicit Snapshot(db::Connection& connection)
      : transaction(db::Transaction::start(connection, db::Transaction::Kind::Snapshot)),
        addresses(connection, transaction,
                  u"SELECT "_s + kAddressColumns + u" FROM ADRESS WHERE ADRESSID IN ("_s +
                      placeholders() + u')'),
        contacts(connection, transaction,
                 u"SELECT ADRESSID, TITLE, CONTENT1, CONTENT2 FROM CONTACT WHERE ADRESSID IN ("_s +
                     placeholders() + u") ORDER BY ADRESSID, CONTACTID"_s) {}

  // Read-only and as of one moment, kept for the source's life: the pages
  // counted are the pages painted.
  db::Transaction transaction;
  db::PreparedStatement addresses;
  db::PreparedStatement contacts;
};

AddressSource::AddressSource(db::Connection& connection, QList<qint64> ids)
    : m_connection(connection), m_ids(std::move(ids)) {}

AddressSource::~AddressSource() = default;

QList<exchange::AddressRecord> AddressSource::read(qsizetype from, qsizetype n) {
  from = std::clamp<qsizetype>(from, 0, m_ids.size());
  n = std::clamp<qsizetype>(n, 0, m_ids.size() - from);
  QList<exchange::AddressRecord> out;
  if (n == 0) return out;
  if (!m_snapshot) m_snapshot = std::make_unique<Snapshot>(m_connection);
  out.reserve(n);
  for (qsizetype start = from; start < from + n; start += kBatch) {
    const qsizetype count = std::min(kBatch, from + n - start);
    // A short batch repeats its first key in the places it does not fill.
    for (qsizetype i = 0; i < kBatch; ++i) {
      const qint64 id = m_ids[start + (i < count ? i : 0)];
      m_snapshot->addresses.setInteger(static_cast<unsigned>(i), id);
      m_snapshot->contacts.setInteger(static_cast<unsigned>(i), id);
    }
    QHash<qint64, exchange::AddressRecord> found;
    m_snapshot->addresses.open();
    while (m_snapshot->addresses.fetch()) {
      exchange::AddressRecord r = addressOf(m_snapshot->addresses);
      found.insert(*r.id, std::move(r));
    }
    m_snapshot->addresses.close();
    m_snapshot->contacts.open();
    while (m_snapshot->contacts.fetch()) {
      const auto it = found.find(m_snapshot->contacts.integer(0));
      if (it == found.end()) continue;
      // As many as a card may carry: more would be damage, not an address,
      // and would only fill memory.
      if (it->contacts.size() >= exchange::kMaxContacts) continue;
      it->contacts.append(
          {m_snapshot->contacts.text(1), m_snapshot->contacts.text(2), m_snapshot->contacts.text(3)});
    }
    m_snapshot->contacts.close();
    for (qsizetype i = start; i < start + count; ++i) {
      const auto it = found.constFind(m_ids[i]);
      if (it != found.constEnd()) out.append(*it);  // otherwise deleted before the snapshot
    }
  }
  return out;
}

}  // namespace print
