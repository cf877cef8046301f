#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "exchange/addressrecord.h"

namespace db {
class Connection;
class PreparedStatement;
class Transaction;
}  // namespace db

namespace exchange {

// New addresses with their contacts, gathered and written as one statement:
// an EXECUTE BLOCK that inserts a group of addresses and contacts and returns
// the addresses' new keys, so that an import costs the server one round trip
// per group instead of one per row. The block has a fixed number of places,
// so it is prepared once per import; a group uses as many as it needs.
class AddressBatch {
 public:
  static constexpr int kAddresses = 20;
  static constexpr int kContacts = 40;

  // `lengths` gives each column's characters, "ADRESS.CITY" -> 40.
  AddressBatch(db::Connection& connection, db::Transaction& transaction, const QHash<QString, int>& lengths);
  ~AddressBatch();
  AddressBatch(const AddressBatch&) = delete;
  AddressBatch& operator=(const AddressBatch&) = delete;

  // Whether an address with `contacts` contacts can ever go in a group.
  static bool takes(qsizetype contacts) { return contacts <= kContacts; }
  // Whether it fits into the group being gathered.
  bool hasRoomFor(qsizetype contacts) const;
  bool isEmpty() const { return m_addresses == 0; }

  // Adds an address (values fitted to their columns; nullopt writes NULL)
  // and its contacts; returns its place in the group.
  int add(const std::array<std::optional<QString>, kColumnCount>& values, const QList<Contact>& contacts);
  // Writes the group; the new keys, in the order the addresses were added.
  QList<qint64> flush();

 private:
  std::unique_ptr<db::PreparedStatement> m_block;
  int m_addresses = 0;
  int m_contacts = 0;
};

}  // namespace exchange
