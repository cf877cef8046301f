#include "backup/servicejob.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "backup/timestamp.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/monitoring.h"
#include "db/servicemanager.h"
#include "platform/messagesink.h"
#include "platform/progresssink.h"

namespace backup {

namespace {

// The database as the server sees it before a restore.
struct CurrentDatabase {
  bool exists = false;  // it could be attached to
  qint64 others = 0;    // attachments other than the asking one
  QString file;         // its file on the server, whatever name the client used
};

CurrentDatabase currentDatabase(const db::Connection& settings, const QString& database) {
  db::Connection connection;
  connection.setDatabase(database);
  connection.setLibraryLocation(settings.LibraryLocation());
  connection.setUser(settings.User());
  connection.setPassword(settings.Password());
  connection.setClientCodepage(settings.ClientCodepage());
  try {
    connection.Connect();
  } catch (const db::DatabaseError&) {
    // A database nobody can attach to is in no one's use, and there is
    // nothing in it to keep.
    return {};
  }
  CurrentDatabase current{true, db::otherAttachments(connection), db::databaseFile(connection)};
  connection.Disconnect();
  return current;
}

// The user stopped a streamed backup.
struct Cancelled {};

void showLines(const std::vector<QByteArray>& text) {
  for (const QByteArray& piece : text) {
    if (piece.isEmpty()) continue;
    for (const QString& line : QString::fromUtf8(piece).split(QLatin1Char('\n')))
      platform::progressSink().line(line);
  }
}

// The backup file on the server, with gbak's verbose lines handed on as they
// come; the event loop runs between them, so the window stays responsive.
void runOnServer(const db::Connection& settings, bool backup, const QString& database, const QString& file) {
  const ServerName server = splitServerName(database);
  db::ServiceManager service(settings, server.serviceManager);
  if (backup)
    service.startBackup(server.path, file, true);
  else
    service.startRestore(file, server.path, true, true);
  // Each answer holds one line, or nothing when a second passed without one;
  // an empty line ends the output.
  QByteArray last;
  for (;;) {
    const db::ServiceReply reply = service.readLines();
    if (!reply.hasText() && !reply.truncated && !reply.waiting) break;
    showLines(reply.lines);
    for (const QByteArray& line : reply.lines)
      if (!line.trimmed().isEmpty()) last = line;
    QCoreApplication::processEvents();
  }
  service.detach();
  // A restore from a file on the server that is cut short ends with no error
  // from the service manager (measured with Firebird 3): gbak's output just
  // stops. Only its closing line (the last step of a restore) tells a
  // complete one.
  if (!backup && !last.contains("adjusting the ONLINE and FORCED WRITES flags") &&
      !last.contains("finishing, closing, and going home")) {
    throw std::runtime_error(QCoreApplication::translate("backup::ServerBackupRestore",
                                                         "gbak on the server ended before the restore was "
                                                         "complete; its last line was: %1")
                                 .arg(QString::fromUtf8(last.trimmed()))
                                 .toStdString());
  }
}

// gbak inside the server writes the backup to its standard output, which the
// service manager hands to us in pieces. In this mode the server drops
// gbak's verbose lines (they would mix with the data), so the progress shows
// the bytes received instead.
void streamBackup(const db::Connection& settings, const QString& database, QIODevice& out) {
  platform::ProgressSink& progress = platform::progressSink();
  const ServerName server = splitServerName(database);
  db::ServiceManager service(settings, server.serviceManager);
  service.startBackup(server.path, db::ServiceManager::streamedBackup(), false);
  qint64 received = 0;
  for (bool more = true; more;) {
    if (progress.cancelRequested()) throw Cancelled{};
    const db::ServiceReply reply = service.readBackupData();
    if (!reply.data.isEmpty()) {
      if (out.write(reply.data) != reply.data.size())
        throw std::runtime_error(out.errorString().toStdString());
      received += reply.data.size();
    }
    more = !reply.data.isEmpty() || reply.truncated || reply.waiting;
    progress.transferred(received);
    QCoreApplication::processEvents();
  }
  service.detach();
}

// gbak inside the server reads the backup from its standard input: the
// service manager says how many bytes it wants, and the next query carries
// them. An empty piece tells it the file has ended. gbak's verbose lines come
// in the same answers.
void streamRestore(const db::Connection& settings, const QString& database, QIODevice& in) {
  platform::ProgressSink& progress = platform::progressSink();
  const ServerName server = splitServerName(database);
  db::ServiceManager service(settings, server.serviceManager);
  service.startRestore(db::ServiceManager::streamedRestore(), server.path, true, true);
  unsigned wanted = 0;
  qint64 sent = 0;
  for (bool more = true; more;) {
    std::optional<QByteArray> piece;
    if (wanted > 0) {
      piece = QByteArray(std::min<qsizetype>(wanted, db::ServiceManager::maxRestorePiece), Qt::Uninitialized);
      const qint64 n = in.read(piece->data(), piece->size());
      if (n < 0) throw std::runtime_error(in.errorString().toStdString());
      piece->truncate(n);
      sent += n;
    }
    const db::ServiceReply reply = service.exchangeRestoreData(piece);
    showLines(reply.lines);
    wanted = reply.stdinWanted;
    more = reply.hasText() || wanted > 0 || reply.truncated || reply.waiting;
    progress.transferred(sent);
    QCoreApplication::processEvents();
  }
  service.detach();
}

// The file a restore reads: on this computer (streamed up) or on the server.
struct RestoreSource {
  QIODevice* stream = nullptr;
  QString serverFile;
};

void restoreFrom(const db::Connection& settings, const QString& database, const RestoreSource& source) {
  if (!source.stream) {
    runOnServer(settings, false, database, source.serverFile);
    return;
  }
  if (!source.stream->seek(0)) throw std::runtime_error(source.stream->errorString().toStdString());
  streamRestore(settings, database, *source.stream);
}

QString failureText(const std::function<void()>& work) {
  try {
    work();
  } catch (const db::DatabaseError& error) {
    return error.message().isEmpty()
               ? QCoreApplication::translate("backup::ServerBackupRestore", "unknown error")
               : error.message();
  } catch (const std::runtime_error& error) {
    return QString::fromStdString(error.what());
  }
  return {};
}

// A server path split at its last separator, whichever the server's system uses.
struct ServerPath {
  QString folder;  // with its separator; empty for a bare name or alias
  QString base;    // the name without its extension
};

ServerPath splitServerPath(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  QString name = path.mid(cut + 1);
  if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0) name.truncate(dot);
  return {path.left(cut + 1), name};
}

// Removes a scratch database from the server; true when it is gone. Right
// after a restore that failed, the server may still hold the file for a
// moment while it lets go of the restore's attachment, so a refused drop is
// tried again for a few seconds; a file the restore never made is gone.
bool dropDatabase(const db::Connection& settings, const QString& database) {
  QDeadlineTimer deadline(5000);
  for (;;) {
    const QString failure = failureText([&] {
      db::Connection connection;
      connection.setDatabase(database);
      connection.setLibraryLocation(settings.LibraryLocation());
      connection.setUser(settings.User());
      connection.setPassword(settings.Password());
      connection.Connect();
      connection.DropDatabase();
    });
    if (failure.isEmpty() || failure.contains(QStringLiteral("No such file or directory")) ||
        failure.contains(QStringLiteral("cannot find the file")))
      return true;
    if (deadline.hasExpired()) return false;
    QThread::msleep(250);
  }
}

struct RestoreOutcome {
  bool ok = false;
  QString summary;
};

// gbak replaces the database the moment it starts, so a file that turns out
// to be broken, or a server that stops midway, would leave nothing. The
// service manager can neither rename nor delete a file, so a restore under a
// new name cannot be swapped in afterwards; instead the file is first restored
// under a scratch name and dropped again, which proves it whole before the
// database is touched, and the current database is backed up on the server
// beside itself, where it is restored from again when the real restore fails.
// That backup stays on the server afterwards, as the previous database of a
// restore on this computer stays under its time-stamped name.
RestoreOutcome restoreKeepingPrevious(const db::Connection& settings, const QString& database,
                                      const CurrentDatabase& current, const RestoreSource& source,
                                      const QString& shownFile) {
  platform::ProgressSink& progress = platform::progressSink();
  const ServerName server = splitServerName(database);
  const QString onServer = server.serviceManager.chopped(QStringLiteral("service_mgr").size());
  const ServerPath path = splitServerPath(current.exists ? current.file : server.path);

  const QString scratch = path.folder + path.base + QStringLiteral(".restore-check-") +
                          QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".FDB");
  progress.line(QCoreApplication::translate("backup::ServerBackupRestore",
                                            "Checking the backup file: restoring it as %1 on the server.")
                    .arg(scratch));
  const QString checkFailure = failureText([&] { restoreFrom(settings, onServer + scratch, source); });
  const bool scratchGone = dropDatabase(settings, onServer + scratch);
  QString leftOver;
  if (!scratchGone)
    leftOver =
        u'\n' + QCoreApplication::translate("backup::ServerBackupRestore",
                                            "The scratch database %1 on the server could not be removed.")
                    .arg(scratch);
  if (!checkFailure.isEmpty()) {
    return {false, QCoreApplication::translate(
                       "backup::ServerBackupRestore",
                       "The backup file %1 cannot be restored:\n%2\nThe database %3 was not changed.")
                           .arg(shownFile, checkFailure, database) +
                       leftOver};
  }

