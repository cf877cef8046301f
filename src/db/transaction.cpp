/*
 * Starts Firebird transactions and ends them by commit or rollback. The handle doubles as the
 * state: once it is empty the transaction is over, and both calls return at once. That lets the
 * destructor roll back unconditionally, even after a commit.
 */
#include "db/transaction.h"

#include <utility>

#include "db/clientlibrary.h"
#include "db/connection.h"

namespace db {

Transaction Transaction::start(Connection& connection, Kind kind) {
  const ClientLibrary& client = connection.client();
  switch (kind) {
    case Kind::ReadWrite:
      return Transaction(client, connection.startTransaction(false));
    case Kind::ReadOnly:
      return Transaction(client, connection.startTransaction(true));
    // Snapshots do not use the connection's settings; they get their own parameter block below.
    case Kind::Snapshot:
    case Kind::SnapshotWrite:
      break;
  }
  // Concurrency whatever the connection's level, so that two cursors read in
  // it agree with each other; nowait, so that it never queues behind a writer.
  const unsigned char tpb[] = {isc_tpb_version3,
                               static_cast<unsigned char>(kind == Kind::SnapshotWrite ? isc_tpb_write
                                                                                      : isc_tpb_read),
                               isc_tpb_concurrency, isc_tpb_nowait};
  Status st(client);
  return Transaction(client, Handle<Firebird::ITransaction>(
                                 connection.attachment()->startTransaction(&st, sizeof tpb, tpb)));
}

Transaction::Transaction(const ClientLibrary& client, Handle<Firebird::ITransaction> transaction)
    : m_client(&client), m_transaction(std::move(transaction)) {}

Transaction::~Transaction() { rollback(); }

Transaction::Transaction(Transaction&& other) noexcept = default;

Transaction& Transaction::operator=(Transaction&& other) noexcept {
  if (this != &other) {
    // The transaction held so far is ended first, while m_client still points to its own library.
    rollback();
    m_client = other.m_client;
    m_transaction = std::move(other.m_transaction);
  }
  return *this;
}

void Transaction::commit() {
  if (!m_transaction) return;
  Status st(*m_client);
  m_transaction->commit(&st);
  // Reached only after a successful commit, which has already released the interface; a throw
  // above leaves the handle set for a rollback.
  m_transaction.forget();
}

void Transaction::rollback() noexcept {
  if (!m_transaction) return;
  try {
    // Built inside the try, so that a failure here cannot escape the noexcept function either.
    Status st(*m_client);
    m_transaction->rollback(&st);
    m_transaction.forget();
  } catch (...) {
    // Releasing an active transaction rolls it back.
    m_transaction.reset();
  }
}

}  // namespace db
