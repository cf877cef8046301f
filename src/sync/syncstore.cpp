/*
 * Keeps the state of the sync in the database: the account's row, the links between addresses and
 * server cards, the change log and the logged conflicts. The free functions each work in a short
 * transaction of their own, while a SyncStore does its work in one snapshot transaction. Its
 * constructor marks that transaction as the sync's, locks the account's row and notes where the
 * change log ends. Links, addresses and conflicts are then read and written in it until commit()
 * clears the log up to that mark and makes all of it lasting. A store destroyed without commit()
 * rolls everything back.
 */
#include "sync/syncstore.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <algorithm>
#include <functional>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "sync/localcard.h"
#include "sync/storedaddresses.h"
#include "sync/storedtext.h"
#include "sync/syncerror.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

// Another transaction holds an uncommitted change of the row, or committed
// one after this transaction began.
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
// Firebird reports an update conflict under this general code too, so it need not mean a true
// deadlock.
constexpr long kDeadlock = 335544336;

// Longest href and ETag a link keeps (the columns' lengths).
constexpr qsizetype kMaxHref = 1000;
constexpr qsizetype kMaxEtag = 1000;
// A token beyond this is dropped by setSyncToken(), where an href or ETag beyond its limit ends in
// an error.
constexpr qsizetype kMaxToken = 2000;
// Counted on the percent-encoded URL, which is the form stored.
constexpr qsizetype kMaxUrl = 2000;
constexpr qsizetype kMaxUser = 255;
constexpr qsizetype kMaxPin = 95;  // 32 bytes as hex pairs with colons
// Captions and keys beyond these two limits are cut, not refused.
constexpr int kMaxFieldCaption = 100;
constexpr int kMaxFieldKey = 31;
// The server's SQLCODE for a duplicate in a unique key.
constexpr int kUniqueViolation = -803;
// The most a stored card or value is read back with; a card beyond it could
// not have come through the client's limits.
constexpr qsizetype kMaxStoredText = 64 * 1024 * 1024;

// Converts to UTC first, so 14:30 at UTC+2 is written as 12:30:00. Fractions of a second are
// dropped.
QString timestampText(const QDateTime& time) { return time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s); }

// Reads back what timestampText() wrote and the database cast to text. The first 19 characters end
// at the seconds, so a fraction behind them does not upset the format. Empty text gives an invalid
// time.
QDateTime timestampOf(const QString& text) {
  if (text.isEmpty()) return {};
  QDateTime t = QDateTime::fromString(text.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
  // This keeps the clock reading and only labels it as UTC; toUTC() would shift it by the local
  // offset.
  t.setTimeZone(QTimeZone::utc());
  return t;
}

// Hrefs are kept as ASCII: bytes beyond it (a server that sends them raw) and
// blanks travel percent-encoded, which names the same resource.
QString storedHref(const QString& href) {
  // Works on the UTF-8 bytes, so one character can become several escapes: "ü" turns into %C3%BC
  // and a blank into %20. A "%" passes unchanged, so an href that is already encoded stays the
  // same and can go through here again.
  const QByteArray utf8 = href.toUtf8();
  QByteArray out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    // Below 0x10 the hex number has one digit and is padded, so a tab becomes %09.
    if (c <= 0x20 || c >= 0x7F)
      out += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
    else
      out += ch;
  }
  // The limit applies to the encoded form, where a byte may take three characters: 400 times "ü"
  // is 800 bytes and 2400 characters. A shortened href would name another resource, so it is
  // refused.
  if (out.size() > kMaxHref)
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("carddav",
                                                "The server named a card with an address longer "
                                                "than %1 characters: %2…")
                        .arg(kMaxHref)
                        .arg(QString::fromLatin1(out.left(80))));
  return QString::fromLatin1(out);
}

// Refuses a tag that is too long instead of cutting it, since a cut tag would no longer equal the
// server's.
QString storedEtag(const QByteArray& etag) {
  const QString text = QString::fromUtf8(etag);
  if (text.size() > kMaxEtag)
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("carddav",
                                                "The server gave a card a version tag longer than "
                                                "%1 characters.")
                        .arg(kMaxEtag));
  return text;
}