  QString kept;
  if (current.exists) {
    kept = path.folder + path.base + u'_' + makeTimeStamp(QDateTime::currentDateTime(), QLocale::system()) +
           QStringLiteral(".FBK");
    progress.line(QCoreApplication::translate("backup::ServerBackupRestore",
                                              "Keeping the current database as the backup %1 on the server.")
                      .arg(kept));
    const QString keepFailure = failureText([&] { runOnServer(settings, true, database, kept); });
    if (!keepFailure.isEmpty()) {
      return {false, QCoreApplication::translate(
                         "backup::ServerBackupRestore",
                         "The current database %1 could not be backed up on the server:\n%2\nThe "
                         "restore was not started, nothing was changed.")
                             .arg(database, keepFailure) +
                         leftOver};
    }
  }

  progress.line(QCoreApplication::translate("backup::ServerBackupRestore", "Restoring %1 from %2.")
                    .arg(database, shownFile));
  const QString failure = failureText([&] { restoreFrom(settings, database, source); });
  if (failure.isEmpty()) {
    QString summary = QCoreApplication::translate("backup::ServerBackupRestore",
                                                  "The database %1 is restored from %2 and online.")
                          .arg(database, shownFile);
    if (current.exists)
      summary +=
          u'\n' + QCoreApplication::translate("backup::ServerBackupRestore",
                                              "The previous database is kept as the backup %1 on the server.")
                      .arg(kept);
    return {true, summary + leftOver};
  }
  QString summary =
      QCoreApplication::translate("backup::ServerBackupRestore", "The restore of %1 from %2 failed:\n%3")
          .arg(database, shownFile, failure);
  if (!current.exists) return {false, summary + leftOver};
  progress.line(QCoreApplication::translate("backup::ServerBackupRestore",
                                            "Putting the previous database back from %1.")
                    .arg(kept));
  const QString backFailure = failureText([&] { runOnServer(settings, false, database, kept); });
  if (backFailure.isEmpty()) {
    summary += u'\n' + QCoreApplication::translate(
                           "backup::ServerBackupRestore",
                           "The previous database is back; its backup %1 stays on the server.")
                           .arg(kept);
  } else {
    summary += u'\n' + QCoreApplication::translate(
                           "backup::ServerBackupRestore",
                           "The previous database could not be put back:\n%1\nIt is kept as the backup %2 "
                           "on the server; restore it from there once the server works again.")
                           .arg(backFailure, kept);
  }
  return {false, summary + leftOver};
}

}  // namespace

