#pragma once

#include <QtGlobal>

namespace backup {

// The command language the job script is written in. Both are plain values so
// that the Windows batch file can be built and checked on any platform.
enum class ScriptDialect {
  Windows,  // cmd.exe batch file: backslash folders, gbak.exe, .BAT
  Posix,    // /bin/sh script: slash folders, gbak, .sh
};

constexpr ScriptDialect nativeScriptDialect() {
#ifdef Q_OS_WIN
  return ScriptDialect::Windows;
#else
  return ScriptDialect::Posix;
#endif
}

}  // namespace backup
