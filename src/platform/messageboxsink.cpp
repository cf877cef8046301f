/*
 * Blocks the caller in a nested event loop until the information box, titled with the
 * application's name, is closed.
 */
#include "platform/messageboxsink.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void MessageBoxSink::showMessage(const QString& text) {
  QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace platform
