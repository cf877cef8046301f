#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "backup/jobkind.h"

namespace db {
class Connection;
}

namespace backup {

// Backs the database of `ZConn` up into a backup file ("B…") or restores it
// from one ("R…") with gbak, through a job script run in a console of its own
// (see StartInConsole), and returns when the console has ended. A restore
// closes `ZConn` first and leaves it closed; the replaced database is kept
// under a time-stamped name, and put back when gbak failed. An empty
// `BackupFile` means the .FDK beside the database. Errors of the file or
// process layer are exceptions. A database on a server is backed up and
// restored by the server instead (see ServerBackupRestore).
void DBBackupRestoreEmb(const QString& WhatToDo, db::Connection& ZConn, const QString& BackupFile,
                        bool CreateMonitorFile);

// A backup of the server database of `ZConn` into `LocalFile` on this
// computer, or a restore from it, done by the server's service manager (see
// ServerBackupRestore); a job as DBBackupRestoreEmb's are.
void DBBackupRestoreHere(JobKind kind, db::Connection& ZConn, const QString& LocalFile);

// Told true when a job starts and false when it has ended, however it ends, so
// that the window can keep a second job and the opening of the database out
// while one waits. Returns the hook installed before.
using JobStateHook = std::function<void(bool running)>;
JobStateHook setJobStateHook(JobStateHook hook);
bool jobRunning();

// Where the job takes the current time from (its time stamp names the replaced
// database); an empty one restores the local clock. Returns the one before.
using Clock = std::function<QDateTime()>;
Clock setClock(Clock clock);

}  // namespace backup
