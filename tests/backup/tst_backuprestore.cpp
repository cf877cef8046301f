/*
 * Runs backup and restore jobs on a real database and checks the messages, files, connection state
 * and data they leave behind. initTestCase() puts recorders in place of the console and the
 * document opener, fixes the clock and makes one template database; init() copies that into a new
 * folder for each test, opens it as the program does and empties the recorders. The tests then
 * start a job, often after spoiling something: a cut backup file, a planted link, a second
 * connection, a full disk or a killed process. plan() gives the file names to expect.
 */
#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "backup/backuprestore.h"
#include "db/connection.h"
#include "platform/consolerunner.h"
#include "consoleuser.h"
#include "db/databaseerror.h"
#include "platform/documentopener.h"
#include "jobfaults.h"
#include "backup/jobplan.h"
#include "killpoint.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"
#include "platform/restorejournal.h"

using namespace Qt::StringLiterals;

namespace {

// With the clock fixed, the names that carry a time stamp are known beforehand. This time appears
// in restoreNoteNamingOtherFilesIsIgnored_data() as 05_03_24_14_07_09.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// Notes the path and opens nothing, so a test run starts no viewer on the desktop.
class OpenRecorder : public platform::DocumentOpener {
 public:
  void openDocument(const QString& path) override { opened << path; }
  QStringList opened;
};

// The file itself, whatever it holds: a file renamed and renamed back is the
// same, a copy or a new one is not. (The restore attaches to the database to
// count other attachments, which changes its header, so the bytes are no proof.)
quint64 fileId(const QString& path) {
  struct stat info {};
  // 0 means that the file could not be looked up. Two missing files would compare equal, so a test
  // should rule out 0 before it compares.
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// A file that is missing or cannot be opened gives the same empty result as an empty file, so a
// test that relies on the contents should check that they are not empty.
QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user indexes of the database at `path` that are inactive, by name.
QStringList inactiveIndexes(const QString& path, const db::Connection& settings) {
  // Uses a connection of its own and takes only the library and the user from `settings`. The
  // program's connection stays as the job left it, and any file can be examined, not just the
  // current database.
  db::Connection connection;
  connection.setDatabase(path);
  connection.setLibraryLocation(settings.LibraryLocation());
  connection.setUser(settings.User());
  connection.Connect();
  QStringList names;
  // Firebird pads the names in its system tables with blanks, hence the TRIM. RDB$SYSTEM_FLAG may
  // be null, which COALESCE counts as a user's index.
  for (const QVariantList& row :
       connection.SelectRows(u"SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1 AND "
                             u"COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s)) {
    names << row.value(0).toString();
  }
  connection.Disconnect();
  return names;
}

// Reads one value from whichever database file is named, so a test can tell the restored database
// from the one renamed aside. It disconnects again, because an attachment left open would make the
// next restore refuse. An unknown id gives an empty string.
QString cityIn(const QString& path, const db::Connection& settings, qint64 id) {
  db::Connection connection;
  connection.setDatabase(path);
  connection.setLibraryLocation(settings.LibraryLocation());
  connection.setUser(settings.User());
  connection.Connect();
  const QList<QVariantList> rows =
      connection.SelectRows(u"SELECT CITY FROM ADRESS WHERE ADRESSID = ?"_s, {id});
  connection.Disconnect();
  return rows.value(0).value(0).toString();
}

// Someone who can write the database's folder swaps the job script after the
// job wrote it and before the console runs it.
class SwappingConsole : public platform::ConsoleRunner {
 public:
  SwappingConsole(platform::ConsoleRunner& real, QString marker)
      : m_real(real), m_marker(std::move(marker)) {}
  // Only the file is exchanged; `text` is passed on as it came. If the file were run, it would
  // create the marker and the job's own work would not happen, so the marker and the console's
  // output together show which of the two was run.
  void start(QProcess& process, const QString& script, const QByteArray& text) override {
    // Removed first, so that the swap puts a new file under the name and does not write into the
    // one the job made.
    QFile::remove(script);
    QFile swapped(script);
    if (swapped.open(QIODevice::WriteOnly))
      swapped.write("#!/bin/sh\ntouch '" + QFile::encodeName(m_marker) + "'\n");
    swapped.close();
    m_real.start(process, script, text);
  }

 private:
  platform::ConsoleRunner& m_real;
  QString m_marker;
};

}  // namespace

class TestBackupRestore : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void backupThenRestore();
  void refusedOrWithoutBackupFile_data();
  void refusedOrWithoutBackupFile();
  void twoRestoresInTheSameSecond();
  void truncatedBackupKeepsThePreviousDatabase();
  void backupToAMissingFolderIsReported();
  void passwordOnlyInTheChildsEnvironment();
  void logFileIsOpened();
  void indexThatCannotBeActivatedIsNamed();
  void restoreThatCannotRunKeepsTheDatabase_data();
  void restoreThatCannotRunKeepsTheDatabase();
  void restoreRefusedWhileAnotherCopyIsAttached();
  void restoreReplacesAFileThatIsNoDatabase();
  void killedDuringARestore_data();
  void killedDuringARestore();
  void backupOnAFullDiskKeepsThePreviousBackup();
  void restoreNoteNamingOtherFilesIsIgnored_data();
  void scriptsAndNotesAreNeverWrittenThroughALink_data();
  void scriptsAndNotesAreNeverWrittenThroughALink();
  void theScriptThatRunsIsTheOneWritten_data();
  void theScriptThatRunsIsTheOneWritten();
  void restoreNoteNamingOtherFilesIsIgnored();

 private:
  db::Connection& conn() { return *m_module->ZConnectionMain; }
  // Works the names out by the program's own rules, from the connection's settings and the fixed
  // time, so the tests expect the paths the job will use.
  backup::JobPlan plan(const QString& whatToDo, const QString& backupFile = {}) {
    return backup::JobPlan::derive(backup::JobInput{whatToDo, conn().Database(), conn().LibraryLocation(),
                                                    conn().User(), backupFile, false},
                                   kNow, QLocale::system());
  }
  QString datFile() { return plan(u"R"_s).DatFile(); }
  QString bakFile() { return plan(u"R"_s).BakFile(); }
  QString oldFile() { return plan(u"R"_s).OldFile(); }
  // Sorted by name, so the lists from before and after a job can be compared directly. Any file
  // left behind or missing shows up as a difference.
  QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir m_templateDir;
  QString m_template;  // a seeded database, copied for every test
  // Replaced by init() and removed by cleanup(), so no test sees the files of another. It is
  // declared before m_module, which therefore goes first if the object is destroyed with both
  // still set.
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_folder;  // the application folder, ending in "/"
  std::unique_ptr<TQuorinBRDataModule> m_module;
  testsupport::MessageRecorder m_messages;
  OpenRecorder m_opened;
  testsupport::ConsoleUser m_console;
  // Each call of the job state hook, in order: true when a job begins and false when it ends.
  QList<bool> m_states;
  // The directory the tests were started in. Some tests change into their folder, and cleanup()
  // comes back here.
  QString m_currentDir;
};

void TestBackupRestore::initTestCase() {
  // The functions installed here hold pointers to members of this object, or the object itself, so
  // cleanupTestCase() has to take them out again while it still exists.
  platform::setDocumentOpener(&m_opened);
  platform::setConsoleRunner(&m_console);
  backup::setClock([] { return kNow; });
  backup::setJobStateHook([this](bool running) { m_states << running; });
  m_currentDir = QDir::currentPath();

  QVERIFY(m_templateDir.isValid());
  const QString folder = m_templateDir.path() + u"/app/"_s;
  testsupport::makeApplicationFolder(folder);
  { TQuorinBRDataModule creator(folder); }
  // The module above lived only for its block. It created the database, and its end closes the
  // file before init() starts copying it.
  m_template = testsupport::databaseIn(folder);
  QVERIFY(QFileInfo(m_template).isFile());
}

// Takes the hooks out in the reverse order, before the members they refer to are destroyed.
void TestBackupRestore::cleanupTestCase() {
  backup::setJobStateHook({});
  backup::setClock({});
  platform::setConsoleRunner(nullptr);
  platform::setDocumentOpener(nullptr);
}

void TestBackupRestore::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  // Blanks and "&" in the folder: every path reaches gbak unchanged.
  m_folder = m_dir->path() + u"/Daten & Co/"_s;
  testsupport::makeApplicationFolder(m_folder, true, m_template);
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  // As the running program has it: connected, both datasets open.
  conn().Connect();
  m_module->ZQuery1->Open();
  m_module->ZQuery2->Open();
  // Emptied last, so that whatever was reported while the module was made and connected does not
  // count as the job's.
  m_messages.clear();
  m_opened.opened.clear();
  m_console.clear();
  m_states.clear();
}

