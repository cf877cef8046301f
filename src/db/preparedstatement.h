#pragma once

#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

#include "db/clienthandle.h"
#include "db/sqlmessage.h"

namespace db {

class Connection;
class Transaction;

// One statement prepared once in a transaction the caller owns and run many
// times, its parameters written straight into the client's message buffer:
// an import of a hundred thousand cards prepares five statements, not half a
// million, and a million generated rows load in seconds. Values only ever
// travel as parameters.
class PreparedStatement {
 public:
  // Runs in `transaction`; once that has ended, the statement is of no more use.
  PreparedStatement(Connection& connection, Transaction& transaction, const QString& sql);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  unsigned parameterCount() const { return static_cast<unsigned>(m_params.size()); }
  void setNull(unsigned index);
  void setInteger(unsigned index, qint64 value);
  // Throws when the text does not fit the parameter's column.
  void setText(unsigned index, QStringView text);
  void setUtf8(unsigned index, std::string_view utf8);

  // Runs it; a statement that returns one row (RETURNING) leaves it readable
  // below. A SELECT that may find nothing is opened and fetched instead.
  void execute();
  // Opens it as a cursor; fetch() then steps through the rows.
  void open();
  bool fetch();
  void close();

  bool hasRow() const { return m_hasRow; }
  bool isNull(int column) const { return m_output.isNull(m_row.data(), column); }
  qint64 integer(int column) const { return m_output.integer(m_row.data(), column); }
  QString text(int column) const;
  // The column as the row has it: an integer, a text or null.
  QVariant value(int column) const { return m_output.value(m_row.data(), column); }
  int columnCount() const { return static_cast<int>(m_output.columns().size()); }

 private:
  struct Param {
    unsigned type = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
  };

  const ClientLibrary& m_client;
  Firebird::ITransaction* m_transaction;
  Handle<Firebird::IStatement> m_statement;
  Handle<Firebird::IMessageMetadata> m_input;
  std::vector<Param> m_params;
  std::vector<unsigned char> m_buffer;
  OutputLayout m_output;
  std::vector<unsigned char> m_row;
  Handle<Firebird::IResultSet> m_cursor;
  bool m_hasRow = false;
};

}  // namespace db
