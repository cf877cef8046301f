#include <QtTest>

#include "backup/jobkind.h"
#include "backup/jobplan.h"
#include "backup/jobscript.h"
#include "backup/timestamp.h"

using backup::JobInput;
using backup::JobPlan;
using backup::ScriptDialect;
using namespace Qt::StringLiterals;

// Makes the enum usable as a column type in addColumn() and QFETCH. The macro has to stand at
// global scope, so it stays outside the unnamed namespace below.
Q_DECLARE_METATYPE(backup::ScriptDialect)

namespace {

// A fixed stamp in place of the clock, so the name of the renamed database is known beforehand:
// VIDURIVUVUZARI_05_03_2024_14_07_09.FDB.
const QString kStamp = u"05_03_2024_14_07_09"_s;

// The banner exactly as a batch file shows it, line by line; the values are
// given in the form in which they stand in their ECHO lines.
QStringList describedLines(bool restore, const QString& gbakLine, const QString& datFile,
                           const QString& bakFile, const QString& oldFile, bool log) {
  // "ECHO " with its blank is five characters long; script() cuts off those five to get what the
  // console shows, so lines that are echoed have to keep this prefix.
  const QString star = u"ECHO "_s + QString(59, u'*');
  const QString rule = u"ECHO "_s + QString(59, u'-');
  // Nine lines open both kinds of script. The gbak line is the seventh and the first rule the
  // ninth; script() relies on both positions.
  QStringList lines{
      u"ECHO OFF"_s, u"ECHO ."_s,
      star,          u"ECHO"_s + QString(24, u' ') + (restore ? u"R E S T O R E"_s : u"B A C K U P"_s),
      star,          u"ECHO ."_s,
      gbakLine,      u"ECHO ."_s,
      rule};
  if (restore) {
    // Nine more lines, 10 to 18. The old database is reported as renamed before the restore is
    // described, and the last rule closes the report.
    lines << u"ECHO "_s + datFile << u"ECHO was renamed to "_s << u"ECHO "_s + oldFile << rule
          << u"ECHO Restore from:"_s << u"ECHO "_s + bakFile << u"ECHO Restore to:"_s << u"ECHO "_s + datFile
          << rule;
  } else {
    // Four more lines, 10 to 13: backup file, wording, database and closing rule.
    lines << u"ECHO "_s + bakFile << u"ECHO was created from "_s << u"ECHO "_s + datFile << rule;
  }
  const QString note =
      !log ? u"   No Logfile was created!"_s
           : u"   A Logfile FB"_s + (restore ? u"RESTORE"_s : u"BACKUP"_s) + u".LOG was created!"_s;
  // Seven closing lines that are shown after success and failure alike. They bring the total to 9
  // + 4 + 7 = 20 for a backup and 9 + 9 + 7 = 25 for a restore.
  lines << u"ECHO ."_s << rule << u"ECHO "_s + note << rule << u"ECHO ."_s << u"ECHO ."_s << u"PAUSE"_s;
  return lines;
}

// 1-based lines 9 to 13 (backup) or 18 (restore): the report of the finished job.
constexpr int kFirstReportLine = 9;
// Counted from describedLines(): the rule at 9 opens the report, and four more lines end it at 13,
// nine more at 18. A line added to the banner has to be counted here too.
int lastReportLine(bool restore) { return restore ? 18 : 13; }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once for each row
// that one adds, so the two names have to be changed together.
class TestJobScript : public QObject {
  Q_OBJECT

