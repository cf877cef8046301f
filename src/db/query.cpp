#include "db/query.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <algorithm>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/datasource.h"

namespace db {

namespace {

// Rows read at once when a caller needs "a few more".
constexpr int kFetchBatch = 256;
constexpr int kFirstReadAhead = 32;
// Rows a re-read through a runner reads before it returns: a first screen.
constexpr int kFirstScreen = 50;
constexpr int kMaxReadAhead = 1 << 16;

QString quoted(const QString& identifier) {
  QString s = identifier;
  s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

// A key as one hashable text: each part's type and value, NULL told apart.
QString keyText(const QVariantList& key) {
  QString text;
  for (const QVariant& part : key) {
    if (!part.isNull()) text += QString::number(part.typeId()) + QLatin1Char(':') + part.toString();
    text += QChar(0x1f);
  }
  return text;
}

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a == b;
}

// Suspends a dataset's controls for a scope and resumes them however the scope
// ends, so that they see one change and hear of it also after an error.
class ControlsResumed {
 public:
  explicit ControlsResumed(Query& query) : m_query(query) { query.DisableControls(); }
  ~ControlsResumed() { m_query.EnableControls(); }
  ControlsResumed(const ControlsResumed&) = delete;
  ControlsResumed& operator=(const ControlsResumed&) = delete;

 private:
  Query& m_query;
};

// The result column that carries each row's record version.
const QString kVersionColumn = QStringLiteral("ROW$VERSION");

// Codes of a change that met another transaction's uncommitted change of the
// same row: a NOWAIT lock conflict, an update conflict, a deadlock.
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
constexpr long kDeadlock = 335544336;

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
      .arg(columns, qualifier, kVersionColumn, sql.mid(fromStart));
}

}  // namespace

struct Query::TableInfo {
  QString name;
  QStringList keyNames;
  std::vector<int> keyColumns;  // result columns of the primary key
  int versionColumn = -1;       // the row's record version, when read
};

Query::Query(QObject* parent) : QObject(parent) {}

Query::~Query() {
  try {
    Close();
  } catch (...) {
    // Handlers of a closing dataset cannot report from a destructor.
  }
  if (m_connection) m_connection->unregisterDataSet(this);
  if (m_masterSource) m_masterSource->removeDetail(this);
}

void Query::setConnection(db::Connection* connection) {
  if (Active()) throw DatabaseError(QStringLiteral("Cannot change the connection of an open dataset."));
  m_connection = connection;
}

void Query::setSQL(const QString& sql) {
  if (Active()) Close();
  m_keptStatement.reset();
  m_sql = sql;
  m_readSql.clear();
  m_readSqlKnown = false;
}

void Query::setMasterSource(DataSource* source) {
  if (m_masterSource) {
    disconnect(m_masterSource, nullptr, this, nullptr);
    m_masterSource->removeDetail(this);
  }
  m_masterSource = source;
  if (source) {
    source->addDetail(this);
    connect(source, &DataSource::currentChanged, this, [this] { onMasterChanged(false); });
    connect(source, &DataSource::dataSetChanged, this, [this] { onMasterChanged(true); });
    connect(source, &DataSource::dataSetReplaced, this, [this] { onMasterChanged(true); });
  }
}

Field* Query::addField(const FieldDef& def) {
  if (Active()) throw DatabaseError(QStringLiteral("Cannot add a field to an open dataset."));
  if (!m_hiddenFields.empty()) {
    throw DatabaseError(QStringLiteral("Persistent fields must be added before hidden ones."));
  }
  m_defaultFields = false;
  m_fields.push_back(std::make_unique<Field>(this, def, static_cast<int>(m_fields.size())));
  return m_fields.back().get();
}

Field* Query::FindField(const QString& fieldName) const {
  for (const auto& f : m_fields) {
    if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return f.get();
  }
  return nullptr;
}

Field* Query::addHiddenField(const FieldDef& def) {
  if (Field* known = FindHiddenField(def.fieldName)) return known;
  if (FindField(def.fieldName)) {
    throw DatabaseError(QStringLiteral("Field %1 is already a persistent field.").arg(def.fieldName));
  }
  // Without persistent fields every column is a field already.
  if (m_fields.empty() || m_defaultFields) {
    throw DatabaseError(QStringLiteral("Hidden fields need persistent fields before them."));
  }
  auto field = std::make_unique<Field>(this, def, allFieldCount());
  if (Active()) m_fieldColumns.push_back(resultColumnOf(*field));
  m_hiddenFields.push_back(std::move(field));
  return m_hiddenFields.back().get();
}

Field* Query::FindHiddenField(const QString& fieldName) const {
  for (const auto& f : m_hiddenFields) {
    if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return f.get();
  }
  return nullptr;
}

Field* Query::FieldAt(int index) const {
  if (index < 0) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (i < m_fields.size()) return m_fields[i].get();
  if (i - m_fields.size() < m_hiddenFields.size()) return m_hiddenFields[i - m_fields.size()].get();
  return nullptr;
}

int Query::resultColumnOf(const Field& field) const {
  const int column = m_layout.indexOf(field.FieldName());
  if (column < 0)
    throw DatabaseError(QStringLiteral("Field %1 not found in the result.").arg(field.FieldName()));
  return column;
}

Field* Query::FieldByName(const QString& fieldName) const {
  Field* f = FindField(fieldName);
  if (!f) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(fieldName));
  return f;
}

Query* Query::master() const { return m_masterSource ? m_masterSource->DataSet() : nullptr; }

void Query::requireActive() const {
  if (m_busy) throw DatabaseError(QStringLiteral("The dataset is still reading its rows."));
  if (!Active()) throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void Query::requireBrowse(const char* operation) {
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) {
    throw DatabaseError(
        QStringLiteral("Cannot %1 while a row is being edited.").arg(QLatin1String(operation)));
  }
}

// ---------------------------------------------------------------- opening

