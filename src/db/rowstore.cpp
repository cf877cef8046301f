/*
 * Packs rows of integers and text into 4 MiB chunks and unpacks single values on demand. Both
 * append overloads go through encode, which reads a row through a source object, takes room with
 * reserve, writes the bytes and has commit record the row's position in m_rows, whose index is the
 * row id. Reads go through locate, which walks a row from its start. The bytes carry no types, so
 * writing and reading must agree on m_kinds and its order.
 */
#include "db/rowstore.h"

#include <cstring>

#include "db/databaseerror.h"

namespace db {

namespace {

// 22 offset bits leave 10 bits of a 32-bit reference for the chunk index, hence 1024 chunks at
// most.
constexpr unsigned kOffsetBits = 22;
constexpr std::size_t kChunkSize = std::size_t{1} << kOffsetBits;
constexpr std::size_t kMaxChunks = std::size_t{1} << (32 - kOffsetBits);

// 64 bits at seven a byte take up to ten bytes.
constexpr std::size_t kMaxVarintSize = 10;

// Integers as zig-zag varints: keys and counters of a few million take three
// bytes instead of eight.
std::uint64_t zigzag(qint64 n) {
  // The sign moves to the lowest bit, so small negatives stay short too: 0, -1, 1, -2 become 0, 1,
  // 2, 3. The right shift gives all ones for a negative n and zero otherwise.
  return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
}

qint64 unzigzag(std::uint64_t z) { return static_cast<qint64>(z >> 1) ^ -static_cast<qint64>(z & 1); }

// Seven bits a byte, lowest first, the top bit set on every byte but the last: 300 zig-zags to 600
// and is stored as D8 04. Returns the position after it.
unsigned char* putVarint(unsigned char* p, qint64 n) {
  std::uint64_t z = zigzag(n);
  while (z >= 0x80) {
    *p++ = static_cast<unsigned char>(z | 0x80);
    z >>= 7;
  }
  *p++ = static_cast<unsigned char>(z);
  return p;
}

const unsigned char* getVarint(const unsigned char* p, qint64& n) {
  std::uint64_t z = 0;
  unsigned shift = 0;
  while (*p & 0x80) {
    z |= static_cast<std::uint64_t>(*p++ & 0x7f) << shift;
    shift += 7;
  }
  z |= static_cast<std::uint64_t>(*p++) << shift;
  n = unzigzag(z);
  return p;
}

const unsigned char* skipVarint(const unsigned char* p) {
  while (*p & 0x80) ++p;
  return p + 1;
}

// Text lengths as plain varints: one byte below 128, two below 16 KiB, three
// for anything a Firebird row can hold, and no limit that a longer value
// could silently wrap around.
constexpr std::size_t kMaxLengthSize = 3;
// Three bytes of seven bits reach 2,097,151. encode refuses longer texts, so a length never
// outgrows the room reserved for it.
constexpr std::size_t kMaxLength = (std::size_t{1} << (7 * kMaxLengthSize)) - 1;

unsigned char* putLength(unsigned char* p, std::size_t n) {
  while (n >= 0x80) {
    *p++ = static_cast<unsigned char>(n | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<unsigned char>(n);
  return p;
}

const unsigned char* getLength(const unsigned char* p, std::size_t& n) {
  n = 0;
  unsigned shift = 0;
  while (*p & 0x80) {
    n |= static_cast<std::size_t>(*p++ & 0x7f) << shift;
    shift += 7;
  }
  n |= static_cast<std::size_t>(*p++) << shift;
  return p;
}

}  // namespace

RowStore::RowStore(std::vector<ColumnKind> kinds) : m_kinds(std::move(kinds)) {}

void RowStore::clear() {
  m_chunks.clear();
  m_chunkUsed = 0;
  m_rows.clear();
  m_rows.shrink_to_fit();
}

// Takes room at the end of the last chunk, or in a new one when the rest is too short, so a row
// never straddles two chunks.
unsigned char* RowStore::reserve(std::size_t length, std::uint32_t& ref) {
  // Firebird rows stay below 64 KiB, far inside one chunk.
  if (length > kChunkSize) throw DatabaseError(QStringLiteral("A row is too long to keep."));
  if (m_chunks.empty() || m_chunkUsed + length > kChunkSize) {
    if (m_chunks.size() == kMaxChunks) {
      throw DatabaseError(QStringLiteral("The result is too large to keep: more than 4 GiB of rows."));
    }
    m_chunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(kChunkSize));
    m_chunkUsed = 0;
  }
  // Chunk 2 at offset 5 gives 2 * 4194304 + 5 = 8388613; locate takes it apart again.
  ref = static_cast<std::uint32_t>(((m_chunks.size() - 1) << kOffsetBits) | m_chunkUsed);
  unsigned char* p = m_chunks.back().get() + m_chunkUsed;
  m_chunkUsed += length;
  return p;
}

RowStore::RowId RowStore::commit(std::uint32_t ref) {
  m_rows.push_back(ref);
  return static_cast<RowId>(m_rows.size() - 1);
}

// A row's values as the encoder reads them, from a fetched message or from
// values being posted.
class RowStore::MessageSource {
 public:
  MessageSource(const OutputLayout& layout, const unsigned char* buffer)
      : m_layout(layout), m_buffer(buffer) {}
  bool isNull(int c) const { return m_layout.isNull(m_buffer, c); }
  qint64 integer(int c) const { return m_layout.integer(m_buffer, c); }
  QByteArrayView text(int c) const { return m_layout.text(m_buffer, c); }
  std::size_t maxTextLength(int c) const { return m_layout.columns()[static_cast<std::size_t>(c)].length; }

