#pragma once

#include <QObject>
#include <exception>

namespace widgets {

// Hands an error that arose inside a widget's handler to the application's
// handler. Qt Widgets is built without exceptions, so an error must not unwind
// through its frames (a view would keep half-updated state); it is thrown again
// from a queued call on `context`, where only the event dispatch lies between
// it and QApplication::notify.
void RelayException(QObject* context, std::exception_ptr error);

// Runs fn and relays whatever it throws.
template <class Fn>
void RunGuarded(QObject* context, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    RelayException(context, std::current_exception());
  }
}

}  // namespace widgets
