#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "db/transaction.h"
#include "exchange/addressrecord.h"

namespace db {
class Connection;
class PreparedStatement;
}  // namespace db

namespace exchange {

class AddressBatch;

// What an import did, and what it left out and why.
struct ImportReport {
  int addressesAdded = 0;
  int addressesUpdated = 0;
  int addressesSkipped = 0;
  int contactsAdded = 0;
  int contactsUnchanged = 0;
  int contactsSkipped = 0;
  // One line per skipped or shortened record or value, naming where it stands;
  // past kMaxLines each, only counted, so that a file of millions of them
  // does not fill the memory.
  static constexpr qsizetype kMaxLines = 1000;
  QStringList skipped;
  QStringList shortened;
  qint64 skippedLeftOut = 0;
  qint64 shortenedLeftOut = 0;
  // Properties or columns the file had that have no place in the address book.
  QMap<QString, int> ignored;
  // How the file was read, where that was a guess (its encoding).
  QStringList notes;
  // The existing addresses the file updates (each once, in the file's order),
  // with where the first record that updates it stands.
  QList<QPair<qint64, QString>> updates;

  // The one line the command line prints and the window shows first.
  QString summary() const;
  // The whole report: the summary and every line above; with `maxLines`, at
  // most that many of them and a last line saying how many more there are.
  QString details(int maxLines = -1) const;
};

enum class OverlongValues { Skip, Shorten };

// Whether an import writes, or only tells what it would do (a preview: a
// read-only transaction, and the report as the import would give it).
enum class ImportMode { Write, Check };

// Writes records into the database in one transaction: all of them or none.
// A record whose UID names this database and an address that was there when
// the import began updates that address, writing only the columns the record
// carries, and adds the contacts it lacks; every other record becomes a new
// address whose key the trigger draws. So a file of another database never
// takes over an address here, and an address the import added is never
// overwritten by a later record of the same file. A value longer than its
// column skips the record (or just the contact) or is shortened, as chosen,
// and the report names it.
class Importer {
 public:
  Importer(db::Connection& connection, OverlongValues overlong, ImportMode mode = ImportMode::Write);
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // `where` names the record in the report, e.g. "line 12".
  void add(const AddressRecord& record, const QString& where);
  void commit();
  // Also what the destructor does when commit() was not reached.
  void rollback() noexcept;

  ImportReport& report() { return m_report; }

 private:
  // Fits a value to its column; false when it is too long and is to be skipped.
  bool fit(QString& value, int length, const QString& where, const QString& name);
  // Whether the record names an address of this database that was there before.
  bool namesExisting(const AddressRecord& record);
  db::PreparedStatement& statement(std::unique_ptr<db::PreparedStatement>& s, const QString& sql);
  db::PreparedStatement& insertAddress();
  db::PreparedStatement& contactsOf();
  db::PreparedStatement& insertContact();
  // The UPDATE of just these columns, prepared once.
  db::PreparedStatement& updateOf(const std::bitset<kColumnCount>& columns);
  // Birthday, notes, photo and groups, as far as the record carries them;
  // notes cut to their length, a photo scaled down first, and one that is no
  // picture left out (the report says so).
  data::AddressExtras fittedExtras(const AddressRecord& record, const QString& where);
  void storeExtras(qint64 id, const data::AddressExtras& extras);
  // Writes the new addresses gathered so far.
  void flushBatch();
  void releaseStatements() noexcept;

  db::Connection& m_connection;
  OverlongValues m_overlong;
  ImportMode m_mode;
  db::Transaction m_transaction;
  QHash<QString, int> m_lengths;  // "TABLE.COLUMN" -> characters
  QString m_origin;               // this database's, as UIDs name it
  // The keys that were there before the import, read when the first record
  // of this database needs them, and those the import added.
  std::optional<QSet<qint64>> m_existing;
  QSet<qint64> m_added;
  QSet<qint64> m_updated;
  std::unique_ptr<db::PreparedStatement> m_insertAddress;
  // New addresses go in groups; their extras wait for the keys.
  std::unique_ptr<AddressBatch> m_batch;
  QList<std::pair<int, data::AddressExtras>> m_batchExtras;
  QHash<unsigned long, std::shared_ptr<db::PreparedStatement>> m_updates;
  std::unique_ptr<db::PreparedStatement> m_contactsOf;
  std::unique_ptr<db::PreparedStatement> m_insertContact;
  std::unique_ptr<data::TransactionSql> m_extras;
  ImportReport m_report;
};

}  // namespace exchange
