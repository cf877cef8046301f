#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

// The statement that creates a database at `path` the way the program does.
QString createEntry(const QString& path, const QString& password = {});

// Points `connection` at `path` through the build's client folder; with
// `create` the first connect creates the database.
void configure(db::Connection& connection, const QString& path, bool create);

// Creates a database at `path` and leaves `connection` attached to it.
void createDatabase(db::Connection& connection, const QString& path);

}  // namespace testsupport
