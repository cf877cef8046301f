/*
 * Formats a moment by the locale as a date and, unless it is midnight to the second, a time, then
 * joins the parts with underscores.
 */
#include "backup/timestamp.h"

namespace backup {

QString makeTimeStamp(const QDateTime& now, const QLocale& locale) {
  return makeTimeStamp(now, locale.dateFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat),
                       locale);
}

QString makeTimeStamp(const QDateTime& now, const QString& dateFormat, const QString& timeFormat,
                      const QLocale& locale) {
  QString text = locale.toString(now, dateFormat);
  const QTime time = now.time();
  // Milliseconds are not looked at: 00:00:00.500 still gives the date alone.
  if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
    text += u' ' + locale.toString(now, timeFormat);
  }
  // A "/" or "\" from a date format would otherwise turn the stamp into folders.
  for (QChar& c : text) {
    if (c == u'.' || c == u':' || c == u' ' || c == u'/' || c == u'\\') c = u'_';
  }
  return text;
}

}  // namespace backup
