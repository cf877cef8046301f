#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "exchange/addressrecord.h"
#include "exchange/linereader.h"

namespace exchange {

// Reads vCards 2.1, 3.0 and 4.0 one at a time from the lines of a file:
// unfolding (and 2.1's quoted-printable soft breaks), escapes, grouped names,
// parameters in either spelling, CHARSET and QUOTED-PRINTABLE. Properties it has
// no column for are counted, never fatal. A file that is not vCard at all raises
// FormatError naming the line.
class VCardReader {
 public:
  explicit VCardReader(QByteArray data);
  explicit VCardReader(std::unique_ptr<LineReader> lines);

  // The next card; none at the end of the file.
  std::optional<AddressRecord> next();

  // Properties read but not carried, by name, over all cards so far.
  const QMap<QString, int>& ignoredProperties() const { return m_ignored; }
  // How far the reader has come through the file, for progress.
  qint64 position() const { return m_lines->position(); }
  qint64 size() const { return m_lines->size(); }

 private:
  struct ContentLine {
    QByteArray name;                             // upper case, group removed
    QMap<QByteArray, QList<QByteArray>> params;  // upper-case names; TYPE values lower case
    QByteArray value;
  };

  // One line as the file has it, without its line end; false at the end.
  bool physicalLine(QByteArrayView& line);
  // One unfolded line; false at the end. Unfolded, it is held to the same
  // bound as a physical line.
  bool logicalLine(QByteArray& line, qint64& lineNumber);
  ContentLine parse(const QByteArray& line, qint64 lineNumber) const;
  // Counted by name, up to a bound on the names: a file of endless X- names
  // must not fill the memory.
  void ignore(const QString& name);

  std::unique_ptr<LineReader> m_lines;
  QMap<QString, int> m_ignored;
};

}  // namespace exchange
