#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "exchange/addressrecord.h"

namespace db {
class Connection;
class PreparedStatement;
class Transaction;
}  // namespace db

namespace data {
class TransactionSql;
}

namespace carddav {

// The addresses as a sync reads and writes them, in a transaction the caller
// owns, each statement prepared once for its life: a first sync writes ten
// thousand addresses.
class StoredAddresses {
 public:
  StoredAddresses(db::Connection& connection, db::Transaction& transaction);
  ~StoredAddresses();
  StoredAddresses(const StoredAddresses&) = delete;
  StoredAddresses& operator=(const StoredAddresses&) = delete;

  // This database's origin, as UIDs name it; empty without an identity.
  const QString& origin() const { return m_origin; }

  std::optional<exchange::AddressRecord> read(qint64 adressId);
  exchange::AddressRecord fitted(const exchange::AddressRecord& record) const;
  qint64 add(const exchange::AddressRecord& record);
  // False when the address is not there (any more).
  bool write(qint64 adressId, const exchange::AddressRecord& record);
  void remove(qint64 adressId);
  // Whether the address is there and has no link to a card.
  bool existsUnlinked(qint64 adressId);

 private:
  db::PreparedStatement& statement(std::unique_ptr<db::PreparedStatement>& s, const QString& sql);
  db::PreparedStatement& contactsOf();  // TITLE, CONTENT1, CONTENT2, CONTACTID
  void bindColumns(db::PreparedStatement& s, const exchange::AddressRecord& record);
  void insertContact(qint64 adressId, const exchange::Contact& contact);

  db::Connection& m_connection;
  db::Transaction& m_transaction;
  QHash<QString, int> m_lengths;  // "TABLE.COLUMN" -> characters
  QString m_origin;
  std::unique_ptr<data::TransactionSql> m_extras;
  std::unique_ptr<db::PreparedStatement> m_readAddress;
  std::unique_ptr<db::PreparedStatement> m_readContacts;
  std::unique_ptr<db::PreparedStatement> m_insertAddress;
  std::unique_ptr<db::PreparedStatement> m_updateAddress;
  std::unique_ptr<db::PreparedStatement> m_insertContact;
  std::unique_ptr<db::PreparedStatement> m_deleteContact;
  std::unique_ptr<db::PreparedStatement> m_deleteContacts;
  std::unique_ptr<db::PreparedStatement> m_deleteAddress;
  std::unique_ptr<db::PreparedStatement> m_unlinked;
};

}  // namespace carddav
