// Finding duplicates among the large database's addresses as the window runs
// it (every key grouped, the likeliest 1,000 pairs kept): time and peak
// resident growth in a fresh process, against budgets.

#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "data/duplicatefinder.h"
#include "harness.h"
#include "residentmemory.h"
#include "data/schemaupgrade.h"

namespace bench {

namespace {

constexpr double kSecondsBudget = 30.0;
constexpr double kMemoryBudget = 256.0 * 1024 * 1024;

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// Runs the probe `kind` and returns its three numbers: seconds, peak
// resident growth in bytes, pairs.
QList<double> probe(const Context& context, const QString& kind) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(context.self, {QStringLiteral("--probe"), kind, context.large});
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error("The probe " + kind.toStdString() + " failed.");
  QList<double> numbers;
  for (const QString& n : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' ')))
    numbers.append(n.trimmed().toDouble());
  if (numbers.size() != 3) throw std::runtime_error("The probe " + kind.toStdString() + " said nothing.");
  return numbers;
}

}  // namespace

void runDuplicates(const Context& context, Harness& harness) {
  const int time = harness.add(QStringLiteral("find duplicates, the likeliest 1,000 pairs (fresh process)"),
                               QStringLiteral("budget: 30 s"), Unit::Seconds, {Goal::AtMost, 1.0});
  const int memory = harness.add(QStringLiteral("peak resident growth while finding duplicates"),
                                 QStringLiteral("budget: 256 MiB"), Unit::Bytes, {Goal::AtMost, 1.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const QList<double> found = probe(context, QStringLiteral("duplicates"));
    harness.record(time, found[0], kSecondsBudget);
    harness.record(memory, found[1], kMemoryBudget);
    progress() << QStringLiteral("duplicates %1: %2 s, %3 MiB, %4 pairs")
                      .arg(rep + 1)
                      .arg(found[0], 0, 'f', 2)
                      .arg(found[1] / 1048576.0, 0, 'f', 1)
                      .arg(found[2])
               << Qt::endl;
  }
}

int duplicatesProbe(const QString& database, const Context& context) {
  db::Connection c;
  configureConnection(c, context.clientLibrary, database, false);
  c.Connect();
  // The indexes the search needs, once per database (not timed).
  data::upgradeSchema(c);
  resetPeakResident();
  const qint64 before = peakResidentBytes();
  qint64 pairs = 0;
  const double seconds = Harness::seconds([&] { pairs = data::DuplicateFinder(c).find().pairs.size(); });
  const qint64 after = peakResidentBytes();
  QTextStream(stdout) << seconds << ' ' << (after - before) << ' ' << pairs << '\n';
  return 0;
}

}  // namespace bench