void TestBackupRestore::cleanup() {
  // Leave the folder before it is removed. The module has to go before the folder too, since its
  // connection has the database in there open.
  QDir::setCurrent(m_currentDir);
  m_module.reset();
  m_dir.reset();
}

// The plain case from end to end. The city is changed between backup and restore, so the file
// renamed aside must hold "Changed" and the restored one the earlier value.
void TestBackupRestore::backupThenRestore() {
  db::Query& addresses = *m_module->ZQuery1;
  addresses.First();
  const qint64 id = m_module->ZQuery1ADRESSID->AsLargeInt();
  const QString city = m_module->ZQuery1CITY->AsString();
  QVERIFY(!city.isEmpty());

  bool firedDuringTheJob = false;
  // A zero timer fires as soon as an event loop runs. The next call returns only when the job is
  // over, so the timer can find the job running only if events are processed during the wait.
  QTimer::singleShot(0, this, [&] { firedDuringTheJob = backup::jobRunning(); });
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  QVERIFY(firedDuringTheJob);  // the wait kept the event loop running
  QCOMPARE(m_states, (QList<bool>{true, false}));
  // After a backup the connection and the datasets are open as before. After the restore below
  // both are closed, and the user has to open the database again.
  QVERIFY(conn().Connected());
  QVERIFY(addresses.Active());
  QVERIFY(QFileInfo(bakFile()).size() > 0);
  const QString backupScript = m_folder + u"BACKUP.sh"_s;
  QVERIFY(QFileInfo::exists(backupScript));
  QCOMPARE(m_console.titles, QStringList{backupScript});
  QVERIFY(m_console.screens.last().contains(u"was created from"_s));

  conn().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Changed' WHERE ADRESSID = ?"_s, {id});

  backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  QCOMPARE(m_console.titles.last(), m_folder + u"RESTORE.sh"_s);
  QVERIFY(m_console.screens.last().contains(u"was renamed to"_s));
  QVERIFY(!conn().Connected());
  QVERIFY(!addresses.Active());
  // The restore removes its script when it is done, while the backup's script stays in the folder.
  QVERIFY(!QFileInfo::exists(m_folder + u"RESTORE.sh"_s));
  QVERIFY(QFileInfo::exists(backupScript));
  // Checked through cityIn(), which opens the old file on a connection of its own and leaves the
  // program's closed.
  QCOMPARE(cityIn(oldFile(), conn(), id), u"Changed"_s);
  QCOMPARE(inactiveIndexes(datFile(), conn()), QStringList());
  QVERIFY(!conn().Connected());

  // "Datenbank öffnen": the restored data, with the keys enforced again.
  conn().Connect();
  addresses.Open();
  m_module->ZQuery2->Open();
  // Goes to the remembered address by its key. The loop also ends at the last row, so the check
  // after it is what tells found from not found.
  for (addresses.First(); !addresses.Eof() && m_module->ZQuery1ADRESSID->AsLargeInt() != id;)
    addresses.Next();
  QVERIFY(!addresses.Eof());
  QCOMPARE(m_module->ZQuery1CITY->AsString(), city);
  // A second row with an existing key must be refused, which shows that the primary key works
  // again after the restore.
  QVERIFY_THROWS_EXCEPTION(
      db::DatabaseError,
      conn().ExecuteDirect(u"INSERT INTO ADRESS (ADRESSID, SURNAME) VALUES (?, 'Twin')"_s, {id}));
  // Likewise for the foreign key: an address that still has contacts cannot be deleted by a bare
  // statement.
  QVERIFY_THROWS_EXCEPTION(
      db::DatabaseError,
      conn().ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = (SELECT FIRST 1 ADRESSID FROM CONTACT)"_s));
}

void TestBackupRestore::refusedOrWithoutBackupFile_data() {
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("backupFile");  // {folder}: the application folder
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("connectedAfter");

  // A word that names no job is refused with the connection left open. In the restore rows it has
  // been closed by the time the missing backup file is reported, hence the false in the last
  // column.
  QTest::newRow("empty word") << QString() << QString() << u" Backup/Restore is not completed"_s << true;
  QTest::newRow("X") << u"X"_s << QString() << u" Backup/Restore is not completed"_s << true;
  QTest::newRow("restore, no default backup file")
      << u"r"_s << QString() << u" ERROR, there is no existing Backup-File: {folder}VIDURIVUVUZARI.FDK"_s
      << false;
  QTest::newRow("restore, no file at the fixed path")
      << u"Restore"_s << u"{folder}HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s
      << u" ERROR, there is no existing Backup-File: {folder}HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s
      << false;
}

void TestBackupRestore::refusedOrWithoutBackupFile() {
  QFETCH(QString, whatToDo);
  QFETCH(QString, backupFile);
  QFETCH(QString, message);
  QFETCH(bool, connectedAfter);
  // The data function runs before init() has made the folder, so its rows can only hold a
  // placeholder for it.
  backupFile.replace(u"{folder}"_s, m_folder);
  message.replace(u"{folder}"_s, m_folder);

  const QStringList before = files();
  backup::DBBackupRestoreEmb(whatToDo, conn(), backupFile, false);
  QCOMPARE(m_messages.texts(), QStringList{message});
  QCOMPARE(conn().Connected(), connectedAfter);
  // No console was opened and no file was added or removed, so the job was refused before it had
  // any effect.
  QCOMPARE(m_console.titles, QStringList());
  QCOMPARE(files(), before);
}

// The clock does not move, so both restores want to rename the database to the same name. The
// second must fail without harm to either the current database or the copy the first one put
// aside.
void TestBackupRestore::twoRestoresInTheSameSecond() {
  m_module->ZQuery1->First();
  const qint64 id = m_module->ZQuery1ADRESSID->AsLargeInt();
  backup::DBBackupRestoreEmb(u"B"_s, conn(), QString(), false);
  backup::DBBackupRestoreEmb(u"R"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  conn().Connect();
  // Marks the database made by the first restore, so that it can be recognised after the second
  // has failed.
  conn().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Kept' WHERE ADRESSID = ?"_s, {id});
  const QByteArray previous = bytesOf(oldFile());
  QVERIFY(!previous.isEmpty());
  const QStringList before = files();

  // The same time stamp: the rename must not replace the first restore's
  // copy, and gbak will not overwrite the database.
  backup::DBBackupRestoreEmb(u"R"_s, conn(), QString(), false);
  QCOMPARE(
      m_messages.texts(),
      QStringList{u" ERROR: gbak failed with exit status 1, the RESTORE was not completed!\nThe database "_s +
                  datFile() + u" could not be renamed and was left as it was."_s});
  QVERIFY(!conn().Connected());
  // The same list of files also means that the failed job left no script and no half-made
  // database.
  QCOMPARE(files(), before);
  QCOMPARE(cityIn(datFile(), conn(), id), u"Kept"_s);
  QCOMPARE(bytesOf(oldFile()), previous);
}

void TestBackupRestore::truncatedBackupKeepsThePreviousDatabase() {
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  QFile backupFile(bakFile());
  // Half a backup is enough for gbak to begin and too little for it to finish. That leaves an
  // unfinished database under the program's name, which must move away before the previous one can
  // come back.
  QVERIFY(backupFile.resize(backupFile.size() / 2));
  conn().Disconnect();
  const quint64 previous = fileId(datFile());
  QVERIFY(previous != 0);

  backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  // The unfinished file carries the job's time stamp, so the expected name can be put together
  // here from the same plan.
  const QString unfinished = datFile() + u".failed-"_s + plan(u"R"_s).timeStamp();
  QCOMPARE(m_messages.texts().size(), 1);
  const QString message = m_messages.texts().first();
  // Only the beginning and the end of the message are fixed. What stands between them depends on
  // how gbak failed and is left open.
  QVERIFY2(message.startsWith(u" ERROR: "_s) && message.contains(u"the RESTORE was not completed!"_s) &&
               message.endsWith(u"\nThe previous database is back at "_s + datFile() +
                                u".\nThe unfinished restore was moved to "_s + unfinished + u"."_s),
           qPrintable(message));
  // The same file id shows that the previous database was renamed back, and neither copied nor
  // made again.
  QCOMPARE(fileId(datFile()), previous);
  QVERIFY(QFileInfo(unfinished).isFile());
  QVERIFY(!QFileInfo::exists(oldFile()));
  QVERIFY(!QFileInfo::exists(m_folder + u"RESTORE.sh"_s));
  QVERIFY(!conn().Connected());
}

void TestBackupRestore::backupToAMissingFolderIsReported() {
  // Known before gbak starts, so the message names the folder and no console opens.
  const QStringList before = files();
  backup::DBBackupRestoreEmb(u"backup"_s, conn(), m_folder + u"missing/x.FDK"_s, false);
  QCOMPARE(m_messages.texts(), QStringList{u" ERROR: the folder "_s + m_folder +
                                           u"missing of the backup file does not exist, the BACKUP was not "
                                           u"started!"_s});
  QCOMPARE(m_console.titles, QStringList());
  QCOMPARE(files(), before);
  QVERIFY(conn().Connected());
}

void TestBackupRestore::passwordOnlyInTheChildsEnvironment() {
  // Blanks, both kinds of quotes and a dollar sign would come out changed if the password went
  // through the text of a shell script.
  const QString secret = u"Geheim 'x' $HOME \"y\""_s;
  conn().setPassword(secret);
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  // The environment was recorded while the job's process was waiting, so it is the one the child
  // really had. The next check makes sure that the program's own environment did not get the
  // password.
  QVERIFY(m_console.environmentAtPause.contains("ISC_PASSWORD=" + secret.toUtf8()));
  QVERIFY(qgetenv("ISC_PASSWORD") != secret.toUtf8());
  QVERIFY(!m_console.screens.last().contains(secret));
  // The backup leaves its script behind, so this search covers the script as well as the backup
  // file and the database.
  for (const QString& name : files())
    QVERIFY2(!bytesOf(m_folder + name).contains(secret.toUtf8()), qPrintable(name));
}

void TestBackupRestore::logFileIsOpened() {
  // gbak writes its log into the current directory.
  QVERIFY(QDir::setCurrent(m_folder));
  // The last argument asks for the log file; the other tests pass false.
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), true);
  QCOMPARE(m_messages.texts(), QStringList());
  QCOMPARE(m_opened.opened, QStringList{m_folder + u"FBBACKUP.LOG"_s});
  QVERIFY(QFileInfo(m_folder + u"FBBACKUP.LOG"_s).size() > 0);
  QVERIFY(m_console.screens.last().contains(u"   A Logfile FBBACKUP.LOG was created!"_s));
}

