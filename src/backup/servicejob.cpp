#include "servicejob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "clientlibrary.h"
#include "connection.h"
#include "databaseerror.h"
#include "messagesink.h"
#include "progresssink.h"

namespace backup {

namespace {

// Attachments to the database other than the asking one; the server's view.
qint64 othersAttached(const db::Connection& settings) {
  db::Connection connection;
  connection.setDatabase(settings.Database());
  connection.setLibraryLocation(settings.LibraryLocation());
  connection.setUser(settings.User());
  connection.setPassword(settings.Password());
  connection.setClientCodepage(settings.ClientCodepage());
  try {
    connection.Connect();
  } catch (const db::DatabaseError&) {
    // A database nobody can attach to is in no one's use.
    return 0;
  }
  const QList<QVariantList> rows = connection.SelectRows(
      QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                     "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
  connection.Disconnect();
  return rows.value(0).value(0).toLongLong();
}

// The user stopped a streamed backup.
struct Cancelled {};

// Little-endian, as the service manager writes its numbers.
unsigned readNumber(const unsigned char* p, int bytes) {
  unsigned value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void appendNumber(std::vector<unsigned char>& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

[[noreturn]] void unexpectedReply(unsigned char item) {
  throw db::DatabaseError(
      QCoreApplication::translate("backup::ServerBackupRestore",
                                  "The server's service manager sent an unknown reply (%1).")
          .arg(item));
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
  const unsigned char* query(const std::vector<unsigned char>& send,
                             const std::vector<unsigned char>& receive) {
    m_service->query(&m_st, static_cast<unsigned>(send.size()), send.empty() ? nullptr : send.data(),
                     static_cast<unsigned>(receive.size()), receive.data(),
                     static_cast<unsigned>(m_buffer.size()), m_buffer.data());
    return m_buffer.data();
  }
  const unsigned char* end() const { return m_buffer.data() + m_buffer.size(); }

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

void showLines(const unsigned char* text, unsigned length) {
  const QString lines =
      QString::fromUtf8(reinterpret_cast<const char*>(text), static_cast<qsizetype>(length));
  for (const QString& line : lines.split(QLatin1Char('\n'))) platform::progressSink().line(line);
}

// The backup file on the server, with gbak's verbose lines handed on as they
// come; the event loop runs between them, so the window stays responsive.
void runOnServer(const db::Connection& settings, bool backup, const QString& database, const QString& file) {
  ServiceAction action(settings, database);
  action.start(backup, file, true);
  // Each answer holds one line, waiting for it if need be; an empty one
  // ends the output.
  const std::vector<unsigned char> receive{isc_info_svc_line};
  for (;;) {
    const unsigned char* p = action.query({}, receive);
    if (*p != isc_info_svc_line) break;
    const unsigned length = readNumber(p + 1, 2);
    if (length == 0) break;
    showLines(p + 3, length);
    QCoreApplication::processEvents();
  }
  action.detach();
}

// Asks the server to answer within a second even when it has nothing, so that
// the window and a cancel get their turn while gbak works.
std::vector<unsigned char> pollingSendItems() {
  std::vector<unsigned char> send{isc_info_svc_timeout};
  appendNumber(send, 4, 2);
  appendNumber(send, 1, 4);
  return send;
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
    const unsigned char* p = action.query(send, receive);
    more = false;
    while (p < action.end() && *p != isc_info_end) {
      const unsigned char item = *p++;
      switch (item) {
        case isc_info_svc_to_eof: {
          const unsigned length = readNumber(p, 2);
          p += 2;
          if (length > 0) {
            if (out.write(reinterpret_cast<const char*>(p), length) != static_cast<qint64>(length))
              throw std::runtime_error(out.errorString().toStdString());
            received += length;
            more = true;
          }
          p += length;
          break;
        }
        case isc_info_truncated:
          // The rest did not fit; it comes with the next answer.
          more = true;
          p = action.end();
          break;
        case isc_info_svc_timeout:
        case isc_info_data_not_ready:
          more = true;
          break;
        default:
          unexpectedReply(item);
      }
    }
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
    const unsigned char* p = action.query(send, receive);
    more = false;
    wanted = 0;
    while (p < action.end() && *p != isc_info_end) {
      const unsigned char item = *p++;
      switch (item) {
        case isc_info_svc_line: {
          const unsigned length = readNumber(p, 2);
          p += 2;
          if (length > 0) {
            showLines(p, length);
            more = true;
          }
          p += length;
          break;
        }
        case isc_info_svc_stdin:
          wanted = readNumber(p, 4);
          p += 4;
          if (wanted > 0) more = true;
          break;
        case isc_info_truncated:
          more = true;
          p = action.end();
          break;
        case isc_info_svc_timeout:
        case isc_info_data_not_ready:
          more = true;
          break;
        default:
          unexpectedReply(item);
      }
    }
    progress.transferred(sent);
    QCoreApplication::processEvents();
  }
  action.detach();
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
  if (restore) {
    ZConn.Disconnect();
    // Replacing the database under other users would lose their work.
    if (const qint64 others = othersAttached(ZConn); others > 0) {
      platform::ShowMessage(QCoreApplication::translate(
                                "backup::ServerBackupRestore",
                                "The database %1 is in use by %2 other connection(s); close them first. The "
                                "restore was not started, nothing was changed.")
                                .arg(database)
                                .arg(others));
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
  QString failure;
  try {
    if (!local) {
      runOnServer(ZConn, backup, database, file);
    } else if (backup) {
      streamBackup(ZConn, database, backupOut);
      // The name goes to the new backup only now that the server has
      // reported success.
      if (!backupOut.commit()) failure = backupOut.errorString();
    } else {
      streamRestore(ZConn, database, restoreIn);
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
    platform::ShowMessage((backup ? QCoreApplication::translate("backup::ServerBackupRestore",
                                                                "The backup of %1 into %2 failed:\n%3")
                                  : QCoreApplication::translate("backup::ServerBackupRestore",
                                                                "The restore of %1 from %2 failed:\n%3"))
                              .arg(database, shownFile, failure));
    return;
  }
  if (backup) {
    progress.end(true, local
                           ? QCoreApplication::translate("backup::ServerBackupRestore",
                                                         "The backup into %1 (on this computer) is complete.")
                                 .arg(shownFile)
                           : QCoreApplication::translate("backup::ServerBackupRestore",
                                                         "The backup into %1 (on the server) is complete.")
                                 .arg(file));
  } else {
    progress.end(true, QCoreApplication::translate("backup::ServerBackupRestore",
                                                   "The database %1 is restored from %2 and online.")
                           .arg(database, shownFile));
  }
}

}  // namespace backup
