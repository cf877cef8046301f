#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringDecoder>
#include <memory>

namespace exchange {

// The physical lines of an import file, read from a device in chunks so that a
// file of any size costs no more than its longest line. Lines come as UTF-8 or
// as the file's own single-byte text; a UTF-16 file is turned into UTF-8 on the
// way. A byte-order mark at the start of a line is dropped: files joined with
// `cat` carry one at the start of each part.
class LineReader {
 public:
  // The most a line may hold; a longer one is refused rather than read. A
  // vCard's PHOTO of a few MiB fits many times over.
  static constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;

  // `from` other than Utf8 (or Latin1 for any single-byte text): the device's
  // bytes are in that encoding and are handed out as UTF-8.
  explicit LineReader(std::unique_ptr<QIODevice> device,
                      QStringConverter::Encoding from = QStringConverter::Utf8);

  // The next line without its line end (a CR before the LF stays); false at
  // the end. The view holds until the next call. Throws FormatError when a
  // line is longer than kMaxLineBytes.
  bool next(QByteArrayView& line);
  // The line last handed out comes again at the next call.
  void unread();
  // The number of the line last handed out, 1-based.
  qint64 lineNumber() const { return m_unread ? m_line - 1 : m_line; }
  // Bytes of the device read so far and its size, for progress.
  qint64 position() const;
  qint64 size() const { return m_size; }

 private:
  // Appends the next chunk to the buffer; false when the device has no more.
  bool readChunk();

  std::unique_ptr<QIODevice> m_device;
  bool m_transcode = false;
  QStringDecoder m_decoder;
  QChar m_pendingHalf;  // the first half of a pair the last piece ended with
  QByteArray m_buffer;
  qsizetype m_start = 0;  // where the next line begins in m_buffer
  QByteArrayView m_last;
  bool m_unread = false;
  bool m_atEnd = false;
  qint64 m_line = 0;
  qint64 m_size = 0;
};

}  // namespace exchange
