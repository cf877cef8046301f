#include <QIcon>
#include <QTimer>

#include "app/application.h"
#include "backup/backuprestore.h"
#include "app/commandline.h"
#include "platform/consolewindowrunner.h"
#include "data/datafolders.h"
#include "platform/desktopdocumentopener.h"
#include "platform/logindialog.h"
#include "platform/messageboxsink.h"
#include "app/programstart.h"
#include "platform/progresswindow.h"
#include "app/quorinbaremainunit.h"
#include "app/terminationwatcher.h"
#include "app/translations.h"
#include "app/usersettings.h"

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("Brisvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRISVANE_VERSION));
  SetOrganisation();
  // Import, export, help and version need no window system and must run
  // without a display.
  if (CommandLineWithoutWindow(argc, argv)) return RunCommandLine(argc, argv);
  TerminationWatcher::blockTerminationSignals();
  // Qt 6 always lays windows out at the screen's pixel density (there is no
  // switch for it any more). Fractional factors such as 125 % are passed on
  // unrounded, so the window keeps the proportions of its design.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brisvane"));
  QApplication::setApplicationVersion(QStringLiteral(BRISVANE_VERSION));
  const Translations translations(QLocale::system());
  if (const auto wrongUsage = ApplyWindowOptions()) return *wrongUsage;
  // Without HOME the start refuses (RunProgram); nothing is moved under a
  // guessed home folder before.
  if (data::missingHomeFolder().isEmpty()) MoveUserSettingsFromOldPlace();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/brisvane-%1.png").arg(size));
  QApplication::setWindowIcon(icon);

  platform::MessageBoxSink messageBox;
  platform::setMessageSink(&messageBox);
  // A server that refuses the login without ISC_PASSWORD asks the user.
  platform::LoginDialog loginDialog;
  platform::setLoginPrompt(&loginDialog);
  // A backup or restore inside a server shows gbak's lines in a window.
  platform::ProgressWindow progressWindow;
  platform::setProgressSink(&progressWindow);

  // The backup/restore job runs its script in our console window and opens a
  // requested log with the desktop's program; while it runs, the window's
  // job buttons and "Datenbank öffnen" stay disabled.
  platform::ConsoleWindowRunner console;
  platform::setConsoleRunner(&console);
  platform::DesktopDocumentOpener documents;
  platform::setDocumentOpener(&documents);
  // Asked to end (logout, Ctrl+C): leave through the event loop so the data
  // module closes the database; a running job finishes first, since leaving
  // its wait early would judge gbak before it has ended.
  bool quitAfterJob = false;
  TerminationWatcher termination;
  QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [&app, &quitAfterJob] {
    if (backup::jobRunning()) {
      quitAfterJob = true;
      return;
    }
    // During start-up (the "created" box) this leaves only the box's loop;
    // the posted call then ends the main loop as soon as it runs.
    QCoreApplication::exit(0);
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
  });
  backup::setJobStateHook([&quitAfterJob](bool running) {
    if (BVFormMain) BVFormMain->setCommandsEnabled(!running);
    if (!running && quitAfterJob) QCoreApplication::exit(0);
  });
  return RunProgram(QString(), backup::DBBackupRestoreEmb);
}
