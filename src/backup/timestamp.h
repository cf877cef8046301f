#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace backup {

// The stamp that makes the name of a replaced database file unique: the date in
// the user's short date format, a blank and the time in the long time format
// (both left out at midnight), with every character that cannot stand in a file
// name's last part ("." ":" " " "/" "\") turned into "_".
QString makeTimeStamp(const QDateTime& now, const QLocale& locale);

// The same with explicit formats; names of months and AM/PM markers come from
// the locale.
QString makeTimeStamp(const QDateTime& now, const QString& dateFormat, const QString& timeFormat,
                      const QLocale& locale = QLocale::c());

}  // namespace backup