void TestBackupRestore::indexThatCannotBeActivatedIsNamed() {
  // A unique index that was inactive when duplicates went in: the backup
  // holds rows that break it.
  const QString index = uR"("Odd ""Name"" idx")"_s;
  // In a quoted SQL name a quote is written twice, so the index is really called Odd "Name" idx.
  // Whoever puts that name back into a statement has to double the quotes again.
  conn().ExecuteDirect(u"CREATE UNIQUE INDEX "_s + index + u" ON CONTACTPOSSIBILITY (CONTACTTITLE)"_s);
  conn().ExecuteDirect(u"ALTER INDEX "_s + index + u" INACTIVE"_s);
  // Copies the title of row 1 to a new row 99. The inactive index lets the duplicate in, but it
  // cannot be activated over the two equal titles after the restore.
  conn().ExecuteDirect(
      u"INSERT INTO CONTACTPOSSIBILITY (CONTACTPOSSIBILITYID, CONTACTTITLE) "
      u"SELECT 99, CONTACTTITLE FROM CONTACTPOSSIBILITY WHERE CONTACTPOSSIBILITYID = 1"_s);
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());

  backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts().size(), 1);
  // The message names the index as a user knows it, without the doubled quotes. The reason that
  // follows it is left out of the comparison.
  QVERIFY2(m_messages.texts().first().startsWith(
               u" ERROR, these indexes of the restored database could not be activated, their keys are not "
               u"enforced:\nOdd \"Name\" idx: "_s),
           qPrintable(m_messages.texts().first()));
  // The restored database is kept in spite of the message, with just this one index left inactive.
  QCOMPARE(inactiveIndexes(datFile(), conn()), QStringList{u"Odd \"Name\" idx"_s});
  QVERIFY(!conn().Connected());
}

