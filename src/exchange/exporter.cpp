/*
 * Streams addresses from one snapshot transaction to a device as vCards or CSV. The constructor
 * prepares the statements and, for CSV, fixes the columns before it buffers the header; the caller
 * then repeats step() until it returns false. Records come from nextFromAll(), which walks sorted
 * cursors side by side, or from nextFromIds(), which runs its statements once per key, and
 * nextRecord() adds the extras. Text collects in m_buffer until flush() hands it to the device,
 * and finish() writes the rest and ends the transaction.
 */
#include "exchange/exporter.h"

#include <QCoreApplication>
#include <algorithm>
#include <stdexcept>

#include "db/connection.h"
#include "exchange/databaseidentity.h"
#include "db/preparedstatement.h"
#include "exchange/vcardwriter.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// readAddress() reads place c + 1 for column c, so the names after ADRESSID must stand in the
// order of the Column values.
const QString kAddressColumns =
    u"ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, "
    "POSTCODE, CITY, COUNTRY"_s;
constexpr qsizetype kFlushAt = 64 * 1024;

// The extras of an address that has none: no rows, and nothing written.
class NoExtrasStored : public data::ExtrasSql {
 public:
  QList<QVariantList> select(const QString&, const QVariantList&) override { return {}; }
  void execute(const QString&, const QVariantList&) override {
    throw std::logic_error("An export writes no extras.");
  }
};

}  // namespace

Exporter::Exporter(db::Connection& connection, QIODevice& out, Format format,
                   std::optional<QList<qint64>> ids)
    : m_connection(connection),
      m_out(out),
      m_format(format),
      m_all(!ids),
      m_ids(ids.value_or(QList<qint64>())),
      m_transaction(db::Transaction::start(connection, db::Transaction::Kind::Snapshot)) {
  m_origin = uidOrigin(databaseUuid(connection, m_transaction));
  if (m_all) {
    db::PreparedStatement count(connection, m_transaction, u"SELECT COUNT(*) FROM ADRESS"_s);
    count.execute();
    m_total = count.integer(0);
    m_addresses = std::make_unique<db::PreparedStatement>(
        connection, m_transaction, u"SELECT "_s + kAddressColumns + u" FROM ADRESS ORDER BY ADRESSID"_s);
    // Sorted by owner as the addresses are by key, which lets nextFromAll() pair them in one pass.
    // Rows without an owner belong to no address and are left out.
    m_contacts = std::make_unique<db::PreparedStatement>(
        connection, m_transaction,
        u"SELECT ADRESSID, CONTACTID, TITLE, CONTENT1, CONTENT2 FROM CONTACT WHERE ADRESSID IS NOT NULL "
        "ORDER BY ADRESSID"_s);
    m_withExtras = std::make_unique<db::PreparedStatement>(
        connection, m_transaction,
        u"SELECT ADRESSID FROM ADRESSEXTRA UNION SELECT ADRESSID FROM ADRESSCATEGORY ORDER BY 1"_s);
  } else {
    // Counts the keys asked for, even those no longer in the table, so written() can end below
    // total().
    m_total = m_ids.size();
    m_addresses = std::make_unique<db::PreparedStatement>(
        connection, m_transaction, u"SELECT "_s + kAddressColumns + u" FROM ADRESS WHERE ADRESSID = ?"_s);
    m_contacts = std::make_unique<db::PreparedStatement>(
        connection, m_transaction,
        u"SELECT ADRESSID, CONTACTID, TITLE, CONTENT1, CONTENT2 FROM CONTACT WHERE ADRESSID = ? "
        "ORDER BY CONTACTID"_s);
  }
  if (m_format == Format::Csv) {
    layOutCsv();
    // The mark tells spreadsheets the file is UTF-8.
    m_buffer.append("\xEF\xBB\xBF");
    appendCsvRecord(m_buffer, m_layout.header());
  }
  if (m_all) {
    m_addresses->open();
    m_contacts->open();
    m_withExtras->open();
  }
}

// Defaulted here, where PreparedStatement is a complete type: unique_ptr needs that to delete it,
// and the header only declares the class.
Exporter::~Exporter() = default;

void Exporter::layOutCsv() {
  // The widest address of each kind decides how many columns the kind gets;
  // only the contacts' kinds are read for it.
  int emails = 0, phones = 0, mobiles = 0;
  // Takes one address's titles and raises the maxima. Owners 3, 3 and 7 with two e-mails and a
  // phone give 2 e-mail columns and 1 phone column; mobiles stay 0 and are raised to 1 at the end.
  auto count = [&](const QList<QString>& titles) {
    int e = 0, p = 0, m = 0;
    for (const QString& t : titles) {
      switch (kindOfTitle(t)) {
        case ContactKind::Email:
          ++e;
          break;
        case ContactKind::Phone:
          ++p;
          break;
        case ContactKind::Mobile:
          ++m;
          break;
      }
    }
    emails = std::max(emails, e);
    phones = std::max(phones, p);
    mobiles = std::max(mobiles, m);
  };
  if (m_all) {
    db::PreparedStatement s(
        m_connection, m_transaction,
        u"SELECT ADRESSID, TITLE FROM CONTACT WHERE ADRESSID IS NOT NULL ORDER BY ADRESSID"_s);
    s.open();
    std::optional<qint64> current;
    QList<QString> titles;
    while (s.fetch()) {
      const qint64 id = s.integer(0);
      if (current && *current != id) {
        count(titles);
        titles.clear();
      }
      current = id;
      titles << s.text(1);
    }
    // The loop counts an address only when the next one begins, so the last is still uncounted
    // here.
    count(titles);
    s.close();
  } else {
    db::PreparedStatement s(m_connection, m_transaction, u"SELECT TITLE FROM CONTACT WHERE ADRESSID = ?"_s);
    for (qint64 id : m_ids) {
      s.setInteger(0, id);
      s.open();
      QList<QString> titles;
      while (s.fetch()) titles << s.text(0);
      s.close();
      count(titles);
    }
  }
  m_layout.emails = std::max(emails, 1);
  m_layout.phones = std::max(phones, 1);
  m_layout.mobiles = std::max(mobiles, 1);
}