void Query::prepareStatement() {
  if (!m_connection) throw DatabaseError(QStringLiteral("The dataset has no connection."));
  const ClientLibrary& client = m_connection->client();
  Status st(client);
  if (!m_readTransaction) m_readTransaction = m_connection->startTransaction(true);
  auto prepare = [&](const QString& sql) {
    m_statement = m_connection->prepare(m_readTransaction.get(), sql);
    m_statementSql = sql;
    Handle<Firebird::IMessageMetadata> native(m_statement->getOutputMetadata(&st));
    m_layout = OutputLayout(client, native.get());
  };
  // The same text on the same attachment: the statement kept from the last
  // read serves again, and the server is not asked to prepare it once more.
  if (!isDetail() && m_keptStatement && m_keptSql == selectSql() &&
      m_keptAttachment == m_connection->attachmentNumber()) {
    m_statement = std::move(m_keptStatement);
    Handle<Firebird::IMessageMetadata> native(m_statement->getOutputMetadata(&st));
    m_layout = OutputLayout(client, native.get());
    m_linkedColumn = -1;
    m_buffer.assign(m_layout.bufferLength(), 0);
    return;
  }
  m_keptStatement.reset();
  prepare(readSql());
  m_linkedColumn = -1;
  if (!isDetail() && selectSql() != readSql()) prepare(selectSql());
  if (isDetail()) {
    m_linkedColumn = m_layout.indexOf(m_linkedFields);
    if (m_linkedColumn < 0) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(m_linkedFields));
    // The link compares 64-bit integers; a text field would be read as one.
    const ColumnInfo& linked = m_layout.columns()[static_cast<std::size_t>(m_linkedColumn)];
    if (linked.kind != ColumnKind::Integer) {
      throw DatabaseError(
          QStringLiteral("Field %1 is not an integer field and cannot link a detail to its master.")
              .arg(m_linkedFields));
    }
    // Reading every row once and picking a master row's rows on the client
    // costs the whole table before the first screen and its memory for the
    // whole run. As a derived table the query keeps its columns, and the
    // statement still names their table, while the server pushes the
    // condition down to the index on the linked column.
    prepare(selectSql());
    m_linkedColumn = m_layout.indexOf(m_linkedFields);
  }
  m_buffer.assign(m_layout.bufferLength(), 0);
}

QString Query::selectSql(bool ordered) const {
  QStringList conditions;
  if (isDetail()) conditions.append(quoted(m_linkedFields.trimmed().toUpper()) + QStringLiteral(" = ?"));
  if (!m_filter.isEmpty()) conditions.append(QLatin1Char('(') + m_filter + QLatin1Char(')'));
  const bool order = ordered && !m_order.isEmpty();
  if (conditions.isEmpty() && !order && m_keysSql.isEmpty()) return readSql();
  // Derived tables keep the columns' names and tables, so rows stay writable.
  QString sql =
      m_keysSql.isEmpty()
          ? QStringLiteral("SELECT * FROM (\n%1\n)").arg(readSql())
          : QStringLiteral("SELECT Q.* FROM (\n%1\n) M (FOUND_KEY) JOIN (\n%2\n) Q ON Q.%3 = M.FOUND_KEY")
                .arg(m_keysSql, readSql(), quoted(m_keysColumn));
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  if (order) sql += QStringLiteral(" ORDER BY ") + m_order;
  return sql;
}

void Query::setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params) {
  m_keysColumn = column.trimmed().toUpper();
  m_keysSql = keysSql;
  m_keysParams = params;
}

void Query::setFilter(const QString& condition, const QVariantList& params) {
  m_filter = condition;
  m_filterParams = params;
}

void Query::openCursor() {
  if (!m_statement) prepareStatement();
  const ClientLibrary& client = m_connection->client();
  Status st(client);
  m_fetchedAll = false;
  m_readAhead = kFirstReadAhead;
  m_rowsFromCursor = 0;
  m_ownInserts.clear();
  // In the order of their markers in the statement.
  QVariantList params = m_keysParams;
  if (isDetail()) {
    m_linkKey = masterKey();
    if (!m_linkKey) {
      // No master row, no rows: nothing to ask the server.
      closeCursor();
      return;
    }
    params.append(QVariant::fromValue<qint64>(*m_linkKey));
  }
  params.append(m_filterParams);
  if (!m_readTransaction) m_readTransaction = m_connection->startTransaction(true);
  InputMessage input(client, params);
  m_cursor.reset(m_statement->openCursor(&st, m_readTransaction.get(), input.metadata(), input.buffer(),
                                         m_layout.metadata(), 0));
}

void Query::closeCursor() noexcept {
  m_cursor.reset();
  // A detail runs its statement again for every master row it shows, so it
  // is prepared once while the dataset is open.
  if (!isDetail()) keepStatement();
  m_readTransaction.reset();
  m_fetchedAll = true;
}

void Query::Open() {
  if (Active()) return;
  if (isDetail() && (m_masterFields.isEmpty() || m_linkedFields.isEmpty())) {
    throw DatabaseError(QStringLiteral("A detail dataset needs MasterFields and LinkedFields."));
  }
  try {
    prepareStatement();
    addRecordVersion();
    std::vector<ColumnKind> kinds;
    for (const ColumnInfo& c : m_layout.columns()) kinds.push_back(c.kind);
    if (m_fields.empty() || m_defaultFields) {
      m_fields.clear();
      for (const ColumnInfo& c : m_layout.columns()) {
        if (c.name == kVersionColumn) continue;
        FieldDef def;
        def.name = c.name;
        def.fieldName = c.name;
        def.kind = c.kind == ColumnKind::Integer ? FieldKind::LargeInt : FieldKind::String;
        def.size = c.kind == ColumnKind::Integer ? 0 : static_cast<int>(c.length);
        m_fields.push_back(std::make_unique<Field>(this, def, static_cast<int>(m_fields.size())));
      }
      m_defaultFields = true;
    }
    m_fieldColumns.clear();
    for (const auto& f : m_fields) m_fieldColumns.push_back(resultColumnOf(*f));
    for (const auto& f : m_hiddenFields) m_fieldColumns.push_back(resultColumnOf(*f));
    if (isDetail()) {
      const Query* m = master();
      const Field* masterField = m ? m->FindField(m_masterFields) : nullptr;
      if (masterField && masterField->Kind() != FieldKind::LargeInt) {
        throw DatabaseError(
            QStringLiteral("Field %1 of the master is not an integer field and cannot link it to a detail.")
                .arg(m_masterFields));
      }
    }
    m_rows = RowStore(std::move(kinds));
    m_shown.clear();
    m_rowsFetched = 0;
    loadTableInfo();
    openCursor();
  } catch (...) {
    closeCursor();
    m_statement.reset();
    throw;
  }
  m_connection->registerDataSet(this);
  m_state = DataSetState::dsBrowse;
  m_statementsSent = 0;
  // A detail's rows are few: reading a first batch mostly reads them all and
  // lets its cursor go at once.
  fetch(isDetail() ? kFirstReadAhead : 1);
  m_current = m_shown.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_shown.empty();
  fire(AfterOpen);
  notify(Notice::DataSet);
  notify(Notice::State);
  fire(AfterScroll);
}