void TestBackupRestore::restoreThatCannotRunKeepsTheDatabase_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("error");  // what the error says first
  QTest::newRow("job script cannot be written") << u"script"_s << u"The job script "_s;
  QTest::newRow("console cannot start") << u"console"_s << u"The job script "_s;
}

// In both cases the job fails after the database has been renamed aside and before gbak has run.
// The rename must be taken back and the restore's note removed, or the next start would take the
// restore for an interrupted one.
void TestBackupRestore::restoreThatCannotRunKeepsTheDatabase() {
  QFETCH(QString, fault);
  QFETCH(QString, error);
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  conn().Disconnect();
  const quint64 previous = fileId(datFile());
  QVERIFY(previous != 0);

  const QString script = m_folder + u"RESTORE.sh"_s;
  testsupport::UnstartableConsole unstartable;
  if (fault == u"script") QVERIFY(testsupport::blockFile(script));
  if (fault == u"console") platform::setConsoleRunner(&unstartable);
  // These failures come as exceptions and not as messages, which is why the message recorder is
  // expected to be empty at the end.
  QString message;
  try {
    backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  }
  // Put back before any check can leave the function, because `unstartable` is a local object and
  // the runner would otherwise point to it after its end.
  platform::setConsoleRunner(&m_console);

  QVERIFY2(message.startsWith(error) &&
               message.endsWith(u"\nThe previous database is back at "_s + datFile() + u"."_s),
           qPrintable(message));
  QCOMPARE(fileId(datFile()), previous);
  QVERIFY(!QFileInfo::exists(oldFile()));
  QVERIFY(!QFileInfo::exists(platform::restoreJournalPath(datFile())));
  // Checked only for the console: in the other case the test itself has blocked that name.
  if (fault == u"console") QVERIFY(!QFileInfo::exists(script));
  QCOMPARE(m_messages.texts(), QStringList());
}

