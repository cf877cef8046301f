#pragma once

#include <QDialog>
#include <QPointer>

#include "platform/progresssink.h"

class QPlainTextEdit;
class QProgressBar;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace platform {

// A window with the lines of the work as they arrive and a bar that moves
// while it runs; it stays open with the outcome until the user closes it.
class ProgressWindow : public ProgressSink {
 public:
  ~ProgressWindow() override;
  void begin(const QString& title) override;
  void line(const QString& text) override;
  void end(bool succeeded, const QString& summary) override;
  void transferred(qint64 bytes) override;
  void setCancellable(bool cancellable) override;
  bool cancelRequested() const override { return m_cancelRequested; }

  QDialog* window() const { return m_dialog; }

 private:
  QPointer<QDialog> m_dialog;
  QPlainTextEdit* m_lines = nullptr;
  QProgressBar* m_bar = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
  QLabel* m_bytes = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_cancelRequested = false;
};

}  // namespace platform
