#pragma once

#include <QSet>
#include <QString>
#include <QVariantList>
#include <vector>

#include "db/rowstore.h"
#include "db/sqlmessage.h"

namespace db {

class Connection;
class SqlShape;

// The statement a dataset reads its rows with, its cursor, and the reading of
// rows from it into a RowStore. After its last row the statement is kept for
// the next read of the same text on the same attachment, so that the server is
// not asked to prepare it once more.
class QueryCursor {
 public:
  QueryCursor();
  ~QueryCursor();
  QueryCursor(const QueryCursor&) = delete;
  QueryCursor& operator=(const QueryCursor&) = delete;

  bool prepared() const { return static_cast<bool>(m_statement); }
  const OutputLayout& layout() const { return m_layout; }
  // Every row the cursor had is read, or no cursor is open.
  bool fetchedAll() const { return m_fetchedAll; }

  // Prepares the statement `shape` reads with and learns its columns; a
  // detail's (`linkedFields` names its link) is the query restricted to one
  // value of its linked column, whose result column it returns; -1 for none.
  int prepareFor(const Connection& connection, const SqlShape& shape, const QString* linkedFields);
  // Runs the statement with `params` bound in the order of their markers.
  void open(const Connection& connection, const QVariantList& params);
  // Releases the cursor and its transaction. A detail's statement stays
  // prepared: it runs again for every master row the dataset shows.
  void close(bool detail, const Connection* connection) noexcept;
  // Keeps the statement for the next read on `connection`; a detail's, or
  // one without a connection, is dropped.
  void keepStatement(bool detail, const Connection* connection) noexcept;
  void dropStatement() noexcept;
  void dropKept() noexcept;

  // Reads up to `count` more rows into `rows`, appending each to `shown`;
  // `keyColumns` (empty for none) tells the rows this dataset posted itself
  // since the cursor opened, which it skips when the cursor brings them.
  // Returns how many arrived and counts the rows read in `fetched`. After the
  // last row the cursor closes as close() does.
  int fetch(const Connection& connection, bool detail, int count, RowStore& rows,
            std::vector<RowStore::RowId>& shown, const std::vector<int>& keyColumns, qint64& fetched);

  // The server's plan for the statement, or for the one kept.
  QString plan(const Connection& connection) const;

 private:
  // Starts the read-only transaction statements are prepared and run in.
  void begin(const Connection& connection);
  // Takes the statement kept from the last read when it was prepared from
  // `sql` on the connection's current attachment.
  bool reuseKept(const Connection& connection, const QString& sql);
  void prepare(const Connection& connection, const QString& sql);

  // The statement of the last read, kept after its cursor closed.
  Handle<Firebird::IStatement> m_keptStatement;
  QString m_keptSql;
  quint64 m_keptAttachment = 0;
  QString m_statementSql;  // the text m_statement was prepared from

  // The open cursor, while rows remain to be read.
  // The connection's kept read transaction, or else one of the cursor's own.
  Handle<Firebird::ITransaction> m_readTransaction;
  Firebird::ITransaction* m_reading = nullptr;
  Handle<Firebird::IStatement> m_statement;
  Handle<Firebird::IResultSet> m_cursor;
  OutputLayout m_layout;
  std::vector<unsigned char> m_buffer;
  bool m_fetchedAll = true;
  // Rows of the store up to here came from the cursor; later ones were posted.
  RowStore::RowId m_rowsFromCursor = 0;
  // Keys of rows posted while the cursor is open, which it may bring again.
  QSet<QString> m_ownInserts;
};

}  // namespace db
