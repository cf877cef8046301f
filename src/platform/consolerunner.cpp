#include "platform/consolerunner.h"

#include <QDir>
#include <QProcess>
#include <utility>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace platform {

namespace {

ConsoleRunner* g_runner = nullptr;

}  // namespace

void StartInConsole(QProcess& process, const QString& script, const QByteArray& text) {
  if (g_runner) {
    g_runner->start(process, script, text);
  } else {
    startInSystemConsole(process, script, text);
  }
}

QStringList shellArguments(const QString& script, const QByteArray& text) {
  return {QStringLiteral("-c"), QString::fromUtf8(text), script};
}

ConsoleRunner* setConsoleRunner(ConsoleRunner* runner) {
  ConsoleRunner* previous = g_runner;
  g_runner = runner;
  return previous;
}

void startInSystemConsole(QProcess& process, const QString& script, const QByteArray& text) {
#ifdef Q_OS_WIN
  // cmd.exe runs a batch file named as the whole command line; the console is
  // the child's own, so no stream is redirected.
  const QString native = QDir::toNativeSeparators(script);
  QString commandLine = native.contains(u' ') ? u'"' + native + u'"' : native;
  process.setProgram(native);
  process.setArguments({});
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  process.setCreateProcessArgumentsModifier(
      [commandLine = std::move(commandLine)](QProcess::CreateProcessArguments* args) mutable {
        args->flags |= CREATE_NEW_CONSOLE;
        args->flags &= ~static_cast<DWORD>(CREATE_NO_WINDOW);
        args->startupInfo->dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES);
        // Exactly the script's path; CreateProcess may write into the buffer, which
        // lives in this function object until the process has been created.
        args->arguments = reinterpret_cast<wchar_t*>(commandLine.data());
      });
  Q_UNUSED(text);
  process.start();
#else
  process.setProgram(QStringLiteral("/bin/sh"));
  process.setArguments(shellArguments(script, text));
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  process.closeWriteChannel();
#endif
}

}  // namespace platform
