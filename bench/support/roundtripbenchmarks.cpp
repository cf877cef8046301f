// The program far from its server: round trips per action through a
// Firebird server of the run's own, counted by a relay between the two, and
// the wall time of each action when the relay holds every round trip for
// 20 ms, as a VPN or a server in another building does.

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTextStream>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "addressbook.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "benchmarks.h"
#include "data/quorinbrmaindata.h"
#include "db/field.h"
#include "db/query.h"
#include "firebirdserver.h"
#include "harness.h"
#include "roundtripproxy.h"
#include "widgets/dbgrid.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

struct Session {
  qint64 startTrips = 0, stepTrips = 0, postTrips = 0, refreshTrips = 0;
  int startConnections = 0;
  double startSeconds = 0, stepSeconds = 0, postSeconds = 0;
};

// A key typed into `widget`, as the grid hears it.
void type(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Lets queued and background work run until the relay has seen no traffic
// for a while.
void settle(const testsupport::RoundTripProxy& proxy) {
  for (int quiet = 0; quiet < 3;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    quiet = proxy.waitUntilQuiet(250ms, 250ms) ? quiet + 1 : 0;
  }
  QCoreApplication::processEvents();
}

// The window on `database` through the relay: start to the first screen, a
// step down the address grid, an edit of CITY posted by the next step, a
// Refresh.
Session session(const Context& context, testsupport::RoundTripProxy& proxy, const QString& database,
                int round) {
  QTemporaryDir folder;
  layOutApplicationFolder(folder.path(), context.clientDir, proxy.databaseName(database));
  Session s;
  proxy.reset();
  std::unique_ptr<TQuorinBRDataModule> data;
  std::unique_ptr<TBVFormMain> window;
  s.startSeconds = Harness::seconds([&] {
    data = std::make_unique<TQuorinBRDataModule>(folder.path());
    window = CreateMainWindow();
    window->show();
    QCoreApplication::processEvents();
  });
  if (!data->ZQuery1->Active() || data->ZQuery1->RowCount() == 0)
    throw std::runtime_error("The window shows no addresses through the relay.");
  settle(proxy);
  s.startTrips = proxy.roundTrips();
  s.startConnections = proxy.counts().connections;

  widgets::DBGrid* grid = window->DBGrid1;
  grid->setFocus();
  proxy.reset();
  s.stepSeconds = Harness::seconds([&] {
    type(grid, Qt::Key_Down);
    QCoreApplication::processEvents();
  });
  settle(proxy);
  s.stepTrips = proxy.roundTrips();

  proxy.reset();
  s.postSeconds = Harness::seconds([&] {
    data->ZQuery1->Edit();
    data->ZQuery1CITY->setValue(QStringLiteral("Round %1").arg(round));
    type(grid, Qt::Key_Down);
    QCoreApplication::processEvents();
  });
  settle(proxy);
  s.postTrips = proxy.roundTrips();
  if (data->ZQuery1->State() != db::DataSetState::dsBrowse)
    throw std::runtime_error("The edit was not posted through the relay.");

  proxy.reset();
  // What F5 does in the address grid.
  data->ZQuery1->Refresh();
  settle(proxy);
  s.refreshTrips = proxy.roundTrips();
  window.reset();
  data.reset();
  return s;
}

}  // namespace

void runRoundTrips(const Context& context, Harness& harness) {
  if (testsupport::FirebirdServer::binary().isEmpty())
    throw std::runtime_error("No Firebird server binary: run scripts/setup.sh and configure again.");
  // Counts against their goals, times at 20 ms per round trip against theirs.
  const int startTripsRow = harness.add(QStringLiteral("round trips: start until idle, demo"),
                                        QStringLiteral("goal 12"), Unit::Count, {Goal::AtMost, 1.0});
  const int stepTripsRow = harness.add(QStringLiteral("round trips: one master step (Down)"),
                                       QStringLiteral("goal 1"), Unit::Count, {Goal::AtMost, 1.0});
  const int postTripsRow = harness.add(QStringLiteral("round trips: edit of CITY posted by Down"),
                                       QStringLiteral("goal 3"), Unit::Count, {Goal::AtMost, 1.0});
  const int refreshTripsRow = harness.add(QStringLiteral("round trips: Refresh (F5)"),
                                          QStringLiteral("goal 3"), Unit::Count, {Goal::AtMost, 1.0});
  const int startRow = harness.add(QStringLiteral("start to first screen, 20 ms per round trip"),
                                   QStringLiteral("goal 0.5 s"), Unit::Seconds, {Goal::AtMost, 1.0});
  const int stepRow = harness.add(QStringLiteral("master step, 20 ms per round trip"),
                                  QStringLiteral("goal 40 ms"), Unit::Seconds, {Goal::AtMost, 1.0});
  const int postRow = harness.add(QStringLiteral("edit posted, 20 ms per round trip"),
                                  QStringLiteral("goal 100 ms"), Unit::Seconds, {Goal::AtMost, 1.0});

  testsupport::FirebirdServer server;
  const QByteArray previousPassword = qgetenv("ISC_PASSWORD");
  qputenv("ISC_PASSWORD", server.password().toUtf8());
  testsupport::RoundTripProxy proxy(server.port());
  const QString database = QDir(server.dataFolder()).filePath(QStringLiteral("DEMO.FDB"));
  if (!QFile::copy(context.demo, database) ||
      !QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner))
    throw std::runtime_error("Cannot copy the demo database for the server.");
  // Its first open applies the schema steps: not a cost of every start.
  session(context, proxy, database, 0);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    proxy.setDelay(0ms);
    const Session near = session(context, proxy, database, 2 * rep + 1);
    proxy.setDelay(20ms);
    const Session far = session(context, proxy, database, 2 * rep + 2);
    harness.record(startTripsRow, double(far.startTrips), 12);
    harness.record(stepTripsRow, double(far.stepTrips), 1);
    harness.record(postTripsRow, double(far.postTrips), 3);
    harness.record(refreshTripsRow, double(far.refreshTrips), 3);
    harness.record(startRow, far.startSeconds, 0.5);
    harness.record(stepRow, far.stepSeconds, 0.04);
    harness.record(postRow, far.postSeconds, 0.1);
    progress() << QStringLiteral(
                      "round trips %1: start %2 on %3 connections, step %4, post %5, refresh %6; "
                      "20 ms: start %7 ms, step %8 ms, post %9 ms; no delay: start %10 ms, step %11 ms, "
                      "post %12 ms")
                      .arg(rep + 1)
                      .arg(far.startTrips)
                      .arg(far.startConnections)
                      .arg(far.stepTrips)
                      .arg(far.postTrips)
                      .arg(far.refreshTrips)
                      .arg(far.startSeconds * 1e3, 0, 'f', 1)
                      .arg(far.stepSeconds * 1e3, 0, 'f', 1)
                      .arg(far.postSeconds * 1e3, 0, 'f', 1)
                      .arg(near.startSeconds * 1e3, 0, 'f', 1)
                      .arg(near.stepSeconds * 1e3, 0, 'f', 1)
                      .arg(near.postSeconds * 1e3, 0, 'f', 1)
               << Qt::endl;
  }
  qputenv("ISC_PASSWORD", previousPassword);
  server.stop();
}

}  // namespace bench
