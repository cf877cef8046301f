// Reading every row: the dataset against the raw fetch loop and Qt's driver,
// in speed and in memory held.

#include <QProcess>
#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "harness.h"
#include "qtdriverreader.h"
#include "db/query.h"
#include "rawfetch.h"
#include "residentmemory.h"

namespace bench {

namespace {

// Compares the dataset's reading of whole tables with a raw fetch loop and Qt's driver, and its
// memory with Qt's and with the bare size of the data. Speed is timed in this process, while
// memory is read in a child process, so that earlier allocations do not blur it. runMemory and
// runProbe are the two ends of that exchange: the child prints rows, resident growth and bytes
// held, and probe() parses them in this order. runProbe also passes on the kinds that belong to
// other benchmarks. Qt's figures are taken only when context.qtDriver is set, and a row index of
// -1 stands for their absence.
const QString kAddresses = QStringLiteral("SELECT * FROM ADRESS");
const QString kContacts = QStringLiteral("SELECT * FROM CONTACT");

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// The fields stand in the order in which the probe prints them. They are doubles because they go
// straight into divisions per row.
struct ProbeResult {
  double rows = 0;
  double residentGrowth = 0;
  double held = 0;
};

// Waits without a time limit, as reading all rows can take long. A crash, a status other than 0 or
// a wrong count of numbers throws, so no half result is recorded.
ProbeResult probe(const Context& context, const QString& kind, const QString& database) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(context.self, {QStringLiteral("--probe"), kind, database});
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    throw std::runtime_error("The probe " + kind.toStdString() + " failed.");
  }
  // simplified() drops the line end and joins runs of blanks, so "500 40960 0\n" splits into
  // exactly three parts.
  const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
  if (parts.size() != 3) throw std::runtime_error("The probe " + kind.toStdString() + " printed no result.");
  return {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()};
}

}  // namespace

void runFullFetch(const Context& context, Harness& harness) {
  const int vsRaw =
      harness.add(QStringLiteral("full fetch ZQuery1 (Last)"), QStringLiteral("raw OO API loop"),
                  Unit::RowsPerSecond, {Goal::AtLeast, 0.85});
  const int vsQt = context.qtDriver ? harness.add(QStringLiteral("full fetch ZQuery1 (Last)"),
                                                  QStringLiteral("Qt QIBASE, rows as QList<QVariant>"),
                                                  Unit::RowsPerSecond, {Goal::AtLeast, 1.5})
                                    : -1;
  AddressBook book(context.clientDir, context.large);
  rawFetch(book.connection(), kAddresses);  // the file into the system's cache
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 rawRows = 0;
    qint64 rows = 0;
    db::Query& q = book.addresses();
    // Last fetches to the end, which makes RecordCount the full count. The close is untimed, but
    // the next repetition needs it to fetch again.
    const auto dataset = [&] {
      const double seconds = Harness::seconds([&] {
        q.Open();
        q.Last();
        rows = q.RecordCount();
      });
      q.Close();
      return seconds;
    };
    const auto raw = [&] {
      return Harness::seconds([&] { rawRows = rawFetch(book.connection(), kAddresses); });
    };
    // Qt's driver is measured after both in even repetitions, before both in odd ones.
    qint64 qtRows = 0;
    // The reader is made before the clock starts. The rows are kept, as the dataset keeps its own,
    // and are released only after the clock has stopped.
    const auto qt = [&] {
      QtDriverReader reader(context.large);
      QList<QList<QVariant>> kept;
      return Harness::seconds([&] { qtRows = reader.readAll(kAddresses, kept); });
    };
    const double qtFirst = vsQt >= 0 && rep % 2 ? qt() : 0;
    const auto [datasetSeconds, rawSeconds] = Harness::interleaved(rep, dataset, raw);
    // With Qt's driver present one call is made in each repetition, here or above, and qtRows is
    // filled by whichever ran.
    const double qtSeconds = vsQt >= 0 ? (rep % 2 ? qtFirst : qt()) : 0;
    // The rates compare only if both sides read the same rows.
    if (rows != rawRows) throw std::runtime_error("The dataset and the raw loop read different row counts.");
    harness.record(vsRaw, rows / datasetSeconds, rawRows / rawSeconds);
    progress() << QStringLiteral("full fetch %1: dataset %2 s, raw %3 s")
                      .arg(rep + 1)
                      .arg(datasetSeconds)
                      .arg(rawSeconds);
    if (vsQt >= 0) {
      if (qtRows != rows) throw std::runtime_error("Qt's driver read a different row count.");
      // The same dataset time serves both rows of the report, so the dataset is not fetched again
      // for Qt.
      harness.record(vsQt, rows / datasetSeconds, qtRows / qtSeconds);
      progress() << QStringLiteral(", Qt %1 s").arg(qtSeconds);
    }
    progress() << Qt::endl;
  }
}