void Query::addRecordVersion() {
  if (m_readSqlKnown) return;
  m_readSqlKnown = true;
  loadTableInfo();
  if (!m_table || m_table->keyColumns.empty()) return;
  const QString versioned = withRecordVersion(m_sql, m_table->name);
  if (versioned.isEmpty()) return;
  m_readSql = versioned;
  m_statement.reset();
  try {
    prepareStatement();
  } catch (const DatabaseError&) {
    // A text the server will not take with the version added is read as it
    // is; a change then compares the old values instead.
    m_readSql.clear();
    m_statement.reset();
    prepareStatement();
  }
}

bool Query::isVersionColumn(int column) const { return m_table && column == m_table->versionColumn; }

void Query::loadTableInfo() {
  m_table.reset();
  // Rows can be written back only when every column is a column of one and
  // the same table, as the statement itself reports; a second table or an
  // expression leaves the dataset without a table to write to.
  QString table;
  for (const ColumnInfo& c : m_layout.columns()) {
    if (c.name == kVersionColumn) continue;
    if (c.relation.isEmpty() || c.field.isEmpty() || (!table.isEmpty() && c.relation != table)) return;
    table = c.relation;
  }
  if (table.isEmpty()) return;
  auto info = std::make_shared<TableInfo>();
  info->name = table;
  const auto& columns = m_layout.columns();
  for (const QString& name : m_connection->PrimaryKeyOf(table)) {
    const auto column =
        std::find_if(columns.begin(), columns.end(), [&](const ColumnInfo& c) { return c.field == name; });
    if (column == columns.end()) {
      info->keyColumns.clear();
      break;
    }
    info->keyNames.append(name);
    info->keyColumns.push_back(static_cast<int>(column - columns.begin()));
  }
  info->versionColumn = m_layout.indexOf(kVersionColumn);
  m_table = info;
}

void Query::Close() {
  if (!Active()) return;
  fire(BeforeClose);
  closeCursor();
  keepStatement();
  m_linkKey.reset();
  m_rows.clear();
  m_shown.clear();
  m_shown.shrink_to_fit();
  m_editValues.clear();
  m_editOriginal.clear();
  m_insertRow = -1;
  m_current = -1;
  m_bof = m_eof = true;
  m_modified = false;
  m_state = DataSetState::dsInactive;
  if (m_connection) m_connection->unregisterDataSet(this);
  notify(Notice::DataSet);
  notify(Notice::State);
  fire(AfterClose);
}

void Query::keepStatement() noexcept {
  if (!m_statement) return;
  if (isDetail() || !m_connection) {
    m_statement.reset();
    return;
  }
  m_keptStatement = std::move(m_statement);
  m_keptSql = m_statementSql;
  m_keptAttachment = m_connection->attachmentNumber();
}

void Query::Refresh() { reread(true); }

void Query::Refresh(const Bookmark& place) { reread(true, &place); }

void Query::Requery() { reread(false); }

void Query::reread(bool keepPlace, const Bookmark* place) {
  requireActive();
  requireBrowse("refresh");
  checkDetailsBrowseMode();
  const Bookmark bookmark = place ? *place : keepPlace ? GetBookmark() : Bookmark{};
  const int oldRow = keepPlace ? m_current : -1;
  {
    // The re-read is one change for the controls, however many rows it takes,
    // and they hear of it however it ends: a failed re-read leaves no rows.
    const ControlsResumed resume(*this);
    m_pendingNotice = true;
    closeCursor();
    // Prepared anew where the filter or the order changed its text.
    keepStatement();
    const std::vector<ColumnKind> kinds = m_rows.kinds();
    if (m_refreshRunner) {
      // Read elsewhere, the new rows take a while: the old ones stay to be
      // looked at until they are there.
      m_rowsWhileBusy = std::move(m_rows);
      m_shownWhileBusy = std::move(m_shown);
    }
    m_rows = RowStore(kinds);
    m_shown.clear();
    m_rowsFetched = 0;
    m_current = -1;
    m_bof = m_eof = true;
    try {
      auto work = [this, &bookmark] {
        openCursor();
        fetch(isDetail() ? kFirstReadAhead : (m_refreshRunner ? kFirstScreen : 1));
        // In a new order the row to come back to may lie far down: reading on
        // to it belongs to the long part, off the caller's thread.
        if (m_refreshRunner) locate(bookmark);
      };
      if (m_refreshRunner) {
        m_busy = true;
        const auto idle = qScopeGuard([this, &kinds] {
          m_busy = false;
          m_rowsWhileBusy = RowStore(kinds);
          m_shownWhileBusy.clear();
        });
        m_refreshRunner(work);
      } else {
        work();
      }
    } catch (...) {
      // No half-read result stays behind for a later read to go on with.
      closeCursor();
      m_rows = RowStore(m_rows.kinds());
      m_shown.clear();
      throw;
    }
    // Stay on the same row where it still exists, else at the same place.
    int row = locate(bookmark);
    if (row < 0 && oldRow >= 0) {
      ensureRow(oldRow);
      row = std::min(oldRow, RowCount() - 1);
    }
    if (row < 0 && RowCount() > 0) row = 0;
    m_current = row;
    m_bof = m_current <= 0;
    m_eof = RowCount() == 0;
  }
  fire(AfterScroll);
}

