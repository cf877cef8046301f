/*
 * Runs the main window's server commands, creating a database, backing it up and restoring it,
 * against a Firebird server the test starts itself, and checks the progress window on its own. The
 * server and its password, passed on through ISC_PASSWORD, are shared by the tests. Each window
 * test makes its own application folder, then the data module, then the window, so the module
 * finds its settings in place and the window finds the module. Commands are triggered as menu
 * actions, and their outcome is read from recorded messages, the datasets and files on disk.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "errorboxrecorder.h"
#include "firebirdserver.h"
#include "messagerecorder.h"
#include "platform/progresswindow.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/servercommands.h"

using namespace Qt::StringLiterals;
using testsupport::ErrorBoxRecorder;

namespace {

// The action is looked up by object name, and findChild gives null when there is none, so callers
// check the pointer before they use it.
QAction* createCommand(TBVFormMain& window) {
  return window.findChild<QAction*>(u"CreateServerDatabaseAction"_s);
}

}  // namespace

// The main window against a database on a server of the test's own.
class TestServerCommands : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs initTestCase first, then the other slots in the order declared here, and
  // cleanupTestCase last.
  void initTestCase();
  void cleanupTestCase();
  void localDatabaseHasNoServerCommand();
  void missingServerDatabaseIsCreatedFromTheMenu();
  void backupAndRestoreOnThisComputerFromTheMenu();
  void progressWindowCountsBytesAndCancels();

 private:
  // Stays null when the build has no server binary; the tests that need a server skip themselves
  // on that.
  std::unique_ptr<testsupport::FirebirdServer> m_server;
};

void TestServerCommands::initTestCase() {
  testsupport::loadClientFromBuild();
  // A plain return rather than QSKIP, which here would skip every test of the class; the local
  // database and progress window tests need no server.
  if (testsupport::FirebirdServer::binary().isEmpty()) return;
  m_server = std::make_unique<testsupport::FirebirdServer>();
  qputenv("ISC_PASSWORD", m_server->password().toUtf8());
}

void TestServerCommands::cleanupTestCase() {
  qunsetenv("ISC_PASSWORD");
  m_server.reset();
}

void TestServerCommands::localDatabaseHasNoServerCommand() {
  QTemporaryDir dir;
  const QString folder = testsupport::makeApplicationFolder(dir.filePath(u"app"_s));
  testsupport::MessageRecorder messages;
  ErrorBoxRecorder errors;
  {
    // The server's password is taken out of the environment while the local database is open, and
    // put back for the later tests that log in to the server.
    const QByteArray password = qgetenv("ISC_PASSWORD");
    qunsetenv("ISC_PASSWORD");
    TQuorinBRDataModule data(folder);
    const auto mainWindow = CreateMainWindow();
    TBVFormMain& window = *mainWindow;
    QAction* create = createCommand(window);
    QVERIFY(create);
    QVERIFY(!create->isEnabled());
    for (const QString& name : {u"BackupToThisComputerAction"_s, u"RestoreFromThisComputerAction"_s}) {
      QAction* action = window.findChild<QAction*>(name);
      QVERIFY(action);
      QVERIFY(!action->isEnabled());
    }
    qputenv("ISC_PASSWORD", password);
  }
  QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join(u'\n')));
}

void TestServerCommands::missingServerDatabaseIsCreatedFromTheMenu() {
  if (!m_server) QSKIP("No Firebird server binary in this build");
  QTemporaryDir dir;
  const QString folder = testsupport::makeApplicationFolder(dir.filePath(u"app"_s));
  const QString name = m_server->databaseName(u"MENU.FDB"_s);
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" + name.toUtf8() + "\n");
  // Both recorders stand before the data module, because its constructor already reports the
  // database it cannot find.
  testsupport::MessageRecorder messages;
  ErrorBoxRecorder errors;
  TQuorinBRDataModule data(folder);
  QCOMPARE(messages.texts().size(), 1);
  QVERIFY(messages.texts().first().contains(u"Create Database on Server"_s));
  const auto mainWindow = CreateMainWindow();
  TBVFormMain& window = *mainWindow;
  // The overview names the database as given; the window's connect failed.
  QVERIFY(window.findChild<QPlainTextEdit*>(u"Memo1"_s)->toPlainText().contains(u"Database: "_s + name));
  QCOMPARE(errors.texts.size(), 1);
  QVERIFY(!data.ZQuery1->Active());

  QAction* create = createCommand(window);
  QVERIFY(create);
  QVERIFY(create->isEnabled());
  // Cleared so that the exact comparison below sees just what the command itself reports.
  messages.clear();
  create->trigger();
  QCOMPARE(messages.texts(), QStringList{u"Database: \r\n"_s + name + u" is created!"_s});
  QVERIFY(QFileInfo::exists(QDir(m_server->dataFolder()).filePath(u"MENU.FDB"_s)));
  QVERIFY(data.ZQuery1->Active());
  QVERIFY(data.ZQuery1->RecordCount() > 0);
}

void TestServerCommands::backupAndRestoreOnThisComputerFromTheMenu() {
  if (!m_server) QSKIP("No Firebird server binary in this build");
  QTemporaryDir dir;
  const QString folder = testsupport::makeApplicationFolder(dir.filePath(u"app"_s));
  const QString name = m_server->databaseName(u"HERE.FDB"_s);
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdDatabase=" + name.toUtf8() + "\n");
  testsupport::MessageRecorder messages;
  ErrorBoxRecorder errors;
  TQuorinBRDataModule data(folder);
  // The database is created before the window exists, so the window's own connect succeeds and its
  // dataset is open at once.
  data.CreateDatabase(*data.ZConnectionMain);
  const auto mainWindow = CreateMainWindow();
  TBVFormMain& window = *mainWindow;
  QVERIFY(data.ZQuery1->Active());
  const int before = data.ZQuery1->RecordCount();

  const QString file = dir.filePath(u"HERE.fbk"_s);
  QList<bool> asked;
  // Stands in for the file dialog: it gives the same path for backup and restore and notes which
  // was asked for. It refers to locals of this test, so the previous chooser is put back before
  // the end.
  const LocalBackupFileChooser previous = setLocalBackupFileChooser([&](QWidget*, bool forBackup) {
    asked << forBackup;
    return file;
  });
  messages.clear();
  QAction* backupHere = window.findChild<QAction*>(u"BackupToThisComputerAction"_s);
  QVERIFY(backupHere && backupHere->isEnabled());
  backupHere->trigger();
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  QVERIFY(QFileInfo(file).size() > 0);

  // With both tables emptied, an equal record count at the end can come only from the restored
  // file. Contacts carry an ADRESSID, so they go before the addresses.
  data.ZConnectionMain->ExecuteDirect(u"DELETE FROM CONTACT"_s);
  data.ZConnectionMain->ExecuteDirect(u"DELETE FROM ADRESS"_s);
  QAction* restoreHere = window.findChild<QAction*>(u"RestoreFromThisComputerAction"_s);
  QVERIFY(restoreHere && restoreHere->isEnabled());
  restoreHere->trigger();
  QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'\n')));
  // One question for each command: true from the backup, then false from the restore.
  QCOMPARE(asked, (QList<bool>{true, false}));
  // As after any restore, the window opens the database again on request.
  window.ButtonDBStartClick(&window);
  QCOMPARE(data.ZQuery1->RecordCount(), before);

  // A declined file dialog does nothing.
  setLocalBackupFileChooser([](QWidget*, bool) { return QString(); });
  // No message has been recorded since the clear before the backup, and the connection must still
  // be open: a declined restore stops before it disconnects.
  restoreHere->trigger();
  QVERIFY(messages.texts().isEmpty());
  QVERIFY(data.ZConnectionMain->Connected());
  setLocalBackupFileChooser(previous);
  QVERIFY2(errors.texts.isEmpty(), qPrintable(errors.texts.join(u'\n')));
}

void TestServerCommands::progressWindowCountsBytesAndCancels() {
  platform::ProgressWindow progress;
  progress.begin(u"Backup of db:/srv/A.FDB"_s);
  QDialog* window = progress.window();
  QVERIFY(window && window->isVisible());
  QLabel* bytes = window->findChild<QLabel*>(u"ProgressBytes"_s);
  QVERIFY(bytes);
  // Lines alone show no count.
  progress.line(u"gbak: writing data for table ADRESS"_s);
  QVERIFY(!bytes->isVisible());
  // 3 * 1024 * 1024 is 3,145,728 bytes; the check below looks just for the digit 3, so it does not
  // depend on the unit or number format.
  progress.transferred(3 * 1024 * 1024);
  QVERIFY(bytes->isVisible());
  QVERIFY2(bytes->text().contains(u"3"_s), qPrintable(bytes->text()));

  auto* buttons = window->findChild<QDialogButtonBox*>();
  QVERIFY(buttons);
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  // While work runs Close is disabled, and Cancel is hidden until the work is declared
  // cancellable.
  QVERIFY(!close->isEnabled());
  QVERIFY(!cancel->isVisible());
  progress.setCancellable(true);
  QVERIFY(cancel->isVisible() && cancel->isEnabled());
  QVERIFY(!progress.cancelRequested());
  // The click is kept as a request to be read through cancelRequested, and the button goes
  // disabled so it cannot be pressed twice.
  QTest::mouseClick(cancel, Qt::LeftButton);
  QVERIFY(progress.cancelRequested());
  QVERIFY(!cancel->isEnabled());
  // The window stays with the outcome until the user closes it.
  progress.end(false, u"The backup was cancelled"_s);
  QVERIFY(!cancel->isVisible());
  QVERIFY(close->isEnabled());
  QVERIFY(window->isVisible());
  // The next work starts without the old request.
  progress.begin(u"Backup again"_s);
  QVERIFY(!progress.cancelRequested());
}

// The application object is made first, since widgets need one, and outlives the test object.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TestServerCommands test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_servercommands.moc"
