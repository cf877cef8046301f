#include "platform/consolewindowrunner.h"

#include <QDir>
#include <QProcess>

#include "platform/consolewindow.h"

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <csignal>
#endif

namespace platform {

void ConsoleWindowRunner::start(QProcess& process, const QString& script, const QByteArray& text) {
#ifdef Q_OS_UNIX
  process.setProgram(QStringLiteral("/bin/sh"));
  process.setArguments(shellArguments(script, text));
  process.setProcessChannelMode(QProcess::MergedChannels);
  // Its own group, so that closing the window reaches gbak as well.
  process.setChildProcessModifier([] {
    ::setpgid(0, 0);
    // The program reads its termination signals from a descriptor and keeps
    // them blocked; the script and gbak must react to them as usual.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  });
  auto* window = new ConsoleWindow(process, QDir::toNativeSeparators(script));
  window->show();
  process.start();
#else
  startInSystemConsole(process, script, text);
#endif
}

}  // namespace platform
