#include "backup/jobplan.h"

#include "backup/timestamp.h"

namespace backup {

namespace {

QChar separatorOf(ScriptDialect dialect) { return dialect == ScriptDialect::Windows ? u'\\' : u'/'; }

bool isSeparator(QChar c, ScriptDialect dialect) {
  if (dialect == ScriptDialect::Windows) return c == u'\\' || c == u'/';
  return c == u'/';
}

// Position of the last character that ends the folder part; a drive colon
// ("D:name") counts on Windows.
qsizetype folderEnd(const QString& path, ScriptDialect dialect) {
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    const QChar c = path.at(i);
    if (isSeparator(c, dialect) || (dialect == ScriptDialect::Windows && c == u':')) return i;
  }
  return -1;
}

QString folderPart(const QString& path, ScriptDialect dialect) {
  QString folder = path.left(folderEnd(path, dialect) + 1);
  if (folder.isEmpty() || !isSeparator(folder.back(), dialect)) folder += separatorOf(dialect);
  return folder;
}

QString baseName(const QString& path, ScriptDialect dialect) {
  const QString name = path.mid(folderEnd(path, dialect) + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

}  // namespace

QString quoteForScript(const QString& value, ScriptDialect dialect) {
  if (dialect == ScriptDialect::Posix) {
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
  }
  static const QString special = QStringLiteral(" \t&|<>^()%!;,=");
  bool needsQuotes = value.isEmpty();
  for (const QChar c : value) needsQuotes = needsQuotes || special.contains(c);
  if (!needsQuotes) return value;
  QString quoted = value;
  // A batch file expands %NAME% even inside double quotes.
  quoted.replace(u'%', QStringLiteral("%%"));
  return u'"' + quoted + u'"';
}

QString JobPlan::modeLetter(const QString& whatToDo) {
  if (whatToDo.isEmpty()) return {};
  QChar c = whatToDo.front();
  // Only a to z: other letters keep their case, as the mode word's rule says.
  if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  return QString(c);
}

JobPlan JobPlan::derive(const JobInput& input, const QDateTime& now, const QLocale& locale,
                        ScriptDialect dialect) {
  return derive(input, makeTimeStamp(now, locale), dialect);
}

JobPlan JobPlan::derive(const JobInput& input, const QString& timeStamp, ScriptDialect dialect) {
  const bool windows = dialect == ScriptDialect::Windows;
  JobPlan plan;
  plan.m_dialect = dialect;
  plan.m_CreateMonitorFile = input.CreateMonitorFile;
  plan.m_Command = modeLetter(input.WhatToDo);
  plan.m_kind = jobKindOf(input.WhatToDo);
  plan.m_DBPath = folderPart(input.Database, dialect);
  plan.m_GBackExePath = folderPart(input.LibraryLocation, dialect) +
                        (windows ? QStringLiteral("gbak.exe") : QStringLiteral("gbak"));
  plan.m_DatabaseName = baseName(input.Database, dialect);
  plan.m_DatFile = plan.m_DBPath + plan.m_DatabaseName + QStringLiteral(".FDB");
  plan.m_BakFile = input.BackupFile.isEmpty() ? plan.m_DBPath + plan.m_DatabaseName + QStringLiteral(".FDK")
                                              : input.BackupFile;
  plan.m_timeStamp = timeStamp;
  plan.m_OldFile = plan.m_DBPath + plan.m_DatabaseName + u'_' + timeStamp + QStringLiteral(".FDB");

  if (plan.isRestore()) {
    plan.m_GbakCommand = QStringLiteral("RESTORE");
  } else if (plan.isBackup()) {
    plan.m_GbakCommand = QStringLiteral("BACKUP");
  }
  plan.m_logSwitch = input.CreateMonitorFile
                         ? QStringLiteral(" -y FB") + plan.m_GbakCommand + QStringLiteral(".LOG ")
                         : QStringLiteral(" -y suppress ");

  // cmd.exe and the program it starts read a double quote inside quotes by
  // different rules, so no escape keeps what follows it quoted for both: a
  // value holding one is refused. A Windows path cannot hold one, so only the
  // user name can.
  if (windows && !plan.m_GbakCommand.isEmpty() && input.User.contains(u'"')) {
    plan.m_refusal =
        QStringLiteral(
            " ERROR: the user name %1 holds a double quote, which cannot be passed safely to gbak "
            "in a batch file; the %2 was not started!")
            .arg(input.User, plan.m_GbakCommand);
  }

  const auto q = [dialect](const QString& value) { return quoteForScript(value, dialect); };
  const QString user = QStringLiteral("-user ") + q(input.User) + u' ';
  if (!plan.m_refusal.isEmpty()) {
    // No gbak line: nothing unsafe is ever written.
  } else if (plan.isRestore()) {
    plan.m_gbakLine = q(plan.m_GBackExePath) + QStringLiteral(" -R -z -v -i") + plan.m_logSwitch + user +
                      q(plan.m_BakFile) + u' ' + q(plan.m_DatFile);
  } else if (plan.isBackup()) {
    plan.m_gbakLine = q(plan.m_GBackExePath) + QStringLiteral(" -b -g -z -v -ig") + plan.m_logSwitch + user +
                      q(plan.m_DatFile) + u' ' + q(plan.m_BakFile);
  }

  plan.m_batchFile =
      plan.m_DBPath + plan.m_GbakCommand + (windows ? QStringLiteral(".BAT") : QStringLiteral(".sh"));
  plan.m_logFile = plan.m_DBPath + QStringLiteral("FB") + plan.m_GbakCommand + QStringLiteral(".LOG");
  return plan;
}

}  // namespace backup
