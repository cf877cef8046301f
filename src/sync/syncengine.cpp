#include "sync/syncengine.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "exchange/formaterror.h"
#include "sync/carddavclient.h"
#include "sync/httpclient.h"
#include "sync/localcard.h"
#include "sync/syncerror.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

// How often a write that lost a race (412) is merged and tried again before
// the sync gives up on that card until the next run.
constexpr int kWriteAttempts = 3;

// The address as it is here, contacts' titles and second values included:
// the base of the next merge on the local side.
QByteArray localCardOf(const exchange::AddressRecord& record) {
  exchange::AddressRecord plain = record;
  plain.id.reset();
  plain.origin.clear();
  return localCardText(plain);
}

QString nameOf(const exchange::AddressRecord& r) {
  QStringList parts;
  for (exchange::Column c : {exchange::Column::Forename, exchange::Column::Surname}) {
    const QString v = r.text(c).trimmed();
    if (!v.isEmpty()) parts << v;
  }
  if (parts.isEmpty()) return r.text(exchange::Column::Company).trimmed();
  return parts.join(u' ');
}

// A card's href for a UID: the UID's own letters where they are safe in a
// path, so that the server's listing says which address a card is.
QString hrefForUid(const QString& uid) {
  QString name = uid;
  if (name.startsWith(u"urn:uuid:"_s, Qt::CaseInsensitive)) name = name.mid(9);
  QString safe;
  for (QChar c : name) {
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                       c == u'-' || c == u'_' || c == u'.';
    safe += plain ? c : u'_';
  }
  return safe + u".vcf"_s;
}

class SyncRun {
 public:
  SyncRun(db::Connection& connection, const SyncOptions& options)
      : m_options(options), m_store(connection), m_account(m_store.account()),
        m_http(m_account.user, options.password, httpOptions(m_account, options)), m_dav(m_http),
        m_book(m_account.addressBook) {
    m_http.setCancelFlag(options.cancel);
  }

  SyncReport run() {
    progress(QCoreApplication::translate("Sync", "Asking the server for changes"), 0, 0);
    collectRemoteChanges();
    collectLocalChanges();
    receiveChanged();
    receiveRemoved();
    sendLocal();
    progress(QCoreApplication::translate("Sync", "Saving"), 0, 0);
    m_store.setSyncToken(m_token);
    m_store.commit();
    m_report.requests = m_http.requestCount();
    m_report.waitedSeconds = double(m_http.waitedNs()) / 1e9;
    return m_report;
  }

 private:
  static HttpClient::Options httpOptions(const SyncAccount& account, const SyncOptions& options) {
    HttpClient::Options o;
    o.pinnedSha256 = account.pinnedSha256;
    o.timeoutMs = options.timeoutMs;
    return o;
  }

  void progress(const QString& what, int done, int total) {
    if (m_options.progress) m_options.progress(what, done, total);
  }

  void checkCancel() const {
    if (m_options.cancel && m_options.cancel->load())
      throw SyncError(SyncError::Kind::Cancelled, QCoreApplication::translate("Sync", "The sync was cancelled; nothing was changed here."));
  }

  // What the server changed since the stored token: by sync-collection where
  // the server has it, else by comparing every card's ETag with the stored
  // one. A complete listing also tells the cards removed.
  void collectRemoteChanges() {
    QList<RemoteCard> listed;
    QStringList removed;
    bool complete = true;
    if (std::optional<RemoteChanges> changes = m_dav.changesSince(m_book, m_account.syncToken)) {
      listed = changes->changed;
      removed = changes->removed;
      complete = changes->complete;
      m_token = changes->token;
    } else {
      listed = m_dav.listCards(m_book);
    }
    // A complete listing is compared with every link; changes since a token
    // look up only their own, so that a sync costs by the changes.
    QHash<QString, QByteArray> linked;
    if (complete) {
      linked = m_store.linkedHrefs();
    } else {
      for (const RemoteCard& card : std::as_const(listed))
        if (const std::optional<CardLink> link = m_store.linkOfHref(card.href)) linked.insert(card.href, link->etag);
    }
    QSet<QString> seen;
    for (const RemoteCard& card : std::as_const(listed)) {
      seen.insert(card.href);
      const auto it = linked.constFind(card.href);
      // A card the sync itself wrote comes back with the ETag it stored.
      if (it != linked.cend() && !card.etag.isEmpty() && *it == card.etag) continue;
      m_changedHrefs << card.href;
    }
    if (complete) {
      for (auto it = linked.cbegin(); it != linked.cend(); ++it)
        if (!seen.contains(it.key())) removed << it.key();
    }
    removed.removeDuplicates();
    m_removedHrefs = removed;
  }

