#include "db/sqlshape.h"

namespace db {

namespace {

// A piece of SQL text read token by token at the top level: quoted strings,
// quoted names, comments and parenthesised parts are passed over whole.
class SqlScanner {
 public:
  explicit SqlScanner(const QString& sql) : m_sql(sql) {}

  // Skips blanks and comments; true when text remains.
  bool skipSpace() {
    while (m_pos < m_sql.size()) {
      if (m_sql[m_pos].isSpace()) {
        ++m_pos;
      } else if (m_sql.mid(m_pos, 2) == QLatin1String("--")) {
        const qsizetype end = m_sql.indexOf(QLatin1Char('\n'), m_pos);
        m_pos = end < 0 ? m_sql.size() : end + 1;
      } else if (m_sql.mid(m_pos, 2) == QLatin1String("/*")) {
        const qsizetype end = m_sql.indexOf(QLatin1String("*/"), m_pos + 2);
        m_pos = end < 0 ? m_sql.size() : end + 2;
      } else {
        return true;
      }
    }
    return false;
  }

  // The next token: a word, a quoted name or string, a parenthesised part or
  // one other character. Empty at the end.
  QString next() {
    if (!skipSpace()) return {};
    m_start = m_pos;
    const QChar c = m_sql[m_pos];
    if (c.isLetter()) {
      while (m_pos < m_sql.size() && (m_sql[m_pos].isLetterOrNumber() || m_sql[m_pos] == QLatin1Char('_') ||
                                      m_sql[m_pos] == QLatin1Char('$')))
        ++m_pos;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      skipQuoted();
    } else if (c == QLatin1Char('(')) {
      int depth = 0;
      while (skipSpace()) {
        const QChar d = m_sql[m_pos];
        if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
          skipQuoted();
          continue;
        }
        ++m_pos;
        if (d == QLatin1Char('(')) ++depth;
        if (d == QLatin1Char(')') && --depth == 0) break;
      }
    } else {
      ++m_pos;
    }
    return m_sql.mid(m_start, m_pos - m_start);
  }

  qsizetype start() const { return m_start; }
  qsizetype pos() const { return m_pos; }

 private:
  // A quoted string or name, its doubled quotes included.
  void skipQuoted() {
    const QChar quote = m_sql[m_pos++];
    while (m_pos < m_sql.size()) {
      if (m_sql[m_pos++] != quote) continue;
      if (m_pos < m_sql.size() && m_sql[m_pos] == quote) {
        ++m_pos;
        continue;
      }
      return;
    }
  }

  const QString& m_sql;
  qsizetype m_pos = 0;
  qsizetype m_start = 0;
};

bool isWord(const QString& token, const char* word) {
  return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString quotedName(const QString& identifier) {
  QString s = identifier;
  s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

// The query with its table's record version as one more column, or nothing
// when the text is not a plain SELECT from `table` that can carry it. Firebird
// gives the version only for a table named in the FROM clause itself, never
// through a derived table, so it is added to the query's own select list.
QString withRecordVersion(const QString& sql, const QString& table) {
  SqlScanner scan(sql);
  if (!isWord(scan.next(), "SELECT")) return {};
  const qsizetype listStart = scan.pos();
  QString token;
  bool first = true;
  for (;;) {
    token = scan.next();
    if (token.isEmpty()) return {};
    // A set of distinct rows or a limited one has no single row behind each.
    if (first && (isWord(token, "DISTINCT") || isWord(token, "FIRST") || isWord(token, "SKIP"))) return {};
    first = false;
    if (isWord(token, "FROM")) break;
  }
  const qsizetype fromStart = scan.start();
  const QString list = sql.mid(listStart, fromStart - listStart).trimmed();
  const QString name = scan.next();
  const QString plain =
      name.startsWith(QLatin1Char('"'))
          ? name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""))
          : name.toUpper();
  if (plain != table) return {};
  QString qualifier = name;
  // An alias, if any, is what the select list must name the table by.
  static const QStringList clauses{
      QStringLiteral("WHERE"),  QStringLiteral("ORDER"), QStringLiteral("GROUP"),   QStringLiteral("HAVING"),
      QStringLiteral("PLAN"),   QStringLiteral("ROWS"),  QStringLiteral("FOR"),     QStringLiteral("UNION"),
      QStringLiteral("JOIN"),   QStringLiteral("INNER"), QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),
      QStringLiteral("FULL"),   QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("WITH"),
      QStringLiteral("OFFSET"), QStringLiteral("FETCH")};
  QString after = scan.next();
  if (isWord(after, "AS")) after = scan.next();
  if (!after.isEmpty() && (after[0].isLetter() || after.startsWith(QLatin1Char('"'))) &&
      !clauses.contains(after.toUpper())) {
    qualifier = after;
    after = scan.next();
  }
  // Grouped or combined rows have no record version of their own.
  for (; !after.isEmpty(); after = scan.next()) {
    if (isWord(after, "GROUP") || isWord(after, "UNION") || after == QLatin1String(",")) return {};
  }
  const QString columns = list == QLatin1String("*") ? qualifier + QStringLiteral(".*") : list;
  return QStringLiteral("SELECT %1, %2.RDB$RECORD_VERSION AS %3 %4")
      .arg(columns, qualifier, recordVersionColumn(), sql.mid(fromStart));
}

void SqlShape::setSql(const QString& sql) {
  m_sql = sql;
  m_readSql.clear();
  m_versionSought = false;
}

void SqlShape::setReadSql(const QString& readSql) {
  m_readSql = readSql;
  m_versionSought = true;
}

void SqlShape::setFilter(const QString& condition, const QVariantList& params) {
  m_filter = condition;
  m_filterParams = params;
}

void SqlShape::setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params) {
  m_keysColumn = column.trimmed().toUpper();
  m_keysSql = keysSql;
  m_keysParams = params;
}

QString SqlShape::select(bool ordered, const QString* linkedColumn) const {
  QStringList conditions;
  if (linkedColumn) conditions.append(quotedName(linkedColumn->trimmed().toUpper()) + QStringLiteral(" = ?"));
  if (!m_filter.isEmpty()) conditions.append(QLatin1Char('(') + m_filter + QLatin1Char(')'));
  const bool order = ordered && !m_order.isEmpty();
  if (conditions.isEmpty() && !order && m_keysSql.isEmpty()) return readSql();
  // Derived tables keep the columns' names and tables, so rows stay writable.
  QString sql =
      m_keysSql.isEmpty()
          ? QStringLiteral("SELECT * FROM (\n%1\n)").arg(readSql())
          : QStringLiteral("SELECT Q.* FROM (\n%1\n) M (FOUND_KEY) JOIN (\n%2\n) Q ON Q.%3 = M.FOUND_KEY")
                .arg(m_keysSql, readSql(), quotedName(m_keysColumn));
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  if (order) sql += QStringLiteral(" ORDER BY ") + m_order;
  return sql;
}

QString SqlShape::rowByKey(const QStringList& keyColumns) const {
  QStringList where;
  for (const QString& column : keyColumns) where.append(quotedName(column) + QStringLiteral(" = ?"));
  return QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2")
      .arg(readSql(), where.join(QStringLiteral(" AND ")));
}

}  // namespace db
