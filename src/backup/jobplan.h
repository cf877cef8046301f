#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

#include "backup/jobinput.h"
#include "backup/jobkind.h"
#include "backup/scriptdialect.h"

namespace backup {

// Every name and command line a backup or restore works with, derived once and
// without touching the disk, so the job itself only acts on finished values.
// A refused mode word (neither R nor B) still gives all names, but an empty
// GbakCommand and no gbak line.
class JobPlan {
 public:
  static JobPlan derive(const JobInput& input, const QDateTime& now, const QLocale& locale,
                        ScriptDialect dialect = nativeScriptDialect());
  // The same with the time stamp already made (see makeTimeStamp).
  static JobPlan derive(const JobInput& input, const QString& timeStamp,
                        ScriptDialect dialect = nativeScriptDialect());
  // The mode letter of a mode word: its first character, upper-cased when it is
  // one of a to z; empty for an empty word.
  static QString modeLetter(const QString& whatToDo);

  ScriptDialect dialect() const { return m_dialect; }
  bool CreateMonitorFile() const { return m_CreateMonitorFile; }

  const QString& Command() const { return m_Command; }  // "R", "B", another letter, or empty
  const QString& DBPath() const { return m_DBPath; }    // always ends in a separator
  const QString& GBackExePath() const { return m_GBackExePath; }
  const QString& DatabaseName() const { return m_DatabaseName; }
  const QString& DatFile() const { return m_DatFile; }
  const QString& BakFile() const { return m_BakFile; }
  const QString& timeStamp() const { return m_timeStamp; }
  const QString& OldFile() const { return m_OldFile; }
  const QString& GbakCommand() const { return m_GbakCommand; }  // "RESTORE", "BACKUP" or empty
  const QString& logSwitch() const { return m_logSwitch; }
  // The gbak command as it stands in the script, values quoted for the dialect;
  // empty when the mode word is refused.
  const QString& gbakLine() const { return m_gbakLine; }
  // Why the job must not run, as the user reads it; empty when it may. Set for a
  // value the dialect cannot pass on safely, and then there is no gbak line.
  const QString& refusal() const { return m_refusal; }
  const QString& batchFile() const { return m_batchFile; }  // RESTORE/BACKUP script in DBPath
  const QString& logFile() const { return m_logFile; }      // gbak's log as the job opens it

  // None for a refused mode word.
  std::optional<JobKind> kind() const { return m_kind; }
  bool isRestore() const { return m_kind == JobKind::Restore; }
  bool isBackup() const { return m_kind == JobKind::Backup; }

 private:
  ScriptDialect m_dialect = ScriptDialect::Windows;
  bool m_CreateMonitorFile = false;
  std::optional<JobKind> m_kind;
  QString m_Command;
  QString m_DBPath;
  QString m_GBackExePath;
  QString m_DatabaseName;
  QString m_DatFile;
  QString m_BakFile;
  QString m_timeStamp;
  QString m_OldFile;
  QString m_GbakCommand;
  QString m_logSwitch;
  QString m_gbakLine;
  QString m_refusal;
  QString m_batchFile;
  QString m_logFile;
};

// One value as it is written into a command line of the dialect: on Windows in
// double quotes (with "%" doubled) only when it holds a blank or a character
// cmd.exe treats specially, so plain paths stand unchanged; on POSIX always in
// single quotes.
QString quoteForScript(const QString& value, ScriptDialect dialect);

}  // namespace backup
