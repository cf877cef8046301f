#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

#include "addressrecord.h"

namespace exchange {

// Reads vCards 2.1, 3.0 and 4.0 one at a time from the bytes of a file:
// unfolding (and 2.1's quoted-printable soft breaks), escapes, grouped names,
// parameters in either spelling, CHARSET and QUOTED-PRINTABLE. Properties it has
// no column for are counted, never fatal. A file that is not vCard at all raises
// FormatError naming the line.
class VCardReader {
 public:
  explicit VCardReader(QByteArray data);

  // The next card; none at the end of the file.
  std::optional<AddressRecord> next();

  // Properties read but not carried, by name, over all cards so far.
  const QMap<QString, int>& ignoredProperties() const { return m_ignored; }
  // The line the reader has come to, for progress.
  qsizetype position() const { return m_pos; }
  qsizetype size() const { return m_data.size(); }

 private:
  struct ContentLine {
    QByteArray name;                             // upper case, group removed
    QMap<QByteArray, QList<QByteArray>> params;  // upper-case names; TYPE values lower case
    QByteArray value;
  };

  // One line as the file has it, without its line end; false at the end.
  bool physicalLine(QByteArrayView& line);
  // One unfolded line; false at the end.
  bool logicalLine(QByteArray& line, int& lineNumber);
  ContentLine parse(const QByteArray& line, int lineNumber) const;
  void ignore(const QString& name) { ++m_ignored[name]; }

  QByteArray m_data;
  qsizetype m_pos = 0;
  int m_line = 0;
  QMap<QString, int> m_ignored;
};

}  // namespace exchange
