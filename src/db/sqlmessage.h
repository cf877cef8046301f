#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

#include "db/clienthandle.h"

namespace db {

// Parameters bound by position: the values travel in a message buffer and never
// become part of the SQL text.
class InputMessage {
 public:
  InputMessage(const ClientLibrary& client, const QVariantList& params);

  Firebird::IMessageMetadata* metadata() const { return m_metadata.get(); }
  unsigned char* buffer() { return m_buffer.empty() ? nullptr : m_buffer.data(); }

 private:
  Handle<Firebird::IMessageMetadata> m_metadata;
  std::vector<unsigned char> m_buffer;
};

enum class ColumnKind { Integer, Text };

struct ColumnInfo {
  QString name;      // as the result names it: the alias, if any
  QString relation;  // the table or view the value comes from; empty for an expression
  QString field;     // its column there
  ColumnKind kind = ColumnKind::Text;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  unsigned length = 0;  // text: the most bytes a value can take
  bool fixedLength = false;
};

// The output of a statement with every column coerced to a 64-bit integer or
// UTF-8 text, the only kinds the program's tables use; anything else arrives as
// text converted by the server.
class OutputLayout {
 public:
  OutputLayout() = default;
  OutputLayout(const ClientLibrary& client, Firebird::IMessageMetadata* native);

  Firebird::IMessageMetadata* metadata() const { return m_metadata.get(); }
  unsigned bufferLength() const { return m_bufferLength; }
  const std::vector<ColumnInfo>& columns() const { return m_columns; }
  int indexOf(const QString& name) const;

  bool isNull(const unsigned char* buffer, int column) const;
  qint64 integer(const unsigned char* buffer, int column) const;
  // Text bytes in UTF-8; fixed-length text loses its padding. A length that
  // does not fit the column is a DatabaseError.
  QByteArrayView text(const unsigned char* buffer, int column) const;
  QVariant value(const unsigned char* buffer, int column) const;

 private:
  Handle<Firebird::IMessageMetadata> m_metadata;
  std::vector<ColumnInfo> m_columns;
  unsigned m_bufferLength = 0;
};

}  // namespace db