void TestBackupRestore::restoreRefusedWhileAnotherCopyIsAttached() {
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  m_module->ZQuery1->First();
  const qint64 id = m_module->ZQuery1ADRESSID->AsLargeInt();

  // Another copy of the program, attached to the same file.
  db::Connection other;
  other.setDatabase(datFile());
  other.setLibraryLocation(conn().LibraryLocation());
  other.setUser(conn().User());
  other.Connect();
  // Taken after the backup, so the list already holds the backup file and its script and shows
  // only what the restore would change.
  const QStringList before = files();
  m_console.clear();

  // Renaming the file would not disturb the other connection, which would go on writing into the
  // copy put aside. The restore therefore has to refuse before it renames anything.
  backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(),
           QStringList{u" ERROR: the database "_s + datFile() +
                       u" is in use by 1 other connection(s); close them first (other copies of the program "
                       u"included). The RESTORE was not started, nothing was changed."_s});
  QVERIFY(!conn().Connected());
  QCOMPARE(m_console.titles, QStringList());
  QCOMPARE(files(), before);
  // The other copy's edits go on into the database, not into a file moved aside.
  other.ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Later' WHERE ADRESSID = ?"_s, {id});
  other.Disconnect();
  QCOMPARE(cityIn(datFile(), conn(), id), u"Later"_s);
}