  void collectLocalChanges() {
    for (qint64 id : m_store.changedAddresses()) m_pendingLocal.insert(id);
    // Before the first sync, and after one cut off, the addresses that never
    // reached the server are not all in the change log.
    if (m_account.syncToken.isEmpty())
      for (qint64 id : m_store.unlinkedAddresses()) m_pendingLocal.insert(id);
  }

  void receiveChanged() {
    const int total = int(m_changedHrefs.size());
    for (qsizetype start = 0; start < m_changedHrefs.size(); start += m_options.batch) {
      checkCancel();
      progress(QCoreApplication::translate("Sync", "Receiving cards"), int(start), total);
      const QStringList batch = m_changedHrefs.mid(start, m_options.batch);
      for (const RemoteCard& card : m_dav.fetchCards(m_book, batch, m_options.batch)) {
        checkCancel();
        receiveCard(card);
      }
    }
  }

  // The server's card as the address book holds it; none for a card that is
  // no vCard (it is left alone on the server and named in the report).
  std::optional<exchange::AddressRecord> serverRecord(const RemoteCard& card) {
    try {
      return m_store.fitted(recordOfCard(card.cardData));
    } catch (const exchange::FormatError& e) {
      m_report.conflictLines << QCoreApplication::translate("Sync", "%1: left out, not a vCard the address book can read (%2)")
                                    .arg(card.href, e.message());
      return std::nullopt;
    }
  }

  void receiveCard(const RemoteCard& card) {
    const std::optional<exchange::AddressRecord> server = serverRecord(card);
    if (!server) return;
    if (const std::optional<CardLink> link = m_store.linkOfHref(card.href)) {
      const std::optional<exchange::AddressRecord> local = m_store.readAddress(link->adressId);
      if (!local) {
        // Deleted here, changed there: the change wins, the address comes back.
        m_store.dropLink(link->adressId);
        m_pendingLocal.remove(link->adressId);
        addFromServer(card, *server);
        return;
      }
      // Only an address the change log names counts as changed here, so
      // that nothing is sent for an address nobody touched.
      const exchange::AddressRecord localBase =
          m_pendingLocal.contains(link->adressId) ? recordOfLocalCard(link->localCard) : *local;
      const exchange::AddressRecord serverBase = m_store.fitted(recordOfCard(link->serverCard));
      merge(link->adressId, *local, localBase, card, *server, serverBase);
      return;
    }
    const QString uid = uidOfCard(card.cardData);
    if (const std::optional<qint64> id = uid.isEmpty() ? std::nullopt : m_store.unlinkedAddressOfUid(uid)) {
      // A card of an address of this database (an export taken to a phone,
      // or a sync cut off after its upload): both sides count as changed
      // since nothing, so what only one side holds is kept and what both hold
      // differently is a conflict.
      const std::optional<exchange::AddressRecord> local = m_store.readAddress(*id);
      if (local) {
        merge(*id, *local, exchange::AddressRecord{}, card, *server, exchange::AddressRecord{});
        return;
      }
    }
    addFromServer(card, *server);
  }

  void addFromServer(const RemoteCard& card, const exchange::AddressRecord& server) {
    const qint64 id = m_store.addAddress(server);
    m_store.saveLink({id, card.href, card.etag, card.cardData, localCardOf(server)});
    m_report.changedAddresses << id;
    ++m_report.received;
  }

