#pragma once

#include <QString>

namespace backup {

// What a backup or restore is asked to do: the mode word and backup file of the
// command plus the connection's settings. The password is deliberately absent;
// it reaches gbak only through the child's environment.
struct JobInput {
  QString WhatToDo;
  QString Database;
  QString LibraryLocation;
  QString User;
  QString BackupFile;
  bool CreateMonitorFile = false;
};

}  // namespace backup
