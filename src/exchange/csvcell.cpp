#include "exchange/csvcell.h"

namespace exchange {

namespace {

bool isPhoneCharacter(QChar c) {
  return (c >= u'0' && c <= u'9') || c == u' ' || c == u'(' || c == u')' || c == u'.' || c == u'/' ||
         c == u'-';
}

// The cell itself, or the cell after one or more leading quotes, runs as a
// formula; quoting exactly these keeps the quoting reversible.
bool needsQuote(const QString& cell) {
  qsizetype start = 0;
  while (start < cell.size() && cell[start] == u'\'') ++start;
  return runsAsFormula(cell.mid(start));
}

}  // namespace

bool runsAsFormula(const QString& cell) {
  if (cell.isEmpty()) return false;
  const QChar first = cell[0];
  if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r') return true;
  if (first != u'+' && first != u'-') return false;
  for (qsizetype i = 1; i < cell.size(); ++i)
    if (!isPhoneCharacter(cell[i])) return true;
  return false;
}

QString protectCell(const QString& cell) { return needsQuote(cell) ? u'\'' + cell : cell; }

QString restoreCell(const QString& cell) {
  if (cell.startsWith(u'\'') && needsQuote(cell.mid(1))) return cell.mid(1);
  return cell;
}

}  // namespace exchange
