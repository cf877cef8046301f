#pragma once

#include <QIODevice>
#include <QList>
#include <memory>
#include <optional>

#include "db/transaction.h"
#include "exchange/addressrecord.h"
#include "exchange/csvwriter.h"

namespace db {
class Connection;
class PreparedStatement;
}  // namespace db

namespace exchange {

enum class Format { VCard4, VCard3, Csv };

// Writes addresses with their contacts from the database to a device, a few at
// a time so that the caller can show progress and stop: rows stream from two
// cursors in one snapshot (addresses and contacts, both in ADRESSID order) and
// go out as they come, so memory stays flat however many there are.
class Exporter {
 public:
  // Without `ids`: every address; otherwise those addresses, in that order
  // (none for an empty list).
  Exporter(db::Connection& connection, QIODevice& out, Format format,
           std::optional<QList<qint64>> ids = std::nullopt);
  ~Exporter();
  Exporter(const Exporter&) = delete;
  Exporter& operator=(const Exporter&) = delete;

  // How many addresses will be written.
  qint64 total() const { return m_total; }
  qint64 written() const { return m_written; }
  // Writes up to `count` more addresses; false once all are written (the
  // snapshot is then closed).
  bool step(int count);

 private:
  std::optional<AddressRecord> nextRecord();
  std::optional<AddressRecord> nextFromAll();
  std::optional<AddressRecord> nextFromIds();
  void readAddress(db::PreparedStatement& s, AddressRecord& r) const;
  bool hasExtras(qint64 id);
  void layOutCsv();
  void flush();
  void finish();

  db::Connection& m_connection;
  QIODevice& m_out;
  Format m_format;
  bool m_all = true;
  QList<qint64> m_ids;
  qsizetype m_nextId = 0;
  QString m_origin;  // this database's, for the UIDs
  // Read-only, as of one moment, so addresses and contacts read by two
  // cursors agree even while others write.
  db::Transaction m_transaction;
  std::unique_ptr<db::PreparedStatement> m_addresses;
  std::unique_ptr<db::PreparedStatement> m_contacts;
  // The contact row read ahead of the address it belongs to.
  bool m_contactPending = false;
  bool m_contactsDone = false;
  std::unique_ptr<data::TransactionSql> m_extras;
  // With every address: the keys of those that have extras, in ADRESSID
  // order, read along like the contacts, so that only these are asked for
  // them (each asking costs round trips on a network).
  std::unique_ptr<db::PreparedStatement> m_withExtras;
  bool m_withExtrasPending = false;
  bool m_withExtrasDone = false;
  CsvLayout m_layout;
  QByteArray m_buffer;
  qint64 m_total = 0;
  qint64 m_written = 0;
  bool m_done = false;
};

}  // namespace exchange
