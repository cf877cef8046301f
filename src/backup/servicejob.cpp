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
#include <stdexcept>
#include <vector>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "platform/messagesink.h"
#include "platform/progresssink.h"
#include "backup/servicereply.h"
#include "backup/timestamp.h"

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
  const QList<QVariantList> rows = connection.SelectRows(
      QStringLiteral("SELECT (SELECT COUNT(*) FROM MON$ATTACHMENTS "
                     "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0), "
                     "MON$DATABASE_NAME FROM MON$DATABASE"));
  connection.Disconnect();
  return {true, rows.value(0).value(0).toLongLong(), rows.value(0).value(1).toString().trimmed()};
}

// The user stopped a streamed backup.
struct Cancelled {};

void appendNumber(std::vector<unsigned char>& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// One service action on the server's service manager, attached for as long as
// this lives; dropping it midway detaches, which stops the action.
class ServiceAction {
 public:
  ServiceAction(const db::Connection& settings, const QString& database)
      : m_client(db::ClientLibrary::load(settings.LibraryLocation())), m_st(m_client) {
    const ServerName server = splitServerName(database);
    m_path = server.path;
    db::Handle<Firebird::IXpbBuilder> attach(
        m_client.util()->getXpbBuilder(&m_st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
    attach->insertString(&m_st, isc_spb_user_name, settings.User().toUtf8().constData());
    if (!settings.Password().isEmpty())
      attach->insertString(&m_st, isc_spb_password, settings.Password().toUtf8().constData());
    m_service.reset(m_client.dispatcher()->attachServiceManager(
        &m_st, server.serviceManager.toUtf8().constData(), attach->getBufferLength(&m_st),
        attach->getBuffer(&m_st)));
  }

  void start(bool backup, const QString& file, bool verbose) {
    db::Handle<Firebird::IXpbBuilder> start(
        m_client.util()->getXpbBuilder(&m_st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
    start->insertTag(&m_st, backup ? isc_action_svc_backup : isc_action_svc_restore);
    start->insertString(&m_st, isc_spb_dbname, m_path.toUtf8().constData());
    start->insertString(&m_st, isc_spb_bkp_file, file.toUtf8().constData());
    if (verbose) start->insertTag(&m_st, isc_spb_verbose);
    if (!backup) start->insertInt(&m_st, isc_spb_options, isc_spb_res_replace);
    m_service->start(&m_st, start->getBufferLength(&m_st), start->getBuffer(&m_st));
  }

  // The reply to one query; a failure of the action itself comes as an error.
  ServiceReply query(const std::vector<unsigned char>& send, const std::vector<unsigned char>& receive) {
    m_service->query(&m_st, static_cast<unsigned>(send.size()), send.empty() ? nullptr : send.data(),
                     static_cast<unsigned>(receive.size()), receive.data(),
                     static_cast<unsigned>(m_buffer.size()), m_buffer.data());
    return parseServiceReply(m_buffer.data(), m_buffer.size());
  }

  void detach() {
    m_service->detach(&m_st);
    m_service.forget();
  }

 private:
  const db::ClientLibrary& m_client;
  db::Status m_st;
  db::Handle<Firebird::IService> m_service;
  QString m_path;
  // Lengths in a reply travel as 16 bits.
  std::vector<unsigned char> m_buffer = std::vector<unsigned char>(32 * 1024);
};

void showLines(const std::vector<QByteArray>& text) {
  for (const QByteArray& piece : text) {
    if (piece.isEmpty()) continue;
    for (const QString& line : QString::fromUtf8(piece).split(QLatin1Char('\n')))
      platform::progressSink().line(line);
  }
}

// Asks the server to answer within a second even when it has nothing, so that
// the window and a cancel get their turn while gbak works.
std::vector<unsigned char> pollingSendItems() {
  std::vector<unsigned char> send{isc_info_svc_timeout};
  appendNumber(send, 4, 2);
  appendNumber(send, 1, 4);
  return send;
}

// The backup file on the server, with gbak's verbose lines handed on as they
// come; the event loop runs between them, so the window stays responsive.
void runOnServer(const db::Connection& settings, bool backup, const QString& database, const QString& file) {
  ServiceAction action(settings, database);
  action.start(backup, file, true);
  // Each answer holds one line, or nothing when a second passed without one;
  // an empty line ends the output.
  std::vector<unsigned char> send = pollingSendItems();
  send.push_back(isc_info_end);
  const std::vector<unsigned char> receive{isc_info_svc_line};
  QByteArray last;
  for (;;) {
    const ServiceReply reply = action.query(send, receive);
    if (!reply.hasText() && !reply.truncated && !reply.waiting) break;
    showLines(reply.lines);
    for (const QByteArray& line : reply.lines)
      if (!line.trimmed().isEmpty()) last = line;
    QCoreApplication::processEvents();
  }
  action.detach();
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
  ServiceAction action(settings, database);
  action.start(true, QStringLiteral("stdout"), false);
  std::vector<unsigned char> send = pollingSendItems();
  send.push_back(isc_info_end);
  const std::vector<unsigned char> receive{isc_info_svc_to_eof};
  qint64 received = 0;
  for (bool more = true; more;) {
    if (progress.cancelRequested()) throw Cancelled{};
    const ServiceReply reply = action.query(send, receive);
    if (!reply.data.isEmpty()) {
      if (out.write(reply.data) != reply.data.size())
        throw std::runtime_error(out.errorString().toStdString());
      received += reply.data.size();
    }
    more = !reply.data.isEmpty() || reply.truncated || reply.waiting;
    progress.transferred(received);
    QCoreApplication::processEvents();
  }
  action.detach();
}

// gbak inside the server reads the backup from its standard input: the
// service manager says how many bytes it wants, and the next query carries
// them. An empty piece tells it the file has ended. gbak's verbose lines come
// in the same answers.
void streamRestore(const db::Connection& settings, const QString& database, QIODevice& in) {
  platform::ProgressSink& progress = platform::progressSink();
  ServiceAction action(settings, database);
  action.start(false, QStringLiteral("stdin"), true);
  const std::vector<unsigned char> receive{isc_info_svc_line, isc_info_svc_stdin};
  // A query travels with 16-bit lengths; a piece stays well below that.
  constexpr unsigned kPiece = 30 * 1024;
  std::vector<char> piece(kPiece);
  unsigned wanted = 0;
  qint64 sent = 0;
  for (bool more = true; more;) {
    std::vector<unsigned char> send = pollingSendItems();
    if (wanted > 0) {
      const qint64 n = in.read(piece.data(), std::min(wanted, kPiece));
      if (n < 0) throw std::runtime_error(in.errorString().toStdString());
      send.push_back(isc_info_svc_line);
      appendNumber(send, static_cast<unsigned>(n), 2);
      send.insert(send.end(), piece.begin(), piece.begin() + n);
      sent += n;
    }
    send.push_back(isc_info_end);
    const ServiceReply reply = action.query(send, receive);
    showLines(reply.lines);
    wanted = reply.stdinWanted;
    more = reply.hasText() || wanted > 0 || reply.truncated || reply.waiting;
    progress.transferred(sent);
    QCoreApplication::processEvents();
  }
  action.detach();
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

void ServerBackupRestore(const QString& WhatToDo, db::Connection& ZConn, const QString& BackupFile,
                         BackupPlace place) {
  const bool backup = WhatToDo.startsWith(QLatin1Char('B'), Qt::CaseInsensitive);
  const bool restore = WhatToDo.startsWith(QLatin1Char('R'), Qt::CaseInsensitive);
  const bool local = place == BackupPlace::ThisComputer;
  if ((!backup && !restore) || (local && BackupFile.isEmpty())) {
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
