#pragma once

#include <QByteArrayList>
#include <QStringList>
#include <functional>

#include "platform/consolewindowrunner.h"

namespace testsupport {

// The user at the program's console window: presses a key at the final pause,
// and answers with a new name ("x") when gbak asks for another volume. Remembers what each console showed and
// the child's environment at the pause.
class ConsoleUser : public platform::ConsoleRunner {
 public:
  void start(QProcess& process, const QString& script, const QByteArray& text) override;
  void clear();

  QStringList titles;
  QStringList screens;
  QByteArrayList environmentAtPause;
  // Runs at the pause, before the key is pressed.
  std::function<void()> atPause;

 private:
  platform::ConsoleWindowRunner m_windows;
};

}  // namespace testsupport
