#pragma once

#include <QList>
#include <memory>

#include "exchange/addressrecord.h"

namespace db {
class Connection;
}

namespace print {

// The addresses a document prints, named by their ADRESSIDs in print order,
// read a few at a time (with their contacts) when a page needs them, so that
// a document never holds more than the rows of the pages it is working on.
// An address deleted since the list was taken is skipped. Every read sees the
// database as it was when the source was made, so a page laid out once paints
// the same rows later, whatever others change meanwhile.
class AddressSource {
 public:
  AddressSource(db::Connection& connection, QList<qint64> ids);
  ~AddressSource();
  AddressSource(const AddressSource&) = delete;
  AddressSource& operator=(const AddressSource&) = delete;

  qsizetype count() const { return m_ids.size(); }
  // The list as given: a reader that must know which positions a read
  // skipped matches the records' ids against it.
  const QList<qint64>& ids() const { return m_ids; }
  // The addresses at positions [from, from + n) of the list, in that order.
  QList<exchange::AddressRecord> read(qsizetype from, qsizetype n);

 private:
  struct Snapshot;

  db::Connection& m_connection;
  QList<qint64> m_ids;
  std::unique_ptr<Snapshot> m_snapshot;
};

}  // namespace print
