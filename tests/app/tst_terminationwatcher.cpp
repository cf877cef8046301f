/*
 * Sends this process real termination signals and checks that each arrives as exactly one Qt
 * signal.
 */
#include <QSignalSpy>
#include <QtTest>
#include <csignal>

#include "app/terminationwatcher.h"

// The watcher turns SIGTERM into a Qt signal on this thread; the process lives on.
class TestTerminationWatcher : public QObject {
  Q_OBJECT

 private slots:
  void signalBecomesARequest_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
  }

  void signalBecomesARequest() {
#ifndef Q_OS_LINUX
    QSKIP("termination signals are read from a signalfd on Linux only");
#endif
    QFETCH(int, signalNumber);
    TerminationWatcher watcher;
    QSignalSpy requested(&watcher, &TerminationWatcher::terminationRequested);
    ::kill(::getpid(), signalNumber);
    QVERIFY(requested.wait(5000));
    QCOMPARE(requested.count(), 1);
  }
};

int main(int argc, char** argv) {
  // Must come before the application object: a new thread inherits the signal mask of the one that
  // starts it, and a thread with these signals unblocked could take the kill and end the process.
  TerminationWatcher::blockTerminationSignals();
  QCoreApplication app(argc, argv);
  TestTerminationWatcher test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationwatcher.moc"