void runMemory(const Context& context, Harness& harness) {
  const int vsQt = context.qtDriver
                       ? harness.add(QStringLiteral("ZQuery2 unlinked, all contacts, resident"),
                                     QStringLiteral("Qt QIBASE rows as QList<QVariant>, resident"),
                                     Unit::BytesPerRow, {Goal::AtMost, 0.25})
                       : -1;
  const int residentVsPayload =
      harness.add(QStringLiteral("ZQuery2 unlinked, all contacts, resident"), QStringLiteral("payload"),
                  Unit::BytesPerRow, {Goal::AtMost, 1.3});
  const int heldVsPayload = harness.add(QStringLiteral("ZQuery2 unlinked, all contacts, BytesHeld"),
                                        QStringLiteral("payload"), Unit::BytesPerRow, {Goal::AtMost, 1.3});
  Payload payload;
  {
    // The book lives only in this block, so its connection is gone before the probes start.
    AddressBook book(context.clientDir, context.large);
    payload = payloadOf(book.connection(), kContacts);
  }
  // The yardstick for both goals: 120,000,000 bytes in 2,000,000 rows would be 60 bytes per row.
  const double payloadPerRow = static_cast<double>(payload.bytes) / static_cast<double>(payload.rows);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    // The two probes run in turn, each in a fresh process; the order alternates.
    ProbeResult qt;
    if (vsQt >= 0 && rep % 2) qt = probe(context, QStringLiteral("memory-qt"), context.large);
    const ProbeResult ours = probe(context, QStringLiteral("memory-dataset"), context.large);
    if (vsQt >= 0 && rep % 2 == 0) qt = probe(context, QStringLiteral("memory-qt"), context.large);
    // Fewer rows would make the memory look smaller than it is. Counts of this size are exact as
    // doubles, so comparing them directly is sound.
    if (ours.rows != static_cast<double>(payload.rows))
      throw std::runtime_error("The dataset missed contacts.");
    const double resident = ours.residentGrowth / ours.rows;
    harness.record(residentVsPayload, resident, payloadPerRow);
    harness.record(heldVsPayload, ours.held / ours.rows, payloadPerRow);
    progress() << QStringLiteral("memory %1: dataset %2 B/row resident, %3 B/row held, payload %4 B/row")
                      .arg(rep + 1)
                      .arg(resident, 0, 'f', 1)
                      .arg(ours.held / ours.rows, 0, 'f', 1)
                      .arg(payloadPerRow, 0, 'f', 1);
    if (vsQt >= 0) {
      harness.record(vsQt, resident, qt.residentGrowth / qt.rows);
      progress() << QStringLiteral(", Qt %1 B/row").arg(qt.residentGrowth / qt.rows, 0, 'f', 1);
    }
    progress() << Qt::endl;
  }
}

// Runs in the child process and returns its exit status. runProgramProbe is asked first, and a
// negative answer means that the kind is not one of its own.
int runProbe(const QString& kind, const QString& database, const Context& context) {
  if (const int status = runProgramProbe(kind, database, context); status >= 0) return status;
  if (kind == QLatin1String("export-memory")) return exportMemoryProbe(database, context);
  // For this kind `database` carries the path of the file to import.
  if (kind == QLatin1String("import-memory")) return importMemoryProbe(database);
  if (kind == QLatin1String("duplicates")) return duplicatesProbe(database, context);
  if (kind == QLatin1String("print-memory")) return printMemoryProbe(database, context);
  if (kind == QLatin1String("sync-memory")) return syncMemoryProbe(database, context);
  QTextStream out(stdout);
  if (kind == QLatin1String("memory-dataset")) {
    AddressBook book(context.clientDir, database);
    book.addresses().Open();
    // Linked, the dataset reads one address's contacts; unlinked, it reads
    // them all, which is what the row store's memory is judged on.
    book.contacts().setMasterSource(nullptr);
    // Read after the addresses are open and the link is cut, so that the growth belongs to the
    // contacts alone.
    const qint64 before = residentBytes();
    book.contacts().Open();
    book.contacts().Last();
    const qint64 after = residentBytes();
    out << book.contacts().RowsFetched() << ' ' << (after - before) << ' ' << book.contacts().BytesHeld()
        << '\n';
    return 0;
  }
  if (kind == QLatin1String("memory-qt")) {
    QtDriverReader reader(database);
    QList<QList<QVariant>> warm;
    // One row is read beforehand into a list of its own, so that what the driver sets up on first
    // use is not counted as row memory.
    reader.readAll(QStringLiteral("SELECT FIRST 1 * FROM CONTACT"), warm);
    // Must outlive the second reading, since these rows are the memory being measured.
    QList<QList<QVariant>> rows;
    const qint64 before = residentBytes();
    const qint64 n = reader.readAll(kContacts, rows);
    const qint64 after = residentBytes();
    // The closing 0 fills the place of the bytes held, because the parent insists on three
    // numbers.
    out << n << ' ' << (after - before) << " 0\n";
    return 0;
  }
  QTextStream(stderr) << "unknown probe " << kind << Qt::endl;
  // Not 0, so a parent asking for an unknown kind throws instead of reading an empty result.
  return 2;
}

}  // namespace bench
