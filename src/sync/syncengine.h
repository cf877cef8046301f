#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

#include "sync/cardtext.h"
#include "sync/syncstore.h"

namespace db {
class Connection;
}

namespace carddav {

struct SyncReport {
  int received = 0;   // addresses added or changed from the server
  int sent = 0;       // cards added or changed on the server
  int deleted = 0;    // deletes, both ways
  int conflicts = 0;  // fields both sides changed; the server's value kept
  int requests = 0;   // HTTP requests
  double waitedSeconds = 0;  // spent waiting for the server's answers
  // One line per conflict: the address, the field, both values.
  QStringList conflictLines;
  QList<qint64> changedAddresses;  // local addresses the sync added, changed or deleted

  // "12 received, 3 sent, 1 deleted, 1 conflict."
  QString summary() const;
};

// Progress as the sync goes: what it does now, and how far (done of total,
// total 0 while unknown).
using SyncProgress = std::function<void(const QString& what, int done, int total)>;

struct SyncOptions {
  QString password;
  const std::atomic_bool* cancel = nullptr;
  SyncProgress progress;
  int batch = 50;  // cards per multiget
  // How long the server may stay silent. A server's first look at a large
  // address book can take a while (Radicale indexes every card once).
  int timeoutMs = 120000;
};

// One two-way sync of the database's account: the server's changes since the
// last sync come down (sync-collection, or an ETag listing), the local changes
// since then go up, merged into the server's cards, and what both sides
// changed is merged field by field (conflicts keep the server's value and are
// logged). Local changes are applied in one transaction at the end, with the
// new sync token, or not at all; a sync cut off anywhere converges on the next
// run. Throws SyncError.
SyncReport runSync(db::Connection& connection, const SyncOptions& options);

// Sets up the account: discovers the address books from `serverUrl` and takes
// the only one, the one whose URL or name is `book` when given, or the first.
// A certificate the system does not trust is refused (SyncError::Certificate
// with its fingerprint) unless `pinnedSha256` names it. Returns the account
// saved.
SyncAccount setUpSync(db::Connection& connection, const QUrl& serverUrl, const QString& user,
                      const QString& password, const QString& pinnedSha256 = {}, const QString& book = {});

}  // namespace carddav