ServerName splitServerName(const QString& database) {
  static const QRegularExpression url(QStringLiteral("^inet([46]?)://([^/]+)/(.+)$"),
                                      QRegularExpression::CaseInsensitiveOption);
  if (const auto m = url.match(database); m.hasMatch()) {
    QString host = m.captured(2);
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.endsWith(QLatin1Char(']')))
      host = host.left(colon) + QLatin1Char('/') + host.mid(colon + 1);
    return {host + QStringLiteral(":service_mgr"), m.captured(3)};
  }
  const qsizetype colon = database.indexOf(QLatin1Char(':'));
  return {database.left(colon) + QStringLiteral(":service_mgr"), database.mid(colon + 1)};
}

void ServerBackupRestore(JobKind kind, db::Connection& ZConn, const QString& BackupFile, BackupPlace place) {
  const bool backup = kind == JobKind::Backup;
  const bool restore = kind == JobKind::Restore;
  const bool local = place == BackupPlace::ThisComputer;
  if (local && BackupFile.isEmpty()) {
    platform::ShowMessage(QStringLiteral(" Backup/Restore is not completed"));
    return;
  }
  const QString database = ZConn.Database();
  QString file = BackupFile;
  if (file.isEmpty()) {
    file = splitServerName(database).path;
    file.replace(QRegularExpression(QStringLiteral("\\.[Ff][Dd][Bb]$")), QString());
    file += QStringLiteral(".FDK");
  }
  const QString shownFile = local ? QDir::toNativeSeparators(file) : file;
  // Opened before anything else happens, so that a file that cannot be
  // written or read stops the job before the server is asked.
  QSaveFile backupOut(file);
  QFile restoreIn(file);
  if (local) {
    const bool opened = backup ? backupOut.open(QIODevice::WriteOnly) : restoreIn.open(QIODevice::ReadOnly);
    if (!opened) {
      if (restore) ZConn.Disconnect();
      platform::ShowMessage(
          (backup
               ? QCoreApplication::translate("backup::ServerBackupRestore",
                                             "The backup file %1 cannot be written: %2\nThe backup was not "
                                             "started.")
               : QCoreApplication::translate("backup::ServerBackupRestore",
                                             "The backup file %1 cannot be read: %2\nThe restore was not "
                                             "started, nothing was changed."))
              .arg(shownFile, backup ? backupOut.errorString() : restoreIn.errorString()));
      return;
    }
  }
  CurrentDatabase current;
  if (restore) {
    ZConn.Disconnect();
    current = currentDatabase(ZConn, database);
    // Replacing the database under other users would lose their work.
    if (current.others > 0) {
      platform::ShowMessage(QCoreApplication::translate(
                                "backup::ServerBackupRestore",
                                "The database %1 is in use by %2 other connection(s); close them first. The "
                                "restore was not started, nothing was changed.")
                                .arg(database)
                                .arg(current.others));
      return;
    }
  }
  platform::ProgressSink& progress = platform::progressSink();
  progress.begin(
      backup ? QCoreApplication::translate("backup::ServerBackupRestore", "Backup of %1").arg(database)
             : QCoreApplication::translate("backup::ServerBackupRestore", "Restore of %1").arg(database));
  // Only a backup stops cleanly: a restore stopped midway would leave the
  // database half replaced.
  progress.setCancellable(backup && local);
  if (restore) {
    const RestoreOutcome outcome = restoreKeepingPrevious(
        ZConn, database, current, local ? RestoreSource{&restoreIn, QString()} : RestoreSource{nullptr, file},
        shownFile);
    progress.end(outcome.ok, outcome.summary);
    if (!outcome.ok) platform::ShowMessage(outcome.summary);
    return;
  }
  QString failure;
  try {
    if (!local) {
      runOnServer(ZConn, true, database, file);
    } else {
      streamBackup(ZConn, database, backupOut);
      // The name goes to the new backup only now that the server has
      // reported success.
      if (!backupOut.commit()) failure = backupOut.errorString();
    }
  } catch (const Cancelled&) {
    backupOut.cancelWriting();
    const QString summary = QCoreApplication::translate(
                                "backup::ServerBackupRestore",
                                "The backup was cancelled; %1 was not written (an older file of that name "
                                "is kept as it was).")
                                .arg(shownFile);
    progress.end(false, summary);
    platform::ShowMessage(summary);
    return;
  } catch (const db::DatabaseError& error) {
    failure = error.message();
  } catch (const std::runtime_error& error) {
    failure = QString::fromStdString(error.what());
  }
  if (!failure.isEmpty()) {
    backupOut.cancelWriting();
    progress.end(false, failure);
    platform::ShowMessage(
        QCoreApplication::translate("backup::ServerBackupRestore", "The backup of %1 into %2 failed:\n%3")
            .arg(database, shownFile, failure));
    return;
  }
  progress.end(true, local ? QCoreApplication::translate("backup::ServerBackupRestore",
                                                         "The backup into %1 (on this computer) is complete.")
                                 .arg(shownFile)
                           : QCoreApplication::translate("backup::ServerBackupRestore",
                                                         "The backup into %1 (on the server) is complete.")
                                 .arg(file));
}

}  // namespace backup
