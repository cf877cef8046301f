#pragma once

#include <QString>

// Makes `folder` (ending in "/") an application folder: the build's client
// folder linked in as fb464 and, unless `database` is empty, a copy of it as
// the program's database.
bool makeApplicationFolder(const QString& folder, const QString& database = {});

// The program's database file in an application folder.
QString databaseIn(const QString& folder);
