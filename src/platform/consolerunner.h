#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
  // `text` is the script as the job wrote it: what runs is that text, never
  // whatever stands under the script's name by the time a shell would read it
  // (outside Windows; cmd.exe only runs a batch file by name).
  virtual void start(QProcess& process, const QString& script, const QByteArray& text) = 0;
};

// Starts `script` through the installed runner.
void StartInConsole(QProcess& process, const QString& script, const QByteArray& text);

// The arguments for /bin/sh that run `text` with `script` as its name ($0).
QStringList shellArguments(const QString& script, const QByteArray& text);

// Installs a runner (nullptr restores the default) and returns the one
// installed before.
ConsoleRunner* setConsoleRunner(ConsoleRunner* runner);

// What the system offers without a window of ours: on Windows the batch file in
// a new console; elsewhere /bin/sh with the output on the program's own and no
// input, so the final pause ends at once.
void startInSystemConsole(QProcess& process, const QString& script, const QByteArray& text);

}  // namespace platform
