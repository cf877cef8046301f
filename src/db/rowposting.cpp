/*
 * Writes one row of a dataset back to the table it was read from, and turns a change that finds no
 * matching row into a readable conflict. The result's layout first yields the table, its key
 * columns and its record version column; a row is a list with one value per result column, in
 * layout order, so those indexes fit rows too. Updating, deleting and checking share one WHERE
 * clause that describes the row as it was read. When it matches nothing, a second look by key
 * alone decides whether the row was changed or deleted.
 */
#include "db/rowposting.h"

#include <QCoreApplication>
#include <algorithm>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/sqlshape.h"

namespace db {

namespace {

// Codes of a change that met another transaction's uncommitted change of the
// same row: a NOWAIT lock conflict, an update conflict, a deadlock.
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
constexpr long kDeadlock = 335544336;

// NULL is compared before any value, so two NULLs are equal, while a NULL replaced by 0 counts as
// a change.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a == b;
}

}  // namespace

// Returns null when there is no single table, and a table with empty keyColumns when its primary
// key is not wholly in the result. requireWritable refuses both.
std::shared_ptr<TableInfo> writableTable(Connection& connection, const OutputLayout& layout) {
  // Rows can be written back only when every column is a column of one and
  // the same table, as the statement itself reports; a second table or an
  // expression leaves the dataset without a table to write to.
  QString table;
  for (const ColumnInfo& c : layout.columns()) {
    // The record version is not a column to write, so it must not decide which table the rows
    // belong to.
    if (c.name == recordVersionColumn()) continue;
    if (c.relation.isEmpty() || c.field.isEmpty() || (!table.isEmpty() && c.relation != table)) return {};
    table = c.relation;
  }
  if (table.isEmpty()) return {};
  auto info = std::make_shared<TableInfo>();
  info->name = table;
  const auto& columns = layout.columns();
  for (const QString& name : connection.PrimaryKeyOf(table)) {
    const auto column =
        std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo& c) { return c.field == name; });
    if (column == columns.end()) {
      // Part of a key could match several rows. With a key of A and B and only A in the result,
      // the index already found for A is dropped and the rows count as not writable.
      info->keyColumns.clear();
      break;
    }
    info->keyNames.append(name);
    // Both lists grow together, so keyNames[i] names the column at keyColumns[i]; rowAsRead pairs
    // them by that index.
    info->keyColumns.push_back(static_cast<int>(column - columns.begin()));
  }
  // Negative when the statement reads no record version; rowAsRead then compares old column values
  // instead.
  info->versionColumn = layout.indexOf(recordVersionColumn());
  return info;
}

void requireWritable(const TableInfo* table, const char* written) {
  if (!table || table->keyColumns.empty()) {
    throw DatabaseError(
        QStringLiteral("Rows of this dataset cannot be %1: no single table with a primary key.")
            .arg(QLatin1String(written)));
  }
}

// Both rows must hold a value for each result column. For example, original (7, a, NULL) and
// values (7, b, NULL) give {1}.
std::vector<int> changedColumns(const OutputLayout& layout, int versionColumn, const QVariantList& original,
                                const QVariantList& values) {
  std::vector<int> changed;
  const auto& columns = layout.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto i = static_cast<qsizetype>(c);
    if (static_cast<int>(c) == versionColumn || sameValue(values[i], original[i])) continue;
    changed.push_back(static_cast<int>(c));
  }
  return changed;
}

RowPosting::RowPosting(Connection& connection, const TableInfo& table, const OutputLayout& layout,
                       qint64& statementsSent)
    : m_connection(connection), m_table(table), m_layout(layout), m_statementsSent(statementsSent) {}

// The values come in the order of keyNames, which raiseConflict and rowName rely on when they
// match them by position.
QVariantList RowPosting::keyOf(const QVariantList& row) const {
  QVariantList key;
  for (int c : m_table.keyColumns) key.append(row[c]);
  return key;
}

std::vector<int> RowPosting::allColumns() const {
  std::vector<int> columns;
  for (int c = 0; c < static_cast<int>(m_layout.columns().size()); ++c) columns.push_back(c);
  return columns;
}

