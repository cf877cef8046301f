/*
 * Passes any exception an event handler throws to platform::HandleException, then reports the
 * event as not handled.
 */
#include "app/application.h"

#include "platform/errorbox.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    platform::HandleException(std::current_exception());
  }
  return false;
}