// The view carries the length, so the bytes need no closing zero. Callers pass text that has gone
// through validUtf8() or toUtf8().
void bindUtf8(db::PreparedStatement& s, unsigned index, const QByteArray& utf8) {
  s.setUtf8(index, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// One sync of a database at a time: the account's row is locked for the
// whole sync, so that a second one (another window, a script) stops before it
// asks the server anything, rather than sending the same cards again and then
// failing on the first's links at its commit.
bool heldByOther(const db::DatabaseError& e) {
  return e.gdsCode() == kLockConflict || e.gdsCode() == kUpdateConflict || e.gdsCode() == kDeadlock;
}

// Must run in the transaction that does the sync's work, because the lock lasts as long as that
// transaction. Database errors other than a held row are passed on as they are.
void lockAccount(db::Connection& connection, db::Transaction& transaction) {
  try {
    db::PreparedStatement s(connection, transaction, u"SELECT ONLY_ROW FROM SYNC_ACCOUNT WITH LOCK"_s);
    s.open();
    // Firebird locks a row as it is fetched, so the loop is needed although it uses no value.
    // Without an account there is no row to lock, and account() then throws.
    while (s.fetch()) {
    }
    s.close();
  } catch (const db::DatabaseError& e) {
    if (!heldByOther(e)) throw;
    throw SyncError(SyncError::Kind::Local,
                    QCoreApplication::translate("carddav",
                                                "Another sync of this address book is running or has just "
                                                "ended; nothing was changed. Sync again when it is done."));
  }
}

// The account cannot change under a running sync, which holds its row.
SyncError accountInUse() {
  return SyncError(SyncError::Kind::Local,
                   QCoreApplication::translate("carddav",
                                               "A sync of this address book is running; the account can be "
                                               "changed when it has ended."));
}

// For a sync whose constructor found no account row.
SyncError noAccount() {
  return SyncError(SyncError::Kind::Local,
                   QCoreApplication::translate("carddav",
                                               "No sync account is set up for this address book. "
                                               "Set one up with File → Sync → Account…"));
}

// Sets a variable in Firebird's USER_TRANSACTION namespace, which belongs to this transaction
// alone and ends with it. It has to be set before the first address is written. keepLocalValue()
// goes without it so that its change is logged.
void setSyncContext(db::Connection& connection, db::Transaction& transaction) {
  db::PreparedStatement s(
      connection, transaction,
      u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'BRISVANE_SYNC', '1') FROM RDB$DATABASE"_s);
  s.execute();
}

// Reads in the caller's transaction, so that a caller about to replace the row, or one that has
// locked it, sees it in the same state. Without a row the result is empty.
std::optional<SyncAccount> accountIn(db::Connection& connection, db::Transaction& transaction) {
  // The columns are read by position below, so their order here and the indexes 0 to 6 must change
  // together.
  db::PreparedStatement s(connection, transaction,
                          u"SELECT SERVER_URL, USER_NAME, ADDRESS_BOOK, PINNED_SHA256, INTERVAL_MINUTES, "
                          "SYNC_TOKEN, CAST(LAST_SYNC AS VARCHAR(30)) FROM SYNC_ACCOUNT"_s);
  s.open();
  std::optional<SyncAccount> account;
  if (s.fetch()) {
    SyncAccount a;
    a.serverUrl = QUrl(s.text(0));
    a.user = s.text(1);
    a.addressBook = QUrl(s.text(2));
    a.pinnedSha256 = s.text(3);
    a.intervalMinutes = static_cast<int>(s.integer(4));
    a.syncToken = s.text(5).toUtf8();
    a.lastSync = timestampOf(s.text(6));
    account = a;
  }
  s.close();
  return account;
}

// For statements that run once. The key, when given, is bound to the first parameter, so it must
// be passed exactly when the SQL has a "?".
void execute(db::Connection& connection, db::Transaction& transaction, const QString& sql,
             std::optional<qint64> key = std::nullopt) {
  db::PreparedStatement s(connection, transaction, sql);
  if (key) s.setInteger(0, *key);
  s.execute();
}

// Gives "Meier, Anna" when both names are there, "Anna" when only the forename is, and the company
// when neither is. Names of blanks alone count as missing.
QString addressName(const QString& surname, const QString& forename, const QString& company) {
  const QString s = surname.trimmed();
  const QString f = forename.trimmed();
  QString name = s.isEmpty() || f.isEmpty() ? s + f : s + u", "_s + f;
  return name.isEmpty() ? company.trimmed() : name;
}

}  // namespace

// --- The account -----------------------------------------------------------

std::optional<SyncAccount> readSyncAccount(db::Connection& connection) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadOnly);
  std::optional<SyncAccount> account = accountIn(connection, transaction);
  transaction.commit();
  return account;
}