  // Both sides of one address, merged; what the server's card must take is
  // sent at once, with the ETag just read, and a race lost to another client
  // is read again and merged again.
  void merge(qint64 id, const exchange::AddressRecord& local, const exchange::AddressRecord& localBase,
             RemoteCard card, exchange::AddressRecord server, exchange::AddressRecord serverBase) {
    m_pendingLocal.remove(id);
    for (int attempt = 1;; ++attempt) {
      const MergedRecord merged = mergeRecords(localBase, local, serverBase, server);
      QByteArray text = card.cardData;
      QByteArray etag = card.etag;
      if (merged.localChanges) {
        text = mergeIntoCard(card.cardData, server, merged.record);
        const PutResult put = m_dav.putCard(m_book, card.href, text, card.etag);
        if (put.preconditionFailed) {
          if (attempt >= kWriteAttempts) throw raceLost(card.href);
          std::optional<RemoteCard> again = fetchOne(card.href);
          if (!again) throw raceLost(card.href);
          std::optional<exchange::AddressRecord> againRecord = serverRecord(*again);
          if (!againRecord) return;
          serverBase = server;
          server = *againRecord;
          card = *again;
          continue;
        }
        etag = put.etag;
        ++m_report.sent;
      }
      for (const FieldConflict& c : merged.conflicts) {
        m_store.logConflict(id, c, local);
        ++m_report.conflicts;
        m_report.conflictLines << QCoreApplication::translate("Sync", "%1: %2 is \"%3\" here and \"%4\" on the server; the server's value "
                                     "was kept")
                                      .arg(nameOf(local), c.field, c.local, c.server);
      }
      if (merged.serverChanges) {
        m_store.writeAddress(id, merged.record);
        m_report.changedAddresses << id;
        ++m_report.received;
      }
      // The local base is what the address holds now, to the byte: the
      // merged record as written (cut to its columns), or the address as it was.
      m_store.saveLink(
          {id, card.href, etag, text, localCardOf(merged.serverChanges ? m_store.fitted(merged.record) : local)});
      return;
    }
  }

  SyncError raceLost(const QString& href) const {
    return SyncError(SyncError::Kind::Refused,
                     QCoreApplication::translate("Sync", "The card %1 kept changing on the server while it was being sent; the next sync "
                        "tries again.")
                         .arg(href));
  }

  std::optional<RemoteCard> fetchOne(const QString& href) {
    const QList<RemoteCard> cards = m_dav.fetchCards(m_book, {href}, 1);
    if (cards.isEmpty()) return std::nullopt;
    return cards.first();
  }

  void receiveRemoved() {
    int done = 0;
    for (const QString& href : std::as_const(m_removedHrefs)) {
      checkCancel();
      progress(QCoreApplication::translate("Sync", "Removing deleted cards"), done++, int(m_removedHrefs.size()));
      const std::optional<CardLink> link = m_store.linkOfHref(href);
      if (!link) continue;
      const std::optional<exchange::AddressRecord> local = m_store.readAddress(link->adressId);
      if (!local) {
        m_store.dropLink(link->adressId);  // deleted on both sides
        m_pendingLocal.remove(link->adressId);
        continue;
      }
      if (m_pendingLocal.contains(link->adressId)) {
        // Changed here, deleted there: the change wins and goes up again as
        // the card the server last had, with the change merged in.
        m_pendingLocal.remove(link->adressId);
        const QByteArray text = mergeIntoCard(link->serverCard, recordOfLocalCard(link->localCard), *local);
        const PutResult put = m_dav.putCard(m_book, href, text, {});
        if (put.preconditionFailed) throw raceLost(href);
        m_store.saveLink({link->adressId, href, put.etag, text, localCardOf(*local)});
        ++m_report.sent;
        continue;
      }
      m_store.deleteAddress(link->adressId);
      m_store.dropLink(link->adressId);
      m_report.changedAddresses << link->adressId;
      ++m_report.deleted;
    }
  }

  void sendLocal() {
    QList<qint64> ids(m_pendingLocal.cbegin(), m_pendingLocal.cend());
    std::sort(ids.begin(), ids.end());
    int done = 0;
    for (qint64 id : std::as_const(ids)) {
      checkCancel();
      progress(QCoreApplication::translate("Sync", "Sending changes"), done++, int(ids.size()));
      const std::optional<CardLink> link = m_store.linkOfAddress(id);
      const std::optional<exchange::AddressRecord> local = m_store.readAddress(id);
      if (!local) {
        if (link) sendDelete(*link);
        continue;
      }
      if (link)
        sendChange(*link, *local);
      else
        sendNew(id, *local);
    }
  }

  void sendDelete(const CardLink& link) {
    if (m_dav.deleteCard(m_book, link.href, link.etag)) {
      m_store.dropLink(link.adressId);
      ++m_report.deleted;
      return;
    }
    // Changed on the server meanwhile: the change wins over the delete.
    m_store.dropLink(link.adressId);
    if (const std::optional<RemoteCard> card = fetchOne(link.href)) {
      if (const std::optional<exchange::AddressRecord> server = serverRecord(*card))
        addFromServer(*card, *server);
    }
  }