void Query::RefreshRecord() {
  requireActive();
  requireBrowse("refresh");
  if (m_current < 0) return;
  const Bookmark bookmark = GetBookmark();
  if (isDetail() || !m_table || m_table->keyColumns.empty()) {
    // A detail holds the rows of one master row, few enough to read again,
    // which also lets a row go that no longer belongs to it.
    Refresh();
    GotoBookmark(bookmark);
    return;
  }
  // One change for the controls, as a re-read is, however it ends.
  const ControlsResumed resume(*this);
  m_pendingNotice = true;
  // The query itself, restricted to the key: a row that no longer meets its
  // condition is gone as after a re-read, and the key's index answers.
  QStringList where;
  for (int c : m_table->keyColumns)
    where.append(quoted(m_layout.columns()[static_cast<std::size_t>(c)].name) + QStringLiteral(" = ?"));
  const QList<QVariantList> found = m_connection->SelectRows(
      QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2").arg(readSql(), where.join(QStringLiteral(" AND "))),
      bookmark.key);
  if (found.isEmpty() || found.first().size() != static_cast<qsizetype>(m_layout.columns().size())) {
    // Another user deleted it: it goes as a deleted row goes, and the row
    // after it takes its place.
    const int row = m_current;
    changeRows(RowChange::Remove, row, [this, row] { removeShownRow(row); });
    if (m_current >= RowCount()) ensureRow(m_current);
    if (m_current >= RowCount()) m_current = RowCount() - 1;
    m_bof = m_current <= 0;
    m_eof = RowCount() == 0;
    throw DatabaseError(QStringLiteral("Bookmark was not found"));
  }
  m_rows.replace(rowIdAt(m_current), found.first());
}

// ---------------------------------------------------------------- reading

int Query::fetch(int rows, bool announce) {
  if (m_fetchedAll || !Active()) return 0;
  const int before = RowCount();
  const ClientLibrary& client = m_connection->client();
  Status st(client);
  // The cursor reads under read committed, so a row this dataset has posted
  // since it was opened is committed and may still lie ahead of the cursor,
  // while the dataset already holds it. Such rows are the ones that came into
  // the store since the cursor last added one; they are skipped by key when
  // the cursor brings them.
  if (m_table && !m_table->keyColumns.empty()) {
    for (RowStore::RowId id = m_rowsFromCursor; id < m_rows.size(); ++id)
      m_ownInserts.insert(keyText(keyOf(id)));
  }
  int arrived = 0;
  while (arrived < rows) {
    if (m_cursor->fetchNext(&st, m_buffer.data()) != Firebird::IStatus::RESULT_OK) {
      // Every row is here: the cursor and its transaction are released, and
      // a failure to close them is still reported.
      try {
        m_cursor->close(&st);
        m_cursor.forget();
      } catch (const DatabaseError&) {
        closeCursor();
        throw;
      }
      closeCursor();
      m_rows.squeeze();
      break;
    }
    ++m_rowsFetched;
    if (!m_ownInserts.isEmpty()) {
      QVariantList key;
      for (int c : m_table->keyColumns) key.append(m_layout.value(m_buffer.data(), c));
      if (m_ownInserts.remove(keyText(key))) continue;
    }
    const RowStore::RowId id = m_rows.append(m_layout, m_buffer.data());
    m_rowsFromCursor = m_rows.size();
    ++arrived;
    m_shown.push_back(id);
  }
  if (m_fetchedAll) m_ownInserts.clear();
  if (arrived > 0 && announce) {
    if (ControlsDisabled()) {
      m_pendingNotice = true;
    } else {
      emit rowsFetched(before, RowCount() - before);
    }
  }
  return arrived;
}

void Query::fetchAll() {
  while (!m_fetchedAll) fetch(1 << 16);
}

bool Query::ensureRow(int row) {
  // Read a little ahead, more each time: a first screen stays cheap and a long
  // walk through the rows still reads in large batches.
  while (row >= RowCount() && !m_fetchedAll) {
    fetch(std::max(row - RowCount() + 1, m_readAhead));
    m_readAhead = std::min(m_readAhead * 2, kMaxReadAhead);
  }
  return row >= 0 && row < RowCount();
}

int Query::RowCount() const {
  // While new rows are read elsewhere, the old ones are shown.
  if (m_busy) return static_cast<int>(m_shownWhileBusy.size());
  return static_cast<int>(m_shown.size()) + (m_state == DataSetState::dsInsert ? 1 : 0);
}

bool Query::CanFetchMore() const { return Active() && !m_busy && !m_fetchedAll; }

void Query::FetchMore(int rows) { fetch(std::max(rows, 1)); }

int Query::RecordCount() {
  if (!Active()) return 0;
  fetchAll();
  // A row being inserted is no record until it is posted.
  return static_cast<int>(m_shown.size());
}

RowStore::RowId Query::rowIdAt(int row) const {
  if (m_state == DataSetState::dsInsert && row > m_insertRow) --row;
  return m_shown[static_cast<std::size_t>(row)];
}

QVariantList Query::keyOf(RowStore::RowId id) const {
  QVariantList key;
  if (m_table) {
    for (int c : m_table->keyColumns) key.append(m_rows.value(id, c));
  }
  return key;
}

std::size_t Query::BytesHeld() const { return m_rows.bytes() + m_shown.capacity() * sizeof(RowStore::RowId); }

