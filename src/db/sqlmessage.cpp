/*
 * Translates between QVariant values and the raw message buffers that Firebird exchanges with a
 * statement. InputMessage picks a type for each parameter and fills a buffer; OutputLayout
 * rewrites a statement's output description and then decodes rows laid out that way. Both work in
 * two passes, since offsets are known only once the builder has produced the finished metadata.
 * OutputLayout holds no row itself: its readers take a buffer of bufferLength() bytes filled
 * according to metadata().
 */
#include "db/sqlmessage.h"

#include <cstring>

#include "db/clientlibrary.h"
#include "db/databaseerror.h"

namespace db {

namespace {

constexpr unsigned kUtf8CharSet = 4;

// The types bound as 64-bit integers; a bool travels as 0 or 1. Types not listed here, other than
// double, are bound as text, a date for example.
bool isIntegerLike(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputMessage::InputMessage(const ClientLibrary& client, const QVariantList& params) {
  // Without parameters both metadata() and buffer() give null.
  if (params.isEmpty()) return;
  Status st(client);
  Handle<Firebird::IMetadataBuilder> builder(
      client.master()->getMetadataBuilder(&st, static_cast<unsigned>(params.size())));
  // Kept for both passes, so that the bytes copied are the very ones whose length was declared.
  std::vector<QByteArray> texts(params.size());
  for (unsigned i = 0; i < static_cast<unsigned>(params.size()); ++i) {
    const QVariant& v = params[i];
    if (!v.isNull() && isIntegerLike(v)) {
      // Firebird's type codes are even, and the added low bit marks the value as nullable.
      builder->setType(&st, i, SQL_INT64 + 1);
      builder->setLength(&st, i, sizeof(ISC_INT64));
      builder->setScale(&st, i, 0);
    } else if (!v.isNull() && v.typeId() == QMetaType::Double) {
      builder->setType(&st, i, SQL_DOUBLE + 1);
      builder->setLength(&st, i, sizeof(double));
    } else {
      texts[i] = v.isNull() ? QByteArray() : v.toString().toUtf8();
      // The limit counts UTF-8 bytes, not characters: 20000 letters of two bytes each make 40000
      // and are refused.
      if (texts[i].size() > 32765)
        throw DatabaseError(QStringLiteral("Parameter %1 is too long.").arg(i + 1));
      builder->setType(&st, i, SQL_VARYING + 1);
      // A null or empty text still declares one byte; the length stored in front of an empty text
      // remains 0.
      builder->setLength(&st, i, static_cast<unsigned>(std::max<qsizetype>(texts[i].size(), 1)));
      builder->setCharSet(&st, i, kUtf8CharSet);
    }
  }
  m_metadata.reset(builder->getMetadata(&st));
  // Zeroed, so the data bytes of a null parameter, skipped below, have a defined content.
  m_buffer.assign(m_metadata->getMessageLength(&st), 0);
  for (unsigned i = 0; i < static_cast<unsigned>(params.size()); ++i) {
    const QVariant& v = params[i];
    unsigned char* data = m_buffer.data() + m_metadata->getOffset(&st, i);
    auto* nullFlag = reinterpret_cast<short*>(m_buffer.data() + m_metadata->getNullOffset(&st, i));
    *nullFlag = v.isNull() ? -1 : 0;
    if (v.isNull()) continue;
    // Clears the nullable bit so that the code compares equal to the plain constants.
    const unsigned type = m_metadata->getType(&st, i) & ~1u;
    if (type == SQL_INT64) {
      const ISC_INT64 n = v.toLongLong();
      std::memcpy(data, &n, sizeof n);
    } else if (type == SQL_DOUBLE) {
      const double d = v.toDouble();
      std::memcpy(data, &d, sizeof d);
    } else {
      // Varying text is a two-byte length followed by the bytes: "abc" is stored as 3 and then
      // three bytes. The check in the first pass keeps the length within 16 bits.
      const auto len = static_cast<ISC_USHORT>(texts[i].size());
      std::memcpy(data, &len, sizeof len);
      std::memcpy(data + sizeof len, texts[i].constData(), len);
    }
  }
}

OutputLayout::OutputLayout(const ClientLibrary& client, Firebird::IMessageMetadata* native) {
  Status st(client);
  const unsigned count = native->getCount(&st);
  // The builder starts from the native description, so whatever is not set below keeps its native
  // value.
  Handle<Firebird::IMetadataBuilder> builder(native->getBuilder(&st));
  m_columns.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    ColumnInfo& c = m_columns[i];
    c.name = QString::fromUtf8(native->getAlias(&st, i));
    c.relation = QString::fromUtf8(native->getRelation(&st, i));
    c.field = QString::fromUtf8(native->getField(&st, i));
    const unsigned type = native->getType(&st, i) & ~1u;
    const int scale = native->getScale(&st, i);
    // A scaled number is stored as a bare integer: 12.34 with scale -2 is 1234. Reading it as an
    // integer would lose the decimal point, so it takes the text branch.
    if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale == 0) {
      c.kind = ColumnKind::Integer;
      builder->setType(&st, i, SQL_INT64 + 1);
      builder->setLength(&st, i, sizeof(ISC_INT64));
    } else if (type == SQL_VARYING || type == SQL_TEXT) {
      c.kind = ColumnKind::Text;
      c.fixedLength = type == SQL_TEXT;
      // Only nullability changes here; length and character set stay native.
      builder->setType(&st, i, type + 1);
    } else {
      // Dates, numbers with a scale and the like: the server renders them as text.
      c.kind = ColumnKind::Text;
      builder->setType(&st, i, SQL_VARYING + 1);
      builder->setLength(&st, i, 256);
      builder->setCharSet(&st, i, kUtf8CharSet);
      builder->setScale(&st, i, 0);
    }
  }
  m_metadata.reset(builder->getMetadata(&st));
  m_bufferLength = m_metadata->getMessageLength(&st);
  // Offsets must come from the rewritten metadata: a SMALLINT widened from 2 to 8 bytes shifts the
  // columns after it.
  for (unsigned i = 0; i < count; ++i) {
    ColumnInfo& c = m_columns[i];
    c.offset = m_metadata->getOffset(&st, i);
    c.nullOffset = m_metadata->getNullOffset(&st, i);
    c.length = m_metadata->getLength(&st, i);
  }
}

// Ignores case and returns the first match when names repeat. The readers below do not check their
// column number, so a caller has to handle -1 first.
int OutputLayout::indexOf(const QString& name) const {
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

bool OutputLayout::isNull(const unsigned char* buffer, int column) const {
  short flag;
  std::memcpy(&flag, buffer + m_columns[column].nullOffset, sizeof flag);
  return flag != 0;
}

// Valid only for a column of kind Integer, as eight bytes are read whatever the column holds.
qint64 OutputLayout::integer(const unsigned char* buffer, int column) const {
  ISC_INT64 n;
  std::memcpy(&n, buffer + m_columns[column].offset, sizeof n);
  return n;
}

// The view points into `buffer` and is good only until that row is overwritten or freed.
QByteArrayView OutputLayout::text(const unsigned char* buffer, int column) const {
  const ColumnInfo& c = m_columns[column];
  const auto* data = reinterpret_cast<const char*>(buffer + c.offset);
  // Padding is cut from the end: "AB" in five bytes gives length 2. Spaces that belonged to the
  // value go too.
  if (c.fixedLength) {
    qsizetype len = c.length;
    while (len > 0 && data[len - 1] == ' ') --len;
    return QByteArrayView(data, len);
  }
  ISC_USHORT len;
  std::memcpy(&len, data, sizeof len);
  // The length comes with the row; past the column's declared size it would
  // reach into the next column and beyond the buffer.
  if (len > c.length) {
    throw DatabaseError(QStringLiteral("The server sent %1 bytes for the column %2, which holds at most %3.")
                            .arg(len)
                            .arg(c.name)
                            .arg(c.length));
  }
  return QByteArrayView(data + sizeof len, len);
}

QVariant OutputLayout::value(const unsigned char* buffer, int column) const {
  // Checked first, because a null column's data bytes carry no value.
  if (isNull(buffer, column)) return QVariant();
  if (m_columns[column].kind == ColumnKind::Integer)
    return QVariant::fromValue<qint64>(integer(buffer, column));
  const QByteArrayView t = text(buffer, column);
  return QString::fromUtf8(t.data(), t.size());
}

}  // namespace db