// All columns but the record version are named, so an unset one is sent as an explicit NULL and
// the server does not apply the column's default.
QVariantList RowPosting::insert(QVariantList& row) {
  QStringList columns, marks;
  QVariantList values;
  const auto& layoutColumns = m_layout.columns();
  for (std::size_t c = 0; c < layoutColumns.size(); ++c) {
    if (isVersionColumn(static_cast<int>(c))) continue;
    columns.append(quotedName(layoutColumns[c].name));
    marks.append(QStringLiteral("?"));
    values.append(row[static_cast<qsizetype>(c)]);
  }
  // The trigger may have drawn the key; the row comes back as stored.
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                          .arg(quotedName(m_table.name), columns.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")), storedRow().join(QStringLiteral(", ")));
  QVariantList returned;
  m_connection.ExecuteDirect(sql, values, &returned);
  ++m_statementsSent;
  // The stored values must be in the row before keyOf reads it, or a key drawn by a trigger would
  // be missing from the result.
  takeStoredRow(returned, row);
  return keyOf(row);
}

// `changed` must not be empty, as the SET list is built from it alone. The markers are positional:
// the new values are appended first, then rowAsRead adds those of the WHERE clause.
QVariantList RowPosting::update(const QVariantList& original, QVariantList& row,
                                const std::vector<int>& changed) {
  QStringList sets;
  QVariantList params;
  const auto& columns = m_layout.columns();
  for (int c : changed) {
    sets.append(quotedName(columns[static_cast<std::size_t>(c)].name) + QStringLiteral(" = ?"));
    params.append(row[c]);
  }
  // The key is taken from the row as read, because the table still holds the old key even when a
  // key column is among the changes.
  const QVariantList key = keyOf(original);
  const QString where = rowAsRead(original, changed, params);
  const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 RETURNING %4")
                          .arg(quotedName(m_table.name), sets.join(QStringLiteral(", ")), where,
                               storedRow().join(QStringLiteral(", ")));
  QVariantList returned;
  const qint64 updated = executeChange(sql, params, key, &returned);
  // This throws before takeStoredRow, so the caller's row keeps the values that were to be
  // written.
  if (updated == 0) raiseConflict(key, false);
  takeStoredRow(returned, row);
  return key;
}

QStringList RowPosting::storedRow() const {
  // Every column as the server stored it, a trigger's changes included, so
  // the row needs no second read; the row's new record version is the number
  // of the transaction that wrote it.
  QStringList columns;
  const auto& layoutColumns = m_layout.columns();
  // No column is skipped here, unlike in the column list of insert, so the returned values line up
  // one to one with the row.
  for (std::size_t c = 0; c < layoutColumns.size(); ++c)
    columns.append(isVersionColumn(static_cast<int>(c)) ? QStringLiteral("CURRENT_TRANSACTION")
                                                        : quotedName(layoutColumns[c].field));
  return columns;
}

void RowPosting::takeStoredRow(const QVariantList& returned, QVariantList& row) const {
  // When the statement returned no row, or one of another length, the row stays as it was sent.
  if (returned.size() != row.size()) return;
  row = returned;
}

void RowPosting::remove(const QVariantList& original) {
  const QVariantList key = keyOf(original);
  // Without a record version every column must still hold what was read.
  QVariantList params;
  const QString where = rowAsRead(original, allColumns(), params);
  const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedName(m_table.name), where);
  if (executeChange(sql, params, key) == 0) raiseConflict(key, true);
}

// Asks with the same condition as remove but changes nothing. The SELECT does not lock the row, so
// a later post or delete still makes its own test.
void RowPosting::checkUnchanged(const QVariantList& original) {
  const QVariantList key = keyOf(original);
  QVariantList params;
  const QString where = rowAsRead(original, allColumns(), params);
  if (m_connection
          .SelectRows(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quotedName(m_table.name), where),
                      params)
          .isEmpty())
    raiseConflict(key, true);
}