QString Query::Plan() const {
  // After the last row the statement waits, kept, for the next read.
  Firebird::IStatement* statement = m_statement ? m_statement.get() : m_keptStatement.get();
  if (!statement || !m_connection) return {};
  Status st(m_connection->client());
  const char* plan = statement->getPlan(&st, false);
  return plan ? QString::fromUtf8(plan).trimmed() : QString();
}

QVariant Query::FieldValueAt(int row, int fieldIndex) const {
  if (!Active() || row < 0 || row >= RowCount() || fieldIndex < 0 || fieldIndex >= allFieldCount()) return {};
  const int column = columnOfField(fieldIndex);
  if (m_busy) return m_rowsWhileBusy.value(m_shownWhileBusy[static_cast<std::size_t>(row)], column);
  const bool editing = (m_state == DataSetState::dsInsert && row == m_insertRow) ||
                       (m_state == DataSetState::dsEdit && row == m_current);
  if (editing) return m_editValues.value(column);
  return m_rows.value(rowIdAt(row), column);
}

QVariant Query::fieldValue(int fieldIndex) const { return FieldValueAt(m_current, fieldIndex); }

QVariantList Query::currentValues() const {
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) return m_editValues;
  return m_rows.values(rowIdAt(m_current));
}

// ---------------------------------------------------------------- master/detail

std::optional<qint64> Query::masterKey() const {
  Query* m = master();
  // A master row being entered has no rows of its own yet.
  if (!m || !m->Active() || m->CurrentRow() < 0 || m->State() == DataSetState::dsInsert) return std::nullopt;
  const Field* f = m->FindField(m_masterFields);
  if (!f) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(m_masterFields));
  const QVariant v = f->Value();
  if (v.isNull()) return std::nullopt;
  return v.toLongLong();
}

void Query::onMasterChanged(bool anyway) {
  if (!Active()) return;
  Query* m = master();
  // While its row is edited the master still stands on the same row.
  if (m && m->State() == DataSetState::dsEdit) return;
  // A move that lands on the same master row (a flag changed, a post kept the
  // key) shows the same rows; asking again would only cost a round trip.
  if (!anyway && masterKey() == m_linkKey) return;
  // The master posts or cancels this dataset's row before it moves; a row still
  // open here lost its master row some other way (the master closed or was
  // replaced). A notice cannot report a failed post, so the row is dropped.
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) Cancel();
  closeCursor();
  m_rows = RowStore(m_rows.kinds());
  m_shown.clear();
  m_current = -1;
  m_bof = m_eof = true;
  try {
    openCursor();
    fetch(kFirstReadAhead, false);
  } catch (...) {
    // Nothing half-read stays; the controls show no rows.
    closeCursor();
    m_rows = RowStore(m_rows.kinds());
    m_shown.clear();
    m_linkKey.reset();
    notify(Notice::DataSet);
    throw;
  }
  m_current = m_shown.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_shown.empty();
  notify(Notice::DataSet);
  fire(AfterScroll);
}

// ---------------------------------------------------------------- navigation

void Query::moveCursor(int row, bool bof, bool eof) {
  // Flags first: a control that reads Bof or Eof on the notice sees them final.
  const bool moved = row != m_current;
  const bool flagsChanged = bof != m_bof || eof != m_eof;
  m_bof = bof;
  m_eof = eof;
  m_current = row;
  if (moved || flagsChanged) notify(Notice::Current);
  if (moved) fire(AfterScroll);
}

void Query::CheckBrowseMode() {
  requireActive();
  checkDetailsBrowseMode();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
  // Leaving a row keeps what was typed and drops a new row nobody touched.
  if (m_modified) {
    Post();
  } else {
    Cancel();
  }
}

Bookmark Query::bookmarkAt(int row) const {
  if (row < 0 || row >= RowCount() || IsInsertRow(row)) return {};
  const RowStore::RowId id = rowIdAt(row);
  return {static_cast<qint64>(id), keyOf(id)};
}

void Query::MoveTo(int row) {
  requireActive();
  if (row == m_current && m_state == DataSetState::dsBrowse) return;
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) {
    // Leaving the row may drop it, or post it and re-read everything: aim at
    // the row itself, not at its place.
    const Bookmark target = bookmarkAt(row);
    CheckBrowseMode();
    if (!target.isEmpty()) {
      const int found = locate(target);
      if (found >= 0) row = found;
    }
  } else {
    checkDetailsBrowseMode();
  }
  if (!ensureRow(row)) return;
  moveCursor(row, false, false);
}

void Query::First() {
  CheckBrowseMode();
  moveCursor(RowCount() > 0 ? 0 : -1, true, RowCount() == 0);
}

void Query::Last() {
  CheckBrowseMode();
  fetchAll();
  moveCursor(RowCount() - 1, RowCount() == 0, true);
}

void Query::Next() { MoveBy(1); }

void Query::Prior() { MoveBy(-1); }

int Query::MoveBy(int distance) {
  CheckBrowseMode();
  if (RowCount() == 0) {
    moveCursor(-1, true, true);
    return 0;
  }
  if (distance == 0) return 0;
  const int from = m_current;
  int target = std::max(from + distance, 0);
  if (!ensureRow(target)) target = RowCount() - 1;
  const int moved = target - from;
  moveCursor(target, distance < 0 && moved != distance, distance > 0 && moved != distance);
  return moved;
}

// ---------------------------------------------------------------- editing

void Query::setState(DataSetState state) {
  if (m_state == state) return;
  m_state = state;
  notify(Notice::State);
}

void Query::Insert() {
  CheckBrowseMode();
  startInsert(std::max(m_current, 0));
}

void Query::Append() {
  CheckBrowseMode();
  fetchAll();
  startInsert(RowCount());
}

