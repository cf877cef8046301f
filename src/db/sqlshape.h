#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {

// The result column that carries each row's record version.
inline QString recordVersionColumn() { return QStringLiteral("ROW$VERSION"); }

// An identifier as a quoted name, its own quotes doubled.
QString quotedName(const QString& identifier);

// The query with its table's record version as one more column, or nothing
// when the text is not a plain SELECT from `table` that can carry it.
QString withRecordVersion(const QString& sql, const QString& table);

// The SQL text a dataset reads its rows with, derived from its query: the
// query with its table's record version added where that can be, and the
// query as a derived table under a detail's link, a filter, a key filter and
// an order. Text only: nothing here speaks to the server.
class SqlShape {
 public:
  const QString& sql() const { return m_sql; }
  // A new query: whether its record version can be read is found out anew.
  void setSql(const QString& sql);
  // The statement rows are read with: the query plus its table's record
  // version, where that can be added.
  const QString& readSql() const { return m_readSql.isEmpty() ? m_sql : m_readSql; }
  // Whether the record version was looked for since the query was set.
  bool versionSought() const { return m_versionSought; }
  // Empty: the query is read as it is.
  void setReadSql(const QString& readSql);

  const QString& filter() const { return m_filter; }
  const QVariantList& filterParams() const { return m_filterParams; }
  void setFilter(const QString& condition, const QVariantList& params);
  const QString& order() const { return m_order; }
  void setOrder(const QString& orderBy) { m_order = orderBy; }
  const QString& keysSql() const { return m_keysSql; }
  const QVariantList& keysParams() const { return m_keysParams; }
  void setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params);

  // The statement rows are read with: the query itself, or as a derived table
  // under the link to the master (a detail's `linkedColumn`), the filter and
  // the order. Its markers take the key filter's parameters, then the link's
  // value, then the filter's.
  QString select(bool ordered, const QString* linkedColumn) const;
  // The query itself, restricted to one row by the result columns of its key.
  QString rowByKey(const QStringList& keyColumns) const;

 private:
  QString m_sql;
  QString m_readSql;  // empty: not found out yet, or no record version can be read
  bool m_versionSought = false;
  QString m_filter;
  QVariantList m_filterParams;
  QString m_order;
  QString m_keysColumn;
  QString m_keysSql;
  QVariantList m_keysParams;
};

}  // namespace db
