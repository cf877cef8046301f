#include "platform/consolewindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

namespace platform {

QStringList FixedPitchFamilies() {
  return {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
          QStringLiteral("DejaVu Sans Mono")};
}

ConsoleWindow::ConsoleWindow(QProcess& process, const QString& title) : m_process(&process) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  setReadOnly(true);
  setUndoRedoEnabled(false);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setFamilies(FixedPitchFamilies());
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setFixedPitch(true);
  setFont(fixed);
  const QFontMetrics metrics(font());
  resize(metrics.horizontalAdvance(QString(82, u'M')), metrics.lineSpacing() * 26);

  connect(&process, &QProcess::readyReadStandardOutput, this, &ConsoleWindow::appendOutput);
  connect(&process, &QProcess::finished, this, [this] {
    appendOutput();
    close();
  });
  connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) close();
  });
  connect(&process, &QObject::destroyed, this, &QWidget::close);
}

void ConsoleWindow::appendOutput() {
  if (!m_process) return;
  const QString text = m_decoder.decode(m_process->readAllStandardOutput());
  if (text.isEmpty()) return;
  moveCursor(QTextCursor::End);
  insertPlainText(text);
  moveCursor(QTextCursor::End);
}

void ConsoleWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    QPlainTextEdit::keyPressEvent(event);
    return;
  }
  // A terminal turns Return into a line feed; keys without a character (Shift,
  // arrows) send nothing.
  QByteArray bytes = event->text().toUtf8();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) bytes = "\n";
  if (!bytes.isEmpty() && m_process && m_process->state() == QProcess::Running) m_process->write(bytes);
  event->accept();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  if (m_process && m_process->state() != QProcess::NotRunning) {
    // The window goes when the child has gone, so that a child that outlives
    // the hang-up stays visible and a second close can kill it.
    endChild();
    event->ignore();
    return;
  }
  event->accept();
}

void ConsoleWindow::endChild() {
  const qint64 pid = m_process->processId();
  ++m_endRequests;
#ifdef Q_OS_UNIX
  // Like a terminal that is closed: hang up the whole group, gbak included;
  // only a second close kills it outright.
  if (pid > 0) ::kill(static_cast<pid_t>(-pid), m_endRequests == 1 ? SIGHUP : SIGKILL);
#else
  Q_UNUSED(pid);
  m_process->kill();
#endif
}

}  // namespace platform