// The token and the time of the last sync in `account` are ignored: the stored ones are kept for
// the same book and cleared for another. The try spans the whole body, the commit included, so a
// row held by a sync is reported as accountInUse() whichever statement runs into it.
void saveSyncAccount(db::Connection& connection, const SyncAccount& account) try {
  const QString server = account.serverUrl.toString(QUrl::FullyEncoded);
  const QString book = account.addressBook.toString(QUrl::FullyEncoded);
  const QString& pin = account.pinnedSha256;
  // An empty fingerprint passes and means that no certificate is pinned. Upper and lower case
  // digits are both accepted.
  const bool pinFits = pin.size() <= kMaxPin && std::all_of(pin.begin(), pin.end(), [](QChar ch) {
                         return ch.isDigit() || (ch.toUpper() >= u'A' && ch.toUpper() <= u'F') || ch == u':';
                       });
  if (!pinFits) {
    throw SyncError(SyncError::Kind::Local,
                    QCoreApplication::translate("carddav",
                                                "The certificate's fingerprint must be hexadecimal "
                                                "SHA-256, pairs separated by colons."));
  }
  // Checked before the transaction starts. The lengths are those of the encoded URLs, so a "ü" in
  // a path counts as six characters.
  if (server.size() > kMaxUrl || book.size() > kMaxUrl || account.user.size() > kMaxUser) {
    throw SyncError(SyncError::Kind::Local,
                    QCoreApplication::translate("carddav",
                                                "The server's address may have at most %1 characters, "
                                                "the user name at most %2.")
                        .arg(kMaxUrl)
                        .arg(kMaxUser));
  }
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  const std::optional<SyncAccount> before = accountIn(connection, transaction);
  // Only the host of the server's URL counts, so another path there keeps the links as long as
  // book and user are the same. A new fingerprint or interval keeps them too. The first save has
  // no row before it and counts as another book.
  const bool sameBook = before && before->addressBook == account.addressBook &&
                        before->user == account.user && before->serverUrl.host() == account.serverUrl.host();
  if (!sameBook) {
    // Links to another book's cards mean nothing here, and what changed
    // before is sent by the first sync anyway.
    execute(connection, transaction, u"DELETE FROM SYNC_CARD"_s);
    execute(connection, transaction, u"DELETE FROM SYNC_CHANGE"_s);
  }
  // ONLY_ROW is always 1 here and is what MATCHING compares, so a second save replaces the row
  // instead of adding one.
  db::PreparedStatement s(
      connection, transaction,
      u"UPDATE OR INSERT INTO SYNC_ACCOUNT (ONLY_ROW, SERVER_URL, USER_NAME, ADDRESS_BOOK, PINNED_SHA256, "
      "INTERVAL_MINUTES, SYNC_TOKEN, LAST_SYNC) VALUES (1, ?, ?, ?, ?, ?, ?, CAST(? AS VARCHAR(30))) "
      "MATCHING (ONLY_ROW)"_s);
  s.setText(0, server);
  s.setText(1, account.user);
  s.setText(2, book);
  s.setText(3, account.pinnedSha256);
  // A negative interval is stored as 0.
  s.setInteger(4, std::max(account.intervalMinutes, 0));
  // A token describes the state of one book and would be wrong for another. sameBook is true only
  // when there was a row, so `before` can be read here.
  if (sameBook && !before->syncToken.isEmpty())
    s.setText(5, QString::fromUtf8(before->syncToken));
  else
    s.setNull(5);
  if (sameBook && before->lastSync.isValid())
    s.setText(6, timestampText(before->lastSync));
  else
    s.setNull(6);
  s.execute();
  transaction.commit();
} catch (const db::DatabaseError& e) {
  if (!heldByOther(e)) throw;
  throw accountInUse();
}

// Links, log and account go in one transaction, so no link outlives its account. A running sync
// holds the account's row, so the last delete cannot get past it, and the lock error becomes
// accountInUse().
void removeSyncAccount(db::Connection& connection) try {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  execute(connection, transaction, u"DELETE FROM SYNC_CARD"_s);
  execute(connection, transaction, u"DELETE FROM SYNC_CHANGE"_s);
  execute(connection, transaction, u"DELETE FROM SYNC_ACCOUNT"_s);
  transaction.commit();
} catch (const db::DatabaseError& e) {
  if (!heldByOther(e)) throw;
  throw accountInUse();
}

