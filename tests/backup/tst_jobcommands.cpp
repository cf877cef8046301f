/*
 * Clicks the main window's backup, restore and database buttons and checks that one job runs at a
 * time and what it leaves behind. The setup replaces the console, the error box and the clock, and
 * adds a hook that disables the buttons while a job runs. A click runs its job to the end before
 * it returns, and on the way the console calls atPause, where the test looks at the window in
 * mid-job. The replacements are global, so the cleanup has to remove them again.
 */
#include <QPushButton>
#include <QtTest>

#include "appfolder.h"
#include "backup/backuprestore.h"
#include "db/connection.h"
#include "consoleuser.h"
#include "platform/errorbox.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the text and answers Ignore at once, so no dialog holds up the run. The test expects the
// list to stay empty.
class ErrorBoxRecorder : public platform::ErrorBoxSink {
 public:
  platform::ErrorBoxAnswer showErrorBox(const QString& text) override {
    boxes << text;
    return platform::ErrorBoxAnswer::Ignore;
  }
  QStringList boxes;
};

// The four job buttons and "Datenbank öffnen": whether each can be clicked.
QList<bool> commandsEnabled(const TBVFormMain& window) {
  QList<bool> enabled;
  // This order gives the five results their meaning, with the database button last.
  for (const QPushButton* button : {window.BitBtnBackup, window.BitBtnBackup1, window.BitBtnRestore,
                                    window.BitBtnRestore1, window.ButtonDBStart}) {
    enabled << button->isEnabled();
  }
  return enabled;
}

}  // namespace

// The main window's commands with the job plugged in as the program does it.
class TestJobCommands : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void buttonsRunOneJobAtATime();

 private:
  testsupport::MessageRecorder m_messages;
  ErrorBoxRecorder m_errors;
  testsupport::ConsoleUser m_console;
  QByteArray m_home;
};

// The clock's counter lives inside its lambda: the first call gives 14:07:09, the second 14:07:10.
void TestJobCommands::initTestCase() {
  platform::setErrorBoxSink(&m_errors);
  platform::setConsoleRunner(&m_console);
  m_home = qgetenv("HOME");
  // Each job a second later: the test restores twice within one real second,
  // and the second rename would find the first one's copy.
  backup::setClock(
      [seconds = 0]() mutable { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)).addSecs(seconds++); });
  // No main window exists yet at this point, so the hook checks the global pointer whenever it
  // runs.
  backup::setJobStateHook([](bool running) {
    if (BVFormMain) BVFormMain->setCommandsEnabled(!running);
  });
}

void TestJobCommands::cleanupTestCase() {
  backup::setJobStateHook({});
  backup::setClock({});
  // The test points HOME at its temporary folder, so the earlier value is put back.
  qputenv("HOME", m_home);
  platform::setConsoleRunner(nullptr);
  platform::setErrorBoxSink(nullptr);
}

void TestJobCommands::buttonsRunOneJobAtATime() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString folder = dir.path() + u"/app/"_s;
  testsupport::makeApplicationFolder(folder);
  // Declared before the window, so it is destroyed after it.
  TQuorinBRDataModule dataModule(folder);
  const auto mainWindow = CreateMainWindow();
  TBVFormMain& window = *mainWindow;
  window.setBackupRestoreJob(backup::DBBackupRestoreEmb);
  window.show();
  db::Connection& connection = *dataModule.ZConnectionMain;
  QVERIFY(dataModule.ZQuery1->Active());
  m_messages.clear();

  QList<QList<bool>> enabledAtPause;
  QList<bool> connectedAtPause;
  // Refers to local variables of this test, so it must not be called once they are gone.
  m_console.atPause = [&] {
    enabledAtPause << commandsEnabled(window);
    // Neither a second job nor "Datenbank öffnen" can start while one waits.
    QTest::mouseClick(window.ButtonDBStart, Qt::LeftButton);
    QTest::mouseClick(window.BitBtnBackup, Qt::LeftButton);
    connectedAtPause << connection.Connected();
  };

  QTest::mouseClick(window.BitBtnBackup, Qt::LeftButton);
  QVERIFY(QFileInfo(folder + u"VIDURIVUVUZARI.FDK"_s).size() > 0);
  QVERIFY(connection.Connected());
  QTest::mouseClick(window.BitBtnRestore, Qt::LeftButton);
  // Two titles for two jobs: the clicks made during the pauses started nothing.
  QCOMPARE(m_console.titles, (QStringList{folder + u"BACKUP.sh"_s, folder + u"RESTORE.sh"_s}));
  QCOMPARE(enabledAtPause, QList<QList<bool>>(2, QList<bool>(5, false)));
  // The backup runs with the database connected, while the restore has it disconnected by the time
  // of its pause.
  QCOMPARE(connectedAtPause, (QList<bool>{true, false}));
  QCOMPARE(commandsEnabled(window), QList<bool>(5, true));
  QCOMPARE(m_messages.texts(), QStringList());
  QCOMPARE(m_errors.boxes, QStringList());
  QVERIFY(!connection.Connected());
  QVERIFY(!dataModule.ZQuery1->Active());

  // A restore leaves the database closed, so this click has to open it again before the next
  // steps.
  QTest::mouseClick(window.ButtonDBStart, Qt::LeftButton);
  QVERIFY(dataModule.ZQuery1->Active());
  QVERIFY(dataModule.ZQuery1->RecordCount() > 0);

  // The two "mit Pfad" buttons use the fixed file in the home folder.
  m_console.atPause = nullptr;
  QVERIFY(qputenv("HOME", QFile::encodeName(dir.path())));
  const QString fixed = dir.path() + u"/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK"_s;
  QTest::mouseClick(window.BitBtnRestore1, Qt::LeftButton);
  // The missing file gives one message, and the connection is closed even so.
  QCOMPARE(m_messages.texts(), QStringList{u" ERROR, there is no existing Backup-File: "_s + fixed});
  QVERIFY(!connection.Connected());
  QTest::mouseClick(window.ButtonDBStart, Qt::LeftButton);
  // Creates just the folder; the file itself has to come from the backup.
  QVERIFY(QDir().mkpath(QFileInfo(fixed).path()));
  QTest::mouseClick(window.BitBtnBackup1, Qt::LeftButton);
  QVERIFY(QFileInfo(fixed).size() > 0);
  QTest::mouseClick(window.BitBtnRestore1, Qt::LeftButton);
  // The recorder was not cleared, so a count of 1 means that the last backup and restore added no
  // message.
  QCOMPARE(m_messages.texts().size(), 1);
  QCOMPARE(m_errors.boxes, QStringList());
  QVERIFY(!connection.Connected());
  QCOMPARE(commandsEnabled(window), QList<bool>(5, true));
}

QTEST_MAIN(TestJobCommands)
#include "tst_jobcommands.moc"