void Query::startInsert(int row) {
  fire(BeforeInsert);
  QVariantList values(static_cast<qsizetype>(m_layout.columns().size()));
  if (isDetail()) {
    // A new detail row belongs to the master's current row before any input.
    if (Query* m = master(); m && m->CurrentRow() >= 0) {
      if (const Field* f = m->FindField(m_masterFields)) values[m_linkedColumn] = f->Value();
    }
  }
  changeRows(RowChange::Insert, row, [&] {
    m_rowBeforeInsert = m_current;
    m_insertRow = row;
    m_editValues = std::move(values);
    m_editOriginal.clear();
    m_modified = false;
    m_state = DataSetState::dsInsert;
    m_current = m_insertRow;
    m_bof = m_eof = false;
  });
  notify(Notice::State);
  notify(Notice::Current);
  fire(AfterInsert);
}

void Query::Edit() {
  requireActive();
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) return;
  if (m_current < 0) {
    Insert();
    return;
  }
  m_editOriginal = m_rows.values(rowIdAt(m_current));
  m_editValues = m_editOriginal;
  m_modified = false;
  setState(DataSetState::dsEdit);
  fire(AfterEdit);
}

void Query::setFieldValue(int fieldIndex, const QVariant& value) {
  requireActive();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) {
    throw DatabaseError(QStringLiteral("The dataset is not in edit or insert mode."));
  }
  const Field* field = FieldAt(fieldIndex);
  if (!field) throw DatabaseError(QStringLiteral("The dataset has no field %1.").arg(fieldIndex));
  const Field& f = *field;
  QVariant v = value;
  if (!v.isNull() && f.Kind() == FieldKind::LargeInt) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) {
      v = QVariant();
    } else {
      bool ok = false;
      const qint64 n = text.toLongLong(&ok);
      if (!ok)
        throw DatabaseError(
            QStringLiteral("\"%1\" is not a valid integer value for %2.").arg(text, f.FieldName()));
      v = QVariant::fromValue<qint64>(n);
    }
  } else if (!v.isNull()) {
    v = v.toString();
  }
  m_editValues[columnOfField(fieldIndex)] = v;
  m_modified = true;
  if (ControlsDisabled()) {
    m_pendingNotice = true;
  } else {
    emit recordChanged(m_current);
  }
}

void Query::Post() {
  requireActive();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
  checkDetailsBrowseMode();
  fire(BeforePost);
  if (m_state == DataSetState::dsInsert) {
    postInsert();
  } else {
    postEdit();
  }
  m_modified = false;
  m_editValues.clear();
  m_editOriginal.clear();
  m_state = DataSetState::dsBrowse;
  // The row stays where it is shown, with the values the server stored; its
  // details follow the current row's key, which may have changed.
  if (ControlsDisabled()) {
    m_pendingNotice = true;
  } else {
    emit recordChanged(m_current);
  }
  notify(Notice::State);
  notify(Notice::Current);
  fire(AfterPost);
}

void Query::postInsert() {
  if (!m_table || m_table->keyColumns.empty()) {
    throw DatabaseError(
        QStringLiteral("Rows of this dataset cannot be inserted: no single table with a primary key."));
  }
  QStringList columns, marks, keys;
  QVariantList values;
  const auto& layoutColumns = m_layout.columns();
  for (std::size_t c = 0; c < layoutColumns.size(); ++c) {
    if (isVersionColumn(static_cast<int>(c))) continue;
    columns.append(quoted(layoutColumns[c].name));
    marks.append(QStringLiteral("?"));
    values.append(m_editValues[static_cast<qsizetype>(c)]);
  }
  for (const QString& k : m_table->keyNames) keys.append(quoted(k));
  // The new row's record version is the number of the transaction that wrote it.
  if (m_table->versionColumn >= 0) keys.append(QStringLiteral("CURRENT_TRANSACTION"));
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                          .arg(quoted(m_table->name), columns.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", ")), keys.join(QStringLiteral(", ")));
  QVariantList returned;
  m_connection->ExecuteDirect(sql, values, &returned);
  ++m_statementsSent;
  // The trigger may have drawn the key; keep what the server stored.
  for (std::size_t i = 0; i < m_table->keyColumns.size(); ++i) {
    m_editValues[m_table->keyColumns[i]] = returned.value(static_cast<qsizetype>(i));
  }
  if (m_table->versionColumn >= 0)
    m_editValues[m_table->versionColumn] = returned.value(static_cast<qsizetype>(m_table->keyColumns.size()));
  const RowStore::RowId id = m_rows.append(m_editValues);
  const int row = m_insertRow;
  m_state = DataSetState::dsBrowse;  // the row is stored now; it is no longer the insert row
  m_insertRow = -1;
  m_shown.insert(m_shown.begin() + row, id);
  m_current = row;
  QVariantList key;
  for (int c : m_table->keyColumns) key.append(m_editValues[c]);
  announceWrite(RowWrite::Kind::Insert, key, {}, m_editValues);
}

void Query::postEdit() {
  QStringList sets;
  QVariantList params;
  std::vector<int> changed;
  const auto& columns = m_layout.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto i = static_cast<qsizetype>(c);
    if (isVersionColumn(static_cast<int>(c)) || sameValue(m_editValues[i], m_editOriginal[i])) continue;
    sets.append(quoted(columns[c].name) + QStringLiteral(" = ?"));
    params.append(m_editValues[i]);
    changed.push_back(static_cast<int>(c));
  }
  if (sets.isEmpty()) {
    m_state = DataSetState::dsBrowse;
    return;
  }
  if (!m_table || m_table->keyColumns.empty()) {
    throw DatabaseError(
        QStringLiteral("Rows of this dataset cannot be changed: no single table with a primary key."));
  }
  QVariantList key;
  for (int c : m_table->keyColumns) key.append(m_editOriginal[c]);
  const QString where = rowAsRead(m_editOriginal, changed, params);
  const bool versioned = m_table->versionColumn >= 0;
  const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3%4")
                          .arg(quoted(m_table->name), sets.join(QStringLiteral(", ")), where,
                               versioned ? QStringLiteral(" RETURNING CURRENT_TRANSACTION") : QString());
  QVariantList returned;
  const qint64 updated = executeChange(sql, params, key, versioned ? &returned : nullptr);
  if (updated == 0) raiseConflict(key, false);
  // The row's new record version is the number of the transaction that wrote it.
  if (versioned) m_editValues[m_table->versionColumn] = returned.value(0);
  m_rows.replace(rowIdAt(m_current), m_editValues);
  m_state = DataSetState::dsBrowse;
  announceWrite(RowWrite::Kind::Update, key, m_editOriginal, m_editValues);
}

