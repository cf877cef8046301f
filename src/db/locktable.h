#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Firebird's SuperClassic and Classic engines coordinate the pages of a
// database only through the lock table in their lock folder (FIREBIRD_LOCK,
// else Firebird's default). Two engines on one file with two lock folders
// write past each other and damage it. A database's own lock table therefore
// lives in one place, the folder `.firebird-lock` beside the file, and every
// other lock folder an engine on this machine may use for it (this process's,
// Firebird's default) holds links to that table instead of a table of its own.

// The folder of the database's own lock table: `.firebird-lock` in the folder
// that really holds the file, links in its path resolved, so that every name
// of one file leads to one folder.
QString lockFolderOf(const QString& databaseFile);

// Firebird's lock folder when FIREBIRD_LOCK is not set.
QString defaultLockFolder();

// The lock folder the embedded engine of this process uses.
QString engineLockFolder();

// Makes the lock folders in `others` lead to the lock table in `lockFolder`
// for `databaseFile`, which must exist: each of the engine's files for that
// database becomes a link to the same file in `lockFolder`. A folder that does
// not exist is created as Firebird creates it (0770), a folder this user may
// not use is left alone (an engine of this user cannot open the database
// through it either), and a stale file or link of an engine no longer running
// is replaced. Throws DatabaseError, changing nothing more, when an
// engine that keeps its own lock table for the file in one of those folders
// has the database open: attaching beside it would damage the database.
void shareLockTable(const QString& databaseFile, const QString& lockFolder, const QStringList& others);

// shareLockTable() for a database the embedded engine of this process is about
// to open: its own lock folder and Firebird's default lead to the database's.
void shareLockTableBeforeAttach(const QString& databaseFile);

// Creates the lock folder `folder` when it is missing: with its parent's
// permissions, never writable by the world. An existing folder of this user
// that the world may write is closed. Throws DatabaseError when the
// folder cannot be made.
void makeLockFolder(const QString& folder);

// Notes the lock folder the engine takes when the client is loaded (it reads
// FIREBIRD_LOCK once), so that a later change of the variable cannot hide it.
void rememberEngineLockFolder();

// The names of the engine's files for `databaseFile` in a lock folder (the
// lock table, the event table, the monitoring table); empty when the file
// cannot be read.
QStringList lockFileNames(const QString& databaseFile);

}  // namespace db
