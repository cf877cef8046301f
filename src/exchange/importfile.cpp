/*
 * Opens an import file through a source that can be called repeatedly, decides whether it holds
 * vCards or CSV, and hands out its records one by one. The constructor reads the first bytes to
 * settle encoding and kind; a vCard gets its reader at once, while CSV also gets a separator, a
 * header and a column mapping. Detection, preview and reading each open the source anew, so none
 * moves another's place. Change separator and mapping before the first next(), because
 * setSeparator() starts the file over.
 */
#include "exchange/importfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "exchange/formaterror.h"
#include "exchange/textdecoding.h"
#include "exchange/vcardreader.h"

using namespace Qt::StringLiterals;

namespace exchange {

namespace {

// Enough to see the byte-order mark, tell UTF-16 and find BEGIN:VCARD or the
// header's separator.
constexpr qint64 kHead = 64 * 1024;

// Expects UTF-8 or single-byte text, so a UTF-16 head has to be converted first. The length is
// capped at the view's size because first() must not reach past the end.
bool looksLikeVCard(QByteArrayView v) {
  if (v.startsWith("\xEF\xBB\xBF")) v = v.sliced(3);
  v = v.trimmed();
  return v.first(std::min<qsizetype>(v.size(), 11)).compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
}

QStringConverter::Encoding converterOf(TextEncoding e) {
  switch (e) {
    case TextEncoding::Utf16LE:
      return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
      return QStringConverter::Utf16BE;
    case TextEncoding::Windows1252:
      return QStringConverter::Latin1;  // bytes as they are; the lines decode them
    default:
      return QStringConverter::Utf8;
  }
}

bool isUtf16(TextEncoding e) { return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE; }

QString nameOf(TextEncoding e) {
  switch (e) {
    case TextEncoding::Utf16LE:
      return u"UTF-16 LE"_s;
    case TextEncoding::Utf16BE:
      return u"UTF-16 BE"_s;
    case TextEncoding::Windows1252:
      return u"Windows-1252"_s;
    default:
      return u"UTF-8"_s;
  }
}

std::runtime_error refused(const QString& message) { return std::runtime_error(message.toStdString()); }

std::unique_ptr<QIODevice> openRegularFile(const QString& path) {
  // Checked before opening: opening a pipe waits for a writer.
  const QFileInfo info(path);
  // A path that does not exist passes here, so that open() fails below and its error text tells
  // the reason.
  if (info.exists() && !info.isFile())
    throw refused(
        QCoreApplication::translate("exchange", "%1 is not a regular file; only a file can be imported")
            .arg(path));
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly))
    throw refused(
        QCoreApplication::translate("exchange", "%1 cannot be read: %2").arg(path, file->errorString()));
#ifndef _WIN32
  // What was opened, should the name have been pointed elsewhere meanwhile.
  struct stat st {};
  if (fstat(file->handle(), &st) != 0 || !S_ISREG(st.st_mode))
    throw refused(
        QCoreApplication::translate("exchange", "%1 is not a regular file; only a file can be imported")
            .arg(path));
#endif
  return file;
}

}  // namespace

ImportFile::ImportFile(QByteArray bytes, TextEncoding encoding)
    : ImportFile(
          [bytes = std::move(bytes)]() -> std::unique_ptr<QIODevice> {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            return buffer;
          },
          encoding) {}

ImportFile::ImportFile(Source source, TextEncoding encoding)
    : m_source(std::move(source)), m_requested(encoding), m_encoding(encoding) {
  // The device is a temporary, gone after this read; lines() opens the source again, so the
  // readers still see these bytes.
  QByteArray head = m_source()->read(kHead);
  const TextEncoding start = encodingOfStart(head);
  m_byteOrderMark =
      head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF");
  if (m_encoding == TextEncoding::Automatic && start != TextEncoding::Automatic) m_encoding = start;
  if (isUtf16(m_encoding)) {
    QStringDecoder d(converterOf(m_encoding));
    head = QString(d(head)).toUtf8();
  }
  if (looksLikeVCard(head)) {
    // Anything but UTF-16 goes back to Automatic, even if chosen, so the bytes reach the vCard
    // reader unconverted.
    if (!isUtf16(m_encoding)) m_encoding = TextEncoding::Automatic;
    m_vcard = std::make_unique<VCardReader>(lines());
    return;
  }
  if (m_encoding == TextEncoding::Automatic) {
    // One look at every line: a single byte that is not UTF-8 makes the whole
    // file Windows-1252, what spreadsheets on Windows write. The report says so.
    m_encoding = TextEncoding::Utf8;
    std::unique_ptr<LineReader> all = lines();
    QByteArrayView line;
    while (all->next(line)) {
      // One bad line settles it, so the scan stops there; a file that is all UTF-8 is read through
      // once before the import.
      if (!isValidUtf8(line)) {
        m_encoding = TextEncoding::Windows1252;
        m_firstNonUtf8Line = all->lineNumber();
        break;
      }
    }
  }
  // A UTF-16 head was turned into UTF-8 above, so only Windows-1252 needs its own decoding.
  m_separator = detectSeparator(m_encoding == TextEncoding::Windows1252 ? fromWindows1252(head)
                                                                        : QString::fromUtf8(head));
  startCsv();
  m_mapping = mappingForHeader(m_header);
}

