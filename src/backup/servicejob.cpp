#include "servicejob.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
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

// One service action with its verbose lines handed on as they come; the event
// loop runs between them, so the window stays responsive.
void runService(const db::Connection& settings, bool backup, const QString& database, const QString& file) {
  const db::ClientLibrary& client = db::ClientLibrary::load(settings.LibraryLocation());
  db::Status st(client);
  const ServerName server = splitServerName(database);

  db::Handle<Firebird::IXpbBuilder> attach(
      client.util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
  attach->insertString(&st, isc_spb_user_name, settings.User().toUtf8().constData());
  if (!settings.Password().isEmpty())
    attach->insertString(&st, isc_spb_password, settings.Password().toUtf8().constData());
  db::Handle<Firebird::IService> service(client.dispatcher()->attachServiceManager(
      &st, server.serviceManager.toUtf8().constData(), attach->getBufferLength(&st), attach->getBuffer(&st)));

  db::Handle<Firebird::IXpbBuilder> start(
      client.util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
  start->insertTag(&st, backup ? isc_action_svc_backup : isc_action_svc_restore);
  start->insertString(&st, isc_spb_dbname, server.path.toUtf8().constData());
  start->insertString(&st, isc_spb_bkp_file, file.toUtf8().constData());
  start->insertTag(&st, isc_spb_verbose);
  if (!backup) start->insertInt(&st, isc_spb_options, isc_spb_res_replace);
  service->start(&st, start->getBufferLength(&st), start->getBuffer(&st));

  // Each answer holds one line, waiting for it if need be; an empty one
  // ends the output. Between lines the window gets its turn.
  const unsigned char receive[] = {isc_info_svc_line};
  // The reply length travels as 16 bits.
  std::vector<unsigned char> buffer(32 * 1024);
  for (;;) {
    service->query(&st, 0, nullptr, sizeof receive, receive, static_cast<unsigned>(buffer.size()),
                   buffer.data());
    const unsigned char* p = buffer.data();
    if (*p != isc_info_svc_line) break;
    const unsigned length = static_cast<unsigned>(p[1]) | (static_cast<unsigned>(p[2]) << 8);
    if (length == 0) break;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(p + 3), static_cast<qsizetype>(length));
    for (const QString& line : text.split(QLatin1Char('\n'))) platform::progressSink().line(line);
    QCoreApplication::processEvents();
  }
  service->detach(&st);
  service.forget();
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

void ServerBackupRestore(const QString& WhatToDo, db::Connection& ZConn, const QString& BackupFile) {
  const bool backup = WhatToDo.startsWith(QLatin1Char('B'), Qt::CaseInsensitive);
  const bool restore = WhatToDo.startsWith(QLatin1Char('R'), Qt::CaseInsensitive);
  if (!backup && !restore) {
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
  try {
    runService(ZConn, backup, database, file);
  } catch (const db::DatabaseError& error) {
    progress.end(false, error.message());
    platform::ShowMessage((backup ? QCoreApplication::translate("backup::ServerBackupRestore",
                                                                "The backup of %1 into %2 failed:\n%3")
                                  : QCoreApplication::translate("backup::ServerBackupRestore",
                                                                "The restore of %1 from %2 failed:\n%3"))
                              .arg(database, file, error.message()));
    return;
  }
  progress.end(true, backup ? QCoreApplication::translate("backup::ServerBackupRestore",
                                                          "The backup into %1 (on the server) is complete.")
                                  .arg(file)
                            : QCoreApplication::translate("backup::ServerBackupRestore",
                                                          "The database %1 is restored from %2 and online.")
                                  .arg(database, file));
}

}  // namespace backup
