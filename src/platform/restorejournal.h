#pragma once

#include <QString>
#include <optional>

namespace platform {

// A note left beside the database for as long as a restore has it replaced:
// written before the database is moved aside and removed only when the
// restore is complete (every index active) or undone. A note found at start
// means the program ended in the middle of a restore. The job writes it and
// the start reads it, so it lives here, where both can reach it.
struct RestoreJournal {
  QString database;  // the database file the restore writes
  QString previous;  // where the previous database went; empty: there was none
  QString script;    // the job script, removed together with the note
};

// The note's path for the database at `database`, whatever its extension: the
// job and the start name the database with different extensions.
QString restoreJournalPath(const QString& database);

// Writes the note atomically; a note that cannot be written is an exception,
// before anything else has changed.
void writeRestoreJournal(const RestoreJournal& journal);
std::optional<RestoreJournal> readRestoreJournal(const QString& database);
bool removeRestoreJournal(const QString& database);

// Moves `path` to `target`, or to target-2, target-3 … when that name is taken;
// never replaces a file. Returns the new name, empty when the move failed.
QString moveAside(const QString& path, const QString& target);

// What the start does with a note left behind: the unfinished database goes
// aside under a name that says so and the previous one comes back. Returns the
// text to tell the user, empty when there was no note or nothing to tell. The
// note stays when the previous database could not be put back, so the next
// start tries again. A note that names anything but the database, its
// time-stamped copy and its job script in the database's own folder is not
// acted on; the text then says that it was ignored.
QString undoUnfinishedRestore(const QString& database);

}  // namespace platform
