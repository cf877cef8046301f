/*
 * Runs small shell scripts in a console window and checks what the window shows, what it passes on
 * and how the child ends. A test writes a script to a temporary folder, starts it on its own
 * QProcess and finds the window through that process. From there the window's text sets the pace:
 * the test polls it until the script has reached a known point, then presses a key or closes the
 * window. The exit status and code of the QProcess show which kind of ending took place.
 */
#include <QtTest>

#include <csignal>

#include "platform/consolewindow.h"
#include "platform/consolewindowrunner.h"
#include "backup/jobplan.h"
#include "backup/jobscript.h"

using platform::ConsoleWindow;
using namespace Qt::StringLiterals;

namespace {

const QString kPrompt = u"Press any key to continue . . . "_s;

// A short write counts as a failure too, and an existing file is overwritten.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Matches by the address of the process, so another process's console is not taken for this one.
// Gives null if there is no such window, which the tests check first.
ConsoleWindow* windowOf(const QProcess& process) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<ConsoleWindow*>(widget);
    if (window && window->process() == &process) return window;
  }
  return nullptr;
}

// Whether `pid` has gone (a zombie waiting for its reaper counts as gone).
bool processGone(qint64 pid) {
  QFile stat(u"/proc/%1/stat"_s.arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The name in parentheses may itself hold spaces or parentheses, so the last one counts. In "42
  // (sleep) Z 1" it is at index 9 and the state letter at 11, hence end + 2.
  const qsizetype end = text.lastIndexOf(')');
  return end >= 0 && text.mid(end + 2, 1) == "Z";
}

constexpr int kPatience = 60000;  // only a safety net, never a measurement

// The script as written: the runner runs this text, not the file by name.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestConsoleWindow : public QObject {
  Q_OBJECT

 private slots:
  void showsOutputAndHandsKeysToTheChild();
  void closingEndsTheChildAndWhatItStarted();
  void closingAtThePauseKeepsGbaksStatus_data();
  void closingAtThePauseKeepsGbaksStatus();
};

void TestConsoleWindow::showsOutputAndHandsKeysToTheChild() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString script = dir.filePath(u"echo job.sh"_s);
  const QString received = dir.filePath(u"received"_s);
  // The octal escapes are the two UTF-8 bytes of "ä". dd takes a single byte from standard input,
  // and its statistics go to /dev/null to keep them out of the compared text.
  QVERIFY(writeFile(script, "printf 'out \\303\\244\\n'; printf 'err\\n' >&2; printf '" + kPrompt.toUtf8() +
                                "'; dd bs=1 count=1 of='" + received.toUtf8() + "' 2>/dev/null; exit 7\n"));

  QProcess process;
  platform::ConsoleWindowRunner runner;
  runner.start(process, script, contentOf(script));
  // The QPointer turns null once the window is deleted, which the last check waits for.
  QPointer<ConsoleWindow> window = windowOf(process);
  QVERIFY(window);
  QVERIFY(window->isVisible());
  QVERIFY(window->isWindow());
  QCOMPARE(window->windowTitle(), script);
  // The fixed-pitch families the program names, whatever else is installed.
  QCOMPARE(window->font().families(), platform::FixedPitchFamilies());
  QVERIFY2(platform::FixedPitchFamilies().contains(QFontInfo(window->font()).family()),
           qPrintable(QFontInfo(window->font()).family()));
  QVERIFY(QFontInfo(window->font()).fixedPitch());

  // Output of both streams appears as it arrives, the pause waits for a key.
  QTRY_VERIFY_WITH_TIMEOUT(window->toPlainText().endsWith(kPrompt), kPatience);
  QCOMPARE(window->toPlainText(), u"out ä\nerr\n"_s + kPrompt);
  QCOMPARE(process.state(), QProcess::Running);
  // Without a modifier the key arrives as a lower-case "q", the byte expected in the file below.
  QTest::keyClick(window, Qt::Key_Q);

  QVERIFY(process.waitForFinished(kPatience));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 7);
  QFile file(received);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("q"));
  // The console goes with its child.
  QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatience);
}

void TestConsoleWindow::closingEndsTheChildAndWhatItStarted() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString script = dir.filePath(u"long.sh"_s);
  // The shell prints the pid of its background sleep and then waits, so both are still running
  // when the window is closed.
  QVERIFY(writeFile(script, "sleep 1000 & echo \"started $!\"; wait\n"));

  QProcess process;
  platform::ConsoleWindowRunner runner;
  runner.start(process, script, contentOf(script));
  QPointer<ConsoleWindow> window = windowOf(process);
  QVERIFY(window);
  QTRY_VERIFY_WITH_TIMEOUT(window->toPlainText().startsWith(u"started "_s), kPatience);
  // "started " has 8 characters, so "started 4711" leaves 4711. Text that is not a number gives 0,
  // which the next check rejects.
  const qint64 grandchild = window->toPlainText().mid(8).trimmed().toLongLong();
  QVERIFY(grandchild > 0);

  window->close();
  QVERIFY(process.waitForFinished(kPatience));
  // On Unix, CrashExit means that a signal ended the shell.
  QCOMPARE(process.exitStatus(), QProcess::CrashExit);
  // The sleep is not a direct child of the test, so QProcess can't wait for it and /proc is
  // polled.
  QTRY_VERIFY_WITH_TIMEOUT(processGone(grandchild), kPatience);
  QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kPatience);
}

// Qt Test calls this first, then runs the test of the same name once per row.
void TestConsoleWindow::closingAtThePauseKeepsGbaksStatus_data() {
  QTest::addColumn<int>("status");
  QTest::newRow("gbak succeeded") << 0;
  QTest::newRow("gbak failed") << 3;
}

void TestConsoleWindow::closingAtThePauseKeepsGbaksStatus() {
  QFETCH(int, status);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString folder = dir.path() + u'/';
  const backup::JobPlan plan = backup::JobPlan::derive(
      backup::JobInput{
          u"Backup"_s, folder + u"A.FDB"_s, folder + u"libfbclient.so"_s, u"SYSDBA"_s, {}, false},
      u"STAMP"_s, backup::ScriptDialect::Posix);
  // A stand-in for gbak: this is about the console, not about gbak.
  QVERIFY(writeFile(plan.GBackExePath(), "#!/bin/sh\nexit " + QByteArray::number(status) + "\n"));
  // A newly written file has no execute permission, which the job script needs to run it.
  QVERIFY(
      QFile::setPermissions(plan.GBackExePath(), QFile::permissions(plan.GBackExePath()) | QFile::ExeOwner));
  QVERIFY(writeFile(plan.batchFile(), backup::jobScript(plan)));

  QProcess process;
  platform::ConsoleWindowRunner runner;
  runner.start(process, plan.batchFile(), contentOf(plan.batchFile()));
  QPointer<ConsoleWindow> window = windowOf(process);
  QVERIFY(window);
  // At the prompt the gbak step is over and its status settled.
  QTRY_VERIFY_WITH_TIMEOUT(window->toPlainText().endsWith(kPrompt), kPatience);
  window->close();

  QVERIFY(process.waitForFinished(kPatience));
  // Unlike the long-running script above, this one must end normally after the close, with 0 or 3
  // according to the row.
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), status);
}

QTEST_MAIN(TestConsoleWindow)
#include "tst_consolewindow.moc"
