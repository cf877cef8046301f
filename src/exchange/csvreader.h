#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "exchange/addressrecord.h"
#include "exchange/linereader.h"

namespace exchange {

enum class TextEncoding { Automatic, Utf8, Windows1252, Utf16LE, Utf16BE };

// The file's text. Automatic: a byte-order mark decides; without one, a file
// with zero bytes in every other position is UTF-16, valid UTF-8 is UTF-8, and
// anything else is Windows-1252 (what spreadsheets on Windows write).
QString decodeText(const QByteArray& bytes, TextEncoding encoding, TextEncoding* detected = nullptr);
// What the first bytes of a file tell: a byte-order mark or UTF-16 without
// one; Automatic when they tell nothing.
TextEncoding encodingOfStart(QByteArrayView start);

// The separator the first line uses most: comma, semicolon or tab.
QChar detectSeparator(const QString& text);

struct CsvRow {
  QStringList fields;
  qint64 line = 0;  // where the record starts, 1-based
};

// RFC 4180 records from text; quoted fields may hold separators, quotes and
// line breaks. An unterminated quote or binary junk raises FormatError naming
// the line. From lines, only one record at a time is held, at most
// LineReader::kMaxLineBytes characters, and at most kMaxColumns fields.
class CsvParser {
 public:
  static constexpr qsizetype kMaxColumns = 10000;

  CsvParser(QString text, QChar separator);
  // `encoding`: Utf8 or Windows1252, what each line's bytes are.
  CsvParser(std::unique_ptr<LineReader> lines, TextEncoding encoding, QChar separator);
  bool next(CsvRow& row);
  qint64 position() const { return m_lines ? m_lines->position() : m_pos; }
  qint64 size() const { return m_lines ? m_lines->size() : m_text.size(); }

 private:
  // Reads lines until the text from m_pos holds a whole record (or the file
  // ends), so that the parse below never runs out within one.
  void fill();

  QString m_text;
  QChar m_separator;
  qsizetype m_pos = 0;
  qint64 m_line = 1;
  std::unique_ptr<LineReader> m_lines;
  TextEncoding m_encoding = TextEncoding::Utf8;
};

// Where a column of the file goes.
struct ColumnTarget {
  enum Kind { Ignore, Uid, Field, Prefix, Email, Phone, Mobile, TypedPhone, Birthday, Notes, Categories };
  Kind kind = Ignore;
  Column column = Column::Lookup;  // for Field
  int typeColumn = -1;             // for TypedPhone: the column naming the phone's kind
};

struct CsvMapping {
  QString preset;  // the program whose header was recognised, or empty
  QList<ColumnTarget> targets;
};

// The mapping of a header row: our own columns, Outlook-style ("First Name",
// "E-mail Address", "Business Street", also the German captions) and the web
// mail style ("Given Name", "Family Name", "E-mail 1 - Value").
CsvMapping mappingForHeader(const QStringList& header);
// The targets a user may choose from in the preview, with their captions.
QList<QPair<QString, ColumnTarget>> selectableTargets();

// One address from a row. The first non-empty value wins where several columns
// feed the same field (business before home address, as the files order them).
AddressRecord recordFromRow(const CsvRow& row, const CsvMapping& mapping);

}  // namespace exchange
