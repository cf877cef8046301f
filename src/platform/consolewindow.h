#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

namespace platform {

// Fixed-pitch families in the order of preference, shared by every text that
// must line up: the design's Courier New first, then metric-compatible or at
// least fixed-pitch stand-ins. Naming them keeps the choice away from whatever
// "monospace" happens to mean on a machine.
QStringList FixedPitchFamilies();

// The console a job script runs in where the system gives a windowed program
// none: a top-level window that shows what the child writes as it arrives and
// hands every key press to the child's input. Closing it ends the child and
// what the child started (the child must lead its own process group); the
// window closes itself when the child has ended.
class ConsoleWindow : public QPlainTextEdit {
  Q_OBJECT

 public:
  ConsoleWindow(QProcess& process, const QString& title);

  QProcess* process() const { return m_process; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void appendOutput();
  void endChild();

  QPointer<QProcess> m_process;
  QStringDecoder m_decoder{QStringDecoder::Utf8};
  int m_endRequests = 0;
};

}  // namespace platform
