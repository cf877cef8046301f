/*
 * Cuts a device's bytes into lines held in one buffer. next() looks for a line feed and calls
 * readChunk() until one turns up or the device ends; readChunk() drops used bytes from the front,
 * converts UTF-16 to UTF-8 and appends the result. Lines are views into that buffer, which is why
 * reading on ends their life.
 */
#include "exchange/linereader.h"

#include <QCoreApplication>
#include <utility>

#include "exchange/formaterror.h"

namespace exchange {

namespace {

constexpr qint64 kChunk = 64 * 1024;

FormatError tooLong(qint64 line) {
  return FormatError(line, QCoreApplication::translate(
                               "exchange", "the line is longer than %1 MiB, the most a line may hold")
                               .arg(LineReader::kMaxLineBytes / (1024 * 1024)));
}

}  // namespace

LineReader::LineReader(std::unique_ptr<QIODevice> device, QStringConverter::Encoding from)
    : m_device(std::move(device)),
      m_transcode(from != QStringConverter::Utf8 && from != QStringConverter::Latin1),
      m_decoder(from) {
  m_size = m_device->isSequential() ? 0 : m_device->size();
}

qint64 LineReader::position() const { return m_device->isSequential() ? 0 : m_device->pos(); }

bool LineReader::readChunk() {
  if (m_atEnd) return false;
  // What was handed out before is no longer needed; keep the buffer small.
  if (m_start > 0 && m_start >= m_buffer.size() / 2) {
    m_buffer.remove(0, m_start);
    m_start = 0;
  }
  char chunk[kChunk];
  const qint64 n = m_device->read(chunk, kChunk);
  if (n <= 0) {
    m_atEnd = true;
    // Half a pair at the very end has nothing to pair with.
    if (m_pendingHalf.isNull()) return false;
    m_pendingHalf = QChar();
    m_buffer.append("\xEF\xBF\xBD");
    return true;
  }
  if (!m_transcode) {
    m_buffer.append(chunk, n);
    return true;
  }
  QString text = m_decoder(QByteArrayView(chunk, n));
  if (!m_pendingHalf.isNull()) text.prepend(std::exchange(m_pendingHalf, QChar()));
  // A pair split between two pieces of the file waits for its second half.
  if (!text.isEmpty() && text.back().isHighSurrogate()) {
    m_pendingHalf = text.back();
    text.chop(1);
  }
  m_buffer.append(text.toUtf8());
  return true;
}

bool LineReader::next(QByteArrayView& line) {
  if (m_unread) {
    m_unread = false;
    // The view still holds, because nothing has touched the buffer since it was handed out.
    line = m_last;
    return true;
  }
  qsizetype scanned = m_start;
  qsizetype end = -1;
  for (;;) {
    end = m_buffer.indexOf('\n', scanned);
    if (end >= 0) break;
    scanned = m_buffer.size();
    if (m_buffer.size() - m_start > kMaxLineBytes) throw tooLong(m_line + 1);
    const qsizetype before = m_start;
    if (!readChunk()) break;
    // readChunk() may have cut off the used front, so the scan place moves with it: with 100 bytes
    // and a start of 60, the last 40 move to 0 and scanned goes from 100 to 40.
    scanned -= before - m_start;
  }
  // A file ending in a line feed gives no extra empty line, while a last line without one is still
  // handed out.
  if (end < 0 && m_start >= m_buffer.size()) return false;
  const qsizetype stop = end < 0 ? m_buffer.size() : end;
  // The check in the loop runs only before another chunk is read, so a line end found in the
  // newest chunk may still lie past the limit.
  if (stop - m_start > kMaxLineBytes) throw tooLong(m_line + 1);
  QByteArrayView v = QByteArrayView(m_buffer).sliced(m_start, stop - m_start);
  if (v.startsWith("\xEF\xBB\xBF")) v = v.sliced(3);
  m_start = end < 0 ? m_buffer.size() : end + 1;
  ++m_line;
  m_last = v;
  line = v;
  return true;
}

void LineReader::unread() { m_unread = true; }

}  // namespace exchange
