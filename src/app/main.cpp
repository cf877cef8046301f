#include <QIcon>

#include "application.h"
#include "backuprestore.h"
#include "consolewindowrunner.h"
#include "desktopdocumentopener.h"
#include "messageboxsink.h"
#include "programstart.h"
#include "quorinbaremainunit.h"

int main(int argc, char* argv[]) {
  // Qt 6 always lays windows out at the screen's pixel density (there is no
  // switch for it any more). Fractional factors such as 125 % are passed on
  // unrounded, so the window keeps the proportions of its design.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brisvane"));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/brisvane-%1.png").arg(size));
  QApplication::setWindowIcon(icon);

  platform::MessageBoxSink messageBox;
  platform::setMessageSink(&messageBox);

  // The backup/restore job runs its script in our console window and opens a
  // requested log with the desktop's program; while it runs, the window's
  // job buttons and "Datenbank öffnen" stay disabled.
  backup::ConsoleWindowRunner console;
  backup::setConsoleRunner(&console);
  backup::DesktopDocumentOpener documents;
  backup::setDocumentOpener(&documents);
  backup::setJobStateHook([](bool running) {
    if (BVFormMain) BVFormMain->setCommandsEnabled(!running);
  });
  TBVFormMain::BackupRestoreJob = backup::DBBackupRestoreEmb;

  return RunProgram();
}
