#include "backup/backuprestore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "backup/jobkind.h"
#include "backup/jobplan.h"
#include "backup/jobscript.h"
#include "backup/servicejob.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/databasename.h"
#include "db/monitoring.h"
#include "platform/consolerunner.h"
#include "platform/documentopener.h"
#include "platform/messagesink.h"
#include "platform/ownfile.h"
#include "platform/restorejournal.h"

namespace backup {

namespace {

JobStateHook g_jobStateHook;
bool g_jobRunning = false;
Clock g_clock;

// Keeps the job reported as running for as long as it lives, whichever way the
// job ends.
class JobStateGuard {
 public:
  JobStateGuard() : m_before(g_jobRunning) { set(true); }
  ~JobStateGuard() { set(m_before); }
  JobStateGuard(const JobStateGuard&) = delete;
  JobStateGuard& operator=(const JobStateGuard&) = delete;

 private:
  static void set(bool running) {
    if (g_jobRunning == running) return;
    g_jobRunning = running;
    if (g_jobStateHook) g_jobStateHook(running);
  }

  bool m_before;
};

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Written whole or not at all: a script cut short by a full disk must never run.
// A link planted under the script's name is replaced, not written through.
void writeScript(const QString& path, const QByteArray& bytes) {
  platform::writeOwnFile(path, bytes, QStringLiteral("The job script"));
}

// How the console ended: with the script's own exit code, which is gbak's, or
// cut short because the console was closed while gbak ran.
struct ConsoleEnd {
  bool ranToEnd = false;
  int exitCode = 0;
};

ConsoleEnd runInConsole(const QString& script, const QByteArray& text, const QString& password) {
  QProcess process;
  // gbak reads the password from here; it stands in no file and on no screen.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ISC_PASSWORD"), password);
  process.setProcessEnvironment(environment);

  // Sleeps until the child has ended or could not start; the window's events
  // are handled meanwhile.
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  platform::StartInConsole(process, script, text);
  if (process.state() != QProcess::NotRunning) loop.exec();
  if (process.error() == QProcess::FailedToStart) {
    fail(QStringLiteral("The job script %1 cannot be started: %2").arg(script, process.errorString()));
  }
  if (process.state() != QProcess::NotRunning) {
    // The loop was ended from outside because the program quits: the child
    // must not outlive the job.
    process.kill();
    process.waitForFinished(-1);
  }
  ConsoleEnd end{process.exitStatus() == QProcess::NormalExit, process.exitCode()};
#ifdef Q_OS_WIN
  // STATUS_CONTROL_C_EXIT: the console window was closed.
  if (static_cast<unsigned>(end.exitCode) == 0xC000013Au) end.ranToEnd = false;
#endif
  return end;
}

QString failureMessage(const JobPlan& plan, const ConsoleEnd& end) {
  if (end.ranToEnd) {
    return QStringLiteral(" ERROR: gbak failed with exit status %1, the %2 was not completed!")
        .arg(end.exitCode)
        .arg(plan.GbakCommand());
  }
  return QStringLiteral(" ERROR: the console was closed before gbak had ended, the %1 was not completed!")
      .arg(plan.GbakCommand());
}

// After a failed restore: what gbak left at DatFile goes aside under a name
// that says so, and the previous database comes back. Returns what the user is
// told about it.
QString keepPreviousDatabase(const JobPlan& plan, bool datFileExisted, bool renamed) {
  const QString& datFile = plan.DatFile();
  if (datFileExisted && !renamed) {
    // gbak does not overwrite a database, so it is still the previous one.
    return QStringLiteral("\nThe database %1 could not be renamed and was left as it was.").arg(datFile);
  }
  QString unfinished;
  if (QFileInfo::exists(datFile)) {
    unfinished = platform::moveAside(datFile, datFile + QStringLiteral(".failed-") + plan.timeStamp());
    if (unfinished.isEmpty()) {
      return renamed
                 ? QStringLiteral(
                       "\nThe unfinished restore could not be moved away from %1; the previous "
                       "database is kept at %2.")
                       .arg(datFile, plan.OldFile())
                 : QStringLiteral("\nThe unfinished restore could not be moved away from %1.").arg(datFile);
    }
  }
  QStringList notes;
  if (!renamed) {
    notes << QStringLiteral("There was no previous database at %1.").arg(datFile);
  } else if (QFile::rename(plan.OldFile(), datFile)) {
    notes << QStringLiteral("The previous database is back at %1.").arg(datFile);
  } else {
    notes << QStringLiteral("The previous database is kept at %1.").arg(plan.OldFile());
  }
  if (!unfinished.isEmpty())
    notes << QStringLiteral("The unfinished restore was moved to %1.").arg(unfinished);
  return u'\n' + notes.join(u'\n');
}

// Attaches `connection` to `database` with the settings of the program's own.
void attachLike(db::Connection& connection, const db::Connection& settings, const QString& database) {
  connection.setProtocol(settings.Protocol());
  connection.setHostName(settings.HostName());
  connection.setPort(settings.Port());
  connection.setDatabase(database);
  connection.setLibraryLocation(settings.LibraryLocation());
  connection.setUser(settings.User());
  connection.setPassword(settings.Password());
  connection.setClientCodepage(settings.ClientCodepage());
  connection.Connect();
}

// Another copy of the program attached to the database would go on writing
// into the file the restore moves aside, and its later edits would be lost.
// Counts every attachment but the one that asks. A file that cannot be
// attached is in no one's use, and a restore is how it gets replaced.
qint64 otherAttachments(const db::Connection& settings, const QString& database) {
  db::Connection connection;
  try {
    attachLike(connection, settings, database);
  } catch (const db::DatabaseError&) {
    return 0;
  }
  const qint64 others = db::otherAttachments(connection);
  connection.Disconnect();
  return others;
}

QString quoteIdentifier(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// gbak -i restores every index inactive, primary and foreign keys included, so
// the keys would go unchecked. Attaches to the restored database with the
// connection's settings, activates them and detaches again. Returns one line
// for each index that could not be activated (duplicate keys in the backup).
QStringList activateIndexes(const db::Connection& settings, const QString& database) {
  db::Connection connection;
  attachLike(connection, settings, database);
  // A foreign key's index needs the key it refers to active, so those come last.
  const QList<QVariantList> rows = connection.SelectRows(
      QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES "
                     "WHERE RDB$INDEX_INACTIVE = 1 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                     "ORDER BY RDB$FOREIGN_KEY NULLS FIRST, RDB$INDEX_NAME"));
  QStringList failures;
  for (const QVariantList& row : rows) {
    QString name = row.value(0).toString();
    while (name.endsWith(u' ')) name.chop(1);  // CHAR padding
    try {
      connection.ExecuteDirect(QStringLiteral("ALTER INDEX ") + quoteIdentifier(name) +
                               QStringLiteral(" ACTIVE"));
    } catch (const db::DatabaseError& error) {
      failures << name + QStringLiteral(": ") + error.message();
    }
  }
  connection.Disconnect();
  return failures;
}

}  // namespace

void DBBackupRestoreHere(JobKind kind, db::Connection& ZConn, const QString& LocalFile) {
  const JobStateGuard running;
  ServerBackupRestore(kind, ZConn, LocalFile, BackupPlace::ThisComputer);
}

void DBBackupRestoreEmb(const QString& WhatToDo, db::Connection& ZConn, const QString& BackupFile,
                        bool CreateMonitorFile) {
  const JobStateGuard running;
  const std::optional<JobKind> kind = jobKindOf(WhatToDo);
  // A server's database is backed up and restored by the server itself: its
  // files are not this machine's to rename, nor gbak's to reach by path.
  if (db::isServerDatabase(ZConn.Database())) {
    if (!kind) {
      platform::ShowMessage(QStringLiteral(" Backup/Restore is not completed"));
      return;
    }
    ServerBackupRestore(*kind, ZConn, BackupFile);
    return;
  }
  // A restore closes the connection before anything else, even one refused later.
  if (kind == JobKind::Restore) ZConn.Disconnect();

  const JobPlan plan = JobPlan::derive(JobInput{WhatToDo, ZConn.Database(), ZConn.LibraryLocation(),
                                                ZConn.User(), BackupFile, CreateMonitorFile},
                                       g_clock ? g_clock() : QDateTime::currentDateTime(), QLocale::system());

  if (plan.isRestore() && !QFileInfo(plan.BakFile()).isFile()) {
    platform::ShowMessage(QStringLiteral(" ERROR, there is no existing Backup-File: ") + plan.BakFile());
    return;
  }
  // Every check that can refuse comes before the first file is touched.
  if (!plan.refusal().isEmpty()) {
    platform::ShowMessage(plan.refusal());
    return;
  }
  if (plan.gbakLine().isEmpty()) {
    platform::ShowMessage(QStringLiteral(" Backup/Restore is not completed"));
    return;
  }
  if (plan.isBackup()) {
    const QString folder = QFileInfo(plan.BakFile()).absolutePath();
    if (!QFileInfo(folder).isDir()) {
      platform::ShowMessage(
          QStringLiteral(" ERROR: the folder %1 of the backup file does not exist, the BACKUP "
                         "was not started!")
              .arg(QDir::toNativeSeparators(folder)));
      return;
    }
  }

  bool datFileExisted = false;
  bool renamed = false;
  bool journal = false;
  QString keptBackup;
  if (plan.isRestore()) {
    datFileExisted = QFileInfo::exists(plan.DatFile());
    if (datFileExisted) {
      const qint64 others = otherAttachments(ZConn, plan.DatFile());
      if (others > 0) {
        platform::ShowMessage(
            QStringLiteral(
                " ERROR: the database %1 is in use by %2 other connection(s); close them first (other "
                "copies of the program included). The RESTORE was not started, nothing was changed.")
                .arg(plan.DatFile())
                .arg(others));
        return;
      }
    }
    // Never replaces: a second restore within the same second keeps both files,
    // and then gbak finds the database still in place and refuses.
    const bool mayRename = datFileExisted && !QFileInfo::exists(plan.OldFile());
    if (mayRename || !datFileExisted) {
      platform::writeRestoreJournal(
          platform::RestoreJournal{plan.DatFile(), mayRename ? plan.OldFile() : QString(), plan.batchFile()});
      journal = true;
    }
    if (mayRename) renamed = QFile::rename(plan.DatFile(), plan.OldFile());
    if (mayRename && !renamed) journal = !platform::removeRestoreJournal(plan.DatFile());
  } else if (QFileInfo(plan.BakFile()).isFile()) {
    // gbak overwrites its target at once; the previous backup must survive a
    // backup that fails.
    keptBackup = platform::moveAside(plan.BakFile(), plan.BakFile() + QStringLiteral(".previous"));
    if (keptBackup.isEmpty()) {
      platform::ShowMessage(
          QStringLiteral(" ERROR: the previous backup file %1 could not be moved aside, the "
                         "BACKUP was not started!")
              .arg(plan.BakFile()));
      return;
    }
  }

  // What is left to do when the job does not end with a complete result: the
  // previous database or backup comes back, and the user is told where.
  const auto undo = [&]() -> QString {
    if (plan.isRestore()) {
      const QString notes = keepPreviousDatabase(plan, datFileExisted, renamed);
      const bool undone =
          renamed ? !QFileInfo::exists(plan.OldFile()) : datFileExisted || !QFileInfo::exists(plan.DatFile());
      if (journal && undone) journal = !platform::removeRestoreJournal(plan.DatFile());
      return notes;
    }
    if (keptBackup.isEmpty()) return {};
    if (QFileInfo(plan.BakFile()).isFile()) QFile::remove(plan.BakFile());
    if (QFile::rename(keptBackup, plan.BakFile())) {
      return QStringLiteral("\nThe previous backup file is back at %1.").arg(plan.BakFile());
    }
    return QStringLiteral("\nThe previous backup file is kept at %1.").arg(keptBackup);
  };

  ConsoleEnd end;
  QStringList failures;
  try {
    const QByteArray script = toOemCodePage(jobScript(plan));
    writeScript(plan.batchFile(), script);
    end = runInConsole(plan.batchFile(), script, ZConn.Password());
    if (plan.isRestore() && QFileInfo::exists(plan.batchFile())) QFile::remove(plan.batchFile());
    if (end.ranToEnd && end.exitCode == 0 && plan.isRestore())
      failures = activateIndexes(ZConn, plan.DatFile());
  } catch (const std::exception& error) {
    if (plan.isRestore() && QFileInfo::exists(plan.batchFile())) QFile::remove(plan.batchFile());
    throw std::runtime_error((QString::fromUtf8(error.what()) + undo()).toStdString());
  }

  if (!end.ranToEnd || end.exitCode != 0) {
    platform::ShowMessage(failureMessage(plan, end) + undo());
  } else {
    if (!keptBackup.isEmpty()) QFile::remove(keptBackup);
    // Complete: every index that could be activated is; the rest is named.
    if (journal) platform::removeRestoreJournal(plan.DatFile());
    if (!failures.isEmpty()) {
      platform::ShowMessage(
          QStringLiteral(
              " ERROR, these indexes of the restored database could not be activated, their keys are "
              "not enforced:\n") +
          failures.join(u'\n'));
    }
  }

  // gbak writes the log into the current directory; the one opened is the one
  // in the database folder, as the program has always done.
  if (CreateMonitorFile) platform::OpenDocument(plan.logFile());
}

JobStateHook setJobStateHook(JobStateHook hook) {
  JobStateHook previous = std::move(g_jobStateHook);
  g_jobStateHook = std::move(hook);
  return previous;
}

bool jobRunning() { return g_jobRunning; }

Clock setClock(Clock clock) {
  Clock previous = std::move(g_clock);
  g_clock = std::move(clock);
  return previous;
}

}  // namespace backup
