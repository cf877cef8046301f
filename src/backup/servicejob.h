#pragma once

#include <QString>
#include <functional>

#include "backup/jobkind.h"

namespace db {
class Connection;
}

namespace backup {

// Where the backup file of a database on a server lives.
enum class BackupPlace {
  // A path on the server, written and read by the server itself.
  Server,
  // A file on this computer: the server streams the backup to us, or the
  // restore reads the file from us, through the service connection.
  ThisComputer,
};

// A backup or restore of a database on a Firebird server, done by the server
// itself through its service manager (gbak's work inside the server), with
// gbak's verbose lines shown as they come. On the server, an empty backup
// file is the database's own path with ".FDK". On this computer the file is
// named by the caller; a backup is written under a temporary name beside it
// and takes the name only when the server reports success, so a failed or
// cancelled backup leaves any older file of that name as it was. A restore
// closes the connection first, is refused while anyone else is attached, and
// replaces the database, which is online again afterwards. It never leaves
// the server without the previous database: the file is first restored under
// a scratch name and dropped again, then the current database is backed up on
// the server (beside itself, with a time stamp in the name) and restored from
// there when the real restore fails.
void ServerBackupRestore(JobKind kind, db::Connection& ZConn, const QString& BackupFile,
                         BackupPlace place = BackupPlace::Server);

// "host[/port]:path" or "inet://host[:port]/path" split into the server's
// service manager and the path on the server.
struct ServerName {
  QString serviceManager;
  QString path;
};
ServerName splitServerName(const QString& database);

}  // namespace backup