 private slots:
  void names_data();
  void names();
  void modeWordGivesTheKind_data();
  void modeWordGivesTheKind();
  void timeStamp_data();
  void timeStamp();
  void timeStampOfLocale_data();
  void timeStampOfLocale();
  void script_data();
  void script();
};

// The first five columns are input and the other ten are expected values. Values are streamed in
// the order of the addColumn() calls and must have the column's exact type, or the row stops the
// test.
void TestJobScript::names_data() {
  QTest::addColumn<ScriptDialect>("dialect");
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("library");
  QTest::addColumn<QString>("backupFile");
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("gbakCommand");
  QTest::addColumn<QString>("dbPath");
  QTest::addColumn<QString>("gbakExe");
  QTest::addColumn<QString>("databaseName");
  QTest::addColumn<QString>("datFile");
  QTest::addColumn<QString>("bakFile");
  QTest::addColumn<QString>("oldFile");
  QTest::addColumn<QString>("batchFile");
  QTest::addColumn<QString>("logFile");

  const auto win = ScriptDialect::Windows;
  const auto posix = ScriptDialect::Posix;
  // The basic case: "D:\Tools\" and "VIDURIVUVUZARI" are split from the database path, and data,
  // backup, renamed, batch and log file are all put in that folder. gbak.exe comes from the client
  // library's folder instead.
  QTest::newRow("Backup") << win << u"Backup"_s << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s
                          << u"D:\\Tools\\fb464\\fbclient.dll"_s << QString() << u"B"_s << u"BACKUP"_s
                          << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\gbak.exe"_s << u"VIDURIVUVUZARI"_s
                          << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s << u"D:\\Tools\\VIDURIVUVUZARI.FDK"_s
                          << u"D:\\Tools\\VIDURIVUVUZARI_STAMP.FDB"_s << u"D:\\Tools\\BACKUP.BAT"_s
                          << u"D:\\Tools\\FBBACKUP.LOG"_s;
  // The extension .gdb is replaced by .FDB, so the plan's DatFile() is not the name that was
  // given. An explicit backup file replaces BakFile() alone; the renamed file, script and log stay
  // beside the database.
  QTest::newRow("b, other extension, fixed backup file")
      << win << u"b"_s << u"D:\\Tools\\adressen.gdb"_s << u"D:\\Tools\\fb464\\fbclient.dll"_s
      << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s << u"B"_s << u"BACKUP"_s << u"D:\\Tools\\"_s
      << u"D:\\Tools\\fb464\\gbak.exe"_s << u"adressen"_s << u"D:\\Tools\\adressen.FDB"_s
      << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s << u"D:\\Tools\\adressen_STAMP.FDB"_s
      << u"D:\\Tools\\BACKUP.BAT"_s << u"D:\\Tools\\FBBACKUP.LOG"_s;
  // A path without a folder gives a folder of just the separator, so "fbclient.dll" leads to
  // "\gbak.exe".
  QTest::newRow("restore, library without folder")
      << win << u"restore"_s << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s << u"fbclient.dll"_s << QString() << u"R"_s
      << u"RESTORE"_s << u"D:\\Tools\\"_s << u"\\gbak.exe"_s << u"VIDURIVUVUZARI"_s
      << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s << u"D:\\Tools\\VIDURIVUVUZARI.FDK"_s
      << u"D:\\Tools\\VIDURIVUVUZARI_STAMP.FDB"_s << u"D:\\Tools\\RESTORE.BAT"_s
      << u"D:\\Tools\\FBRESTORE.LOG"_s;
  // Only the last dot starts the extension: "alt.daten.fdb" keeps "alt.daten" as its name. The
  // Windows dialect also splits at forward slashes and leaves them as they were, as in
  // "C:/fb/gbak.exe".
  QTest::newRow("R, database without folder, two dots")
      << win << u"R"_s << u"alt.daten.fdb"_s << u"C:/fb/fbclient.dll"_s << QString() << u"R"_s << u"RESTORE"_s
      << u"\\"_s << u"C:/fb/gbak.exe"_s << u"alt.daten"_s << u"\\alt.daten.FDB"_s << u"\\alt.daten.FDK"_s
      << u"\\alt.daten_STAMP.FDB"_s << u"\\RESTORE.BAT"_s << u"\\FBRESTORE.LOG"_s;
  // A drive colon ends the folder part as well, and a backslash is added to it: "D:DATEN" gives
  // "D:\" and "DATEN".
  QTest::newRow("drive without folder, name without extension")
      << win << u"Backup"_s << u"D:DATEN"_s << u"D:fbclient.dll"_s << QString() << u"B"_s << u"BACKUP"_s
      << u"D:\\"_s << u"D:\\gbak.exe"_s << u"DATEN"_s << u"D:\\DATEN.FDB"_s << u"D:\\DATEN.FDK"_s
      << u"D:\\DATEN_STAMP.FDB"_s << u"D:\\BACKUP.BAT"_s << u"D:\\FBBACKUP.LOG"_s;
  // The names are still built, with nothing where the command would stand: ".BAT" and "FB.LOG".
  // The empty gbak command is what marks the plan as unusable.
  QTest::newRow("empty mode word") << win << QString() << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s
                                   << u"D:\\Tools\\fb464\\fbclient.dll"_s << QString() << QString()
                                   << QString() << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\gbak.exe"_s
                                   << u"VIDURIVUVUZARI"_s << u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s
                                   << u"D:\\Tools\\VIDURIVUVUZARI.FDK"_s
                                   << u"D:\\Tools\\VIDURIVUVUZARI_STAMP.FDB"_s << u"D:\\Tools\\.BAT"_s
                                   << u"D:\\Tools\\FB.LOG"_s;
  // Command() keeps the letter that was given, while GbakCommand() is filled for B and R alone.
  // The POSIX dialect gives gbak no extension and the script ".sh".
  QTest::newRow("X") << posix << u"X"_s << u"/srv/db/VIDURIVUVUZARI.FDB"_s << u"/srv/fb464/libfbclient.so"_s
                     << QString() << u"X"_s << QString() << u"/srv/db/"_s << u"/srv/fb464/gbak"_s
                     << u"VIDURIVUVUZARI"_s << u"/srv/db/VIDURIVUVUZARI.FDB"_s
                     << u"/srv/db/VIDURIVUVUZARI.FDK"_s << u"/srv/db/VIDURIVUVUZARI_STAMP.FDB"_s
                     << u"/srv/db/.sh"_s << u"/srv/db/FB.LOG"_s;
  // The first letter stays "ü" and does not become "Ü", so the result does not hang on Unicode
  // case rules.
  QTest::newRow("only a to z are upper-cased")
      << posix << u"übung"_s << u"/srv/db/VIDURIVUVUZARI.FDB"_s << u"/srv/fb464/libfbclient.so"_s << QString()
      << u"ü"_s << QString() << u"/srv/db/"_s << u"/srv/fb464/gbak"_s << u"VIDURIVUVUZARI"_s
      << u"/srv/db/VIDURIVUVUZARI.FDB"_s << u"/srv/db/VIDURIVUVUZARI.FDK"_s
      << u"/srv/db/VIDURIVUVUZARI_STAMP.FDB"_s << u"/srv/db/.sh"_s << u"/srv/db/FB.LOG"_s;
  // The backslash belongs to the folder name "a\b" here, whereas the Windows dialect would split
  // there and find "b" as a folder of its own.
  QTest::newRow("posix backslash is no separator")
      << posix << u"backup"_s << u"/srv/a\\b/x.y.fdb"_s << u"libfbclient.so"_s << u"/mnt/x.fdk"_s << u"B"_s
      << u"BACKUP"_s << u"/srv/a\\b/"_s << u"/gbak"_s << u"x.y"_s << u"/srv/a\\b/x.y.FDB"_s << u"/mnt/x.fdk"_s
      << u"/srv/a\\b/x.y_STAMP.FDB"_s << u"/srv/a\\b/BACKUP.sh"_s << u"/srv/a\\b/FBBACKUP.LOG"_s;
  QTest::newRow("posix database without folder")
      << posix << u"Restore"_s << u"VIDURIVUVUZARI.FDB"_s << u"/srv/fb464/libfbclient.so"_s << QString()
      << u"R"_s << u"RESTORE"_s << u"/"_s << u"/srv/fb464/gbak"_s << u"VIDURIVUVUZARI"_s
      << u"/VIDURIVUVUZARI.FDB"_s << u"/VIDURIVUVUZARI.FDK"_s << u"/VIDURIVUVUZARI_STAMP.FDB"_s
      << u"/RESTORE.sh"_s << u"/FBRESTORE.LOG"_s;
}

void TestJobScript::names() {
  QFETCH(ScriptDialect, dialect);
  QFETCH(QString, whatToDo);
  QFETCH(QString, database);
  QFETCH(QString, library);
  QFETCH(QString, backupFile);

  // JobInput is filled by position: mode word, database, client library, user, backup file, log.
  // The user is the same in all rows, as no name compared below contains it. "STAMP" stands in for
  // a date and turns up unchanged in OldFile().
  const JobPlan plan = JobPlan::derive(JobInput{whatToDo, database, library, u"SYSDBA"_s, backupFile, true},
                                       u"STAMP"_s, dialect);

  // QTEST compares with the current row's value in the named column, so the expected columns need
  // no QFETCH.
  QTEST(plan.Command(), "command");
  QTEST(plan.GbakCommand(), "gbakCommand");
  QTEST(plan.DBPath(), "dbPath");
  QTEST(plan.GBackExePath(), "gbakExe");
  QTEST(plan.DatabaseName(), "databaseName");
  QTEST(plan.DatFile(), "datFile");
  QTEST(plan.BakFile(), "bakFile");
  QTEST(plan.OldFile(), "oldFile");
  QTEST(plan.batchFile(), "batchFile");
  QTEST(plan.logFile(), "logFile");
  // A refused mode word gets no gbak line and therefore no script.
  QCOMPARE(plan.gbakLine().isEmpty(), plan.GbakCommand().isEmpty());
  QCOMPARE(backup::jobScript(plan).isEmpty(), plan.GbakCommand().isEmpty());
}

// The rule under test: the first character alone decides, B or R in either case, and the word is
// not trimmed first.
void TestJobScript::modeWordGivesTheKind_data() {
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("kind");  // "backup", "restore" or empty for neither
  QTest::newRow("Backup") << u"Backup"_s << u"backup"_s;
  QTest::newRow("Restore") << u"Restore"_s << u"restore"_s;
  QTest::newRow("lower case") << u"restore"_s << u"restore"_s;
  QTest::newRow("one letter") << u"b"_s << u"backup"_s;
  QTest::newRow("the first letter decides") << u"Bogus"_s << u"backup"_s;
  QTest::newRow("X") << u"X"_s << QString();
  QTest::newRow("empty word") << QString() << QString();
  QTest::newRow("blank before the letter") << u" Restore"_s << QString();
  QTest::newRow("not a to z") << u"übung"_s << QString();
}

void TestJobScript::modeWordGivesTheKind() {
  QFETCH(QString, whatToDo);
  QFETCH(QString, kind);
  // Turns the optional kind into the wording of the table; no kind becomes an empty string and
  // matches the empty cells.
  const auto name = [](std::optional<backup::JobKind> k) {
    if (!k) return QString();
    return *k == backup::JobKind::Backup ? u"backup"_s : u"restore"_s;
  };
  QCOMPARE(name(backup::jobKindOf(whatToDo)), kind);
  // The plan reads the word by the same rule as the server's job.
  const JobPlan plan = JobPlan::derive(
      JobInput{whatToDo, u"/srv/db/A.FDB"_s, u"/srv/fb464/libfbclient.so"_s, u"SYSDBA"_s, QString(), false},
      u"STAMP"_s, ScriptDialect::Posix);
  QCOMPARE(name(plan.kind()), kind);
  // The kind in capitals is the gbak command, "backup" giving "BACKUP". An empty kind stays empty,
  // which is how a word that is neither shows in the plan.
  QCOMPARE(plan.GbakCommand(), kind.toUpper());
}

// The stamp becomes part of a file name, so dots, colons, slashes, backslashes and blanks turn
// into underscores, while hyphens stay. "05.03.2024 14:07:09" gives "05_03_2024_14_07_09".
void TestJobScript::timeStamp_data() {
  QTest::addColumn<QTime>("time");
  QTest::addColumn<QString>("dateFormat");
  QTest::addColumn<QString>("timeFormat");
  QTest::addColumn<QString>("expected");

  QTest::newRow("dots and colons") << QTime(14, 7, 9) << u"dd.MM.yyyy"_s << u"hh:mm:ss"_s
                                   << u"05_03_2024_14_07_09"_s;
  // With the AM/PM marker the hour runs on the 12-hour clock, and a single "h" is not padded:
  // 14:07:09 is shown as "2:07:09 PM". The blank before the marker becomes an underscore too.
  QTest::newRow("slashes and AM/PM") << QTime(14, 7, 9) << u"dd/MM/yyyy"_s << u"h:mm:ss AP"_s
                                     << u"05_03_2024_2_07_09_PM"_s;
  QTest::newRow("US short date, lower-case marker")
      << QTime(9, 30, 0) << u"M/d/yy"_s << u"h:mm:ss ap"_s << u"3_5_24_9_30_00_am"_s;
  QTest::newRow("hyphens and backslashes")
      << QTime(23, 59, 59) << u"yyyy-MM-dd"_s << u"HH\\mm\\ss"_s << u"2024-03-05_23_59_59"_s;
  // At 00:00:00 the stamp is the date alone. The next two rows mark the limit: 500 milliseconds
  // past midnight still count as midnight, one full second does not.
  QTest::newRow("midnight leaves the time out")
      << QTime(0, 0, 0) << u"dd.MM.yyyy"_s << u"hh:mm:ss"_s << u"05_03_2024"_s;
  QTest::newRow("milliseconds do not count")
      << QTime(0, 0, 0, 500) << u"dd.MM.yyyy"_s << u"hh:mm:ss"_s << u"05_03_2024"_s;
  QTest::newRow("one second past midnight")
      << QTime(0, 0, 1) << u"dd.MM.yyyy"_s << u"hh:mm:ss"_s << u"05_03_2024_00_00_01"_s;
}

void TestJobScript::timeStamp() {
  QFETCH(QTime, time);
  QFETCH(QString, dateFormat);
  QFETCH(QString, timeFormat);
  // In 5 March 2024 both day and month have one digit and differ from each other, so wrong padding
  // and a swapped order would both show.
  QTEST(backup::makeTimeStamp(QDateTime(QDate(2024, 3, 5), time), dateFormat, timeFormat), "expected");
}

// Locales are made by name, so the result does not depend on the settings of the computer that
// runs the test. The same day gives three stamps, as order, padding and length of the year differ.
void TestJobScript::timeStampOfLocale_data() {
  QTest::addColumn<QLocale>("locale");
  QTest::addColumn<QString>("expected");
  // Midnight, so only the short date format shows.
  QTest::newRow("en_US") << QLocale(u"en_US"_s) << u"3_5_24"_s;
  QTest::newRow("en_GB") << QLocale(u"en_GB"_s) << u"05_03_2024"_s;
  QTest::newRow("de_DE") << QLocale(u"de_DE"_s) << u"05_03_24"_s;
}

void TestJobScript::timeStampOfLocale() {
  QFETCH(QLocale, locale);
  const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
  QTEST(backup::makeTimeStamp(midnight, locale), "expected");
  // This overload of derive() takes the moment and the locale and makes the stamp itself. It has
  // to agree with makeTimeStamp(): for en_US the renamed file is "/db/A_3_5_24.FDB".
  const JobPlan plan =
      JobPlan::derive(JobInput{u"R"_s, u"/db/A.FDB"_s, u"/fb/libfbclient.so"_s, u"SYSDBA"_s, {}, false},
                      midnight, locale, ScriptDialect::Posix);
  QFETCH(QString, expected);
  QCOMPARE(plan.OldFile(), u"/db/A_"_s + expected + u".FDB"_s);
}

// The expected gbak lines are written out by hand and not put together from the inputs, so a
// mistake in quoting cannot cancel itself out. Folders end with a separator, because script()
// appends the file names directly.
void TestJobScript::script_data() {
  QTest::addColumn<ScriptDialect>("dialect");
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("dbFolder");
  QTest::addColumn<QString>("clientFolder");
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("backupFile");
  QTest::addColumn<bool>("log");
  QTest::addColumn<QString>("gbakLine");     // as it stands in the script
  QTest::addColumn<QString>("shownFolder");  // dbFolder as it stands in an ECHO line
  QTest::addColumn<QString>("shownBackup");  // backupFile likewise; empty: the default file

  // {root} is the test's temporary folder; Windows rows do not use it.
  const auto win = ScriptDialect::Windows;
  // No value here needs quoting, so the line has no quotes. A backup names the database first and
  // the backup file second; without a log, "-y suppress" keeps gbak quiet.
  QTest::newRow("win backup, the plain example")
      << win << u"Backup"_s << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\"_s << u"SYSDBA"_s << QString()
      << false
      << u"D:\\Tools\\fb464\\gbak.exe -b -g -z -v -ig -y suppress -user SYSDBA D:\\Tools\\VIDURIVUVUZARI.FDB "
         u"D:\\Tools\\VIDURIVUVUZARI.FDK"_s
      << u"D:\\Tools\\"_s << QString();
  // A restore swaps the two files, the backup file coming first. The log goes into "-y" by its
  // bare name, without the folder that logFile() carries.
  QTest::newRow("win restore with log") << win << u"Restore"_s << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\"_s
                                        << u"SYSDBA"_s << QString() << true
                                        << u"D:\\Tools\\fb464\\gbak.exe -R -z -v -i -y FBRESTORE.LOG -user "
                                           u"SYSDBA D:\\Tools\\VIDURIVUVUZARI.FDK "
                                           u"D:\\Tools\\VIDURIVUVUZARI.FDB"_s
                                        << u"D:\\Tools\\"_s << QString();
  QTest::newRow("win backup to the fixed file with log")
      << win << u"Backup"_s << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\"_s << u"SYSDBA"_s
      << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s << true
      << u"D:\\Tools\\fb464\\gbak.exe -b -g -z -v -ig -y FBBACKUP.LOG -user SYSDBA "
         u"D:\\Tools\\VIDURIVUVUZARI.FDB "
         u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s
      << u"D:\\Tools\\"_s << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s;
  QTest::newRow("win restore from the fixed file")
      << win << u"R"_s << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\"_s << u"SYSDBA"_s
      << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s << false
      << u"D:\\Tools\\fb464\\gbak.exe -R -z -v -i -y suppress -user SYSDBA "
         u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK D:\\Tools\\VIDURIVUVUZARI.FDB"_s
      << u"D:\\Tools\\"_s << u"C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK"_s;
  // In the gbak line just the values with blanks are put in double quotes; the switches stay bare.
  // ECHO takes the rest of its line as it is, so the folder is shown without quotes.
  QTest::newRow("win backup, blanks in paths and user")
      << win << u"Backup"_s << u"C:\\Program Files\\Brisvane\\"_s << u"C:\\Program Files\\Brisvane\\fb464\\"_s
      << u"Max Muster"_s << QString() << false
      << u"\"C:\\Program Files\\Brisvane\\fb464\\gbak.exe\" -b -g -z -v -ig -y suppress -user \"Max Muster\" "
         u"\"C:\\Program Files\\Brisvane\\VIDURIVUVUZARI.FDB\" \"C:\\Program Files\\Brisvane\\VIDURIVUVUZARI.FDK\""_s
      << u"C:\\Program Files\\Brisvane\\"_s << QString();
  // Two rules meet here. A percent sign is doubled in both places, "100%" becoming "100%%", since
  // quotes do not stop cmd.exe from expanding it. The other special characters are covered by
  // quotes in the gbak line but need a caret in an ECHO line: "A|B^C" is written "A^|B^^C" there.
  QTest::newRow("win restore, & % ( ) in the folder")
      << win << u"Restore"_s << u"C:\\Daten&Co(alt)\\100%\\"_s << u"D:\\Tools\\fb464\\"_s << u"SYSDBA"_s
      << u"E:\\A|B^C\\x.FDK"_s << false
      << u"D:\\Tools\\fb464\\gbak.exe -R -z -v -i -y suppress -user SYSDBA \"E:\\A|B^C\\x.FDK\" "
         u"\"C:\\Daten&Co(alt)\\100%%\\VIDURIVUVUZARI.FDB\""_s
      << u"C:\\Daten^&Co^(alt^)\\100%%\\"_s << u"E:\\A^|B^^C\\x.FDK"_s;
  // Neither an apostrophe nor a letter outside ASCII is special to cmd.exe, so no quotes are
  // expected although the path looks unusual.
  QTest::newRow("win backup, apostrophe and non-ASCII letters")
      << win << u"Backup"_s << u"C:\\O'Brien\\Müller-Ärzte\\"_s << u"D:\\Tools\\fb464\\"_s << u"Jürgen"_s
      << QString() << false
      << u"D:\\Tools\\fb464\\gbak.exe -b -g -z -v -ig -y suppress -user Jürgen "
         u"C:\\O'Brien\\Müller-Ärzte\\VIDURIVUVUZARI.FDB C:\\O'Brien\\Müller-Ärzte\\VIDURIVUVUZARI.FDK"_s
      << u"C:\\O'Brien\\Müller-Ärzte\\"_s << QString();
  // cmd.exe would end the quotes at the user's own double quote and run "&c":
  // such a value is refused, and no script is written.
  QTest::newRow("win backup, double quote and & in the user")
      << win << u"Backup"_s << u"D:\\Tools\\"_s << u"D:\\Tools\\fb464\\"_s << u"a\"b&c"_s << QString()
      << false << QString() << u"D:\\Tools\\"_s << QString();

  const auto posix = ScriptDialect::Posix;
  // The POSIX dialect puts paths and the user in single quotes even when they are plain; the
  // switches and the argument of "-y" stay bare.
  QTest::newRow("posix backup, plain") << posix << u"Backup"_s << u"{root}/data/"_s << u"{root}/data/fb464/"_s
                                       << u"SYSDBA"_s << QString() << false
                                       << u"'{root}/data/fb464/gbak' -b -g -z -v -ig -y suppress -user "
                                          u"'SYSDBA' '{root}/data/VIDURIVUVUZARI.FDB' "
                                          u"'{root}/data/VIDURIVUVUZARI.FDK'"_s
                                       << u"{root}/data/"_s << QString();
  QTest::newRow("posix restore with log") << posix << u"Restore"_s << u"{root}/data/"_s
                                          << u"{root}/data/fb464/"_s << u"SYSDBA"_s << QString() << true
                                          << u"'{root}/data/fb464/gbak' -R -z -v -i -y FBRESTORE.LOG -user "
                                             u"'SYSDBA' '{root}/data/VIDURIVUVUZARI.FDK' "
                                             u"'{root}/data/VIDURIVUVUZARI.FDB'"_s
                                          << u"{root}/data/"_s << QString();
  QTest::newRow("posix backup to the fixed file with log")
      << posix << u"b"_s << u"{root}/data/"_s << u"{root}/data/fb464/"_s << u"SYSDBA"_s
      << u"{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s << true
      << u"'{root}/data/fb464/gbak' -b -g -z -v -ig -y FBBACKUP.LOG -user 'SYSDBA' "
         u"'{root}/data/VIDURIVUVUZARI.FDB' "
         u"'{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK'"_s
      << u"{root}/data/"_s << u"{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s;
  QTest::newRow("posix restore from the fixed file")
      << posix << u"r"_s << u"{root}/data/"_s << u"{root}/data/fb464/"_s << u"SYSDBA"_s
      << u"{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s << false
      << u"'{root}/data/fb464/gbak' -R -z -v -i -y suppress -user 'SYSDBA' "
         u"'{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK' '{root}/data/VIDURIVUVUZARI.FDB'"_s
      << u"{root}/data/"_s << u"{root}/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s;
  QTest::newRow("posix backup, blanks in paths and user")
      << posix << u"Backup"_s << u"{root}/My Data/"_s << u"{root}/My Data/fb 464/"_s << u"Max Muster"_s
      << QString() << false
      << u"'{root}/My Data/fb 464/gbak' -b -g -z -v -ig -y suppress -user 'Max Muster' "
         u"'{root}/My Data/VIDURIVUVUZARI.FDB' '{root}/My Data/VIDURIVUVUZARI.FDK'"_s
      << u"{root}/My Data/"_s << QString();
  // Between single quotes the shell leaves "&", "%", parentheses and "$HOME" alone. An apostrophe
  // cannot stand there, so it is written '\'' : close the quotes, add an escaped apostrophe, open
  // them again. The shown folder has no escapes, because POSIX rows compare it with the console
  // output and not with the script text.
  QTest::newRow("posix restore, & % ( ) ' $ in the folder")
      << posix << u"Restore"_s << u"{root}/Daten & Co (alt) 100%/O'Brien $HOME/"_s << u"{root}/fb464/"_s
      << u"SYSDBA"_s << QString() << false
      << u"'{root}/fb464/gbak' -R -z -v -i -y suppress -user 'SYSDBA' "
         u"'{root}/Daten & Co (alt) 100%/O'\\''Brien $HOME/VIDURIVUVUZARI.FDK' "
         u"'{root}/Daten & Co (alt) 100%/O'\\''Brien $HOME/VIDURIVUVUZARI.FDB'"_s
      << u"{root}/Daten & Co (alt) 100%/O'Brien $HOME/"_s << QString();
  QTest::newRow("posix backup, non-ASCII letters, apostrophe in user")
      << posix << u"Backup"_s << u"{root}/Müller Ärzte/"_s << u"{root}/Müller Ärzte/fb464/"_s << u"O'Neil"_s
      << QString() << false
      << u"'{root}/Müller Ärzte/fb464/gbak' -b -g -z -v -ig -y suppress -user 'O'\\''Neil' "
         u"'{root}/Müller Ärzte/VIDURIVUVUZARI.FDB' '{root}/Müller Ärzte/VIDURIVUVUZARI.FDK'"_s
      << u"{root}/Müller Ärzte/"_s << QString();
  // The same user name that the Windows dialect refuses is accepted here, since single quotes hold
  // both the double quote and the ampersand.
  QTest::newRow("posix restore, double quote and & in the user")
      << posix << u"Restore"_s << u"{root}/data/"_s << u"{root}/data/fb464/"_s << u"a\"b&c"_s << QString()
      << false
      << u"'{root}/data/fb464/gbak' -R -z -v -i -y suppress -user 'a\"b&c' '{root}/data/VIDURIVUVUZARI.FDK' "
         u"'{root}/data/VIDURIVUVUZARI.FDB'"_s
      << u"{root}/data/"_s << QString();
}

// Goes from plan to script to run: the gbak line is compared first, then the refusal, then the
// script's bytes. The Windows branch returns after the text comparison; the POSIX branch writes
// the script to disk and runs it.
void TestJobScript::script() {
  QFETCH(ScriptDialect, dialect);
  QFETCH(QString, whatToDo);
  QFETCH(QString, dbFolder);
  QFETCH(QString, clientFolder);
  QFETCH(QString, user);
  QFETCH(QString, backupFile);
  QFETCH(bool, log);
  QFETCH(QString, gbakLine);
  QFETCH(QString, shownFolder);
  QFETCH(QString, shownBackup);

  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString root = dir.path();
  // The rows put {root} inside single quotes without escaping it. A temporary folder with an
  // apostrophe would make their expected lines wrong, so the test stops here in that case.
  QVERIFY(!root.contains(u'\''));
  // Replaces the placeholder in place, in the expected texts as well as the inputs. Texts of
  // Windows rows do not contain it and pass through unchanged.
  for (QString* text : {&dbFolder, &clientFolder, &backupFile, &gbakLine, &shownFolder, &shownBackup}) {
    text->replace(u"{root}"_s, root);
  }
  const bool windows = dialect == ScriptDialect::Windows;
  const QString clientLibrary = clientFolder + (windows ? u"fbclient.dll"_s : u"libfbclient.so"_s);
  const JobPlan plan = JobPlan::derive(
      JobInput{whatToDo, dbFolder + u"VIDURIVUVUZARI.FDB"_s, clientLibrary, user, backupFile, log}, kStamp,
      dialect);
  const bool restore = plan.isRestore();
  QCOMPARE(plan.gbakLine(), gbakLine);
  // An empty expected line marks a row that must be refused. The plan then has to give a reason
  // with the user and the command in it, and the script has to be empty, so there is nothing to
  // compare or run afterwards.
  if (gbakLine.isEmpty()) {
    QCOMPARE(plan.refusal(),
             u" ERROR: the user name "_s + user +
                 u" holds a double quote, which cannot be passed safely to gbak in a batch file; "
                 u"the "_s +
                 plan.GbakCommand() + u" was not started!"_s);
    QCOMPARE(backup::jobScript(plan), QByteArray());
    return;
  }
  QCOMPARE(plan.refusal(), QString());
  // gbak never reads the console: its input is the null device.
  const QString scriptGbakLine =
      gbakLine + (dialect == ScriptDialect::Windows ? u" <NUL"_s : u" </dev/null"_s);

  // Without an explicit backup file the banner shows the default one, the database's name with
  // .FDK in the same folder.
  if (shownBackup.isEmpty()) shownBackup = shownFolder + u"VIDURIVUVUZARI.FDK"_s;
  const QStringList described =
      describedLines(restore, scriptGbakLine, shownFolder + u"VIDURIVUVUZARI.FDB"_s, shownBackup,
                     shownFolder + u"VIDURIVUVUZARI_"_s + kStamp + u".FDB"_s, log);
  // Guards the line numbers used further down, 7 for gbak and 9 to 13 or 18 for the report,
  // against a change in describedLines().
  QCOMPARE(described.size(), restore ? 25 : 20);
  const QByteArray bytes = backup::jobScript(plan);
  // The placeholder takes "%GBAKSTATUS%" in a batch file, where cmd.exe fills in the value, and
  // the number itself for the console output of the POSIX run.
  const QString failureLine =
      u"   ERROR: gbak failed with exit status %1, the "_s + plan.GbakCommand() + u" was not completed!"_s;

  if (windows) {
    // cmd.exe would read a byte-order mark as part of the first command, and ECHO OFF would fail.
    QVERIFY(bytes.startsWith("ECHO OFF\r\n"));  // no byte-order mark
    QVERIFY(bytes.endsWith("\r\n"));
    // As many line feeds as CR LF pairs means that no line ends with a bare line feed.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s);
    // The last CR LF leaves an empty piece after the split. Without it, lines.size() - 1 is the
    // index of the script's last command.
    lines.removeLast();

    // Remove the lines that keep and report gbak's exit status: the rest is the
    // described batch file, byte for byte.
    QList<std::pair<qsizetype, QString>> added;
    // Each added line is kept with its index in the whole script, so that its position can be
    // checked as well as its text.
    QStringList rest;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (lines.at(i).contains(u"GBAKSTATUS"_s) || lines.at(i) == u":GBAKTAIL"_s) {
        added.append({i, lines.at(i)});
      } else {
        rest << lines.at(i);
      }
    }
    QCOMPARE(rest, described);
    // gbak's status is kept right after it; on failure the report is skipped and
    // the failure line shown instead; the script ends with that status.
    const qsizetype tail = 2 + lastReportLine(restore) + 1;  // 0-based index of the label
    // Three added lines come before the report, at 7, 9 and 10, so banner line n, counted from 1,
    // is found at index n + 2. The label follows the report's last line: index 2 + 13 + 1 = 16 for
    // a backup, 21 for a restore. SET comes directly after gbak because a later command may change
    // ERRORLEVEL, and EXIT /B hands the kept status to the caller.
    const QList<std::pair<qsizetype, QString>> expected{
        {7, u"SET GBAKSTATUS=%ERRORLEVEL%"_s},
        {9, u"IF %GBAKSTATUS% NEQ 0 ECHO "_s + failureLine.arg(u"%GBAKSTATUS%"_s)},
        {10, u"IF %GBAKSTATUS% NEQ 0 GOTO GBAKTAIL"_s},
        {tail, u":GBAKTAIL"_s},
        {lines.size() - 1, u"EXIT /B %GBAKSTATUS%"_s}};
    QCOMPARE(added, expected);
    return;
  }

