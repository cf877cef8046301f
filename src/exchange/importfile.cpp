#include "importfile.h"

#include <QSet>

#include "formaterror.h"
#include "vcardreader.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

bool looksLikeVCard(const QByteArray& bytes) {
  QByteArrayView v(bytes);
  if (v.startsWith("\xEF\xBB\xBF")) v = v.sliced(3);
  return v.trimmed()
             .first(std::min<qsizetype>(v.trimmed().size(), 11))
             .compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
}

}  // namespace

ImportFile::ImportFile(QByteArray bytes, TextEncoding encoding) : m_bytes(std::move(bytes)) {
  if (looksLikeVCard(m_bytes)) {
    m_vcard = std::make_unique<VCardReader>(m_bytes);
    return;
  }
  m_text = decodeText(m_bytes, encoding, &m_encoding);
  m_separator = detectSeparator(m_text);
  startCsv();
  m_mapping = mappingForHeader(m_header);
}

ImportFile::~ImportFile() = default;

void ImportFile::startCsv() {
  m_csv = std::make_unique<CsvParser>(m_text, m_separator);
  CsvRow header;
  if (m_csv->next(header)) m_header = header.fields;
}

void ImportFile::setSeparator(QChar separator) {
  m_separator = separator;
  startCsv();
  m_mapping = mappingForHeader(m_header);
}

QList<CsvRow> ImportFile::preview(int rows) const {
  QList<CsvRow> out;
  if (m_vcard) return out;
  CsvParser p(m_text, m_separator);
  CsvRow row;
  if (!p.next(row)) return out;
  while (out.size() < rows && p.next(row)) out << row;
  return out;
}

std::optional<AddressRecord> ImportFile::next() {
  if (m_vcard) return m_vcard->next();
  CsvRow row;
  if (!m_csv->next(row)) return std::nullopt;
  QSet<qsizetype> typeColumns;
  for (const ColumnTarget& t : m_mapping.targets)
    if (t.typeColumn >= 0) typeColumns.insert(t.typeColumn);
  for (qsizetype i = 0; i < row.fields.size(); ++i) {
    if (typeColumns.contains(i)) continue;
    const bool mapped = i < m_mapping.targets.size() && m_mapping.targets[i].kind != ColumnTarget::Ignore;
    if (!mapped && !row.fields[i].isEmpty()) ++m_ignoredColumns[m_header.value(i, u"#%1"_s.arg(i + 1))];
  }
  return recordFromRow(row, m_mapping);
}

double ImportFile::progress() const {
  if (m_vcard) return m_vcard->size() ? double(m_vcard->position()) / double(m_vcard->size()) : 1.0;
  return m_csv && m_csv->size() ? double(m_csv->position()) / double(m_csv->size()) : 1.0;
}

QMap<QString, int> ImportFile::ignored() const {
  return m_vcard ? m_vcard->ignoredProperties() : m_ignoredColumns;
}

}  // namespace exchange
