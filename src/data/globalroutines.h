#pragma once

#include <QChar>
#include <QString>

// The application folder: the folder of the running executable as a full path
// that always ends in the platform's folder separator.
void GetApplicationPath(QString& AP);

namespace data {

// The folder part of `executablePath`, ending in `separator`. With a backslash
// the Windows rules hold (backslash, slash and a drive colon all end a folder);
// with a slash only a slash does. An empty folder part becomes a lone separator.
QString applicationFolderOf(const QString& executablePath, QChar separator);

}  // namespace data
