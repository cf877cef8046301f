#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "exchange/addressrecord.h"
#include "sync/cardtext.h"

namespace db {
class Connection;
}

namespace carddav {

// The one account a database syncs with. Kept in the database (SYNC_ACCOUNT),
// so that --database and a copy of the file take it along; never the password.
struct SyncAccount {
  QUrl serverUrl;  // what the user gave
  QString user;
  QUrl addressBook;  // the collection chosen, ending in '/'
  // Colon-separated hex SHA-256 of a certificate the user accepted; empty
  // when the system's trust is enough.
  QString pinnedSha256;
  int intervalMinutes = 0;  // 0: sync only when asked
  QByteArray syncToken;     // empty before the first sync
  QDateTime lastSync;       // invalid before the first sync
};

// An address and the card it is synced with: the card's href and ETag, the
// card's text as the server last sent or took it, and the address as it was
// then (as vCard text, written by the address book itself). Both texts are the
// bases of the next three-way merge. A link whose address is gone is a
// tombstone: a local delete the server has not had yet.
struct CardLink {
  qint64 adressId = 0;
  QString href;
  QByteArray etag;
  QByteArray serverCard;
  QByteArray localCard;
};

// A conflict a sync kept the server's value for, until the user decides.
struct LoggedConflict {
  qint64 id = 0;
  qint64 adressId = 0;
  QString addressName;  // as the grid would name the address, for the list
  FieldConflict conflict;
  QDateTime loggedAt;
};

// The account, read outside any sync; none when no account is set up.
std::optional<SyncAccount> readSyncAccount(db::Connection& connection);
// Sets up or changes the account in a transaction of its own. Another
// address book or user than before starts over: the links, tombstones and
// token go, and the next sync is a first one again (matching by UID).
void saveSyncAccount(db::Connection& connection, const SyncAccount& account);
// Removes the account and every link; the addresses stay.
void removeSyncAccount(db::Connection& connection);

// The conflicts waiting for the user, oldest first, at most `limit`.
QList<LoggedConflict> loggedConflicts(db::Connection& connection, int limit = 1000);
// The user keeps the local value: it is written into the address (which the
// next sync then sends), and the entry goes. Nothing happens when the address
// is gone.
void keepLocalValue(db::Connection& connection, qint64 conflictId);
// The user keeps the server's value, which the address already holds.
void dismissConflict(db::Connection& connection, qint64 conflictId);

// One sync's view of the database: one read-write transaction that holds every
// local change the sync makes, committed at the end or not at all. Writes it
// makes are not logged as local changes (the triggers see the transaction's
// context), and the change log is cleared up to where it stood when the
// transaction began, so an edit the user makes meanwhile is synced next time.
class SyncStore {
 public:
  explicit SyncStore(db::Connection& connection);
  ~SyncStore();  // rolls back unless committed
  SyncStore(const SyncStore&) = delete;
  SyncStore& operator=(const SyncStore&) = delete;

  SyncAccount account() const;  // throws SyncError::Local without one
  void setSyncToken(const QByteArray& token);

  // Links.
  std::optional<CardLink> linkOfHref(const QString& href);
  std::optional<CardLink> linkOfAddress(qint64 adressId);
  // Every linked href with its ETag (for a complete listing).
  QHash<QString, QByteArray> linkedHrefs();
  void saveLink(const CardLink& link);  // insert or replace, by address
  void dropLink(qint64 adressId);

  // What changed locally since the last sync: addresses edited, added or
  // deleted (deleted ones have a link but no address any more).
  QList<qint64> changedAddresses();
  // Addresses without a link: all of them before the first sync.
  QList<qint64> unlinkedAddresses();
  // The address whose UID (as an export or this sync wrote it) a card
  // carries, if it is in this database and not linked yet.
  std::optional<qint64> unlinkedAddressOfUid(const QString& uid);
  // The UID an export gives the address, naming this database; a new card
  // for it carries this. Empty for a database without an identity.
  QString uidOf(qint64 adressId) const;

  // Addresses.
  std::optional<exchange::AddressRecord> readAddress(qint64 adressId);
  // The record as the database will hold it: values (contacts' too) cut to
  // their columns, notes to their length, the photo bounded, group names cut. Comparing this
  // with what readAddress gives after a write finds no difference.
  exchange::AddressRecord fitted(const exchange::AddressRecord& record) const;
  qint64 addAddress(const exchange::AddressRecord& record);                   // fitted first; the new key
  void writeAddress(qint64 adressId, const exchange::AddressRecord& record);  // fitted first
  void deleteAddress(qint64 adressId);                                        // with its contacts and extras

  // Keeps the local side of a conflict (the whole local record, so that its
  // value can be taken back later) for the user to decide on.
  void logConflict(qint64 adressId, const FieldConflict& conflict, const exchange::AddressRecord& local);

  // Clears the change log up to its mark, records the time, and commits.
  void commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace carddav
