#pragma once

#include <QString>

namespace datatest {

// Makes `path` an application folder whose client folder fb464 is a link to the
// build's; without the client the folder is left empty. Returns the folder with
// a trailing separator.
QString makeApplicationFolder(const QString& path, bool withClient = true);

// Loads the client from the build's own client folder, so the engine takes that
// folder as its root before any temporary application folder comes and goes.
void loadClientFromBuild();

// Writes brisvane.ini into `folder`.
void writeSettingsFile(const QString& folder, const QByteArray& text);

}  // namespace datatest