ImportFile::~ImportFile() = default;

std::unique_ptr<ImportFile> ImportFile::open(const QString& path, TextEncoding encoding) {
  openRegularFile(path);
  return std::make_unique<ImportFile>([path] { return openRegularFile(path); }, encoding);
}

std::unique_ptr<ImportFile> ImportFile::reopen(TextEncoding encoding) const {
  // Separator, header and mapping are worked out afresh; changes made to this object do not carry
  // over.
  return std::make_unique<ImportFile>(m_source, encoding);
}

std::unique_ptr<LineReader> ImportFile::lines() const {
  return std::make_unique<LineReader>(m_source(), converterOf(m_encoding));
}

QString ImportFile::encodingNote() const {
  // The number stays 0 unless the fallback was taken, since LineReader counts lines from 1.
  if (m_firstNonUtf8Line > 0)
    return QCoreApplication::translate("exchange",
                                       "Line %1 is not valid UTF-8, so the whole file is read as %2.")
        .arg(m_firstNonUtf8Line)
        .arg(nameOf(m_encoding));
  if (m_requested != TextEncoding::Automatic)
    return QCoreApplication::translate("exchange", "Read as %1, as chosen.").arg(nameOf(m_encoding));
  if (m_byteOrderMark)
    return QCoreApplication::translate("exchange", "Read as %1, as its byte-order mark says.")
        .arg(nameOf(m_encoding));
  return QCoreApplication::translate("exchange", "Read as %1.").arg(nameOf(m_encoding));
}

QStringList ImportFile::notes() const {
  if (m_firstNonUtf8Line > 0) return {encodingNote()};
  return {};
}

// Leaves the new parser just behind the header, where next() takes the first data row. A header
// that fails to parse is kept as an error for next() or preview() to throw; an empty file leaves
// the header empty.
void ImportFile::startCsv() {
  m_csv = std::make_unique<CsvParser>(
      lines(), m_encoding == TextEncoding::Windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8,
      m_separator);
  m_header.clear();
  m_headerError.reset();
  CsvRow header;
  try {
    if (m_csv->next(header)) m_header = header.fields;
  } catch (const FormatError& e) {
    m_headerError = e;
  }
}

// Replaces the mapping with the one detected for the new header, so an earlier setMapping() is
// lost; call that afterwards.
void ImportFile::setSeparator(QChar separator) {
  m_separator = separator;
  startCsv();
  m_mapping = mappingForHeader(m_header);
}

QList<CsvRow> ImportFile::preview(int rows) const {
  QList<CsvRow> out;
  if (m_vcard) return out;
  if (m_headerError) throw *m_headerError;
  CsvParser p(lines(),
              m_encoding == TextEncoding::Windows1252 ? TextEncoding::Windows1252 : TextEncoding::Utf8,
              m_separator);
  CsvRow row;
  if (!p.next(row)) return out;
  while (out.size() < rows && p.next(row)) out << row;
  return out;
}

std::optional<AddressRecord> ImportFile::next() {
  if (m_vcard) return m_vcard->next();
  if (m_headerError) throw *m_headerError;
  CsvRow row;
  if (!m_csv->next(row)) return std::nullopt;
  // A column that serves as another's type column is not reported as ignored, even when its own
  // target is Ignore.
  QSet<qsizetype> typeColumns;
  for (const ColumnTarget& t : m_mapping.targets)
    if (t.typeColumn >= 0) typeColumns.insert(t.typeColumn);
  for (qsizetype i = 0; i < row.fields.size(); ++i) {
    if (typeColumns.contains(i)) continue;
    const bool mapped = i < m_mapping.targets.size() && m_mapping.targets[i].kind != ColumnTarget::Ignore;
    // Counts only cells that hold something. A cell beyond the header is named by its 1-based
    // place: index 4 after a header of four columns becomes "#5".
    if (!mapped && !row.fields[i].isEmpty()) ++m_ignoredColumns[m_header.value(i, u"#%1"_s.arg(i + 1))];
  }
  return recordFromRow(row, m_mapping);
}

double ImportFile::progress() const {
  // A size of 0 counts as done, which also avoids dividing by zero.
  if (m_vcard) return m_vcard->size() ? double(m_vcard->position()) / double(m_vcard->size()) : 1.0;
  return m_csv && m_csv->size() ? double(m_csv->position()) / double(m_csv->size()) : 1.0;
}

QMap<QString, int> ImportFile::ignored() const {
  return m_vcard ? m_vcard->ignoredProperties() : m_ignoredColumns;
}

}  // namespace exchange
