/*
 * Runs a statement through Firebird's client interface and walks its cursor with one reused
 * buffer. Both public functions share that loop and differ in two callables: one picks the message
 * format before the cursor opens, the other sees each row before the next fetch overwrites it.
 */
#include "rawfetch.h"

#include <vector>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/sqlmessage.h"

namespace bench {

namespace {

constexpr unsigned kDialect = 3;

// Runs `row(buffer)` for every row of `sql`, read in the message format that
// `format` picks from the statement's own.
template <class Format, class Row>
qint64 forEachRow(db::Connection& connection, const QString& sql, Format format, Row row) {
  const db::ClientLibrary& client = connection.client();
  db::Status st(client);
  db::Handle<Firebird::ITransaction> transaction = connection.startTransaction(true);
  const QByteArray text = sql.toUtf8();
  db::Handle<Firebird::IStatement> statement(connection.attachment()->prepare(
      &st, transaction.get(), static_cast<unsigned>(text.size()), text.constData(), kDialect,
      Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  db::Handle<Firebird::IMessageMetadata> native(statement->getOutputMetadata(&st));
  // A borrowed pointer: native, or the layout in payloadOf's frame, keeps the metadata alive until
  // the loop ends.
  Firebird::IMessageMetadata* metadata = format(native.get());
  // Sized from the chosen format, the same one the cursor gets, so that a fetched row fits.
  std::vector<unsigned char> buffer(metadata->getMessageLength(&st));
  db::Handle<Firebird::IResultSet> cursor(
      statement->openCursor(&st, transaction.get(), nullptr, nullptr, metadata, 0));
  qint64 rows = 0;
  while (cursor->fetchNext(&st, buffer.data()) == Firebird::IStatus::RESULT_OK) {
    row(buffer.data());
    ++rows;
  }
  cursor->close(&st);
  // A successful close releases the cursor, as commit does the transaction, so each handle must
  // drop its pointer and not release it again.
  cursor.forget();
  transaction->commit(&st);
  transaction.forget();
  return rows;
}

}  // namespace

qint64 rawFetch(db::Connection& connection, const QString& sql) {
  return forEachRow(
      connection, sql, [](Firebird::IMessageMetadata* native) { return native; },
      [](const unsigned char*) {});
}

Payload payloadOf(db::Connection& connection, const QString& sql) {
  db::OutputLayout layout;
  Payload payload;
  payload.rows = forEachRow(
      connection, sql,
      [&](Firebird::IMessageMetadata* native) {
        // Filled before the first fetch, because the row callable below reads its columns and
        // offsets.
        layout = db::OutputLayout(connection.client(), native);
        return layout.metadata();
      },
      [&](const unsigned char* buffer) {
        const int columns = static_cast<int>(layout.columns().size());
        for (int c = 0; c < columns; ++c) {
          if (layout.isNull(buffer, c)) continue;
          // A row of an integer, the text "Jörg" and a null adds 8 + 5 + 0 = 13 bytes.
          payload.bytes += layout.columns()[static_cast<std::size_t>(c)].kind == db::ColumnKind::Integer
                               ? 8
                               : layout.text(buffer, c).size();
        }
      });
  return payload;
}

}  // namespace bench