  void sendChange(const CardLink& link, const exchange::AddressRecord& local) {
    const exchange::AddressRecord localBase = recordOfLocalCard(link.localCard);
    if (sameAddress(localBase, local)) return;  // changed and changed back
    const QByteArray text = mergeIntoCard(link.serverCard, localBase, local);
    const PutResult put = m_dav.putCard(m_book, link.href, text, link.etag);
    if (put.preconditionFailed) {
      // Another client wrote in between: its card is read and merged.
      const std::optional<RemoteCard> card = fetchOne(link.href);
      if (!card) {
        // Deleted there meanwhile: the change goes up as a new card.
        const PutResult again = m_dav.putCard(m_book, link.href, text, {});
        if (again.preconditionFailed) throw raceLost(link.href);
        m_store.saveLink({link.adressId, link.href, again.etag, text, localCardOf(local)});
        ++m_report.sent;
        return;
      }
      const std::optional<exchange::AddressRecord> server = serverRecord(*card);
      if (!server) return;
      merge(link.adressId, local, localBase, *card, *server, m_store.fitted(recordOfCard(link.serverCard)));
      return;
    }
    m_store.saveLink({link.adressId, link.href, put.etag, text, localCardOf(local)});
    ++m_report.sent;
  }

  void sendNew(qint64 id, const exchange::AddressRecord& local) {
    const QString uid = m_store.uidOf(id);
    const QString href = m_dav.hrefOf(m_book, hrefForUid(uid.isEmpty() ? u"brisvane-%1"_s.arg(id) : uid));
    const QByteArray text = newCard(local, uid);
    const PutResult put = m_dav.putCard(m_book, href, text, {});
    if (put.preconditionFailed) {
      // The card is there already: a sync cut off after sending it.
      if (const std::optional<RemoteCard> card = fetchOne(href)) {
        if (const std::optional<exchange::AddressRecord> server = serverRecord(*card))
          merge(id, local, exchange::AddressRecord{}, *card, *server, exchange::AddressRecord{});
        return;
      }
      throw raceLost(href);
    }
    m_store.saveLink({id, href, put.etag, text, localCardOf(local)});
    ++m_report.sent;
  }

  const SyncOptions& m_options;
  SyncStore m_store;
  SyncAccount m_account;
  HttpClient m_http;
  CardDavClient m_dav;
  QUrl m_book;
  QByteArray m_token;
  QStringList m_changedHrefs;
  QStringList m_removedHrefs;
  QSet<qint64> m_pendingLocal;
  SyncReport m_report;
};

}  // namespace

QString SyncReport::summary() const {
  return QCoreApplication::translate("Sync", "%1 received, %2 sent, %3 deleted, %n conflict(s).", nullptr,
                                     conflicts)
      .arg(received)
      .arg(sent)
      .arg(deleted);
}

SyncReport runSync(db::Connection& connection, const SyncOptions& options) {
  SyncRun run(connection, options);
  return run.run();
}

SyncAccount setUpSync(db::Connection& connection, const QUrl& serverUrl, const QString& user,
                      const QString& password, const QString& pinnedSha256, const QString& book) {
  HttpClient::Options o;
  o.pinnedSha256 = pinnedSha256;
  HttpClient http(user, password, o);
  CardDavClient dav(http);
  const QList<AddressBookInfo> books = dav.discover(serverUrl);
  if (books.isEmpty())
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("Sync", "The server %1 offers no address book to user %2.")
                        .arg(serverUrl.toDisplayString(QUrl::RemoveUserInfo), user));
  const AddressBookInfo* chosen = &books.first();
  if (!book.isEmpty()) {
    const auto it = std::find_if(books.cbegin(), books.cend(), [&book](const AddressBookInfo& b) {
      return b.displayName == book || b.url.toString() == book || b.url.path() == book;
    });
    if (it == books.cend()) {
      QStringList names;
      for (const AddressBookInfo& b : books) names << (b.displayName.isEmpty() ? b.url.path() : b.displayName);
      throw SyncError(SyncError::Kind::Protocol,
                      QCoreApplication::translate("Sync", "The server has no address book \"%1\"; it has: %2.")
                          .arg(book, names.join(u", "_s)));
    }
    chosen = &*it;
  }
  SyncAccount account = readSyncAccount(connection).value_or(SyncAccount{});
  account.serverUrl = serverUrl;
  account.user = user;
  account.addressBook = chosen->url;
  account.pinnedSha256 = pinnedSha256;
  saveSyncAccount(connection, account);
  return readSyncAccount(connection).value_or(account);
}

}  // namespace carddav
