#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "backup/backuprestore.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "firebirdserver.h"
#include "messagerecorder.h"
#include "progressrecorder.h"
#include "data/quorinbrmaindata.h"
#include "backup/servicejob.h"

using namespace Qt::StringLiterals;

namespace {

// A copy of the program that is killed if the test leaves it running.
class Program {
 public:
  explicit Program(const QString& path) : m_path(path) {}
  ~Program() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(10000);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  QProcess& process() { return m_process; }
  void start(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    m_process.setProcessEnvironment(env);
    m_process.start(m_path, arguments);
  }
  // Runs to the end within two minutes; the exit status, -1 when it did not end.
  int run(const QStringList& arguments) {
    start(arguments);
    if (!m_process.waitForFinished(120000)) {
      m_process.kill();
      m_process.waitForFinished(10000);
      return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  QString output() { return QString::fromLocal8Bit(m_process.readAllStandardOutput()); }
  QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

 private:
  QString m_path;
  QProcess m_process;
};

}  // namespace

// The real program, twice at the same time, against a database on a server
// of the test's own: the window of one copy stays attached while another copy
// imports and exports, and the test's own data module edits and backs up.
class TestServerProcesses : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void twoCopiesOfTheProgramShareTheServerDatabase();

 private:
  qint64 count(const QString& sql);
  bool attachedFrom(qint64 pid);

  std::unique_ptr<testsupport::FirebirdServer> m_server;
  QTemporaryDir m_dir;
  QString m_folder;
  QString m_program;
  QString m_name;
  std::unique_ptr<TQuorinBRDataModule> m_module;
};

void TestServerProcesses::initTestCase() {
  if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
  testsupport::loadClientFromBuild();
  m_server = std::make_unique<testsupport::FirebirdServer>();
  // The program takes the password from where a user would put it.
  qputenv("ISC_PASSWORD", m_server->password().toUtf8());
  m_name = m_server->databaseName(u"SHARED.FDB"_s);
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s));
  testsupport::writeSettingsFile(m_folder, "[Firebird]\nFirebirdDatabase=" + m_name.toUtf8() +
                                               "\nFirebirdUser=" + m_server->user().toUtf8() + "\n");
  m_program = m_folder + u"brisvane"_s;
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), m_program));
  QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  testsupport::MessageRecorder messages;
  m_module = std::make_unique<TQuorinBRDataModule>(m_folder);
  m_module->CreateDatabase(*m_module->ZConnectionMain);
  testsupport::openDataSets(*m_module);
}

void TestServerProcesses::cleanupTestCase() {
  m_module.reset();
  m_server.reset();
  qunsetenv("ISC_PASSWORD");
}

qint64 TestServerProcesses::count(const QString& sql) {
  db::Connection& c = *m_module->ZConnectionMain;
  c.Connect();
  return c.SelectRows(sql).value(0).value(0).toLongLong();
}

// Asked on an attachment of its own: the monitoring tables of one stay as
// they were when it first looked.
bool TestServerProcesses::attachedFrom(qint64 pid) {
  db::Connection c;
  c.setLibraryLocation(m_module->ZConnectionMain->LibraryLocation());
  c.setDatabase(m_name);
  c.setUser(m_server->user());
  c.setPassword(m_server->password());
  c.Connect();
  const bool attached =
      c.SelectRows(u"SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = ?"_s, {pid})
          .value(0)
          .value(0)
          .toLongLong() > 0;
  c.Disconnect();
  return attached;
}

