/*
 * Derives the program's folder from the path of its executable, with the separator at its end so
 * that a file name can be appended directly.
 */
#include "data/globalroutines.h"

#include <QCoreApplication>
#include <QDir>

void GetApplicationPath(QString& AP) {
  // Qt reports the path with slashes on every platform.
  const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
  AP = data::applicationFolderOf(executable, QDir::separator());
}

namespace data {

QString applicationFolderOf(const QString& executablePath, QChar separator) {
  const bool windows = separator == QLatin1Char('\\');
  qsizetype end = -1;
  for (qsizetype i = executablePath.size() - 1; i >= 0; --i) {
    const QChar c = executablePath.at(i);
    const bool ends = windows ? (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
                              : c == QLatin1Char('/');
    if (ends) {
      end = i;
      break;
    }
  }
  // The separator found is kept: "/opt/app/prog" has its last one at 8, and left(9) gives
  // "/opt/app/". When none is found, end is -1 and left(0) is empty.
  QString folder = executablePath.left(end + 1);
  if (!folder.endsWith(separator)) folder += separator;
  return folder;
}

}  // namespace data
