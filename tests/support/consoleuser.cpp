/*
 * Plays the person at a console window. start passes the process to the window runner, finds the
 * window showing it and answers prompts as its text changes. titles and screens grow together, one
 * entry for each window found, until clear empties them.
 */
#include "consoleuser.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include "platform/consolewindow.h"

namespace testsupport {

void ConsoleUser::start(QProcess& process, const QString& script, const QByteArray& text) {
  static const QString prompt = QStringLiteral("Press any key to continue . . . ");
  m_windows.start(process, script, text);
  platform::ConsoleWindow* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* console = qobject_cast<platform::ConsoleWindow*>(widget);
    if (console && console->process() == &process) window = console;
  }
  if (!window) return;
  titles << window->windowTitle();
  screens << QString();
  // Captured by value so each window keeps updating its own entry; clear() must therefore wait
  // until no earlier window still changes its text.
  const qsizetype index = screens.size() - 1;
  QObject::connect(
      window, &QPlainTextEdit::textChanged, window, [this, window, index, answered = false]() mutable {
        screens[index] = window->toPlainText();
        if (answered) return;
        if (screens[index].endsWith(prompt)) {
          // Set before any key is sent, because typing can change the text and enter this lambda
          // again.
          answered = true;
          // Read before the key press, while the paused process still exists; the entries are
          // separated by NUL bytes.
          QFile environment(QStringLiteral("/proc/%1/environ").arg(window->process()->processId()));
          if (environment.open(QIODevice::ReadOnly)) environmentAtPause = environment.readAll().split('\0');
          if (atPause) atPause();
          QTest::keyClick(window, Qt::Key_Space);
        } else if (screens[index].endsWith(QStringLiteral("Name: "))) {
          // gbak asks for another volume: the user answers with a new name, as
          // anyone would who does not know what the question means.
          answered = true;
          QTest::keyClicks(window, QStringLiteral("x"));
          QTest::keyClick(window, Qt::Key_Return);
        }
      });
}

void ConsoleUser::clear() {
  titles.clear();
  screens.clear();
  environmentAtPause.clear();
  atPause = nullptr;
}

}  // namespace testsupport
