#pragma once

#include <QByteArrayView>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/sqlmessage.h"

namespace db {

// Holds a result's rows compactly: each row is one run of bytes in large
// chunks (a null bitmap, then the non-null values: a varint for an integer, a
// varint length and the UTF-8 bytes for text). No heap object per
// cell, so a million rows cost little more than their values.
class RowStore {
 public:
  using RowId = std::uint32_t;

  explicit RowStore(std::vector<ColumnKind> kinds = {});

  const std::vector<ColumnKind>& kinds() const { return m_kinds; }
  RowId size() const { return static_cast<RowId>(m_rows.size()); }
  void clear();

  RowId append(const OutputLayout& layout, const unsigned char* buffer);
  RowId append(const QVariantList& values);
  // A changed row gets new bytes; its id, and so its place, stays.
  void replace(RowId id, const QVariantList& values);

  QVariant value(RowId id, int column) const;
  QVariantList values(RowId id) const;
  bool isNull(RowId id, int column) const;
  qint64 integer(RowId id, int column) const;  // 0 for NULL

  // Gives back the row index's spare room once no more rows will arrive.
  void squeeze();
  // Bytes held for rows: chunks in use plus the row index.
  std::size_t bytes() const;

 private:
  class MessageSource;
  class ValueSource;
  template <class Source>
  RowId encode(const Source& source);
  // Returns where the value of `column` starts, or nullptr for NULL.
  const unsigned char* locate(RowId id, int column) const;
  unsigned char* reserve(std::size_t length, std::uint32_t& ref);
  RowId commit(std::uint32_t ref);

  std::vector<ColumnKind> m_kinds;
  std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
  std::size_t m_chunkUsed = 0;
  // Chunk index in the high bits, offset in the chunk in the low ones: four
  // bytes a row, for up to 4 GiB of row data.
  std::vector<std::uint32_t> m_rows;
  std::vector<unsigned char> m_scratch;
};

}  // namespace db
