/*
 * Shows running work in a modeless dialog that begin() builds anew and the later calls update.
 * m_dialog is a QPointer that turns null when the dialog is deleted, for instance along with its
 * parent window. The plain widget pointers die with the dialog, so they may be used only after
 * m_dialog has been tested.
 */
#include "platform/progresswindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

ProgressWindow::~ProgressWindow() { delete m_dialog; }

void ProgressWindow::begin(const QString& title) {
  // Drops the dialog of an earlier run; on the first call the pointer is null and the delete does
  // nothing.
  delete m_dialog;
  m_dialog = new QDialog(QApplication::activeWindow());
  m_dialog->setObjectName(QStringLiteral("ProgressWindow"));
  m_dialog->setWindowTitle(title);
  m_dialog->resize(640, 400);
  auto* layout = new QVBoxLayout(m_dialog);
  m_lines = new QPlainTextEdit;
  m_lines->setReadOnly(true);
  m_lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_bar = new QProgressBar;
  // How many lines the work will print is not known: the bar shows that it
  // runs, and is full at the end.
  m_bar->setRange(0, 0);
  m_bytes = new QLabel;
  m_bytes->setObjectName(QStringLiteral("ProgressBytes"));
  m_bytes->hide();
  m_cancelRequested = false;
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  m_buttons->button(QDialogButtonBox::Close)->setEnabled(false);
  m_cancel = m_buttons->addButton(QDialogButtonBox::Cancel);
  m_cancel->hide();
  // Close only once the work has ended; Cancel asks the work to stop, which
  // it does at its next step.
  QObject::connect(m_buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, m_dialog,
                   &QDialog::close);
  // With the dialog as context the connection ends with it, and the destructor deletes the dialog,
  // so the lambda cannot outlive this object.
  QObject::connect(m_cancel, &QPushButton::clicked, m_dialog, [this] {
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
  });
  layout->addWidget(m_lines);
  layout->addWidget(m_bytes);
  layout->addWidget(m_bar);
  layout->addWidget(m_buttons);
  m_dialog->show();
}

void ProgressWindow::line(const QString& text) {
  if (!m_dialog) return;
  m_lines->appendPlainText(text);
}

void ProgressWindow::end(bool succeeded, const QString& summary) {
  if (!m_dialog) return;
  // A real range stops the busy animation: success gives 1 of 1, a full bar, failure 0 of 1, an
  // empty one.
  m_bar->setRange(0, 1);
  m_bar->setValue(succeeded ? 1 : 0);
  if (!summary.isEmpty()) m_lines->appendPlainText(summary);
  m_cancel->hide();
  m_buttons->button(QDialogButtonBox::Close)->setEnabled(true);
}

void ProgressWindow::transferred(qint64 bytes) {
  if (!m_dialog) return;
  m_bytes->setText(QCoreApplication::translate("platform::ProgressWindow", "%1 transferred")
                       .arg(QLocale().formattedDataSize(bytes)));
  m_bytes->show();
}

void ProgressWindow::setCancellable(bool cancellable) {
  if (!m_dialog) return;
  m_cancel->setVisible(cancellable);
  // After a click on Cancel the button stays disabled, even if the work allows cancelling again;
  // begin() clears the request.
  m_cancel->setEnabled(cancellable && !m_cancelRequested);
}

}  // namespace platform