// --- Conflicts ---------------------------------------------------------------

QList<LoggedConflict> loggedConflicts(db::Connection& connection, int limit) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadOnly);
  QList<LoggedConflict> found;
  {
    // The statements live in this block so that they are gone before their transaction commits.
    const QString piece = pieceType();
    // Each long text comes as its first piece and its full length, from which readRest() completes
    // it. The LEFT JOIN keeps a conflict whose address no longer exists; its name is then empty.
    // The oldest conflicts come first.
    db::PreparedStatement s(
        connection, transaction,
        u"SELECT FIRST ? C.CONFLICTID, C.ADRESSID, C.FIELD_KEY, C.FIELD, "
        "CAST(SUBSTRING(C.LOCAL_VALUE FROM 1 FOR %1) AS %2), CHAR_LENGTH(C.LOCAL_VALUE), "
        "CAST(SUBSTRING(C.SERVER_VALUE FROM 1 FOR %1) AS %2), CHAR_LENGTH(C.SERVER_VALUE), "
        "CAST(C.LOGGED_AT AS VARCHAR(30)), A.SURNAME, A.FORENAME, A.COMPANY "
        "FROM SYNC_CONFLICT C LEFT JOIN ADRESS A ON A.ADRESSID = C.ADRESSID ORDER BY C.CONFLICTID"_s
            .arg(kTextPiece)
            .arg(piece));
    StoredText localValue(connection, transaction, u"SYNC_CONFLICT"_s, u"CONFLICTID"_s, u"LOCAL_VALUE"_s);
    StoredText serverValue(connection, transaction, u"SYNC_CONFLICT"_s, u"CONFLICTID"_s, u"SERVER_VALUE"_s);
    // Firebird refuses a negative FIRST; with 0 the list is empty.
    s.setInteger(0, std::max(limit, 0));
    s.open();
    while (s.fetch()) {
      LoggedConflict c;
      c.id = s.integer(0);
      c.adressId = s.integer(1);
      c.conflict.key = s.text(2);
      c.conflict.field = s.text(3);
      // A NULL text has a NULL length, which is taken as 0.
      c.conflict.local = QString::fromUtf8(
          localValue.readRest(c.id, s.text(4).toUtf8(), s.isNull(5) ? 0 : s.integer(5), kMaxStoredText));
      c.conflict.server = QString::fromUtf8(
          serverValue.readRest(c.id, s.text(6).toUtf8(), s.isNull(7) ? 0 : s.integer(7), kMaxStoredText));
      c.loggedAt = timestampOf(s.text(8));
      c.addressName = addressName(s.text(9), s.text(10), s.text(11));
      found << c;
    }
    s.close();
  }
  transaction.commit();
  return found;
}

// Puts one field back to the local value it had when the conflict was logged, then drops the
// conflict. The value comes from the whole local card stored with the conflict, not from the value
// text shown to the user. When the conflict or its address is gone, it returns without writing
// anything.
void keepLocalValue(db::Connection& connection, qint64 conflictId) {
  // Not the sync's transaction: the change is logged, and the next sync
  // sends it.
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  {
    db::PreparedStatement s(connection, transaction,
                            u"SELECT ADRESSID, FIELD_KEY, CAST(SUBSTRING(LOCAL_CARD FROM 1 FOR %1) AS %2), "
                            u"CHAR_LENGTH(LOCAL_CARD) "
                            "FROM SYNC_CONFLICT WHERE CONFLICTID = ?"_s.arg(kTextPiece)
                                .arg(pieceType()));
    s.setInteger(0, conflictId);
    s.open();
    if (!s.fetch()) return;
    const qint64 adressId = s.integer(0);
    const QString key = s.text(1);
    const QByteArray first = s.text(2).toUtf8();
    const qint64 length = s.isNull(3) ? 0 : s.integer(3);
    s.close();
    StoredText card(connection, transaction, u"SYNC_CONFLICT"_s, u"CONFLICTID"_s, u"LOCAL_CARD"_s);
    const exchange::AddressRecord local =
        recordOfLocalCard(card.readRest(conflictId, first, length, kMaxStoredText));
    StoredAddresses addresses(connection, transaction);
    std::optional<exchange::AddressRecord> current = addresses.read(adressId);
    if (!current) return;
    // Only the field named by the key is taken over, into the address as it is now, so edits made
    // to other fields since the sync survive.
    takeField(*current, local, key);
    addresses.write(adressId, *current);
    // In the same transaction as the write, so the conflict disappears only together with the
    // change that settles it.
    execute(connection, transaction, u"DELETE FROM SYNC_CONFLICT WHERE CONFLICTID = ?"_s, conflictId);
  }
  transaction.commit();
}