  // A carriage return would count as part of a command or argument in sh.
  QVERIFY(!bytes.contains('\r'));
  const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  // The interpreter line takes the place of ECHO OFF, so gbak stands on the seventh line in both
  // dialects.
  QCOMPARE(lines.first(), u"#!/bin/sh"_s);
  QCOMPARE(lines.at(6), scriptGbakLine);

  // Run it with a stand-in gbak that prints its arguments one per line: they must
  // arrive unchanged, however awkward the paths.
  QVERIFY(QDir().mkpath(dbFolder));
  QVERIFY(QDir().mkpath(clientFolder));
  QVERIFY(writeFile(plan.batchFile(), bytes));
  // What gbak must receive once the shell has taken the quotes away: the plain user and paths of
  // the plan, in the same order as on the gbak line.
  const QStringList arguments =
      QStringList(restore ? QStringList{u"-R"_s, u"-z"_s, u"-v"_s, u"-i"_s}
                          : QStringList{u"-b"_s, u"-g"_s, u"-z"_s, u"-v"_s, u"-ig"_s})
      << u"-y"_s << (log ? u"FB"_s + plan.GbakCommand() + u".LOG"_s : u"suppress"_s) << u"-user"_s << user
      << (restore ? plan.BakFile() : plan.DatFile()) << (restore ? plan.DatFile() : plan.BakFile());

