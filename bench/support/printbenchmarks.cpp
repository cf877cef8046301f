// Printing: the address list of 100,000 addresses to a PDF against the vCard
// export of the same addresses, and the resident growth while it is written.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <stdexcept>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "exchange/exporter.h"
#include "harness.h"
#include "print/addresssource.h"
#include "print/printdocument.h"
#include "residentmemory.h"

namespace bench {

namespace {

constexpr qsizetype kPrinted = 100000;

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// The first addresses in key order: what the list prints without a find.
QList<qint64> firstIds(db::Connection& connection, qsizetype n) {
  db::Transaction t = db::Transaction::start(connection, db::Transaction::Kind::ReadOnly);
  QList<qint64> ids;
  {
    db::PreparedStatement s(connection, t, QStringLiteral("SELECT FIRST (?) ADRESSID FROM ADRESS ORDER BY ADRESSID"));
    s.setInteger(0, n);
    s.open();
    while (s.fetch()) ids.append(s.integer(0));
    s.close();
  }
  t.commit();
  return ids;
}

// The grid's columns as the window shows them at first, contacts below.
print::PrintJob listJob() {
  print::PrintJob job;
  job.layout = print::Layout::List;
  job.columns = {{QStringLiteral("SURNAME"), QStringLiteral("Surname"), 120},
                 {QStringLiteral("FORENAME"), QStringLiteral("First name"), 90},
                 {QStringLiteral("COMPANY"), QStringLiteral("Company"), 120},
                 {QStringLiteral("ADRESSLINE1"), QStringLiteral("Street"), 140},
                 {QStringLiteral("POSTCODE"), QStringLiteral("Post code"), 60},
                 {QStringLiteral("CITY"), QStringLiteral("City"), 100}};
  job.title = QStringLiteral("Addresses");
  job.date = QDate(2026, 1, 1);
  return job;
}

int printList(db::Connection& connection, const QList<qint64>& ids, const QString& path) {
  auto document = print::makeDocument(connection, ids, listJob());
  if (!print::writePdf(*document, path)) throw std::runtime_error("the PDF was not written");
  return document->pageCount();
}

// The same addresses as vCards: the list prints the first addresses in key
// order, which is the order the export streams them in.
qint64 exportCards(db::Connection& connection, qsizetype n, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write the export");
  exchange::Exporter exporter(connection, file, exchange::Format::VCard4);
  while (exporter.written() < n && exporter.step(static_cast<int>(std::min<qint64>(1000, n - exporter.written())))) {
  }
  return exporter.written();
}

// Every address with its contacts as the print source reads them: 50 keys
// to a statement.
qint64 readBatched(db::Connection& connection, const QList<qint64>& ids) {
  print::AddressSource source(connection, ids);
  qint64 read = 0;
  for (qsizetype from = 0; from < source.count(); from += 200) read += source.read(from, 200).size();
  return read;
}

// The same with one select of the address and one of its contacts per key,
// in one snapshot.
qint64 readOneByOne(db::Connection& connection, const QList<qint64>& ids) {
  db::Transaction t = db::Transaction::start(connection, db::Transaction::Kind::Snapshot);
  qint64 read = 0;
  {
    db::PreparedStatement address(
        connection, t,
        QStringLiteral("SELECT ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, "
                       "ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY, COUNTRY FROM ADRESS WHERE ADRESSID = ?"));
    db::PreparedStatement contacts(
        connection, t,
        // "+ 0": ordered by the key's index, Firebird would walk every contact
        // instead of looking the address's few up.
        QStringLiteral("SELECT TITLE, CONTENT1, CONTENT2 FROM CONTACT WHERE ADRESSID = ? ORDER BY CONTACTID + 0"));
    for (qint64 id : ids) {
      address.setInteger(0, id);
      address.open();
      QStringList values;
      if (address.fetch()) {
        for (int c = 1; c < address.columnCount(); ++c) values << address.text(c);
        ++read;
      }
      address.close();
      contacts.setInteger(0, id);
      contacts.open();
      while (contacts.fetch()) values << contacts.text(0) << contacts.text(1) << contacts.text(2);
      contacts.close();
    }
  }
  t.commit();
  return read;
}

}  // namespace

void runPrint(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("address list of 100,000 addresses to PDF"),
                              QStringLiteral("vCard 4.0 export of the same addresses"), Unit::RowsPerSecond,
                              {Goal::AtLeast, 0.2});
  db::Connection c;
  configureConnection(c, context.clientLibrary, context.large, false);
  c.Connect();
  const QList<qint64> ids = firstIds(c, kPrinted);
  const QDir work(context.workDir);
  const QString pdf = work.filePath(QStringLiteral("list.pdf"));
  const QString vcf = work.filePath(QStringLiteral("list.vcf"));
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    int pages = 0;
    qint64 written = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep, [&] { return Harness::seconds([&] { pages = printList(c, ids, pdf); }); },
        [&] { return Harness::seconds([&] { written = exportCards(c, ids.size(), vcf); }); });
    harness.record(row, double(ids.size()) / figure, double(written) / reference);
    progress() << "print " << rep + 1 << '/' << harness.repetitions() << " (" << pages << " pages, "
               << QFile(pdf).size() / (1024 * 1024) << " MiB)\n";
    progress().flush();
  }
  QFile::remove(pdf);
  QFile::remove(vcf);

  const int reading = harness.add(QStringLiteral("print source: 100,000 addresses with contacts, 50 keys a select"),
                                  QStringLiteral("one select of the address and one of its contacts per key"),
                                  Unit::RowsPerSecond, {Goal::AtLeast, 1.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 batched = 0;
    qint64 single = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep, [&] { return Harness::seconds([&] { batched = readBatched(c, ids); }); },
        [&] { return Harness::seconds([&] { single = readOneByOne(c, ids); }); });
    harness.record(reading, double(batched) / figure, double(single) / reference);
  }

  const int memory = harness.add(QStringLiteral("resident growth during the 100,000-address list to PDF"),
                                 QStringLiteral("budget: 200 MiB"), Unit::Bytes, {Goal::AtMost, 1.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(context.self, {QStringLiteral("--probe"), QStringLiteral("print-memory"), context.large});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      throw std::runtime_error("The probe print-memory failed.");
    const double growth = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
    harness.record(memory, growth, 200.0 * 1024 * 1024);
  }
}

int printMemoryProbe(const QString& database, const Context& context) {
  db::Connection c;
  configureConnection(c, context.clientLibrary, database, false);
  c.Connect();
  const QList<qint64> ids = firstIds(c, kPrinted);
  QTemporaryDir work;
  if (!work.isValid()) return 1;
  const QString path = work.filePath(QStringLiteral("print-memory.pdf"));
  // The list of keys is the caller's; what is measured is the document and
  // the PDF written from it.
  resetPeakResident();
  const qint64 before = peakResidentBytes();
  printList(c, ids, path);
  const qint64 after = peakResidentBytes();
  QFile::remove(path);
  QTextStream(stdout) << (after - before) << '\n';
  return 0;
}

}  // namespace bench
