#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include "addressrecord.h"
#include "clientlibrary.h"

namespace db {
class Connection;
class PreparedStatement;
}  // namespace db

namespace exchange {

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

  // The one line the command line prints and the window shows first.
  QString summary() const;
  // The whole report: the summary and every line above; with `maxLines`, at
  // most that many of them and a last line saying how many more there are.
  QString details(int maxLines = -1) const;
};

enum class OverlongValues { Skip, Shorten };

// Writes records into the database in one transaction: all of them or none.
// A record whose UID names an existing address updates that address and adds
// the contacts it lacks; every other record becomes a new address whose key
// the trigger draws. A value longer than its column skips the record (or just
// the contact) or is shortened, as chosen, and the report names it.
class Importer {
 public:
  Importer(db::Connection& connection, OverlongValues overlong);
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

  db::Connection& m_connection;
  OverlongValues m_overlong;
  db::Handle<Firebird::ITransaction> m_transaction;
  QHash<QString, int> m_lengths;  // "TABLE.COLUMN" -> characters
  std::unique_ptr<db::PreparedStatement> m_exists;
  std::unique_ptr<db::PreparedStatement> m_insertAddress;
  std::unique_ptr<db::PreparedStatement> m_updateAddress;
  std::unique_ptr<db::PreparedStatement> m_contactsOf;
  std::unique_ptr<db::PreparedStatement> m_insertContact;
  ImportReport m_report;
};

}  // namespace exchange
