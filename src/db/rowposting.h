#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

#include "db/rowwrite.h"
#include "db/sqlmessage.h"

namespace db {

class Connection;

// The one table a dataset's rows are written to, as its result reads it.
struct TableInfo {
  QString name;
  QStringList keyNames;
  std::vector<int> keyColumns;  // result columns of the primary key
  int versionColumn = -1;       // the row's record version, when read
};

// The table every column of the result comes from, with its primary key as
// far as the result holds it; nothing when a second table or an expression
// leaves no table to write to.
std::shared_ptr<TableInfo> writableTable(Connection& connection, const OutputLayout& layout);

// Throws unless rows can be `written` ("inserted", "changed", "deleted") to
// `table`: one table with a primary key.
void requireWritable(const TableInfo* table, const char* written);

// The columns of an edited row whose value changed, the record version
// (`versionColumn`, -1 for none) left out.
std::vector<int> changedColumns(const OutputLayout& layout, int versionColumn, const QVariantList& original,
                                const QVariantList& values);

// Writes rows of a dataset to its table, each with one statement that
// locates the row by its key as it was read: by its record version, or else
// by the old values of the columns that matter. A row another user changed or
// deleted meanwhile is a conflict, never a silent overwrite. Rows are every
// result column's value, in result order. Its messages are the dataset's and
// are translated as its own.
class RowPosting {
 public:
  // `statementsSent` counts the statements that ran.
  RowPosting(Connection& connection, const TableInfo& table, const OutputLayout& layout,
             qint64& statementsSent);

  bool isVersionColumn(int column) const { return column == m_table.versionColumn; }
  QVariantList keyOf(const QVariantList& row) const;

  // Inserts `row` and puts in the key and record version the server stored;
  // returns the key.
  QVariantList insert(QVariantList& row);
  // Writes the `changed` columns of `row`, read as `original`, and puts in
  // its new record version; returns the key.
  QVariantList update(const QVariantList& original, QVariantList& row, const std::vector<int>& changed);
  void remove(const QVariantList& original);
  // Throws the conflict a change would meet when the row read as `original`
  // was changed or deleted since.
  void checkUnchanged(const QVariantList& original);

  // What a write did; `before` and `after` hold every result column.
  RowWrite write(RowWrite::Kind kind, const QVariantList& key, const QVariantList& before,
                 const QVariantList& after) const;

 private:
  // What locates the row being changed as it was read: its key, and its
  // record version or else the old values of `compared` columns. Appends
  // the parameters.
  QString rowAsRead(const QVariantList& original, const std::vector<int>& compared,
                    QVariantList& params) const;
  // Why a change located as read met no row: changed or deleted meanwhile.
  // The RETURNING list of a written row: every result column in order.
  QStringList storedRow() const;
  // Takes the row the server returned; a row of another shape is left.
  void takeStoredRow(const QVariantList& returned, QVariantList& row) const;
  [[noreturn]] void raiseConflict(const QVariantList& key, bool deleting) const;
  // Runs a change of the row, turning another user's uncommitted change of it
  // into the readable conflict.
  qint64 executeChange(const QString& sql, const QVariantList& params, const QVariantList& key,
                       QVariantList* returning = nullptr);
  QString rowName(const QVariantList& key) const;
  std::vector<int> allColumns() const;

  Connection& m_connection;
  const TableInfo& m_table;
  const OutputLayout& m_layout;
  qint64& m_statementsSent;
};

}  // namespace db
