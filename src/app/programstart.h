#pragma once

#include <QString>

#include "app/quorinbaremainunit.h"

// Creates the data module and then the main window with its features, hands
// the window the backup/restore job, runs the event loop until the main window
// is closed, and frees both. An error while either is created is shown in a
// box that says the program ends, and ends the program with a non-zero status
// before any window appears. `applicationFolder` empty: the executable's folder.
int RunProgram(const QString& applicationFolder = QString(),
               TBVFormMain::BackupRestoreJobHook backupRestoreJob = {});
