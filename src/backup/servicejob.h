#pragma once

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace backup {

// A backup or restore of a database on a Firebird server, done by the server
// itself through its service manager (gbak's work inside the server), with
// gbak's verbose lines shown as they come. The backup file is a path on the
// server; an empty one is the database's own path with ".FDK". A restore
// closes the connection first, is refused while anyone else is attached, and
// replaces the database, which is online again afterwards.
void ServerBackupRestore(const QString& WhatToDo, db::Connection& ZConn, const QString& BackupFile);

// "host[/port]:path" or "inet://host[:port]/path" split into the server's
// service manager and the path on the server.
struct ServerName {
  QString serviceManager;
  QString path;
};
ServerName splitServerName(const QString& database);

}  // namespace backup