void Query::Cancel() {
  requireActive();
  const bool inserting = m_state == DataSetState::dsInsert;
  if (inserting) {
    changeRows(RowChange::Remove, m_insertRow, [this] {
      m_state = DataSetState::dsBrowse;
      m_insertRow = -1;
      m_current = std::min(m_rowBeforeInsert, RowCount() - 1);
      if (m_current < 0 && RowCount() > 0) m_current = 0;
      m_editValues.clear();
      m_modified = false;
    });
  } else if (m_state == DataSetState::dsEdit) {
    m_state = DataSetState::dsBrowse;
    if (ControlsDisabled()) {
      m_pendingNotice = true;
    } else {
      emit recordChanged(m_current);
    }
  } else {
    return;
  }
  m_editValues.clear();
  m_editOriginal.clear();
  m_modified = false;
  notify(Notice::State);
  if (inserting) notify(Notice::Current);
  fire(AfterCancel);
}

void Query::removeShownRow(int row) { m_shown.erase(m_shown.begin() + row); }

void Query::Delete() {
  requireActive();
  if (m_state == DataSetState::dsInsert) {
    // A row never posted is only discarded.
    Cancel();
    return;
  }
  if (m_current < 0)
    throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset."));
  // A detail row being entered is posted first, so it goes with the others.
  checkDetailsBrowseMode();
  if (m_state == DataSetState::dsEdit) Cancel();
  // What BeforeDelete deletes with the row (a master's details) goes in the
  // same transaction as the row: when any of it fails, none of it is done, and
  // the datasets that showed part of it gone read their rows again.
  TransactionScope work(*m_connection);
  try {
    emit aboutToDelete();
    fire(BeforeDelete);
    if (!m_table || m_table->keyColumns.empty()) {
      throw DatabaseError(
          QStringLiteral("Rows of this dataset cannot be deleted: no single table with a primary key."));
    }
    const QVariantList original = m_rows.values(rowIdAt(m_current));
    const QVariantList key = keyOf(rowIdAt(m_current));
    // Without a record version every column must still hold what was read.
    std::vector<int> compared;
    for (int c = 0; c < static_cast<int>(m_layout.columns().size()); ++c) compared.push_back(c);
    QVariantList params;
    const QString where = rowAsRead(original, compared, params);
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_table->name), where);
    if (executeChange(sql, params, key) == 0) raiseConflict(key, true);
    m_connection->noteChangedInScope(this);
    announceWrite(RowWrite::Kind::Delete, key, original, {});
    work.commit();
  } catch (...) {
    for (Query* changed : work.rollback()) {
      if (changed == this || !changed->Active()) continue;
      try {
        changed->Refresh();
      } catch (...) {
        // The error that undid the delete is the one to report.
      }
    }
    throw;
  }
  // The row that followed takes the deleted row's place and becomes current;
  // after the last row the new last one does.
  const int row = m_current;
  changeRows(RowChange::Remove, row, [this, row] { removeShownRow(row); });
  if (m_current >= RowCount()) ensureRow(m_current);
  if (m_current >= RowCount()) m_current = RowCount() - 1;
  m_eof = RowCount() == 0;
  notify(Notice::Current);
  fire(AfterDelete);
  fire(AfterScroll);
}

QString Query::rowAsRead(const QVariantList& original, const std::vector<int>& compared,
                         QVariantList& params) const {
  QStringList where;
  for (std::size_t i = 0; i < m_table->keyColumns.size(); ++i) {
    where.append(quoted(m_table->keyNames[static_cast<qsizetype>(i)]) + QStringLiteral(" = ?"));
    params.append(original[m_table->keyColumns[i]]);
  }
  if (m_table->versionColumn >= 0) {
    where.append(QStringLiteral("RDB$RECORD_VERSION = ?"));
    params.append(original[m_table->versionColumn]);
  } else {
    const auto& columns = m_layout.columns();
    for (int c : compared) {
      if (std::find(m_table->keyColumns.begin(), m_table->keyColumns.end(), c) != m_table->keyColumns.end())
        continue;
      where.append(quoted(columns[static_cast<std::size_t>(c)].field) +
                   QStringLiteral(" IS NOT DISTINCT FROM ?"));
      params.append(original[c]);
    }
  }
  return where.join(QStringLiteral(" AND "));
}

QString Query::rowName(const QVariantList& key) const {
  QStringList parts;
  for (qsizetype i = 0; i < m_table->keyNames.size(); ++i)
    parts.append(QStringLiteral("%1 %2").arg(m_table->keyNames[i], key.value(i).toString()));
  return tr("The row %1 of %2").arg(parts.join(QStringLiteral(", ")), m_table->name);
}

void Query::announceWrite(RowWrite::Kind kind, const QVariantList& key, const QVariantList& before,
                          const QVariantList& after) {
  RowWrite write;
  write.kind = kind;
  write.table = m_table->name;
  write.keyNames = m_table->keyNames;
  write.key = key;
  const auto& columns = m_layout.columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (isVersionColumn(static_cast<int>(c))) continue;
    const auto i = static_cast<qsizetype>(c);
    write.columns.append(columns[c].field);
    if (!before.isEmpty()) write.before.append(before.value(i));
    if (!after.isEmpty()) write.after.append(after.value(i));
  }
  emit rowWritten(write);
}