void TestBackupRestore::restoreReplacesAFileThatIsNoDatabase() {
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  conn().Disconnect();
  QFile broken(datFile());
  QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // A file of 8192 letters cannot be opened as a database, so the other connections cannot be
  // counted either. That must not stop the restore, since a damaged database is just what it is
  // needed for.
  QVERIFY(broken.write(QByteArray(8192, 'x')) == 8192);
  broken.close();

  backup::DBBackupRestoreEmb(u"Restore"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  // The damaged file is put aside unchanged, like any previous database.
  QCOMPARE(bytesOf(oldFile()), QByteArray(8192, 'x'));
  QCOMPARE(inactiveIndexes(datFile(), conn()), QStringList());
}

void TestBackupRestore::killedDuringARestore_data() {
  QTest::addColumn<QString>("step");
  QTest::addColumn<bool>("unfinished");  // gbak has begun a file that must go aside
  // Here the old database has been renamed and nothing has taken its place, so there is no
  // unfinished file to move. In the other two rows gbak has already begun one.
  QTest::newRow("after the rename, before gbak") << u"before-gbak"_s << false;
  QTest::newRow("together with gbak") << u"during-gbak"_s << true;
  QTest::newRow("after gbak, before the indexes are active") << u"after-gbak"_s << true;
}

void TestBackupRestore::killedDuringARestore() {
  QFETCH(QString, step);
  QFETCH(bool, unfinished);
  m_module->ZQuery1->First();
  const qint64 id = m_module->ZQuery1ADRESSID->AsLargeInt();
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  // Changed after the backup, so "Previous" is found only in the old database. If the restored
  // data were kept by mistake, the check at the end would read another city.
  conn().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Previous' WHERE ADRESSID = ?"_s, {id});
  // The restore in the child process refuses to start while another connection is attached, so
  // this one has to be closed.
  conn().Disconnect();

  // The job runs in a process of its own, which is killed at the given step. Nothing in it can
  // tidy up, so all that is left to work with is what already lies in the folder.
  const testsupport::ChildEnd end = testsupport::runJobChild({u"restore"_s, m_folder, step});
  QVERIFY2(end.killed, end.output.constData());
  // If gbak had not begun, the database's name must be free. In the other rows a file may or may
  // not be there yet, and both are accepted.
  QVERIFY(!QFileInfo::exists(datFile()) || unfinished);

  // The next start.
  m_module.reset();
  m_messages.clear();
  // The recovery happens while the module is being made: it finds the note of the unfinished
  // restore, puts the previous database back and says so in one message.
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  QCOMPARE(m_messages.texts().size(), 1);
  const QString message = m_messages.texts().first();
  QVERIFY2(message.startsWith(u"The last restore of the database "_s + datFile() + u" did not finish"_s) &&
               message.endsWith(u"The previous database is back at "_s + datFile() + u"."_s),
           qPrintable(message));
  // This name has no time stamp, unlike the ".failed-" file of a restore that failed while the
  // program was still running.
  const QString movedTo = datFile() + u".unfinished-restore"_s;
  QCOMPARE(message.contains(u"The unfinished restore was moved to "_s + movedTo + u"."_s), unfinished);
  QCOMPARE(QFileInfo::exists(movedTo), unfinished);
  QCOMPARE(cityIn(datFile(), conn(), id), u"Previous"_s);
  QCOMPARE(inactiveIndexes(datFile(), conn()), QStringList());
  QVERIFY(!QFileInfo::exists(oldFile()));
  QVERIFY(!QFileInfo::exists(m_folder + u"RESTORE.sh"_s));
  // With the note gone, the next start has nothing to recover, which the last lines check with one
  // more module.
  QVERIFY(!QFileInfo::exists(platform::restoreJournalPath(datFile())));

  // A start after that finds nothing more to tell.
  m_module.reset();
  m_messages.clear();
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  QCOMPARE(m_messages.texts(), QStringList());
}

void TestBackupRestore::backupOnAFullDiskKeepsThePreviousBackup() {
  // 4 * 1024 * 1024 bytes, about 4 MB, have to take one backup file and still be quick to fill.
  // Mounting needs rights that a test machine may not give, so the test can be skipped.
  testsupport::SmallFileSystem disk(4 * 1024 * 1024);
  if (!disk.mounted()) QSKIP("this machine gives no right to mount a small file system");
  // The first backup goes to its usual place and is then copied to the small disk, where it serves
  // as the previous backup.
  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
  QCOMPARE(m_messages.texts(), QStringList());
  const QString target = disk.path() + u"VIDURIVUVUZARI.FDK"_s;
  QVERIFY(QFile::copy(bakFile(), target));
  const QByteArray previous = bytesOf(target);
  QVERIFY(disk.fill());
  // A new volume name typed at gbak's question would land here.
  QVERIFY(QDir::setCurrent(m_folder));
  m_console.clear();

  backup::DBBackupRestoreEmb(u"Backup"_s, conn(), target, false);
  QCOMPARE(m_messages.texts(),
           QStringList{u" ERROR: gbak failed with exit status 1, the BACKUP was not completed!\nThe previous "
                       u"backup file is back at "_s +
                       target + u"."_s});
  // gbak asked for another volume and got no answer from the console.
  QVERIFY(m_console.screens.last().contains(u"Name: "_s));
  QVERIFY(!m_console.screens.last().contains(u"was created from"_s));
  // The failed job had to put the previous file out of the way and bring it back, so its contents
  // are compared and not just its presence.
  QCOMPARE(bytesOf(target), previous);
  // Nothing but the earlier backup and the filler is left, so no partial volume takes up space on
  // the disk.
  QCOMPARE(QDir(disk.path()).entryList(QDir::Files, QDir::Name),
           (QStringList{u"VIDURIVUVUZARI.FDK"_s, u"filler"_s}));
  QVERIFY(conn().Connected());
}

void TestBackupRestore::restoreNoteNamingOtherFilesIsIgnored_data() {
  // Which entry of the note names a file that is not the restore's own:
  // {other} is a folder beside the database's, {folder} the database's own.
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("previous");
  QTest::addColumn<QString>("script");
  // The three entries as a genuine restore would write them. Each row below puts something else in
  // place of one of them and leaves the other two right, so one wrong entry has to be enough for
  // the note to be ignored.
  const QString db = u"{folder}VIDURIVUVUZARI.FDB"_s;
  const QString copy = u"{folder}VIDURIVUVUZARI_05_03_24_14_07_09.FDB"_s;
  const QString script = u"{folder}RESTORE.sh"_s;
  QTest::newRow("previous in another folder") << db << u"{other}VIDURIVUVUZARI_05_03_24.FDB"_s << script;
  QTest::newRow("previous is another file") << db << u"{folder}notes.txt"_s << script;
  // The time stamp has the right form here, but the name before it belongs to another database.
  QTest::newRow("previous of another database") << db << u"{folder}OTHER_05_03_24.FDB"_s << script;
  // The path begins with the database's folder and yet leads out of it: "Daten & Co/../outside/"
  // is the folder that {other} stands for. Comparing only the beginning of the path would let it
  // pass.
  QTest::newRow("previous through ..") << db << u"{folder}../outside/VIDURIVUVUZARI_1.FDB"_s << script;
  QTest::newRow("script is another file") << db << copy << u"{other}notes.txt"_s;
  QTest::newRow("script in the folder, not a script") << db << copy << u"{folder}notes.txt"_s;
  QTest::newRow("database in another folder") << u"{other}VIDURIVUVUZARI.FDB"_s << copy << script;
  QTest::newRow("database is another file") << u"{folder}notes.txt"_s << copy << script;
}

void TestBackupRestore::restoreNoteNamingOtherFilesIsIgnored() {
  QFETCH(QString, database);
  QFETCH(QString, previous);
  QFETCH(QString, script);
  // Asked for now, because datFile() needs the module that is about to go.
  const QString own = datFile();
  QCOMPARE(own, m_folder + u"VIDURIVUVUZARI.FDB"_s);
  m_module.reset();
  const QString other = m_dir->path() + u"/outside/"_s;
  QVERIFY(QDir().mkpath(other));
  // Takes the path by value, so replacing the placeholders does not change the fetched data.
  const auto place = [&](QString path) {
    return path.replace(u"{folder}"_s, m_folder).replace(u"{other}"_s, other);
  };
  // Every file the note names exists and must stay exactly as it is.
  QStringList named{place(database), place(previous), place(script)};
  named.removeDuplicates();
  QMap<QString, QByteArray> contents;
  for (const QString& path : named) {
    // The program's real database is among the names in some rows, and it must not be overwritten
    // with the text below.
    if (QFileInfo::exists(path)) continue;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("someone else's file: " + path.toUtf8());
  }
  // Read after all files have been written, so it also covers those that existed before.
  for (const QString& path : named) contents[path] = bytesOf(path);
  const quint64 ownDatabase = fileId(own);
  // Planted beside the database, as anyone who can write its folder could.
  {
    QFile note(platform::restoreJournalPath(own));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write(QJsonDocument(QJsonObject{{u"database"_s, place(database)},
                                         {u"previous"_s, place(previous)},
                                         {u"script"_s, place(script)}})
                   .toJson());
  }

  // The note is read while the module is being made, so the recorder is emptied just before that.
  m_messages.clear();
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  QCOMPARE(m_messages.texts().size(), 1);
  QVERIFY2(m_messages.texts().first().contains(u"was ignored"_s), qPrintable(m_messages.texts().first()));
  for (const QString& path : named) QCOMPARE(bytesOf(path), contents.value(path));
  // Neither renamed nor replaced: the database under the program's name is still the same file,
  // and it can be opened below.
  QCOMPARE(fileId(own), ownDatabase);
  QVERIFY(!QFileInfo::exists(own + u".unfinished-restore"_s));
  conn().Connect();
  QVERIFY(conn().SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toLongLong() > 0);
}

void TestBackupRestore::scriptsAndNotesAreNeverWrittenThroughALink_data() {
  QTest::addColumn<QString>("whatToDo");
  QTest::addColumn<QString>("link");  // the name planted in the database's folder
  QTest::newRow("BACKUP.sh") << u"Backup"_s << u"BACKUP.sh"_s;
  QTest::newRow("RESTORE.sh") << u"Restore"_s << u"RESTORE.sh"_s;
  QTest::newRow("restore note") << u"Restore"_s << u"VIDURIVUVUZARI.restore-journal"_s;
}

void TestBackupRestore::scriptsAndNotesAreNeverWrittenThroughALink() {
  QFETCH(QString, whatToDo);
  QFETCH(QString, link);
  if (whatToDo == u"Restore"_s) {
    backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
    QCOMPARE(m_messages.texts(), QStringList());
    QVERIFY(QFile::remove(m_folder + u"BACKUP.sh"_s));
  }
  // A file of the user's outside the folder, and a link to it planted under
  // a name the job writes.
  const QString victim = m_dir->path() + u"/profile"_s;
  const QByteArray original("export PATH=/usr/bin:/bin\n");
  {
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(original);
  }
  // Opening a link for writing writes into the file it points to. A job that simply wrote its
  // script or note under this name would overwrite the user's profile.
  QVERIFY(QFile::link(victim, m_folder + link));

  backup::DBBackupRestoreEmb(whatToDo, conn(), QString(), false);
  // The job must not give up because of the link. It replaces the link with a file of its own and
  // then runs as usual.
  QCOMPARE(m_messages.texts(), QStringList());
  QCOMPARE(bytesOf(victim), original);
  QVERIFY(!QFileInfo(m_folder + link).isSymLink());
  if (link == u"BACKUP.sh"_s) {
    QVERIFY(QFileInfo(m_folder + link).isFile());
    QVERIFY(bytesOf(m_folder + link).contains("gbak"));
  } else {
    // A restore removes its script and note when it is done.
    QVERIFY(!QFileInfo::exists(m_folder + link));
  }
  QVERIFY(m_console.screens.last().contains(whatToDo == u"Backup"_s ? u"was created from"_s
                                                                    : u"was renamed to"_s));
}

void TestBackupRestore::theScriptThatRunsIsTheOneWritten_data() {
  QTest::addColumn<QString>("whatToDo");
  QTest::newRow("backup") << u"Backup"_s;
  QTest::newRow("restore") << u"Restore"_s;
}

void TestBackupRestore::theScriptThatRunsIsTheOneWritten() {
  QFETCH(QString, whatToDo);
  m_module->ZQuery1->First();
  const qint64 id = m_module->ZQuery1ADRESSID->AsLargeInt();
  if (whatToDo == u"Restore"_s) {
    backup::DBBackupRestoreEmb(u"Backup"_s, conn(), QString(), false);
    QCOMPARE(m_messages.texts(), QStringList());
    conn().Connect();
    // Makes the database differ from its backup, so the test can see below that a restore really
    // took place.
    conn().ExecuteDirect(u"UPDATE ADRESS SET CITY = 'Changed' WHERE ADRESSID = ?"_s, {id});
  }
  const QString marker = m_dir->path() + u"/swapped-script-ran"_s;
  // Passes each run on to m_console, so the recorded screens can be read as in the other tests.
  SwappingConsole swapping(m_console, marker);
  platform::setConsoleRunner(&swapping);
  backup::DBBackupRestoreEmb(whatToDo, conn(), QString(), false);
  // `swapping` is a local object, so the usual runner is put back before a failed check can leave
  // the function.
  platform::setConsoleRunner(&m_console);
  // No marker means that the exchanged file was not run. The checks after it show that the job's
  // own work was done.
  QVERIFY(!QFileInfo::exists(marker));
  QCOMPARE(m_messages.texts(), QStringList());
  if (whatToDo == u"Backup"_s) {
    QVERIFY(m_console.screens.last().contains(u"was created from"_s));
    QVERIFY(QFileInfo(bakFile()).size() > 0);
  } else {
    QVERIFY(m_console.screens.last().contains(u"was renamed to"_s));
    QCOMPARE(cityIn(oldFile(), conn(), id), u"Changed"_s);
    QVERIFY(cityIn(datFile(), conn(), id) != u"Changed"_s);
  }
}

QTEST_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
