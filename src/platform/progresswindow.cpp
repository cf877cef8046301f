#include "progresswindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

ProgressWindow::~ProgressWindow() { delete m_dialog; }

void ProgressWindow::begin(const QString& title) {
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
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  m_buttons->setEnabled(false);
  QObject::connect(m_buttons, &QDialogButtonBox::rejected, m_dialog, &QDialog::close);
  layout->addWidget(m_lines);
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
  m_bar->setRange(0, 1);
  m_bar->setValue(succeeded ? 1 : 0);
  if (!summary.isEmpty()) m_lines->appendPlainText(summary);
  m_buttons->setEnabled(true);
}

}  // namespace platform