void Query::raiseConflict(const QVariantList& key, bool deleting) const {
  QStringList where;
  for (const QString& k : m_table->keyNames) where.append(quoted(k) + QStringLiteral(" = ?"));
  const bool exists = !m_connection
                           ->SelectRows(QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                                            .arg(quoted(m_table->name), where.join(QStringLiteral(" AND "))),
                                        key)
                           .isEmpty();
  if (!exists) {
    throw DatabaseError(tr("%1 was deleted by another user.").arg(rowName(key)));
  }
  throw DatabaseError(deleting
                          ? tr("%1 was changed by another user since you read it, so it was not deleted. "
                               "Refresh to see their version.")
                                .arg(rowName(key))
                          : tr("%1 was changed by another user since you read it. Your input is kept; "
                               "cancel and refresh to see their version.")
                                .arg(rowName(key)));
}

qint64 Query::executeChange(const QString& sql, const QVariantList& params, const QVariantList& key,
                            QVariantList* returning) {
  qint64 affected = 0;
  try {
    affected = m_connection->ExecuteDirect(sql, params, returning);
  } catch (const DatabaseError& e) {
    if (e.gdsCode() != kLockConflict && e.gdsCode() != kUpdateConflict && e.gdsCode() != kDeadlock) throw;
    // Another user's change of the row is not committed yet: theirs wins or
    // goes, and either way a later attempt gets a clear answer.
    throw DatabaseError(
        tr("%1 is being changed by another user right now. Try again later.").arg(rowName(key)), e.sqlCode(),
        e.gdsCode(), e.sqlState());
  }
  ++m_statementsSent;
  return affected;
}

void Query::CheckUnchanged() {
  requireActive();
  if (m_current < 0 || IsInsertRow(m_current) || !m_table || m_table->keyColumns.empty()) return;
  const QVariantList original = m_rows.values(rowIdAt(m_current));
  const QVariantList key = keyOf(rowIdAt(m_current));
  std::vector<int> compared;
  for (int c = 0; c < static_cast<int>(m_layout.columns().size()); ++c) compared.push_back(c);
  QVariantList params;
  const QString where = rowAsRead(original, compared, params);
  if (m_connection
          ->SelectRows(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quoted(m_table->name), where), params)
          .isEmpty())
    raiseConflict(key, true);
}

// ---------------------------------------------------------------- bookmarks

Bookmark Query::GetBookmark() const {
  if (!Active() || m_current < 0 || m_state == DataSetState::dsInsert) return {};
  const RowStore::RowId id = rowIdAt(m_current);
  return {static_cast<qint64>(id), keyOf(id)};
}

int Query::locate(const Bookmark& bookmark) {
  if (bookmark.isEmpty()) return -1;
  auto shownIndexOf = [this](RowStore::RowId id) -> int {
    if (id < m_shown.size() && m_shown[id] == id) return static_cast<int>(id);
    const auto it = std::find(m_shown.begin(), m_shown.end(), id);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
  };
  const bool byKey = !bookmark.key.isEmpty() && m_table && !m_table->keyColumns.empty();
  const auto position = static_cast<RowStore::RowId>(bookmark.position);
  // First the row at the bookmarked position, read as far as needed.
  while (m_rows.size() <= position && !m_fetchedAll)
    fetch(std::max<int>(position - m_rows.size() + 1, kFetchBatch));
  int row = -1;
  if (position < m_rows.size() && (!byKey || keyOf(position) == bookmark.key)) row = shownIndexOf(position);
  // Rows before it came or went: find the row by its key, reading on if needed.
  if (row < 0 && byKey) {
    std::size_t scanned = 0;
    for (;;) {
      for (; scanned < m_shown.size(); ++scanned) {
        if (keyOf(m_shown[scanned]) == bookmark.key) {
          row = static_cast<int>(scanned);
          break;
        }
      }
      if (row >= 0 || m_fetchedAll) break;
      fetch(kFetchBatch);
    }
  }
  if (row >= 0 && m_state == DataSetState::dsInsert && row >= m_insertRow) ++row;
  return row;
}

void Query::GotoBookmark(const Bookmark& bookmark) {
  requireActive();
  if (bookmark.isEmpty()) return;
  CheckBrowseMode();
  const int row = locate(bookmark);
  if (row < 0) throw DatabaseError(QStringLiteral("Bookmark was not found"));
  MoveTo(row);
}

// ---------------------------------------------------------------- controls

void Query::DisableControls() { ++m_disableCount; }

void Query::EnableControls() {
  if (m_disableCount == 0) return;
  if (--m_disableCount == 0 && m_pendingNotice) {
    m_pendingNotice = false;
    emit dataSetChanged();
    emit stateChanged();
    emit currentChanged(m_current);
  }
}

void Query::notify(Notice what) {
  if (ControlsDisabled()) {
    m_pendingNotice = true;
    return;
  }
  switch (what) {
    case Notice::DataSet:
      emit dataSetChanged();
      break;
    case Notice::State:
      emit stateChanged();
      break;
    case Notice::Current:
      emit currentChanged(m_current);
      break;
  }
}

void Query::changeRows(RowChange kind, int row, const std::function<void()>& change) {
  if (ControlsDisabled()) {
    change();
    m_pendingNotice = true;
    return;
  }
  if (kind == RowChange::Insert) {
    emit rowsAboutToBeInserted(row, row);
  } else {
    emit rowsAboutToBeRemoved(row, row);
  }
  change();
  if (kind == RowChange::Insert) {
    emit rowsInserted(row, row);
  } else {
    emit rowsRemoved(row, row);
  }
}

void Query::checkDetailsBrowseMode() {
  // Copied first: a detail's post may re-read and notify, but never relinks.
  QList<Query*> details;
  for (const QPointer<DataSource>& source : std::as_const(m_dataSources)) {
    if (source) details.append(source->Details());
  }
  for (Query* detail : std::as_const(details)) {
    if (detail != this && detail->Active()) detail->CheckBrowseMode();
  }
}

void Query::addDataSource(DataSource* source) {
  if (!m_dataSources.contains(source)) m_dataSources.append(source);
}

void Query::removeDataSource(DataSource* source) {
  m_dataSources.removeIf([source](const QPointer<DataSource>& s) { return !s || s == source; });
}

}  // namespace db