// Removes the log entry alone; the address keeps the value it has. An id that is no longer there
// deletes nothing and is no error.
void dismissConflict(db::Connection& connection, qint64 conflictId) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  execute(connection, transaction, u"DELETE FROM SYNC_CONFLICT WHERE CONFLICTID = ?"_s, conflictId);
  transaction.commit();
}

// --- One sync's store ----------------------------------------------------------

struct SyncStore::Impl {
  // A snapshot transaction sees the database as it was at its start, so addresses edited elsewhere
  // during a long sync do not change under it.
  Impl(db::Connection& c)
      : connection(c), transaction(db::Transaction::start(c, db::Transaction::Kind::SnapshotWrite)) {}

  // Prepares a statement on first use and returns the same one afterwards. `sql` is ignored once
  // the slot is filled, so a slot must be given the same text at each call.
  db::PreparedStatement& statement(std::unique_ptr<db::PreparedStatement>& s, const QString& sql) {
    if (!s) s = std::make_unique<db::PreparedStatement>(connection, transaction, sql);
    return *s;
  }
  std::optional<CardLink> link(std::unique_ptr<db::PreparedStatement>& s, const QString& where,
                               const std::function<void(db::PreparedStatement&)>& bind);
  // Drops what was prepared in the transaction, and so has to run before the transaction ends.
  // Running it twice does no harm, as happens when the destructor follows commit(). A new
  // statement or text member must be added here too.
  void release() noexcept {
    addresses.reset();
    serverCard.reset();
    localCard.reset();
    conflictText.clear();
    linkByHref.reset();
    linkByAddress.reset();
    saveLinkStatement.reset();
    dropOtherHref.reset();
    dropLinkStatement.reset();
    insertConflict.reset();
  }

  db::Connection& connection;
  // Declared before the statements, since C++ destroys members in reverse order and they must go
  // first.
  db::Transaction transaction;
  // Empty when no account is set up. setSyncToken() keeps this copy in step with the row.
  std::optional<SyncAccount> account;
  // The change log's last entry when the sync began: what it holds up to
  // there is done when the sync commits, what comes after is the next one's.
  qint64 mark = 0;
  // These readers and writers are made in the constructor; the statements further down are
  // prepared when first needed.
  std::unique_ptr<StoredAddresses> addresses;
  std::unique_ptr<StoredText> serverCard;
  std::unique_ptr<StoredText> localCard;
  std::vector<std::unique_ptr<StoredText>> conflictText;  // local value, server value, local card
  std::unique_ptr<db::PreparedStatement> linkByHref;
  std::unique_ptr<db::PreparedStatement> linkByAddress;
  std::unique_ptr<db::PreparedStatement> saveLinkStatement;
  std::unique_ptr<db::PreparedStatement> dropOtherHref;
  std::unique_ptr<db::PreparedStatement> dropLinkStatement;
  std::unique_ptr<db::PreparedStatement> insertConflict;
};

// The shared body of both look-ups: `where` completes the select and `bind` fills its one
// parameter. Each caller has its own slot because the SQL differs.
std::optional<CardLink> SyncStore::Impl::link(std::unique_ptr<db::PreparedStatement>& s, const QString& where,
                                              const std::function<void(db::PreparedStatement&)>& bind) {
  const QString piece = pieceType();
  db::PreparedStatement& select = statement(
      s,
      u"SELECT ADRESSID, HREF, ETAG, CAST(SUBSTRING(SERVER_CARD FROM 1 FOR %1) AS %2), "
      u"CHAR_LENGTH(SERVER_CARD), "
      "CAST(SUBSTRING(LOCAL_CARD FROM 1 FOR %1) AS %2), CHAR_LENGTH(LOCAL_CARD) FROM SYNC_CARD WHERE "_s
              .arg(kTextPiece)
              .arg(piece) +
          where);
  bind(select);
  select.open();
  // Closed here as well, because the statement is kept and opened again for the next look-up.
  if (!select.fetch()) {
    select.close();
    return std::nullopt;
  }
  CardLink l;
  l.adressId = select.integer(0);
  l.href = select.text(1);
  l.etag = select.text(2).toUtf8();
  const QByteArray server = select.text(3).toUtf8();
  const qint64 serverLength = select.isNull(4) ? 0 : select.integer(4);
  const QByteArray local = select.text(5).toUtf8();
  const qint64 localLength = select.isNull(6) ? 0 : select.integer(6);
  select.close();
  // The rest of a card is found by ADRESSID, the key both readers were made with, whichever column
  // the look-up used.
  l.serverCard = serverCard->readRest(l.adressId, server, serverLength, kMaxStoredText);
  l.localCard = localCard->readRest(l.adressId, local, localLength, kMaxStoredText);
  return l;
}

