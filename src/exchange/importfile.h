#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "exchange/addressrecord.h"
#include "exchange/csvreader.h"
#include "exchange/formaterror.h"

namespace exchange {

class VCardReader;

// A file to import, vCard or CSV (told apart by its content), read one record
// at a time as a stream: however large the file, only the current record is
// held. For CSV the encoding, separator and column mapping are detected and
// may be changed before the first record is read.
class ImportFile {
 public:
  // Opens the file again from its start, each time it is to be read.
  using Source = std::function<std::unique_ptr<QIODevice>()>;

  explicit ImportFile(QByteArray bytes, TextEncoding encoding = TextEncoding::Automatic);
  explicit ImportFile(Source source, TextEncoding encoding = TextEncoding::Automatic);
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  // A file on disk. What is not a regular file (a device, a pipe, a folder)
  // is refused, as is a file that cannot be read: std::runtime_error naming
  // it. A file that is read as it grows is not bounded.
  static std::unique_ptr<ImportFile> open(const QString& path,
                                          TextEncoding encoding = TextEncoding::Automatic);
  // The same file from its start, read in `encoding`.
  std::unique_ptr<ImportFile> reopen(TextEncoding encoding) const;

  bool isVCard() const { return m_vcard != nullptr; }

  // The encoding the file is read in, as detected or chosen; for a vCard only
  // UTF-16 is told apart here (its values name their own character sets).
  TextEncoding encoding() const { return m_encoding; }
  // How the encoding came about, one sentence for the preview.
  QString encodingNote() const;
  // What the report says about how the file was read: the fallback to
  // Windows-1252 when the file is not UTF-8.
  QStringList notes() const;

  // CSV only.
  QChar separator() const { return m_separator; }
  void setSeparator(QChar separator);
  const QStringList& header() const { return m_header; }
  const CsvMapping& mapping() const { return m_mapping; }
  void setMapping(const CsvMapping& mapping) { m_mapping = mapping; }
  // The first rows after the header, for a preview; reading stays at the start.
  QList<CsvRow> preview(int rows) const;

  // The next record; none at the end. Throws FormatError.
  std::optional<AddressRecord> next();
  // 0..1 through the file.
  double progress() const;
  // What the file held that has no place in the address book.
  QMap<QString, int> ignored() const;

 private:
  std::unique_ptr<LineReader> lines() const;
  void startCsv();

  Source m_source;
  TextEncoding m_requested = TextEncoding::Automatic;
  TextEncoding m_encoding = TextEncoding::Automatic;
  bool m_byteOrderMark = false;
  qint64 m_firstNonUtf8Line = 0;  // set when the fallback to Windows-1252 was taken
  std::unique_ptr<VCardReader> m_vcard;
  QChar m_separator = u',';
  QStringList m_header;
  CsvMapping m_mapping;
  std::unique_ptr<CsvParser> m_csv;
  // A header that cannot be read is raised by the reading, like any other
  // record that cannot, so that opening the file never fails on it.
  std::optional<FormatError> m_headerError;
  QMap<QString, int> m_ignoredColumns;
};

}  // namespace exchange