void TestServerProcesses::twoCopiesOfTheProgramShareTheServerDatabase() {
  const qint64 start = count(u"SELECT COUNT(*) FROM ADRESS"_s);

  // A: the window, attached until it is asked to end.
  Program window(m_program);
  window.start({});
  QVERIFY(window.process().waitForStarted(30000));
  const QDeadlineTimer deadline(60000);
  while (!attachedFrom(window.process().processId())) {
    QVERIFY2(window.process().state() == QProcess::Running, qPrintable(window.errors()));
    QVERIFY2(!deadline.hasExpired(), "the window did not attach to the server database");
    QThread::msleep(200);
  }

  // B: an import into the same database while A is attached.
  const QString cards = m_dir.filePath(u"two.vcf"_s);
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/phone-3.0.vcf"), cards));
  {
    Program importer(m_program);
    QCOMPARE(importer.run({u"--import"_s, cards}), 0);
    QVERIFY2(importer.output().startsWith(u"2 addresses added"_s), qPrintable(importer.errors()));
  }
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS"_s), start + 2);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'Schmidt' AND FORENAME = 'Anna'"_s), 1);

  // An edit of the test's own data module is seen by an export of another copy.
  m_module->ZQuery1->Refresh();
  m_module->ZQuery1->First();
  m_module->ZQuery1->Edit();
  m_module->ZQuery1SURNAME->setValue(u"Edited-Elsewhere"_s);
  m_module->ZQuery1->Post();
  const QString csv = m_dir.filePath(u"all.csv"_s);
  {
    Program exporter(m_program);
    // Named on the command line as brisvane.ini names it.
    QCOMPARE(exporter.run({u"--database"_s, m_name, u"--export"_s, csv}), 0);
    QVERIFY2(exporter.output().startsWith(u"%1 addresses written"_s.arg(start + 2)),
             qPrintable(exporter.errors()));
  }
  QFile exported(csv);
  QVERIFY(exported.open(QIODevice::ReadOnly));
  QVERIFY(exported.readAll().contains("Edited-Elsewhere"));
  QVERIFY(window.process().state() == QProcess::Running);

  // A backup works while A is attached, on the server and on this computer.
  const QString here = m_dir.filePath(u"SHARED.fbk"_s);
  for (const backup::BackupPlace place : {backup::BackupPlace::Server, backup::BackupPlace::ThisComputer}) {
    testsupport::ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Backup, *m_module->ZConnectionMain,
                                place == backup::BackupPlace::Server ? QString() : here, place);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
    QVERIFY2(progress.ok, qPrintable(progress.summary));
  }
  QVERIFY(QFileInfo(here).size() > 0);
  m_module->ZConnectionMain->ExecuteDirect(u"INSERT INTO ADRESS (SURNAME) VALUES ('After the backup')"_s);

  // A restore is refused while A is attached, and says why.
  {
    testsupport::ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Restore, *m_module->ZConnectionMain, here,
                                backup::BackupPlace::ThisComputer);
    QCOMPARE(messages.texts().size(), 1);
    // A's window holds its datasets' attachment and the one its record
    // count keeps.
    QVERIFY2(messages.texts().first().contains(u"in use by 2 other connection"_s),
             qPrintable(messages.texts().first()));
    QVERIFY(progress.titles.isEmpty());
  }
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'After the backup'"_s), 1);

  // A ends cleanly when asked to, and lets go of the database.
  window.process().terminate();
  QVERIFY2(window.process().waitForFinished(30000), "the window did not end when asked to");
  QCOMPARE(window.process().exitStatus(), QProcess::NormalExit);
  QCOMPARE(window.process().exitCode(), 0);

  // Now the restore goes through, and the database is as backed up.
  {
    testsupport::ProgressRecorder progress;
    testsupport::MessageRecorder messages;
    backup::ServerBackupRestore(backup::JobKind::Restore, *m_module->ZConnectionMain, here,
                                backup::BackupPlace::ThisComputer);
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
    QVERIFY2(progress.ok, qPrintable(progress.summary));
  }
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS"_s), start + 2);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'After the backup'"_s), 0);
  QCOMPARE(count(u"SELECT COUNT(*) FROM ADRESS WHERE SURNAME = 'Edited-Elsewhere'"_s), 1);
}

QTEST_GUILESS_MAIN(TestServerProcesses)
#include "tst_serverprocesses.moc"
