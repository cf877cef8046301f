#pragma once

#include "platform/consolerunner.h"

namespace platform {

// The program's console: on Windows the system's own console for the batch
// file; elsewhere a ConsoleWindow titled with the script's path, running the
// script with /bin/sh in a process group of its own.
class ConsoleWindowRunner : public ConsoleRunner {
 public:
  void start(QProcess& process, const QString& script, const QByteArray& text) override;
};

}  // namespace platform
