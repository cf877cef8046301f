#pragma once

#include <QString>

class QProcess;

namespace platform {

// Starts a job script in a console of its own. The program installs a runner
// with a console window; tests can install one that answers the script's
// pause. Without one, startInSystemConsole is used.
class ConsoleRunner {
 public:
  virtual ~ConsoleRunner() = default;
  // Sets `process` up to run `script` and starts it without waiting for it. The
  // environment is already set; the working directory stays the program's.
  virtual void start(QProcess& process, const QString& script) = 0;
};

// Starts `script` through the installed runner.
void StartInConsole(QProcess& process, const QString& script);

// Installs a runner (nullptr restores the default) and returns the one
// installed before.
ConsoleRunner* setConsoleRunner(ConsoleRunner* runner);

// What the system offers without a window of ours: on Windows the batch file in
// a new console; elsewhere /bin/sh with the output on the program's own and no
// input, so the final pause ends at once.
void startInSystemConsole(QProcess& process, const QString& script);

}  // namespace platform
