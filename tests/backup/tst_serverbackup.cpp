/*
 * Runs real backups and restores against a Firebird server started for the test, and checks what
 * is left in the database, on the server and on this computer. The server is shared, while init()
 * gives each test row its own folder, data module and database. Jobs go through
 * DBBackupRestoreEmb() or ServerBackupRestore(), with the backup file either beside the database
 * on the server or streamed to this computer. Recorders created before a job collect its progress
 * and messages; their callbacks also let a test cancel the job or bring the server down while data
 * is flowing.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "backup/backuprestore.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "db/monitoring.h"
#include "firebirdserver.h"
#include "messagerecorder.h"
#include "progressrecorder.h"
#include "data/quorinbrmaindata.h"
#include "backup/servicejob.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using testsupport::ProgressRecorder;

// Backup and restore of a database on a server of the test's own, done by
// the server through its service manager.
class TestServerBackup : public QObject {
  Q_OBJECT

 private slots:
  // initTestCase() and cleanupTestCase() run once around the whole class, init() and cleanup()
  // around each test function and, with a table, around each of its rows.
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void serverNames_data();
  void serverNames();
  void monitoringSeesOtherUsers();
  void backupWhileAnotherUserIsAttached();
  void restoreRefusedWhileAnotherUserIsAttached();
  void restoreBringsTheBackupBack();
  void backupOnThisComputerComesBack();
  void failedStreamedBackupLeavesNoFile_data();
  void failedStreamedBackupLeavesNoFile();
  void restoreFromThisComputerRefusedWhileAnotherUserIsAttached();
  void failedRestoreKeepsTheDatabase_data();
  void failedRestoreKeepsTheDatabase();

 private:
  qint64 addressCount();
  std::unique_ptr<db::Connection> otherUser();

  // Declared first so that it is destroyed last: members go in reverse order, and the module still
  // holds a connection to this server.
  std::unique_ptr<testsupport::FirebirdServer> m_server;
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_module;
  // The database name as a client gives it, with the server in it. The file itself is looked up
  // through dataFolder() and m_round.
  QString m_name;
  // Counted up by init() and never reset, so a row works on BACKUP1.FDB, the next on BACKUP2.FDB,
  // and files of earlier rows on the shared server do not get in the way.
  int m_round = 0;
};

void TestServerBackup::initTestCase() {
  // A skip in initTestCase() leaves out the tests that follow, and m_server stays null.
  if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
  testsupport::loadClientFromBuild();
  m_server = std::make_unique<testsupport::FirebirdServer>();
}

void TestServerBackup::init() {
  if (!m_server) return;
  // The Firebird client takes the password from this variable when none is given. It is set again
  // for each row because failedStreamedBackupLeavesNoFile() may have put a new server in place.
  qputenv("ISC_PASSWORD", m_server->password().toUtf8());
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_name = m_server->databaseName(u"BACKUP%1.FDB"_s.arg(++m_round));
  const QString folder = testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s));
  // Names this row's database in the settings, so it has to be written before the data module is
  // created on the folder.
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" + m_name.toUtf8() + "\n");
  testsupport::MessageRecorder messages;
  m_module = std::make_unique<TQuorinBRDataModule>(folder);
  m_module->CreateDatabase(*m_module->ZConnectionMain);
  testsupport::openDataSets(*m_module);
}

void TestServerBackup::cleanup() {
  // The module goes before the folder, since its application folder lies inside m_dir. The
  // password is removed last so that it does not outlive the row.
  m_module.reset();
  m_dir.reset();
  qunsetenv("ISC_PASSWORD");
}

void TestServerBackup::cleanupTestCase() { m_server.reset(); }

// Connects first because a restore leaves the program's connection closed, which lets tests call
// this directly after one. COUNT(*) gives one row even for an empty table, so first() is valid.
qint64 TestServerBackup::addressCount() {
  db::Connection& c = *m_module->ZConnectionMain;
  c.Connect();
  return c.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toLongLong();
}

// The colon that ends the host, or the host with its port, separates the server from the path. The
// service manager's name keeps the server part and puts "service_mgr" in place of the path.
void TestServerBackup::serverNames_data() {
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("serviceManager");
  QTest::addColumn<QString>("path");
  QTest::newRow("host:path") << u"db:/srv/A.FDB"_s << u"db:service_mgr"_s << u"/srv/A.FDB"_s;
  QTest::newRow("host/port:path") << u"127.0.0.1/3051:/srv/A.FDB"_s << u"127.0.0.1/3051:service_mgr"_s
                                  << u"/srv/A.FDB"_s;
  // The split is at the first colon, so the one after the drive letter stays in the path.
  QTest::newRow("host:drive") << uR"(office:C:\Data\A.FDB)"_s << u"office:service_mgr"_s
                              << uR"(C:\Data\A.FDB)"_s;
  // The URL writes the port after a colon, the service manager's name after a slash. The first
  // slash after the port ends the server part and the second begins the absolute path.
  QTest::newRow("inet URL with port")
      << u"inet://db:3051//srv/A.FDB"_s << u"db/3051:service_mgr"_s << u"/srv/A.FDB"_s;
}

void TestServerBackup::serverNames() {
  QFETCH(QString, database);
  QFETCH(QString, serviceManager);
  QFETCH(QString, path);
  const backup::ServerName name = backup::splitServerName(database);
  QCOMPARE(name.serviceManager, serviceManager);
  QCOMPARE(name.path, path);
}

void TestServerBackup::monitoringSeesOtherUsers() {
  // The program's own connection is one other user for a second one.
  const std::unique_ptr<db::Connection> asking = otherUser();
  // The asking connection does not count itself, so the module's connection alone gives 1.
  QCOMPARE(db::otherAttachments(*asking), 1);
  {
    // Lives in its own block: at the closing brace the connection ends, so the count falls from 2
    // back to 1, and to 0 once the module disconnects.
    const std::unique_ptr<db::Connection> another = otherUser();
    QCOMPARE(db::otherAttachments(*asking), 2);
  }
  m_module->ZConnectionMain->Disconnect();
  QCOMPARE(db::otherAttachments(*asking), 0);
  // The file as the server names it, not the name the client used.
  const QString file = QDir(m_server->dataFolder()).filePath(u"BACKUP%1.FDB"_s.arg(m_round));
  // Compares canonical paths, since a symbolic link in the data folder's path could spell the same
  // file in two ways.
  QCOMPARE(QFileInfo(db::databaseFile(*asking)).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
}

void TestServerBackup::backupWhileAnotherUserIsAttached() {
  db::Connection other;
  other.setLibraryLocation(m_module->ZConnectionMain->LibraryLocation());
  other.setDatabase(m_name);
  other.setUser(m_server->user());
  other.setPassword(m_server->password());
  other.Connect();

  // Both recorders have to exist before the job starts, as they collect what it reports while it
  // runs.
  ProgressRecorder progress;
  testsupport::MessageRecorder messages;
  // The empty file name selects the default place, the database's own name with .FDK in the
  // server's data folder, where the size is checked below.
  backup::DBBackupRestoreEmb(u"Backup"_s, *m_module->ZConnectionMain, QString(), false);
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  QCOMPARE(progress.titles.size(), 1);
  QVERIFY(progress.ended);
  QVERIFY2(progress.ok, qPrintable(progress.summary));
  // gbak's verbose lines, as they came.
  QVERIFY2(progress.lines.size() > 10, qPrintable(progress.lines.join(u'\n')));
  QVERIFY(progress.lines.join(u'\n').contains(u"ADRESS"_s));
  const QString file = QDir(m_server->dataFolder()).filePath(u"BACKUP%1.FDK"_s.arg(m_round));
  QVERIFY(QFileInfo(file).size() > 0);
  // Both users are still attached and working.
  QVERIFY(m_module->ZConnectionMain->Connected());
  // The open data set matters as much as the connection: a backup must not close the tables the
  // user is working with.
  QVERIFY(m_module->ZQuery1->Active());
  QCOMPARE(other.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).size(), 1);
}

void TestServerBackup::restoreRefusedWhileAnotherUserIsAttached() {
  {
    // The block ends this pair of recorders before the restore gets its own, so the checks below
    // see the restore alone.
    ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::DBBackupRestoreEmb(u"Backup"_s, *m_module->ZConnectionMain, QString(), false);
    QVERIFY(progress.ok);
  }
  // Taken before the other user's insert. The refused restore must leave exactly one row more than
  // this; had the backup come back, the count would be equal.
  const qint64 before = addressCount();
  db::Connection other;
  other.setLibraryLocation(m_module->ZConnectionMain->LibraryLocation());
  other.setDatabase(m_name);
  other.setUser(m_server->user());
  other.setPassword(m_server->password());
  other.Connect();
  other.ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('Other')"_s);

  ProgressRecorder progress;
  testsupport::MessageRecorder messages;
  backup::DBBackupRestoreEmb(u"Restore"_s, *m_module->ZConnectionMain, QString(), false);
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY2(messages.texts().first().contains(u"in use by 1 other connection"_s),
           qPrintable(messages.texts().first()));
  // No progress was started at all, so the refusal came before the job and not in the middle of
  // it.
  QVERIFY(progress.titles.isEmpty());
  // The restore closed the program's own connection, as a restore does.
  QVERIFY(!m_module->ZConnectionMain->Connected());
  // Nothing changed: the other user's row is still there.
  QCOMPARE(other.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toLongLong(), before + 1);
}

void TestServerBackup::restoreBringsTheBackupBack() {
  const qint64 before = addressCount();
  {
    ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::DBBackupRestoreEmb(u"Backup"_s, *m_module->ZConnectionMain, QString(), false);
    QVERIFY(progress.ok);
  }
  m_module->ZConnectionMain->ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('After the backup')"_s);
  // Makes sure that the row really arrived. Otherwise the equal count after the restore would
  // prove nothing.
  QCOMPARE(addressCount(), before + 1);

  ProgressRecorder progress;
  testsupport::MessageRecorder messages;
  backup::DBBackupRestoreEmb(u"Restore"_s, *m_module->ZConnectionMain, QString(), false);
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  QVERIFY2(progress.ok, qPrintable(progress.summary));
  QVERIFY(progress.lines.size() > 10);
  // Has to be checked before the next addressCount(), which opens the connection again.
  QVERIFY(!m_module->ZConnectionMain->Connected());
  // Online again, with the data of the backup.
  QCOMPARE(addressCount(), before);
}

// A second client with the same library, database and login as the program. The caller owns it,
// and destroying it ends the attachment.
std::unique_ptr<db::Connection> TestServerBackup::otherUser() {
  auto other = std::make_unique<db::Connection>();
  other->setLibraryLocation(m_module->ZConnectionMain->LibraryLocation());
  other->setDatabase(m_name);
  other->setUser(m_server->user());
  other->setPassword(m_server->password());
  other->Connect();
  return other;
}

namespace {

// gbak of this computer, through the embedded engine of the build's client
// folder: a reader of the backup file that is not ours.
QString restoreWithLocalGbak(const QString& backupFile, const QString& database) {
  // Returns an empty string on success and otherwise gbak's output or a short text, so the caller
  // can show the reason. "-c" creates the database, so its file must not exist yet.
  QProcess gbak;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Points gbak to the client folder of the build for its configuration and engine. The password
  // that init() set belongs to the test server and is taken out of the environment, as this run
  // does not use that server.
  env.insert(u"FIREBIRD"_s, QStringLiteral(BRISVANE_TEST_CLIENT_DIR));
  env.remove(u"ISC_PASSWORD"_s);
  gbak.setProcessEnvironment(env);
  gbak.setProcessChannelMode(QProcess::MergedChannels);
  gbak.start(QStringLiteral(BRISVANE_TEST_CLIENT_DIR "/gbak"), {u"-c"_s, u"-v"_s, backupFile, database});
  // Waits up to two minutes. After kill() a second wait collects the process, so that the QProcess
  // is not destroyed while it still runs.
  if (!gbak.waitForFinished(120000)) {
    gbak.kill();
    gbak.waitForFinished();
    return u"gbak did not end"_s;
  }
  const QString output = QString::fromLocal8Bit(gbak.readAll());
  return gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0 ? QString() : output;
}

// Counts through a connection of its own, so the module stays attached to the server's database
// and is not part of this check.
qint64 embeddedAddressCount(const QString& database) {
  db::Connection c;
  testsupport::configure(c, database, false);
  c.Connect();
  return c.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toLongLong();
}

}  // namespace

// Follows a backup file through its whole life: streamed here, read by an independent gbak, then
// sent back after the database has changed. The count is the original one in the copy and after
// the restore, and one higher in between.
void TestServerBackup::backupOnThisComputerComesBack() {
  const qint64 before = addressCount();
  // A folder of its own, so that listing it shows whether the job left a scratch file beside the
  // backup.
  const QString file = m_dir->filePath(u"here/ADDRESSES.FBK"_s);
  QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
  {
    ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Backup, *m_module->ZConnectionMain, file,
                                backup::BackupPlace::ThisComputer);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
    QVERIFY2(progress.ok, qPrintable(progress.summary));
    QVERIFY(progress.cancellable);
    // No verbose lines come while the data does: the bytes are the progress.
    QCOMPARE(progress.bytes, QFileInfo(file).size());
    QVERIFY(progress.summary.contains(QDir::toNativeSeparators(file)));
  }
  // Nothing but the backup is left in its folder, and nothing on the server.
  QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{u"ADDRESSES.FBK"_s});
  QVERIFY(!QFileInfo::exists(QDir(m_server->dataFolder()).filePath(u"BACKUP%1.FDK"_s.arg(m_round))));
  // The program's own connection stays as it was.
  QVERIFY(m_module->ZConnectionMain->Connected());

  // A real gbak file: this computer's gbak makes a database of it.
  const QString copy = m_dir->filePath(u"copy.fdb"_s);
  // The count of the copy shows that the file holds the data, not just a form that our own restore
  // would accept.
  const QString gbakOutput = restoreWithLocalGbak(file, copy);
  QVERIFY2(gbakOutput.isEmpty(), qPrintable(gbakOutput));
  QCOMPARE(embeddedAddressCount(copy), before);

  m_module->ZConnectionMain->ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('After the backup')"_s);
  QCOMPARE(addressCount(), before + 1);

  ProgressRecorder progress;
  testsupport::MessageRecorder messages;
  backup::ServerBackupRestore(backup::JobKind::Restore, *m_module->ZConnectionMain, file,
                              backup::BackupPlace::ThisComputer);
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  QVERIFY2(progress.ok, qPrintable(progress.summary));
  // A restore that has begun is not stopped halfway.
  QVERIFY(!progress.cancellable);
  // gbak's lines come while the file goes up, and every byte of it went.
  QVERIFY2(progress.lines.join(u'\n').contains(u"ADRESS"_s), qPrintable(progress.lines.join(u'\n')));
  // Equal to the file's size, so the upload neither stopped early nor sent a part twice.
  QCOMPARE(progress.bytes, QFileInfo(file).size());
  QVERIFY(!m_module->ZConnectionMain->Connected());
  // Online again, with the data of the backup.
  QCOMPARE(addressCount(), before);
  // The total alone could match by chance; this shows that the row added after the backup is the
  // one that went.
  QCOMPARE(m_module->ZConnectionMain
               ->SelectRows(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'After the backup'"_s)
               .first()
               .value(0)
               .toLongLong(),
           0);
}

// "how" names the way the backup is broken: by the user, by a stopping server, or by a database
// name the server does not have. The older file is there to show that a failure does not cost the
// user the last good backup.
void TestServerBackup::failedStreamedBackupLeavesNoFile_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("olderFile");
  QTest::newRow("cancelled") << u"cancel"_s << false;
  QTest::newRow("cancelled, older backup there") << u"cancel"_s << true;
  QTest::newRow("server stopped midway") << u"stop"_s << true;
  QTest::newRow("database missing on the server") << u"missing"_s << true;
}

void TestServerBackup::failedStreamedBackupLeavesNoFile() {
  QFETCH(QString, how);
  QFETCH(bool, olderFile);
  const QString folder = m_dir->filePath(u"here"_s);
  QVERIFY(QDir().mkpath(folder));
  const QString file = QDir(folder).filePath(u"ADDRESSES.FBK"_s);
  // Any recognisable content will do, since the file is compared byte for byte at the end and not
  // restored.
  const QByteArray older("an older backup, good as it is");
  if (olderFile) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(older);
  }
  db::Connection& connection = *m_module->ZConnectionMain;
  if (how == u"missing"_s) connection.setDatabase(m_server->databaseName(u"NOSUCH.FDB"_s));

  ProgressRecorder progress;
  bool brokeIn = false;
  // Breaks in at the first report of bytes, when part of the backup has already arrived. The flag
  // makes later reports do nothing, so the server is stopped just once.
  progress.onBytes = [&] {
    if (brokeIn) return;
    brokeIn = true;
    if (how == u"cancel"_s) progress.cancel = true;
    if (how == u"stop"_s) m_server->stop();
  };
  testsupport::MessageRecorder messages;
  backup::ServerBackupRestore(backup::JobKind::Backup, connection, file, backup::BackupPlace::ThisComputer);
  // Guards against a false pass: a backup that ended without reporting bytes would not have been
  // interrupted. The unknown database is left out, as that job fails without the callback's help.
  if (how != u"missing"_s) QVERIFY2(brokeIn, "the backup ended before the test could break in");
  QVERIFY(progress.ended);
  QVERIFY(!progress.ok);
  QCOMPARE(messages.texts().size(), 1);
  if (how == u"cancel"_s)
    QVERIFY2(messages.texts().first().contains(u"cancelled"_s), qPrintable(messages.texts().first()));
  else
    QVERIFY2(messages.texts().first().contains(u"failed"_s), qPrintable(messages.texts().first()));

  // No half file: the name holds the older backup, or nothing.
  const QStringList expected = olderFile ? QStringList{u"ADDRESSES.FBK"_s} : QStringList{};
  // Hidden files are listed too, so a scratch file whose name starts with a dot would also be
  // found.
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected);
  if (olderFile) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), older);
  }
  if (how == u"stop"_s) {
    // The next tests get a server again.
    m_module.reset();
    // The module was released first because its connection belongs to the stopped server. init()
    // of the next row then takes name and password from this new one.
    m_server = std::make_unique<testsupport::FirebirdServer>();
  }
}

// The counterpart of restoreRefusedWhileAnotherUserIsAttached() for a file on this computer: the
// refusal has to come before progress starts, and the other user's row has to survive it.
void TestServerBackup::restoreFromThisComputerRefusedWhileAnotherUserIsAttached() {
  const QString file = m_dir->filePath(u"ADDRESSES.FBK"_s);
  {
    ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Backup, *m_module->ZConnectionMain, file,
                                backup::BackupPlace::ThisComputer);
    QVERIFY2(progress.ok, qPrintable(progress.summary));
  }
  const qint64 before = addressCount();
  const std::unique_ptr<db::Connection> other = otherUser();
  other->ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('Other')"_s);

  ProgressRecorder progress;
  testsupport::MessageRecorder messages;
  backup::ServerBackupRestore(backup::JobKind::Restore, *m_module->ZConnectionMain, file,
                              backup::BackupPlace::ThisComputer);
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY2(messages.texts().first().contains(u"in use by 1 other connection"_s),
           qPrintable(messages.texts().first()));
  QVERIFY(progress.titles.isEmpty());
  QCOMPARE(other->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).first().value(0).toLongLong(), before + 1);
}

// "cut" and "garbage" spoil the file before the restore starts; "kill" leaves the file whole and
// ends the server while the database is being replaced.
void TestServerBackup::failedRestoreKeepsTheDatabase_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("onServer");  // the backup file: on the server, or on this computer
  QTest::newRow("file cut to 200,000 bytes") << u"cut"_s << false;
  QTest::newRow("not a backup file") << u"garbage"_s << false;
  QTest::newRow("server killed midway") << u"kill"_s << false;
  QTest::newRow("on the server, file cut to 200,000 bytes") << u"cut"_s << true;
  QTest::newRow("on the server, server killed midway") << u"kill"_s << true;
}

void TestServerBackup::failedRestoreKeepsTheDatabase() {
  QFETCH(QString, how);
  QFETCH(bool, onServer);
  const backup::BackupPlace place =
      onServer ? backup::BackupPlace::Server : backup::BackupPlace::ThisComputer;
  // One EXECUTE BLOCK adds 4000 rows on the server, numbered 0 to 3999, which saves 4000 separate
  // round trips.
  db::Connection& connection = *m_module->ZConnectionMain;
  // Enough rows for a backup well past 200,000 bytes and several pieces.
  connection.ExecuteDirect(
      u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 4000) DO BEGIN "
      "INSERT INTO ADRESS (SURNAME, COMPANY, CITY) VALUES ('Row ' || :I, "
      "'A company with a long name ' || :I, 'Somewhere ' || :I); I = I + 1; END END"_s);
  // On the server the backup file is the database's own name with ".FDK".
  const QString file = onServer ? QDir(m_server->dataFolder()).filePath(u"BACKUP%1.FDK"_s.arg(m_round))
                                : m_dir->filePath(u"ADDRESSES.FBK"_s);
  {
    // A file on the server is passed as an empty name. The test can still open and cut it
    // directly, since the server's data folder is on this computer.
    ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Backup, connection, onServer ? QString() : file, place);
    QVERIFY2(progress.ok, qPrintable(progress.summary));
  }
  // With more than 300,000 bytes, the cut to 200,000 is certain to lose data, and an upload is
  // long enough to be interrupted.
  QVERIFY2(QFileInfo(file).size() > 300000, qPrintable(QString::number(QFileInfo(file).size())));
  // The database now differs from the backup: what comes back must be this.
  connection.ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('Only in the database')"_s);
  const qint64 before = addressCount();

  if (how == u"cut"_s) {
    // Keeps the start of a real backup and drops its end, so a look at the beginning of the file
    // would not reveal the damage.
    QVERIFY(QFile::resize(file, 200000));
  } else if (how == u"garbage"_s) {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(300000, 'x'));
  }
  ProgressRecorder progress;
  bool killed = false;
  // A check of the file under a scratch name may go first; the server dies in
  // the middle of the restore that replaces the database.
  const auto replacing = [&] {
    // Goes back from the newest line to the latest heading, which tells the current phase. If
    // "Checking the backup file" is the newer one, the scratch database is being written; if
    // "Restoring " is, the real one. With neither there was no check, and the answer is yes.
    for (qsizetype i = progress.lines.size() - 1; i >= 0; --i) {
      if (progress.lines.at(i).startsWith(u"Checking the backup file"_s)) return false;
      if (progress.lines.at(i).startsWith(u"Restoring "_s)) return true;
    }
    return true;
  };
  const auto kill = [&] {
    // Set before the server goes down, so a callback that arrives during the restart does not kill
    // it a second time.
    killed = true;
    m_server->killAndRestart();
  };
  // For a file on this computer the uploaded bytes give the moment to strike.
  progress.onBytes = [&] {
    if (how == u"kill"_s && !killed && replacing()) kill();
  };
  // For a file on the server the moment comes from gbak's own lines instead. A line about table
  // data means that the new database already exists and is partly filled.
  progress.onLine = [&](const QString& line) {
    // gbak restores table data only into a database it has made.
    if (how == u"kill"_s && onServer && !killed && replacing() &&
        line.contains(u"restoring data for table"_s))
      kill();
  };
  testsupport::MessageRecorder messages;
  backup::ServerBackupRestore(backup::JobKind::Restore, connection, onServer ? QString() : file, place);
  // Without the kill the restore could simply have succeeded, and the checks below would be
  // looking at the wrong case.
  if (how == u"kill"_s) QVERIFY2(killed, "the restore ended before the test could break in");
  QVERIFY(progress.ended);
  QVERIFY(!progress.ok);

  // The old data, the row the backup does not have included.
  QCOMPARE(addressCount(), before);
  // This row was added after the backup, so it can only come from the old database; a restored
  // backup would give 0.
  QCOMPARE(connection.SelectRows(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'Only in the database'"_s)
               .first()
               .value(0)
               .toLongLong(),
           1);
  QCOMPARE(messages.texts().size(), 1);
  const QString message = messages.texts().first();
  // The wording shows how far the job got. A spoiled file is rejected before the database is
  // touched, while a killed server leaves a replacement half done that has to be undone.
  if (how == u"kill"_s) {
    QVERIFY2(message.contains(u"failed"_s) && message.contains(u"previous database is back"_s),
             qPrintable(message));
  } else {
    QVERIFY2(message.contains(u"cannot be restored"_s) && message.contains(u"was not changed"_s),
             qPrintable(message));
  }
  // No scratch database is left on the server.
  const QStringList files = QDir(m_server->dataFolder()).entryList(QDir::Files);
  // The check of the file builds a database under a name with "restore-check" in it, which has to
  // be gone even after the server was killed.
  QVERIFY2(files.filter(u"restore-check"_s).isEmpty(), qPrintable(files.join(u", "_s)));
}

// The jobs report to the recorders and not to windows, so a QCoreApplication is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
