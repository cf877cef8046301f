#include "db/querycursor.h"

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/sqlshape.h"

namespace db {

namespace {

// A key as one hashable text: each part's type and value, NULL told apart.
QString keyText(const QVariantList& key) {
  QString text;
  for (const QVariant& part : key) {
    if (!part.isNull()) text += QString::number(part.typeId()) + QLatin1Char(':') + part.toString();
    text += QChar(0x1f);
  }
  return text;
}

}  // namespace

QueryCursor::QueryCursor() = default;

QueryCursor::~QueryCursor() = default;

void QueryCursor::begin(const Connection& connection) {
  if (m_reading) return;
  m_reading = connection.keptReadTransaction();
  if (m_reading) return;
  m_readTransaction = connection.startTransaction(true);
  m_reading = m_readTransaction.get();
}

bool QueryCursor::reuseKept(const Connection& connection, const QString& sql) {
  if (!m_keptStatement || m_keptSql != sql || m_keptAttachment != connection.attachmentNumber()) return false;
  const ClientLibrary& client = connection.client();
  Status st(client);
  m_statement = std::move(m_keptStatement);
  Handle<Firebird::IMessageMetadata> native(m_statement->getOutputMetadata(&st));
  m_layout = OutputLayout(client, native.get());
  m_buffer.assign(m_layout.bufferLength(), 0);
  return true;
}

void QueryCursor::prepare(const Connection& connection, const QString& sql) {
  const ClientLibrary& client = connection.client();
  Status st(client);
  begin(connection);
  m_statement = connection.prepare(m_reading, sql);
  m_statementSql = sql;
  Handle<Firebird::IMessageMetadata> native(m_statement->getOutputMetadata(&st));
  m_layout = OutputLayout(client, native.get());
  m_buffer.assign(m_layout.bufferLength(), 0);
}

int QueryCursor::prepareFor(const Connection& connection, const SqlShape& shape,
                            const QString* linkedFields) {
  const bool detail = linkedFields != nullptr;
  const QString select = shape.select(true, linkedFields);
  begin(connection);
  // The same text on the same attachment: the statement kept from the last
  // read serves again, and the server is not asked to prepare it once more.
  if (!detail && reuseKept(connection, select)) return -1;
  dropKept();
  prepare(connection, shape.readSql());
  if (!detail) {
    if (select != shape.readSql()) prepare(connection, select);
    return -1;
  }
  const int linkedColumn = m_layout.indexOf(*linkedFields);
  if (linkedColumn < 0) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(*linkedFields));
  // The link compares 64-bit integers; a text field would be read as one.
  const ColumnInfo& linked = m_layout.columns()[static_cast<std::size_t>(linkedColumn)];
  if (linked.kind != ColumnKind::Integer) {
    throw DatabaseError(
        QStringLiteral("Field %1 is not an integer field and cannot link a detail to its master.")
            .arg(*linkedFields));
  }
  // Reading every row once and picking a master row's rows on the client
  // costs the whole table before the first screen and its memory for the
  // whole run. As a derived table the query keeps its columns, and the
  // statement still names their table, while the server pushes the
  // condition down to the index on the linked column.
  prepare(connection, select);
  return m_layout.indexOf(*linkedFields);
}

void QueryCursor::open(const Connection& connection, const QVariantList& params) {
  const ClientLibrary& client = connection.client();
  Status st(client);
  m_fetchedAll = false;
  m_rowsFromCursor = 0;
  m_ownInserts.clear();
  begin(connection);
  InputMessage input(client, params);
  m_cursor.reset(m_statement->openCursor(&st, m_reading, input.metadata(), input.buffer(),
                                         m_layout.metadata(), 0));
}

void QueryCursor::close(bool detail, const Connection* connection) noexcept {
  m_cursor.reset();
  if (!detail) keepStatement(detail, connection);
  m_readTransaction.reset();
  m_reading = nullptr;
  m_fetchedAll = true;
}

void QueryCursor::keepStatement(bool detail, const Connection* connection) noexcept {
  if (!m_statement) return;
  if (detail || !connection) {
    m_statement.reset();
    return;
  }
  m_keptStatement = std::move(m_statement);
  m_keptSql = m_statementSql;
  m_keptAttachment = connection->attachmentNumber();
}

void QueryCursor::dropStatement() noexcept { m_statement.reset(); }

void QueryCursor::dropKept() noexcept { m_keptStatement.reset(); }

int QueryCursor::fetch(const Connection& connection, bool detail, int count, RowStore& rows,
                       std::vector<RowStore::RowId>& shown, const std::vector<int>& keyColumns,
                       qint64& fetched) {
  const ClientLibrary& client = connection.client();
  Status st(client);
  // The cursor reads under read committed, so a row this dataset has posted
  // since it was opened is committed and may still lie ahead of the cursor,
  // while the dataset already holds it. Such rows are the ones that came into
  // the store since the cursor last added one; they are skipped by key when
  // the cursor brings them.
  if (!keyColumns.empty()) {
    for (RowStore::RowId id = m_rowsFromCursor; id < rows.size(); ++id) {
      QVariantList key;
      for (int c : keyColumns) key.append(rows.value(id, c));
      m_ownInserts.insert(keyText(key));
    }
  }
  int arrived = 0;
  while (arrived < count) {
    if (m_cursor->fetchNext(&st, m_buffer.data()) != Firebird::IStatus::RESULT_OK) {
      // Every row is here: the cursor and its transaction are released, and
      // a failure to close them is still reported.
      try {
        m_cursor->close(&st);
        m_cursor.forget();
      } catch (const DatabaseError&) {
        close(detail, &connection);
        throw;
      }
      close(detail, &connection);
      rows.squeeze();
      break;
    }
    ++fetched;
    if (!m_ownInserts.isEmpty()) {
      QVariantList key;
      for (int c : keyColumns) key.append(m_layout.value(m_buffer.data(), c));
      if (m_ownInserts.remove(keyText(key))) continue;
    }
    const RowStore::RowId id = rows.append(m_layout, m_buffer.data());
    m_rowsFromCursor = rows.size();
    ++arrived;
    shown.push_back(id);
  }
  if (m_fetchedAll) m_ownInserts.clear();
  return arrived;
}

QString QueryCursor::plan(const Connection& connection) const {
  // After the last row the statement waits, kept, for the next read.
  Firebird::IStatement* statement = m_statement ? m_statement.get() : m_keptStatement.get();
  if (!statement) return {};
  Status st(connection.client());
  const char* plan = statement->getPlan(&st, false);
  return plan ? QString::fromUtf8(plan).trimmed() : QString();
}

}  // namespace db
