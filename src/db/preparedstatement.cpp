/*
 * Prepares one statement, lays out its input message from the server's metadata and reuses that
 * buffer for each run. Setters write a value and its null flag at the offsets recorded in the
 * constructor, and nothing resets them between runs, so a value stays until it is set again.
 * Results land in a single row buffer, filled either by execute() or by open() followed by
 * fetch(), and the column getters read whatever it holds last.
 */
#include "db/preparedstatement.h"

#include <cstring>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/transaction.h"

namespace db {

PreparedStatement::PreparedStatement(Connection& connection, Transaction& transaction, const QString& sql)
    : m_client(connection.client()), m_transaction(transaction.handle()) {
  Status st(m_client);
  m_statement = connection.prepare(m_transaction, sql);
  m_input.reset(m_statement->getInputMetadata(&st));
  const unsigned count = m_input->getCount(&st);
  for (unsigned i = 0; i < count; ++i) {
    Param p;
    // The lowest bit of a Firebird type code only says that the column is nullable: 497 is a
    // nullable SQL_LONG (496). Clearing it lets the comparisons here and in the setters match both
    // forms.
    p.type = m_input->getType(&st, i) & ~1u;
    p.offset = m_input->getOffset(&st, i);
    p.nullOffset = m_input->getNullOffset(&st, i);
    p.length = m_input->getLength(&st, i);
    if (p.type != SQL_INT64 && p.type != SQL_LONG && p.type != SQL_VARYING && p.type != SQL_TEXT)
      throw DatabaseError(QStringLiteral("Parameter %1 has a type this program does not write.").arg(i + 1));
    m_params.push_back(p);
  }
  m_buffer.assign(m_input->getMessageLength(&st), 0);
  // A parameter the caller never sets is therefore sent as NULL, not as zero bytes.
  for (unsigned i = 0; i < count; ++i) setNull(i);
  Handle<Firebird::IMessageMetadata> native(m_statement->getOutputMetadata(&st));
  // Without output columns m_row stays empty, which execute() takes as the sign to pass no output
  // message.
  if (native->getCount(&st) > 0) {
    m_output = OutputLayout(m_client, native.get());
    m_row.assign(m_output.bufferLength(), 0);
  }
}

PreparedStatement::~PreparedStatement() {
  try {
    Status st(m_client);
    // The cursor goes before its statement. A successful close() or free() also releases the
    // interface, so the handle must forget it or it would be released twice.
    if (m_cursor) {
      m_cursor->close(&st);
      m_cursor.forget();
    }
    if (m_statement) {
      m_statement->free(&st);
      m_statement.forget();
    }
  } catch (const DatabaseError&) {
    // A destructor cannot report; the handles release quietly.
  }
}

void PreparedStatement::setNull(unsigned index) {
  const short flag = -1;
  std::memcpy(m_buffer.data() + m_params[index].nullOffset, &flag, sizeof flag);
}

void PreparedStatement::setInteger(unsigned index, qint64 value) {
  const Param& p = m_params[index];
  if (p.type == SQL_INT64) {
    const ISC_INT64 v = value;
    std::memcpy(m_buffer.data() + p.offset, &v, sizeof v);
  } else if (p.type == SQL_LONG) {
    const ISC_LONG v = static_cast<ISC_LONG>(value);
    std::memcpy(m_buffer.data() + p.offset, &v, sizeof v);
  } else {
    throw DatabaseError(QStringLiteral("Parameter %1 is not an integer.").arg(index + 1));
  }
  const short flag = 0;
  std::memcpy(m_buffer.data() + p.nullOffset, &flag, sizeof flag);
}

void PreparedStatement::setText(unsigned index, QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  setUtf8(index, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void PreparedStatement::setUtf8(unsigned index, std::string_view utf8) {
  const Param& p = m_params[index];
  if (p.type != SQL_VARYING && p.type != SQL_TEXT)
    throw DatabaseError(QStringLiteral("Parameter %1 takes no text.").arg(index + 1));
  // Both sizes are bytes, not characters: "é" takes two.
  if (utf8.size() > p.length)
    throw DatabaseError(
        QStringLiteral("The value for parameter %1 is longer than its column.").arg(index + 1));
  const short flag = 0;
  std::memcpy(m_buffer.data() + p.nullOffset, &flag, sizeof flag);
  unsigned char* data = m_buffer.data() + p.offset;
  // A VARYING is a two-byte length followed by the bytes, so "abc" fills five; a TEXT has no
  // length and is padded with blanks to its full width.
  if (p.type == SQL_VARYING) {
    const auto len = static_cast<ISC_USHORT>(utf8.size());
    std::memcpy(data, &len, sizeof len);
    std::memcpy(data + sizeof len, utf8.data(), len);
  } else {
    std::memset(data, ' ', p.length);
    std::memcpy(data, utf8.data(), utf8.size());
  }
}

void PreparedStatement::execute() {
  Status st(m_client);
  // A singleton SELECT that finds nothing leaves the message as it was.
  if (!m_row.empty()) {
    const short flag = -1;
    std::memcpy(m_row.data() + m_output.columns()[0].nullOffset, &flag, sizeof flag);
  }
  m_statement->execute(&st, m_transaction, m_input.get(), m_buffer.empty() ? nullptr : m_buffer.data(),
                       m_row.empty() ? nullptr : m_output.metadata(), m_row.empty() ? nullptr : m_row.data());
  // The first column stands for the row: its flag was preset to null, so only a row with a value
  // there clears it.
  m_hasRow = !m_row.empty() && !m_output.isNull(m_row.data(), 0);
}

void PreparedStatement::open() {
  close();
  Status st(m_client);
  m_cursor.reset(m_statement->openCursor(&st, m_transaction, m_input.get(),
                                         m_buffer.empty() ? nullptr : m_buffer.data(), m_output.metadata(),
                                         0));
}

bool PreparedStatement::fetch() {
  Status st(m_client);
  // Each fetch overwrites the previous row; open() must have come first.
  m_hasRow = m_cursor->fetchNext(&st, m_row.data()) == Firebird::IStatus::RESULT_OK;
  return m_hasRow;
}

void PreparedStatement::close() {
  if (!m_cursor) return;
  Status st(m_client);
  m_cursor->close(&st);
  m_cursor.forget();
}

QString PreparedStatement::text(int column) const {
  if (m_output.isNull(m_row.data(), column)) return QString();
  const QByteArrayView t = m_output.text(m_row.data(), column);
  return QString::fromUtf8(t.data(), t.size());
}

}  // namespace db