  // One success and one failure; 3 is neither 0 nor 1, so a script that reported just "failed"
  // instead of passing the status on would be noticed.
  for (const int status : {0, 3}) {
    const QString gbak = plan.GBackExePath();
    // The quoted "$@" keeps an argument with blanks in one piece, so a value split by bad quoting
    // shows up as two lines of output.
    QVERIFY(writeFile(gbak, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\nexit " +
                                QByteArray::number(status) + "\n"));
    // The script calls gbak by its path, so the file needs the execute bit. The script itself does
    // not, as it is handed to /bin/sh as an argument.
    QVERIFY(QFile::setPermissions(gbak, QFile::permissions(gbak) | QFileDevice::ExeOwner));

    // What the console shows: the described lines without their ECHO, gbak's
    // output in place of the gbak line, the pause prompt; after a failure the
    // failure line in place of the report.
    QString expected;
    for (qsizetype i = 0; i < described.size(); ++i) {
      const QString& line = described.at(i);
      const int number = int(i) + 1;
      if (status != 0 && number >= kFirstReportLine && number <= lastReportLine(restore)) {
        if (number == kFirstReportLine) expected += failureLine.arg(status) + u'\n';
      } else if (number == 1) {
        continue;
      } else if (number == 7) {
        expected += arguments.join(u'\n') + u'\n';
      } else if (line == u"PAUSE"_s) {
        expected += u"Press any key to continue . . . \n"_s;
      } else {
        // Drops the five characters of "ECHO ", so "ECHO ." is expected as a single dot.
        expected += line.mid(5) + u'\n';
      }
    }

    QProcess shell;
    shell.setWorkingDirectory(root);
    shell.start(u"/bin/sh"_s, {plan.batchFile()});
    QVERIFY(shell.waitForStarted());
    // The line feed answers the pause prompt. Closing the channel afterwards makes a further read
    // hit end of file instead of waiting for input.
    shell.write("\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(-1));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    // A word the shell could not interpret would leave a message here, even if the normal output
    // happened to match.
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), expected);
    // The caller of the script learns gbak's result from the exit code, so the closing lines and
    // the pause must not replace it with their own status.
    QCOMPARE(shell.exitCode(), status);
  }
}

// Runs with QCoreApplication, so no display is needed. The generated .moc file is included because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJobScript)
#include "tst_jobscript.moc"
