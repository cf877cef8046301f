/*
 * Prepares one SQL statement and fills its parameters directly in the binary message that Firebird
 * expects, avoiding a conversion layer for each value. The constructor reads type, offset and
 * length of each parameter from the metadata; the setters write at those offsets, and execute()
 * sends the whole buffer. The buffer survives execution, so a parameter not set again keeps its
 * previous value for the next row. The transaction is only borrowed and must outlive the use of
 * this object.
 */
#include "preparedinsert.h"

#include <cstring>

#include "connection.h"
#include "databaseerror.h"

namespace bench {

namespace {

constexpr unsigned kDialect = 3;

}  // namespace

PreparedInsert::PreparedInsert(db::Connection& connection, Firebird::ITransaction* transaction,
                               const QString& sql)
    : m_client(connection.client()), m_transaction(transaction) {
  db::Status st(m_client);
  const QByteArray text = sql.toUtf8();
  m_statement.reset(connection.attachment()->prepare(&st, transaction, static_cast<unsigned>(text.size()),
                                                     text.constData(), kDialect,
                                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  m_metadata.reset(m_statement->getInputMetadata(&st));
  const unsigned count = m_metadata->getCount(&st);
  for (unsigned i = 0; i < count; ++i) {
    Param p;
    // The lowest bit of a Firebird type code marks a nullable column; clearing it turns 449 into
    // 448, SQL_VARYING, so one comparison covers both forms.
    p.type = m_metadata->getType(&st, i) & ~1u;
    p.offset = m_metadata->getOffset(&st, i);
    p.nullOffset = m_metadata->getNullOffset(&st, i);
    p.length = m_metadata->getLength(&st, i);
    if (p.type != SQL_INT64 && p.type != SQL_LONG && p.type != SQL_VARYING) {
      throw db::DatabaseError(
          QStringLiteral("Parameter %1 has a type this loader does not write.").arg(i + 1));
    }
    m_params.push_back(p);
  }
  m_buffer.assign(m_metadata->getMessageLength(&st), 0);
  // Parameters start as NULL, so one that is never set is sent as NULL rather than as zero bytes.
  for (unsigned i = 0; i < count; ++i) setNull(i);
}

PreparedInsert::~PreparedInsert() {
  if (!m_statement) return;
  try {
    db::Status st(m_client);
    m_statement->free(&st);
    // A successful free() has already released the interface, so the handle must let go of it
    // without releasing it again.
    m_statement.forget();
  } catch (const db::DatabaseError&) {
    // A destructor cannot report; the handle releases the statement quietly.
  }
}

// The indicator is a short inside the message: -1 means NULL, 0 means the value counts.
short& PreparedInsert::nullFlag(unsigned index) {
  return *reinterpret_cast<short*>(m_buffer.data() + m_params[index].nullOffset);
}

void PreparedInsert::setNull(unsigned index) { nullFlag(index) = -1; }

void PreparedInsert::setInteger(unsigned index, qint64 value) {
  const Param& p = m_params[index];
  if (p.type == SQL_INT64) {
    const ISC_INT64 v = value;
    std::memcpy(m_buffer.data() + p.offset, &v, sizeof v);
  } else if (p.type == SQL_LONG) {
    // The slot is four bytes wide; copying all eight of the qint64 would overwrite what follows
    // it.
    const ISC_LONG v = static_cast<ISC_LONG>(value);
    std::memcpy(m_buffer.data() + p.offset, &v, sizeof v);
  } else {
    throw db::DatabaseError(QStringLiteral("Parameter %1 is not an integer.").arg(index + 1));
  }
  nullFlag(index) = 0;
}

void PreparedInsert::setText(unsigned index, std::string_view utf8) {
  const Param& p = m_params[index];
  if (p.type != SQL_VARYING)
    throw db::DatabaseError(QStringLiteral("Parameter %1 is not text.").arg(index + 1));
  // The limit is in bytes, not characters: "Müller" needs 7.
  if (utf8.size() > p.length) {
    throw db::DatabaseError(QStringLiteral("Value \"%1\" does not fit parameter %2.")
                                .arg(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
                                .arg(index + 1));
  }
  const auto length = static_cast<ISC_USHORT>(utf8.size());
  unsigned char* data = m_buffer.data() + p.offset;
  // A VARYING value is a two-byte length followed by the text without a terminator. Empty text
  // stores length 0 and stays distinct from NULL.
  std::memcpy(data, &length, sizeof length);
  std::memcpy(data + sizeof length, utf8.data(), utf8.size());
  nullFlag(index) = 0;
}

void PreparedInsert::execute() {
  db::Status st(m_client);
  m_statement->execute(&st, m_transaction, m_metadata.get(), m_buffer.data(), nullptr, nullptr);
}

}  // namespace bench
