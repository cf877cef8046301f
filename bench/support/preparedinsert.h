#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

#include "clientlibrary.h"

namespace db {
class Connection;
}

namespace bench {

// One parameterised statement prepared once and executed many times in a
// transaction the caller owns, with values written straight into the client's
// message buffer: the way to load millions of rows in seconds rather than
// preparing a statement per row.
class PreparedInsert {
 public:
  PreparedInsert(db::Connection& connection, Firebird::ITransaction* transaction, const QString& sql);
  ~PreparedInsert();
  PreparedInsert(const PreparedInsert&) = delete;
  PreparedInsert& operator=(const PreparedInsert&) = delete;

  unsigned parameterCount() const { return static_cast<unsigned>(m_params.size()); }
  void setNull(unsigned index);
  void setInteger(unsigned index, qint64 value);
  // UTF-8 bytes; throws when they do not fit the column.
  void setText(unsigned index, std::string_view utf8);
  void execute();

 private:
  struct Param {
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
  };

  short& nullFlag(unsigned index);

  const db::ClientLibrary& m_client;
  Firebird::ITransaction* m_transaction;
  db::Handle<Firebird::IStatement> m_statement;
  db::Handle<Firebird::IMessageMetadata> m_metadata;
  std::vector<Param> m_params;
  std::vector<unsigned char> m_buffer;
};

}  // namespace bench