 private:
  const OutputLayout& m_layout;
  const unsigned char* m_buffer;
};

class RowStore::ValueSource {
 public:
  // Converts the texts up front because text() returns only a view, which needs bytes that outlive
  // the call. A list shorter than the kinds reads as NULL in the missing columns.
  ValueSource(const QVariantList& values, const std::vector<ColumnKind>& kinds) : m_values(values) {
    m_texts.resize(kinds.size());
    for (std::size_t c = 0; c < kinds.size(); ++c) {
      const QVariant& v = values.value(static_cast<qsizetype>(c));
      if (kinds[c] == ColumnKind::Text && !v.isNull()) m_texts[c] = v.toString().toUtf8();
    }
  }
  bool isNull(int c) const { return m_values.value(c).isNull(); }
  qint64 integer(int c) const { return m_values.value(c).toLongLong(); }
  QByteArrayView text(int c) const { return m_texts[static_cast<std::size_t>(c)]; }
  std::size_t maxTextLength(int c) const {
    return static_cast<std::size_t>(m_texts[static_cast<std::size_t>(c)].size());
  }

 private:
  const QVariantList& m_values;
  std::vector<QByteArray> m_texts;
};

template <class Source>
RowStore::RowId RowStore::encode(const Source& source) {
  // One pass: room for the longest form the row could take is reserved, the
  // row is written, and what it did not use is handed back to the chunk.
  const std::size_t bitmapSize = (m_kinds.size() + 7) / 8;
  std::size_t maxLength = bitmapSize;
  for (std::size_t c = 0; c < m_kinds.size(); ++c) {
    if (m_kinds[c] == ColumnKind::Integer) {
      maxLength += kMaxVarintSize;
      continue;
    }
    // An upper bound, known before the text is read; text() must not return more than this, as the
    // copy below does not check.
    const std::size_t text = source.maxTextLength(static_cast<int>(c));
    if (text > kMaxLength) throw DatabaseError(QStringLiteral("A text is too long to keep."));
    maxLength += kMaxLengthSize + text;
  }
  std::uint32_t ref;
  unsigned char* const start = reserve(maxLength, ref);
  unsigned char* bitmap = start;
  // New chunks are not initialised and handed-back room may hold old bytes, so the null bits must
  // be cleared first.
  std::memset(bitmap, 0, bitmapSize);
  unsigned char* p = start + bitmapSize;
  for (std::size_t c = 0; c < m_kinds.size(); ++c) {
    const int col = static_cast<int>(c);
    if (source.isNull(col)) {
      bitmap[c / 8] |= static_cast<unsigned char>(1u << (c % 8));
    } else if (m_kinds[c] == ColumnKind::Integer) {
      p = putVarint(p, source.integer(col));
    } else {
      const QByteArrayView t = source.text(col);
      p = putLength(p, static_cast<std::size_t>(t.size()));
      if (!t.isEmpty()) std::memcpy(p, t.data(), static_cast<std::size_t>(t.size()));
      p += t.size();
    }
  }
  // Must run before the next reserve. A single integer column holding 5 reserves 1 + 10 bytes,
  // uses 2 and gives back 9.
  m_chunkUsed -= maxLength - static_cast<std::size_t>(p - start);
  return commit(ref);
}

RowStore::RowId RowStore::append(const OutputLayout& layout, const unsigned char* buffer) {
  return encode(MessageSource(layout, buffer));
}

RowStore::RowId RowStore::append(const QVariantList& values) { return encode(ValueSource(values, m_kinds)); }

void RowStore::replace(RowId id, const QVariantList& values) {
  // The old bytes stay unused in their chunk; edits are rare next to reads.
  const RowId fresh = append(values);
  // The new row is the last index entry, so its position moves to the old id and the entry goes,
  // leaving the other ids as they were. If append throws, the old row is untouched.
  m_rows[id] = m_rows[fresh];
  m_rows.pop_back();
}

// Values have no stored offsets, so the columns before this one are skipped one by one, NULLs
// taking no bytes. For text the result points at the length, so an empty text still differs from
// NULL. Neither id nor column is range-checked.
const unsigned char* RowStore::locate(RowId id, int column) const {
  const std::uint32_t ref = m_rows[id];
  const unsigned char* row = m_chunks[ref >> kOffsetBits].get() + (ref & (kChunkSize - 1));
  const unsigned char* bitmap = row;
  auto isNullAt = [bitmap](std::size_t c) { return (bitmap[c / 8] >> (c % 8)) & 1u; };
  if (isNullAt(static_cast<std::size_t>(column))) return nullptr;
  const unsigned char* p = row + (m_kinds.size() + 7) / 8;
  for (int c = 0; c < column; ++c) {
    if (isNullAt(static_cast<std::size_t>(c))) continue;
    if (m_kinds[static_cast<std::size_t>(c)] == ColumnKind::Integer) {
      p = skipVarint(p);
    } else {
      std::size_t n;
      p = getLength(p, n);
      p += n;
    }
  }
  return p;
}

bool RowStore::isNull(RowId id, int column) const { return locate(id, column) == nullptr; }

qint64 RowStore::integer(RowId id, int column) const {
  const unsigned char* p = locate(id, column);
  if (!p) return 0;
  qint64 n;
  getVarint(p, n);
  return n;
}

QVariant RowStore::value(RowId id, int column) const {
  const unsigned char* p = locate(id, column);
  if (!p) return QVariant();
  if (m_kinds[static_cast<std::size_t>(column)] == ColumnKind::Integer) {
    qint64 n;
    getVarint(p, n);
    return QVariant::fromValue<qint64>(n);
  }
  std::size_t n;
  p = getLength(p, n);
  return QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

QVariantList RowStore::values(RowId id) const {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(m_kinds.size()));
  for (std::size_t c = 0; c < m_kinds.size(); ++c) out.append(value(id, static_cast<int>(c)));
  return out;
}

void RowStore::squeeze() { m_rows.shrink_to_fit(); }

std::size_t RowStore::bytes() const {
  // Earlier chunks count in full, including any tail too short for the next row.
  std::size_t used = m_chunks.empty() ? 0 : (m_chunks.size() - 1) * kChunkSize + m_chunkUsed;
  return used + m_rows.capacity() * sizeof(std::uint32_t);
}

}  // namespace db