void Exporter::readAddress(db::PreparedStatement& s, AddressRecord& r) const {
  r.id = s.integer(0);
  r.origin = m_origin;
  for (int c = 0; c < kColumnCount; ++c) {
    if (!s.isNull(c + 1)) r.values[c] = s.text(c + 1);
  }
}

// One step of a merge: takes the next address, then the contact rows whose owner is not beyond its
// key. A row read too far stays pending for the next call. With addresses 5 and 9 and owners 5, 5,
// 9, the first call takes two rows and holds the third, which the second call uses. Both cursors
// must be sorted by ADRESSID, or contacts would be lost.
std::optional<AddressRecord> Exporter::nextFromAll() {
  if (!m_addresses->fetch()) return std::nullopt;
  AddressRecord r;
  readAddress(*m_addresses, r);
  const qint64 id = *r.id;
  std::vector<std::pair<qint64, Contact>> contacts;
  for (;;) {
    if (!m_contactPending) {
      if (m_contactsDone || !m_contacts->fetch()) {
        m_contactsDone = true;
        break;
      }
      m_contactPending = true;
    }
    const qint64 owner = m_contacts->integer(0);
    if (owner > id) break;
    m_contactPending = false;
    if (owner < id) continue;  // an address deleted after the count; cannot happen in one snapshot
    contacts.push_back(
        {m_contacts->integer(1), {m_contacts->text(2), m_contacts->text(3), m_contacts->text(4)}});
  }
  // The index gives an address's contacts in the order they were stored; by
  // key they come as the grid lists them.
  std::stable_sort(contacts.begin(), contacts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& c : contacts) r.contacts.append(std::move(c.second));
  return r;
}

std::optional<AddressRecord> Exporter::nextFromIds() {
  while (m_nextId < m_ids.size()) {
    const qint64 id = m_ids[m_nextId++];
    m_addresses->setInteger(0, id);
    m_addresses->open();
    const bool found = m_addresses->fetch();
    AddressRecord r;
    if (found) readAddress(*m_addresses, r);
    m_addresses->close();
    if (!found) continue;  // deleted meanwhile
    m_contacts->setInteger(0, id);
    m_contacts->open();
    while (m_contacts->fetch())
      r.contacts.append({m_contacts->text(2), m_contacts->text(3), m_contacts->text(4)});
    m_contacts->close();
    return r;
  }
  return std::nullopt;
}

// Walks the sorted keys forward as nextFromAll() does the contacts. Ask once per address and in
// ascending order: a key that matched is used up, and asking again would give false. With chosen
// ids there is no such list, and true only means that the extras are to be read.
bool Exporter::hasExtras(qint64 id) {
  if (!m_all) return true;
  for (;;) {
    if (!m_withExtrasPending) {
      if (m_withExtrasDone || !m_withExtras->fetch()) {
        m_withExtrasDone = true;
        return false;
      }
      m_withExtrasPending = true;
    }
    const qint64 owner = m_withExtras->integer(0);
    if (owner > id) return false;
    m_withExtrasPending = false;
    if (owner == id) return true;
  }
}

std::optional<AddressRecord> Exporter::nextRecord() {
  std::optional<AddressRecord> r = m_all ? nextFromAll() : nextFromIds();
  if (r && r->id) {
    NoExtrasStored none;
    if (!m_extras) m_extras = std::make_unique<data::TransactionSql>(m_connection, m_transaction);
    // An address without extras gets what reading them would give it.
    r->extras = data::readAddressExtras(hasExtras(*r->id) ? static_cast<data::ExtrasSql&>(*m_extras)
                                                          : static_cast<data::ExtrasSql&>(none),
                                        *r->id);
  }
  return r;
}

// True means only that count was reached. With 20 addresses, two calls of step(10) both return
// true; the third finds no record, finishes and returns false.
bool Exporter::step(int count) {
  if (m_done) return false;
  for (int i = 0; i < count; ++i) {
    std::optional<AddressRecord> r = nextRecord();
    if (!r) {
      finish();
      return false;
    }
    switch (m_format) {
      case Format::VCard4:
        appendVCard(m_buffer, *r, VCardVersion::V4);
        break;
      case Format::VCard3:
        appendVCard(m_buffer, *r, VCardVersion::V3);
        break;
      case Format::Csv:
        appendCsvRecord(m_buffer, m_layout.fields(*r));
        break;
    }
    ++m_written;
    if (m_buffer.size() >= kFlushAt) flush();
  }
  return true;
}

void Exporter::flush() {
  if (m_buffer.isEmpty()) return;
  if (m_out.write(m_buffer) != m_buffer.size())
    throw std::runtime_error(QCoreApplication::translate("exchange", "Writing the file failed: %1")
                                 .arg(m_out.errorString())
                                 .toStdString());
  m_buffer.clear();
}

// Flushes before the commit, so a failed write throws while the export is not yet marked done. A
// CSV export without addresses still gets its mark and header here.
void Exporter::finish() {
  flush();
  if (m_all) {
    m_addresses->close();
    m_contacts->close();
  }
  m_addresses.reset();
  m_contacts.reset();
  m_transaction.commit();
  m_done = true;
}

}  // namespace exchange
