/*
 * Splits vCard text at separators and undoes its escapes, both in one pass from left to right that
 * takes a backslash together with the character after it.
 */
#include "exchange/vcardtext.h"

namespace exchange {

QStringList splitComponents(const QString& value, QChar separator) {
  QStringList parts;
  QString cur;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // Taken as a pair, so in "a\\;b" the second backslash is used up and the semicolon does split.
    if (c == u'\\' && i + 1 < value.size()) {
      cur += c;
      cur += value[++i];
    } else if (c == separator) {
      parts << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  // Added even when empty: "" gives one part and "a;" gives two.
  parts << cur;
  return parts;
}

QString unescapeText(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\' && i + 1 < value.size()) {
      const QChar n = value[++i];
      if (n == u'n' || n == u'N')
        out += u'\n';
      else if (n == u'\\' || n == u',' || n == u';' || n == u':')
        out += n;
      else
        out += c, out += n;
    } else {
      out += c;
    }
  }
  return out;
}

QStringList splitEscaped(const QString& value, QChar separator) {
  // Split first; once unescaped, "\;" would look like a separator.
  QStringList parts = splitComponents(value, separator);
  for (QString& p : parts) p = unescapeText(p);
  return parts;
}

}  // namespace exchange