// The order matters: the transaction is marked before anything is written, and the account is read
// only once its row is locked. A row held elsewhere ends the constructor with a SyncError.
SyncStore::SyncStore(db::Connection& connection) : d(std::make_unique<Impl>(connection)) {
  setSyncContext(connection, d->transaction);
  lockAccount(connection, d->transaction);
  d->account = accountIn(connection, d->transaction);
  {
    db::PreparedStatement last(connection, d->transaction, u"SELECT MAX(CHANGE_NO) FROM SYNC_CHANGE"_s);
    last.open();
    // MAX over an empty log still returns one row, holding NULL; the mark then stays 0.
    if (last.fetch() && !last.isNull(0)) d->mark = last.integer(0);
    last.close();
  }
  d->addresses = std::make_unique<StoredAddresses>(connection, d->transaction);
  d->serverCard = std::make_unique<StoredText>(connection, d->transaction, u"SYNC_CARD"_s, u"ADRESSID"_s,
                                               u"SERVER_CARD"_s);
  d->localCard = std::make_unique<StoredText>(connection, d->transaction, u"SYNC_CARD"_s, u"ADRESSID"_s,
                                              u"LOCAL_CARD"_s);
  // logConflict() uses these by index, so the order must stay local value, server value, local
  // card.
  for (const QString& column : {u"LOCAL_VALUE"_s, u"SERVER_VALUE"_s, u"LOCAL_CARD"_s})
    d->conflictText.push_back(std::make_unique<StoredText>(connection, d->transaction, u"SYNC_CONFLICT"_s,
                                                           u"CONFLICTID"_s, column));
}

// A store dropped before commit(), for example when an error passes through, leaves the database
// as it was.
SyncStore::~SyncStore() {
  d->release();
  d->transaction.rollback();
}

SyncAccount SyncStore::account() const {
  // The constructor accepts a database without an account; the error comes when the account is
  // first asked for.
  if (!d->account) throw noAccount();
  return *d->account;
}

void SyncStore::setSyncToken(const QByteArray& token) {
  if (!d->account) throw noAccount();
  // A token that validUtf8() had to alter is no longer the one the server gave, so it is dropped
  // like one that is too long.
  const QByteArray valid = validUtf8(token);
  // A token beyond the column is not kept: the next sync then lists the
  // book, which costs more but loses nothing.
  const bool keep = !valid.isEmpty() && valid == token && QString::fromUtf8(valid).size() <= kMaxToken;
  // No WHERE is needed, since the table holds a single row.
  db::PreparedStatement s(d->connection, d->transaction, u"UPDATE SYNC_ACCOUNT SET SYNC_TOKEN = ?"_s);
  if (keep)
    bindUtf8(s, 0, valid);
  else
    s.setNull(0);
  s.execute();
  d->account->syncToken = keep ? valid : QByteArray();
}

// Encodes the href just as saveLink() does, so the raw and the encoded spelling find the same
// link. An href beyond the limit throws here too.
std::optional<CardLink> SyncStore::linkOfHref(const QString& href) {
  const QString stored = storedHref(href);
  return d->link(d->linkByHref, u"HREF = ?"_s, [&stored](db::PreparedStatement& s) { s.setText(0, stored); });
}

std::optional<CardLink> SyncStore::linkOfAddress(qint64 adressId) {
  return d->link(d->linkByAddress, u"ADRESSID = ?"_s,
                 [adressId](db::PreparedStatement& s) { s.setInteger(0, adressId); });
}

