#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Makes `path` an application folder whose client folder fb464 is a link to the
// build's; without the client the folder is left without one. With `database`,
// a copy of that file becomes the program's database there. Returns the folder
// with a trailing separator; throws when any step fails.
QString makeApplicationFolder(const QString& path, bool withClient = true, const QString& database = {});

// The program's database file in an application folder.
QString databaseIn(const QString& folder);

// Loads the client from the build's own client folder, so the engine takes that
// folder as its root before any temporary application folder comes and goes.
void loadClientFromBuild();

// Writes brisvane.ini into `folder`.
void writeSettingsFile(const QString& folder, const QByteArray& text);

}  // namespace testsupport
