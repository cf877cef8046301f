#pragma once

#include <QString>

namespace data {

// A database file named for this run (the command line's --database), used in
// place of the application folder's; empty: none.
void setDatabaseOverride(const QString& path);
QString databaseOverride();

}  // namespace data
