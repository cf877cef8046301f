#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "db/servicereply.h"

namespace db {

class Connection;

// An attachment to a Firebird server's service manager, which runs gbak inside
// the server: a backup or restore of a database on that server, with the backup
// file on the server or streamed to and from this computer. Attached for as
// long as this lives; dropping it midway detaches, which stops the action.
//
// Every read asks the server to answer within about a second even when gbak
// has nothing new, so that the caller's window and a cancel get their turn.
class ServiceManager {
 public:
  // Attaches to `address` ("host[/port]:service_mgr") through the client
  // library of `settings`, with its user and password.
  ServiceManager(const Connection& settings, const QString& address);
  ~ServiceManager();
  ServiceManager(const ServiceManager&) = delete;
  ServiceManager& operator=(const ServiceManager&) = delete;

  // The file name that makes gbak write the backup to us, and read the
  // restore from us, instead of a file on the server.
  static QString streamedBackup() { return QStringLiteral("stdout"); }
  static QString streamedRestore() { return QStringLiteral("stdin"); }
  // The largest piece of a streamed restore one read may carry: a query
  // travels with 16-bit lengths.
  static constexpr qsizetype maxRestorePiece = 30 * 1024;

  // `database` and `backupFile` are paths as the server sees them.
  void startBackup(const QString& database, const QString& backupFile, bool verbose);
  // `replace` lets gbak overwrite a database that is there.
  void startRestore(const QString& backupFile, const QString& database, bool verbose, bool replace);

  // gbak's next output line; an empty one ends the output.
  ServiceReply readLines();
  // The next piece of a backup streamed to us.
  ServiceReply readBackupData();
  // One turn of a restore streamed from us: `piece` goes to gbak when it asked
  // for bytes in the reply before (an empty piece tells it the file has ended;
  // none while it has not asked); the reply holds its lines and how many bytes
  // it wants next.
  ServiceReply exchangeRestoreData(const std::optional<QByteArray>& piece);

  // Detaches, reporting a failure; the destructor detaches quietly.
  void detach();

 private:
  struct Private;
  std::unique_ptr<Private> m_d;
};

}  // namespace db
