#pragma once

#include "db/clienthandle.h"

namespace db {

class Connection;

// One transaction of the client that a caller runs its own prepared statements
// in, beside the connection's per-statement ones: an import writes all of its
// records or none, an export reads addresses and contacts as of one moment.
// Move-only; while it is open it holds its attachment's work.
class Transaction {
 public:
  enum class Kind {
    // Reads and writes at the connection's isolation level.
    ReadWrite,
    // Reads only, at the connection's isolation level.
    ReadOnly,
    // Reads only, and sees the database as it was when it started, however
    // long it runs and whatever others commit meanwhile.
    Snapshot,
    // Reads and writes as of the moment it started: a row another
    // transaction changed since then cannot be written (an update conflict),
    // so work that reads, waits and writes never writes over what it did not
    // see.
    SnapshotWrite,
  };

  // Throws when the connection is not open or the server refuses.
  static Transaction start(Connection& connection, Kind kind);

  // Rolls back what is still open, quietly.
  ~Transaction();
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool isOpen() const { return static_cast<bool>(m_transaction); }
  // Keeps the work. When the commit fails the error is raised and the
  // transaction stays open with its work, to be rolled back. Does nothing
  // once the transaction has ended.
  void commit();
  // Undoes the work, and cannot fail: when the server does not answer the
  // rollback, the transaction is dropped, which undoes it as well. Does
  // nothing once the transaction has ended.
  void rollback() noexcept;

  // For db's own statements.
  Firebird::ITransaction* handle() const { return m_transaction.get(); }

 private:
  Transaction(const ClientLibrary& client, Handle<Firebird::ITransaction> transaction);

  const ClientLibrary* m_client;
  Handle<Firebird::ITransaction> m_transaction;
};

}  // namespace db
