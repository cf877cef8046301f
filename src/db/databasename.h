#pragma once

#include <QString>

namespace db {

// Whether a database name names a database on a Firebird server rather than a
// file for the embedded engine: "host[/port]:path" or "inet://host[:port]/path".
// A Windows drive ("C:\...") is a single letter before the colon, never a host.
bool isServerDatabase(const QString& database);

}  // namespace db
