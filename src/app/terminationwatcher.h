#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the GUI thread, so the program
// ends through its event loop (data module freed, connection closed) when the
// session or the user asks it to. Elsewhere than on Linux it does nothing.
class TerminationWatcher : public QObject {
  Q_OBJECT

 public:
  // Must run first in main(), before any thread exists: every thread, the
  // embedded engine's included, inherits the blocked signals, so no handler
  // ever interrupts the engine; they are read from a descriptor instead.
  static void blockTerminationSignals();

  explicit TerminationWatcher(QObject* parent = nullptr);
  ~TerminationWatcher() override;

 signals:
  void terminationRequested();

 private:
  int m_fd = -1;
  QSocketNotifier* m_notifier = nullptr;
};
