/*
 * Receives SIGTERM and SIGINT as readable data: once they are blocked, the constructor opens a
 * signalfd for them, and a socket notifier turns its readiness into terminationRequested() from
 * the event loop.
 */
#include "app/terminationwatcher.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

#ifdef Q_OS_LINUX
sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}
#endif

}  // namespace

void TerminationWatcher::blockTerminationSignals() {
#ifdef Q_OS_LINUX
  const sigset_t set = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent) {
#ifdef Q_OS_LINUX
  const sigset_t set = terminationSignals();
  m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (m_fd < 0) return;
  m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info;
    // Empties the non-blocking descriptor, since unread data would fire the notifier again;
    // signals read together give one emission.
    while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    emit terminationRequested();
  });
#endif
}

TerminationWatcher::~TerminationWatcher() {
#ifdef Q_OS_LINUX
  // The notifier goes first, so it does not watch a closed descriptor.
  delete m_notifier;
  if (m_fd >= 0) ::close(m_fd);
#endif
}
