#pragma once

#include <QString>
#include <QtGlobal>

namespace db {

class Connection;

// What the engine's monitoring tables tell about the database `connection` is
// attached to.

// Attachments other than the connection's own; the engine's own workers
// (garbage collector, cache writer) are not counted.
qint64 otherAttachments(Connection& connection);

// The database's file as the server sees it, whatever name the client used.
QString databaseFile(Connection& connection);

}  // namespace db
