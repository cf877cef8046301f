/*
 * Keeps a small JSON note beside a database about a restore and uses it to put things back when
 * that restore was cut off. undoUnfinishedRestore drives the rest: it reads the note, has it
 * checked against the database's own names, then deletes the script, moves the half-written file
 * aside and renames the previous database back. The note goes last, and only when nothing is left
 * to put back, so a later call can carry on from where this one stopped.
 */
#include "platform/restorejournal.h"

#include "platform/ownfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace platform {

QString restoreJournalPath(const QString& database) {
  // /data/shop.FDB gives /data/shop.restore-journal. Only the last suffix is dropped, so shop.fdb
  // and shop.FDB in one folder share a note.
  const QFileInfo info(database);
  return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".restore-journal"));
}

void writeRestoreJournal(const RestoreJournal& journal) {
  const QString path = restoreJournalPath(journal.database);
  const QJsonObject object{{QStringLiteral("database"), journal.database},
                           {QStringLiteral("previous"), journal.previous},
                           {QStringLiteral("script"), journal.script}};
  const QByteArray bytes = QJsonDocument(object).toJson();
  // A failed write throws std::runtime_error instead of leaving half a note.
  writeOwnFile(path, bytes, QStringLiteral("The restore note"));
}

std::optional<RestoreJournal> readRestoreJournal(const QString& database) {
  QFile file(restoreJournalPath(database));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Invalid JSON yields an empty object, and each missing value an empty string, so a damaged note
  // is still returned rather than dropped.
  const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
  RestoreJournal journal;
  journal.database = object.value(QStringLiteral("database")).toString();
  journal.previous = object.value(QStringLiteral("previous")).toString();
  journal.script = object.value(QStringLiteral("script")).toString();
  // A note cut short or unreadable still tells that a restore did not finish;
  // the database it names is then the one the start looks for.
  if (journal.database.isEmpty()) journal.database = database;
  return journal;
}

bool removeRestoreJournal(const QString& database) { return QFile::remove(restoreJournalPath(database)); }

QString moveAside(const QString& path, const QString& target) {
  // Tries the target itself, then the endings -2 up to -99. A failed rename ends the search with
  // an empty string, as does running out of free names.
  for (int n = 1; n < 100; ++n) {
    const QString candidate = n == 1 ? target : target + u'-' + QString::number(n);
    if (QFileInfo::exists(candidate)) continue;
    return QFile::rename(path, candidate) ? candidate : QString();
  }
  return {};
}

namespace {

QString folderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

// A note is a file anyone who can write the folder may have left: the start
// renames and deletes only what a restore of this database writes, in its
// own folder.
bool namesOnlyItsOwnFiles(const RestoreJournal& journal, const QString& database) {
  const QFileInfo own(database);
  const QString folder = folderOf(database);
  const QString base = own.completeBaseName();
  const auto inFolder = [&](const QString& path) {
    return !path.isEmpty() && folderOf(path) == folder && !QFileInfo(path).fileName().isEmpty();
  };
  const auto name = [](const QString& path) { return QFileInfo(path).fileName(); };
  // For shop.fdb the note may name shop.fdb or shop.FDB.
  if (!inFolder(journal.database) ||
      (name(journal.database) != own.fileName() && name(journal.database) != base + QStringLiteral(".FDB")))
    return false;
  if (!journal.previous.isEmpty()) {
    // The time-stamped name of the previous database: <base>_<stamp>.FDB.
    static const QRegularExpression stamp(QStringLiteral("^_[^./\\\\]+\\.FDB$"));
    // With base shop, shop_1200.FDB leaves _1200.FDB and passes; shopping_1.FDB leaves ping_1.FDB
    // and fails for lack of the leading underscore.
    const QString previous = name(journal.previous);
    if (!inFolder(journal.previous) || !previous.startsWith(base) ||
        !stamp.match(previous.mid(base.size())).hasMatch())
      return false;
  }
  if (!journal.script.isEmpty()) {
    static const QStringList scripts{QStringLiteral("RESTORE.sh"), QStringLiteral("RESTORE.BAT"),
                                     QStringLiteral("BACKUP.sh"), QStringLiteral("BACKUP.BAT")};
    if (!inFolder(journal.script) || !scripts.contains(name(journal.script))) return false;
  }
  return true;
}

}  // namespace

QString undoUnfinishedRestore(const QString& database) {
  const std::optional<RestoreJournal> journal = readRestoreJournal(database);
  if (!journal) return {};
  // This check has to stand before the first remove or rename, since the paths used below come
  // straight from the note.
  if (!namesOnlyItsOwnFiles(*journal, database)) {
    return QCoreApplication::translate(
               "platform::RestoreJournal",
               "The restore note %1 names files other than the database %2, its time-stamped copy and its "
               "job script in its own folder. The note was ignored: nothing was renamed or deleted.")
        .arg(QDir::toNativeSeparators(restoreJournalPath(database)), QDir::toNativeSeparators(database));
  }
  const QString& target = journal->database;
  // Looked up before anything moves: it tells a previous database still waiting under its stamped
  // name from one already renamed back.
  const bool previousKept = !journal->previous.isEmpty() && QFileInfo::exists(journal->previous);
  if (!journal->script.isEmpty()) QFile::remove(journal->script);

  // The previous database was never moved away (or is back already): what
  // stands at the database's name is the previous one, untouched.
  if (!journal->previous.isEmpty() && !previousKept) {
    removeRestoreJournal(database);
    return {};
  }

  QStringList notes{
      QStringLiteral("The last restore of the database %1 did not finish: the program ended while it ran.")
          .arg(target)};
  bool complete = true;
  if (QFileInfo::exists(target)) {
    // QFile::rename does not overwrite an existing file, so the target name must be free before
    // the previous database can return.
    const QString unfinished = moveAside(target, target + QStringLiteral(".unfinished-restore"));
    if (unfinished.isEmpty()) {
      complete = false;
      notes << QStringLiteral("The unfinished restore could not be moved away from %1.").arg(target);
    } else {
      notes << QStringLiteral("The unfinished restore was moved to %1.").arg(unfinished);
    }
  }
  if (!previousKept) {
    notes << QStringLiteral("There was no previous database.");
  } else if (complete && QFile::rename(journal->previous, target)) {
    notes << QStringLiteral("The previous database is back at %1.").arg(target);
  } else {
    complete = false;
    notes << QStringLiteral("The previous database is kept at %1; it could not be put back.")
                 .arg(journal->previous);
  }
  // If the program ends between the rename and this removal, the next call finds the stamped file
  // gone and just deletes the note. After a failed rename the note stays and the next call tries
  // again.
  if (complete) removeRestoreJournal(database);
  return notes.join(u'\n');
}

}  // namespace platform
