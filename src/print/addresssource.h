#pragma once

#include <QList>

#include "exchange/addressrecord.h"

namespace db {
class Connection;
}

namespace print {

// The addresses a document prints, named by their ADRESSIDs in print order,
// read a few at a time (with their contacts) when a page needs them, so that
// a document never holds more than the rows of the pages it is working on.
// An address deleted since the list was taken is skipped.
class AddressSource {
 public:
  AddressSource(db::Connection& connection, QList<qint64> ids);
  ~AddressSource();
  AddressSource(const AddressSource&) = delete;
  AddressSource& operator=(const AddressSource&) = delete;

  qsizetype count() const { return m_ids.size(); }
  // The addresses at positions [from, from + n) of the list, in that order.
  QList<exchange::AddressRecord> read(qsizetype from, qsizetype n);

 private:
  db::Connection& m_connection;
  QList<qint64> m_ids;
};

}  // namespace print