// The keys are hrefs in their stored, encoded form; an href from elsewhere must be in that form to
// be found.
QHash<QString, QByteArray> SyncStore::linkedHrefs() {
  QHash<QString, QByteArray> hrefs;
  db::PreparedStatement s(d->connection, d->transaction, u"SELECT HREF, ETAG FROM SYNC_CARD"_s);
  s.open();
  while (s.fetch()) hrefs.insert(s.text(0), s.text(1).toUtf8());
  s.close();
  return hrefs;
}

// Adds the address's link or replaces the one it has. The checks of href and ETag come first, so
// one that is too long throws before anything is written.
void SyncStore::saveLink(const CardLink& link) {
  const QString href = storedHref(link.href);
  const QString etag = storedEtag(link.etag);
  // The first piece goes in with the row and the others are appended afterwards. This counts on
  // textPieces() giving at least one piece, even for an empty card.
  const QList<QByteArray> server = textPieces(validUtf8(link.serverCard));
  const QList<QByteArray> local = textPieces(validUtf8(link.localCard));
  const QString piece = pieceType();
  db::PreparedStatement& s = d->statement(
      d->saveLinkStatement,
      u"UPDATE OR INSERT INTO SYNC_CARD (ADRESSID, HREF, ETAG, SERVER_CARD, LOCAL_CARD) VALUES (?, ?, ?, "
      "CAST(? AS %1), CAST(? AS %1)) MATCHING (ADRESSID)"_s.arg(piece));
  s.setInteger(0, link.adressId);
  s.setText(1, href);
  if (link.etag.isEmpty())
    s.setNull(2);
  else
    s.setText(2, etag);
  bindUtf8(s, 3, server.first());
  bindUtf8(s, 4, local.first());
  try {
    s.execute();
  } catch (const db::DatabaseError& e) {
    // If the href is linked to address 7 and is now saved for 9, the unique key refuses the row;
    // the link of 7 is deleted and the save is repeated.
    if (e.sqlCode() != kUniqueViolation) throw;
    // One card is linked to one address: a link of the href to another
    // address is stale. Rare, so it is not looked for before every save.
    db::PreparedStatement& other =
        d->statement(d->dropOtherHref, u"DELETE FROM SYNC_CARD WHERE HREF = ? AND ADRESSID <> ?"_s);
    other.setText(0, href);
    other.setInteger(1, link.adressId);
    other.execute();
    // Runs again with the parameters bound above, which are not set anew.
    s.execute();
  }
  // Only now does the row surely exist, with its texts reset to their first pieces, so the
  // remaining pieces continue the new card and not an old one.
  d->serverCard->appendRest(link.adressId, server);
  d->localCard->appendRest(link.adressId, local);
}

// Removes the link and not the address. An address without a link is no error.
void SyncStore::dropLink(qint64 adressId) {
  db::PreparedStatement& s =
      d->statement(d->dropLinkStatement, u"DELETE FROM SYNC_CARD WHERE ADRESSID = ?"_s);
  s.setInteger(0, adressId);
  s.execute();
}

// Lists each address once, in the order of its first logged change: entries for 5, 8 and 5 again
// give 5, 8. Entries after the mark are left to the next sync.
QList<qint64> SyncStore::changedAddresses() {
  QList<qint64> ids;
  db::PreparedStatement s(d->connection, d->transaction,
                          u"SELECT ADRESSID FROM SYNC_CHANGE WHERE CHANGE_NO <= ? GROUP BY ADRESSID "
                          "ORDER BY MIN(CHANGE_NO)"_s);
  s.setInteger(0, d->mark);
  s.open();
  while (s.fetch()) ids << s.integer(0);
  s.close();
  return ids;
}

// Links saved or dropped earlier in this sync already count, since the query runs in the same
// transaction.
QList<qint64> SyncStore::unlinkedAddresses() {
  QList<qint64> ids;
  db::PreparedStatement s(d->connection, d->transaction,
                          u"SELECT A.ADRESSID FROM ADRESS A WHERE NOT EXISTS (SELECT 1 FROM SYNC_CARD L "
                          "WHERE L.ADRESSID = A.ADRESSID) ORDER BY A.ADRESSID"_s);
  s.open();
  while (s.fetch()) ids << s.integer(0);
  s.close();
  return ids;
}

