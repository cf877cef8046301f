#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "addressrecord.h"

namespace exchange {

enum class TextEncoding { Automatic, Utf8, Windows1252, Utf16LE, Utf16BE };

// The file's text. Automatic: a byte-order mark decides; without one, a file
// with zero bytes in every other position is UTF-16, valid UTF-8 is UTF-8, and
// anything else is Windows-1252 (what spreadsheets on Windows write).
QString decodeText(const QByteArray& bytes, TextEncoding encoding, TextEncoding* detected = nullptr);

// The separator the first line uses most: comma, semicolon or tab.
QChar detectSeparator(const QString& text);

struct CsvRow {
  QStringList fields;
  int line = 0;  // where the record starts, 1-based
};

// RFC 4180 records from text; quoted fields may hold separators, quotes and
// line breaks. An unterminated quote or binary junk raises FormatError naming
// the line.
class CsvParser {
 public:
  CsvParser(QString text, QChar separator);
  bool next(CsvRow& row);
  qsizetype position() const { return m_pos; }
  qsizetype size() const { return m_text.size(); }

 private:
  QString m_text;
  QChar m_separator;
  qsizetype m_pos = 0;
  int m_line = 1;
};

// Where a column of the file goes.
struct ColumnTarget {
  enum Kind { Ignore, Uid, Field, Prefix, Email, Phone, Mobile, TypedPhone };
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
