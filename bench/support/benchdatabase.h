#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace bench {

// Points `connection` at the database file `path` through the client library
// `clientLibrary`, as the program does: SYSDBA, UTF8, auto-commit. With
// `create`, the next connect creates the file (page size 8192, UTF8).
void configureConnection(db::Connection& connection, const QString& clientLibrary, const QString& path,
                         bool create);

// Runs the schema-and-seed script and then the trigger script on the connected
// `connection`, each statement committed by itself, in the script runner's two
// modes. Without `seedRows` the INSERTs into ADRESS and CONTACT are left out.
void runProgramScripts(db::Connection& connection, bool seedRows);

// Creates the database the program makes on its first start: both scripts with
// their seed rows. Leaves the connection closed.
void createDemoDatabase(db::Connection& connection, const QString& clientLibrary, const QString& path);

}  // namespace bench