// Finds the address a UID was made for, if this database made it and the address has no link yet.
std::optional<qint64> SyncStore::unlinkedAddressOfUid(const QString& uid) {
  exchange::AddressRecord record;
  exchange::takeUid(record, uid);
  // Without the check for an empty origin, a database that has none would match a UID that names
  // none.
  if (!record.id || d->addresses->origin().isEmpty() || record.origin != d->addresses->origin())
    return std::nullopt;
  if (!d->addresses->existsUnlinked(*record.id)) return std::nullopt;
  return record.id;
}

// Uses the origin that unlinkedAddressOfUid() checks for, so a UID made here can be traced back to
// its address.
QString SyncStore::uidOf(qint64 adressId) const { return exchange::uidOf(d->addresses->origin(), adressId); }

std::optional<exchange::AddressRecord> SyncStore::readAddress(qint64 adressId) {
  return d->addresses->read(adressId);
}

exchange::AddressRecord SyncStore::fitted(const exchange::AddressRecord& record) const {
  return d->addresses->fitted(record);
}

qint64 SyncStore::addAddress(const exchange::AddressRecord& record) { return d->addresses->add(record); }

void SyncStore::writeAddress(qint64 adressId, const exchange::AddressRecord& record) {
  d->addresses->write(adressId, record);
}

void SyncStore::deleteAddress(qint64 adressId) {
  d->addresses->remove(adressId);
  // What was undecided about it is moot now.
  db::PreparedStatement s(d->connection, d->transaction, u"DELETE FROM SYNC_CONFLICT WHERE ADRESSID = ?"_s);
  s.setInteger(0, adressId);
  s.execute();
}

// Stores the whole local card besides the two values: the values are for showing, and
// keepLocalValue() takes the field from the card.
void SyncStore::logConflict(qint64 adressId, const FieldConflict& conflict,
                            const exchange::AddressRecord& local) {
  const QList<QByteArray> localValue = textPieces(conflict.local.toUtf8());
  const QList<QByteArray> serverValue = textPieces(conflict.server.toUtf8());
  const QList<QByteArray> card = textPieces(validUtf8(localCardText(local)));
  const QString piece = pieceType();
  db::PreparedStatement& s = d->statement(
      d->insertConflict,
      u"INSERT INTO SYNC_CONFLICT (CONFLICTID, ADRESSID, FIELD_KEY, FIELD, LOCAL_VALUE, SERVER_VALUE, "
      "LOCAL_CARD, LOGGED_AT) VALUES (NEXT VALUE FOR GEN_SYNC_CONFLICTID, ?, ?, ?, CAST(? AS %1), CAST(? AS "
      "%1), CAST(? AS %1), CAST(? AS VARCHAR(30))) RETURNING CONFLICTID"_s.arg(piece));
  s.setInteger(0, adressId);
  QString key = conflict.key.left(kMaxFieldKey);
  for (QChar& ch : key)
    if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) ch = u'_';  // the column is ASCII
  s.setText(1, key);
  s.setText(2, conflict.field.left(kMaxFieldCaption));
  bindUtf8(s, 3, localValue.first());
  bindUtf8(s, 4, serverValue.first());
  bindUtf8(s, 5, card.first());
  s.setText(6, timestampText(QDateTime::currentDateTimeUtc()));
  s.execute();
  // The id comes from RETURNING and is needed to append the remaining pieces to the new row.
  const qint64 id = s.integer(0);
  d->conflictText[0]->appendRest(id, localValue);
  d->conflictText[1]->appendRest(id, serverValue);
  d->conflictText[2]->appendRest(id, card);
}

// Must be the last call on the store: afterwards its readers and statements are gone. The log
// entries go in the same transaction as the sync's results, so a failed commit leaves the changes
// to be sent next time.
void SyncStore::commit() {
  {
    // Deletes by the mark and not the whole log, so a change logged after the sync began is kept.
    db::PreparedStatement done(d->connection, d->transaction,
                               u"DELETE FROM SYNC_CHANGE WHERE CHANGE_NO <= ?"_s);
    done.setInteger(0, d->mark);
    done.execute();
    db::PreparedStatement last(d->connection, d->transaction,
                               u"UPDATE SYNC_ACCOUNT SET LAST_SYNC = CAST(? AS VARCHAR(30))"_s);
    last.setText(0, timestampText(QDateTime::currentDateTimeUtc()));
    last.execute();
  }
  // The block above has ended its two statements; this drops the kept ones, so that none is left
  // when the transaction commits.
  d->release();
  d->transaction.commit();
}

}  // namespace carddav