// Each condition and its parameter are appended in step. Key 7 read with version 120 gives two
// conditions and adds 7 and 120 to `params`, after whatever it already holds.
QString RowPosting::rowAsRead(const QVariantList& original, const std::vector<int>& compared,
                              QVariantList& params) const {
  QStringList where;
  for (std::size_t i = 0; i < m_table.keyColumns.size(); ++i) {
    where.append(quotedName(m_table.keyNames[static_cast<qsizetype>(i)]) + QStringLiteral(" = ?"));
    params.append(original[m_table.keyColumns[i]]);
  }
  // A record version covers the whole row, so `compared` matters only without one.
  if (m_table.versionColumn >= 0) {
    where.append(QStringLiteral("RDB$RECORD_VERSION = ?"));
    params.append(original[m_table.versionColumn]);
  } else {
    const auto& columns = m_layout.columns();
    // An update passes just its changed columns, so without a record version another user's change
    // to a different column is no conflict.
    for (int c : compared) {
      if (std::find(m_table.keyColumns.begin(), m_table.keyColumns.end(), c) != m_table.keyColumns.end())
        continue;
      where.append(quotedName(columns[static_cast<std::size_t>(c)].field) +
                   QStringLiteral(" IS NOT DISTINCT FROM ?"));
      // The old value may be NULL, which a plain = would never match.
      params.append(original[c]);
    }
  }
  return where.join(QStringLiteral(" AND "));
}

QString RowPosting::rowName(const QVariantList& key) const {
  QStringList parts;
  for (qsizetype i = 0; i < m_table.keyNames.size(); ++i)
    parts.append(QStringLiteral("%1 %2").arg(m_table.keyNames[i], key.value(i).toString()));
  // Both places are filled in one call, so a key value that itself contains %2 stays as it is.
  return QCoreApplication::translate("db::Query", "The row %1 of %2")
      .arg(parts.join(QStringLiteral(", ")), m_table.name);
}

RowWrite RowPosting::write(RowWrite::Kind kind, const QVariantList& key, const QVariantList& before,
                           const QVariantList& after) const {
  RowWrite write;
  write.kind = kind;
  write.table = m_table.name;
  write.keyNames = m_table.keyNames;
  write.key = key;
  const auto& columns = m_layout.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Skipped for names and values alike, so columns, before and after stay aligned. An empty
    // `before` or `after` stays empty instead of being filled with nulls.
    if (isVersionColumn(static_cast<int>(c))) continue;
    const auto i = static_cast<qsizetype>(c);
    write.columns.append(columns[c].field);
    if (!before.isEmpty()) write.before.append(before.value(i));
    if (!after.isEmpty()) write.after.append(after.value(i));
  }
  return write;
}

// Always throws. It looks for the row by key alone: if it is still there, the version or the old
// values must have failed to match.
void RowPosting::raiseConflict(const QVariantList& key, bool deleting) const {
  QStringList where;
  for (const QString& k : m_table.keyNames) where.append(quotedName(k) + QStringLiteral(" = ?"));
  const bool exists =
      !m_connection
           .SelectRows(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                           .arg(quotedName(m_table.name), where.join(QStringLiteral(" AND "))),
                       key)
           .isEmpty();
  if (!exists) {
    throw DatabaseError(
        QCoreApplication::translate("db::Query", "%1 was deleted by another user.").arg(rowName(key)));
  }
  throw DatabaseError(deleting
                          ? QCoreApplication::translate(
                                "db::Query",
                                "%1 was changed by another user since you read it, so it was not deleted. "
                                "Refresh to see their version.")
                                .arg(rowName(key))
                          : QCoreApplication::translate(
                                "db::Query",
                                "%1 was changed by another user since you read it. Your input is kept; "
                                "cancel and refresh to see their version.")
                                .arg(rowName(key)));
}

qint64 RowPosting::executeChange(const QString& sql, const QVariantList& params, const QVariantList& key,
                                 QVariantList* returning) {
  qint64 affected = 0;
  try {
    affected = m_connection.ExecuteDirect(sql, params, returning);
  } catch (const DatabaseError& e) {
    // Any other error, such as a violated constraint, passes on unchanged. The three lock codes
    // get a new text but keep their codes and SQL state, so callers can still tell them apart.
    if (e.gdsCode() != kLockConflict && e.gdsCode() != kUpdateConflict && e.gdsCode() != kDeadlock) throw;
    // Another user's change of the row is not committed yet: theirs wins or
    // goes, and either way a later attempt gets a clear answer.
    throw DatabaseError(QCoreApplication::translate(
                            "db::Query", "%1 is being changed by another user right now. Try again later.")
                            .arg(rowName(key)),
                        e.sqlCode(), e.gdsCode(), e.sqlState());
  }
  // Counts statements that ran, including one that matched no row, but not one that threw.
  ++m_statementsSent;
  return affected;
}

}  // namespace db
