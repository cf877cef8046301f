// The program through a Firebird server on this machine (TCP on loopback)
// against the same work on the embedded engine, on the same database file.

#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchmarks.h"
#include "datasetmeasures.h"
#include "firebirdserver.h"
#include "harness.h"
#include "db/query.h"

namespace bench {

namespace {

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// ISC_PASSWORD, where the program takes the password from, for as long as the
// server runs.
class PasswordInEnvironment {
 public:
  explicit PasswordInEnvironment(const QString& password)
      : m_wasSet(qEnvironmentVariableIsSet("ISC_PASSWORD")), m_previous(qgetenv("ISC_PASSWORD")) {
    qputenv("ISC_PASSWORD", password.toUtf8());
  }
  ~PasswordInEnvironment() {
    if (m_wasSet)
      qputenv("ISC_PASSWORD", m_previous);
    else
      qunsetenv("ISC_PASSWORD");
  }
  PasswordInEnvironment(const PasswordInEnvironment&) = delete;
  PasswordInEnvironment& operator=(const PasswordInEnvironment&) = delete;

 private:
  bool m_wasSet;
  QByteArray m_previous;
};

// Opens the address dataset and reads it to its last row; rows per second.
double fullFetch(const Context& context, const QString& database, qint64& rows) {
  AddressBook book(context.clientDir, database);
  db::Query& q = book.addresses();
  const double seconds = Harness::seconds([&] {
    q.Open();
    q.Last();
    rows = q.RecordCount();
  });
  q.Close();
  return static_cast<double>(rows) / seconds;
}

}  // namespace

QByteArray serverConfiguration() {
  QByteArray lines = qgetenv("BRISVANE_BENCH_SERVER_CONFIG");
  lines.replace(';', '\n');
  return lines.isEmpty() ? lines : lines + '\n';
}

void runServer(const Context& context, Harness& harness) {
  if (testsupport::FirebirdServer::binary().isEmpty())
    throw std::runtime_error("No Firebird server binary: run scripts/setup.sh and configure again.");
  const int fetchRow = harness.add(QStringLiteral("full fetch ZQuery1 (Last) through the server"),
                                   QStringLiteral("embedded"), Unit::RowsPerSecond, {Goal::AtLeast, 0.5});
  const int screenRow =
      harness.add(QStringLiteral("first screen (open + 50 rows, no close) through the server, large"),
                  QStringLiteral("embedded"), Unit::Seconds, {Goal::AtMost, 2.0});
  const int postRow = harness.add(QStringLiteral("post + refresh on row 100 through the server, large"),
                                  QStringLiteral("embedded"), Unit::Seconds, {Goal::AtMost, 2.0});

  // A server as installed runs Super, which keeps a database file to itself
  // while it has it open (the embedded engine cannot open it meanwhile, nor
  // the server while the embedded engine has it): the two take the file in
  // turn, each measurement opening and closing its own attachment, and the
  // server keeps a lock folder of its own. BRISVANE_BENCH_SERVER_MODE=
  // SuperClassic lets them share the file through this run's lock folder.
  testsupport::FirebirdServer::Options options;
  options.superClassic = qgetenv("BRISVANE_BENCH_SERVER_MODE") == "SuperClassic";
  if (options.superClassic) options.lockFolder = qEnvironmentVariable("FIREBIRD_LOCK");
  options.configuration = serverConfiguration();
  testsupport::FirebirdServer server(options);
  const PasswordInEnvironment password(server.password());
  const QString served = server.databaseName(context.large);
  progress() << QStringLiteral("server on port %1, pid %2, as %3")
                    .arg(server.port())
                    .arg(server.processId())
                    .arg(served)
             << Qt::endl;

  qint64 warmRows = 0;
  fullFetch(context, context.large, warmRows);  // the file into the system's cache
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 servedRows = 0;
    qint64 embeddedRows = 0;
    const auto [servedRate, embeddedRate] = Harness::interleaved(
        rep, [&] { return fullFetch(context, served, servedRows); },
        [&] { return fullFetch(context, context.large, embeddedRows); });
    if (servedRows != embeddedRows)
      throw std::runtime_error("The server and the embedded engine read different rows.");
    harness.record(fetchRow, servedRate, embeddedRate);
    const auto [servedScreen, embeddedScreen] = Harness::interleaved(
        rep, [&] { return firstScreen(context, served, Closing::Untimed); },
        [&] { return firstScreen(context, context.large, Closing::Untimed); });
    harness.record(screenRow, servedScreen, embeddedScreen);
    const auto [servedPost, embeddedPost] = Harness::interleaved(
        rep, [&] { return postAndRefresh(context, served); },
        [&] { return postAndRefresh(context, context.large); });
    harness.record(postRow, servedPost, embeddedPost);
    progress() << QStringLiteral(
                      "server %1: fetch %2 / %3 k rows/s, first screen %4 / %5 ms, post %6 / %7 ms "
                      "(server / embedded)")
                      .arg(rep + 1)
                      .arg(servedRate / 1e3, 0, 'f', 1)
                      .arg(embeddedRate / 1e3, 0, 'f', 1)
                      .arg(servedScreen * 1e3, 0, 'f', 3)
                      .arg(embeddedScreen * 1e3, 0, 'f', 3)
                      .arg(servedPost * 1e3, 0, 'f', 3)
                      .arg(embeddedPost * 1e3, 0, 'f', 3)
               << Qt::endl;
  }
  server.stop();
}

}  // namespace bench
