#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <memory>
#include <optional>

#include "addressrecord.h"
#include "csvreader.h"

namespace exchange {

class VCardReader;

// A file to import, vCard or CSV (told apart by its content), read one record
// at a time. For CSV the encoding, separator and column mapping are detected
// and may be changed before the first record is read.
class ImportFile {
 public:
  explicit ImportFile(QByteArray bytes, TextEncoding encoding = TextEncoding::Automatic);
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  bool isVCard() const { return m_vcard != nullptr; }

  // CSV only.
  TextEncoding encoding() const { return m_encoding; }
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
  void startCsv();

  QByteArray m_bytes;
  std::unique_ptr<VCardReader> m_vcard;
  QString m_text;
  TextEncoding m_encoding = TextEncoding::Automatic;
  QChar m_separator = u',';
  QStringList m_header;
  CsvMapping m_mapping;
  std::unique_ptr<CsvParser> m_csv;
  QMap<QString, int> m_ignoredColumns;
};

}  // namespace exchange
