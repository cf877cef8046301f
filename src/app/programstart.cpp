#include "app/programstart.h"

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "data/datafolders.h"
#include "platform/errorbox.h"
#include "app/mainwindowfeatures.h"
#include "data/quorinbrmaindata.h"

int RunProgram(const QString& applicationFolder, TBVFormMain::BackupRestoreJobHook backupRestoreJob) {
  std::unique_ptr<TQuorinBRDataModule> dataModule;
  std::unique_ptr<TBVFormMain> mainWindow;
  try {
    // Without a home folder, the window's settings and the user's folders
    // would land under the root folder.
    if (const QString problem = data::missingHomeFolder(); !problem.isEmpty())
      throw std::runtime_error(problem.toStdString());
    // The window's grids and bars link to the data module's data sources.
    dataModule = std::make_unique<TQuorinBRDataModule>(applicationFolder);
    mainWindow = CreateMainWindow();
  } catch (...) {
    // Nothing can go on without the data module or the window: the box says
    // so rather than offering to continue.
    platform::ShowFinalErrorBox(platform::ExceptionMessage(std::current_exception()));
    return EXIT_FAILURE;
  }
  mainWindow->setBackupRestoreJob(std::move(backupRestoreJob));
  mainWindow->show();
  const int result = QApplication::exec();
  mainWindow.reset();
  dataModule.reset();
  return result;
}
