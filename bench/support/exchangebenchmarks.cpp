// Import and export: the streaming vCard export against the dataset's full
// fetch of the same rows, the one-transaction import against the generator's
// prepared inserts, the export's memory, and the import's memory on hostile
// files.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <functional>
#include <memory>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "addressbook.h"
#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "databasegenerator.h"
#include "exchange/exporter.h"
#include "exchange/formaterror.h"
#include "harness.h"
#include "exchange/importjob.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"
#include "db/query.h"
#include "residentmemory.h"

namespace bench {

namespace {

// Measures vCard export and file import, for speed and for peak memory. Speed is timed in this
// process: each repetition runs the exchange code and a reference through Harness::interleaved,
// and the seconds become addresses per second before they are recorded. Memory is measured in a
// child process started from context.self with --probe, which prints its growth in bytes on stdout
// and leaves stderr for messages. The cards to import come from the large database through the
// exporter, so the import speed run depends on a working export.
constexpr qint64 kImportCards = 100000;

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// The connection is configured before Connect. It is the caller's object, handed back by
// reference, so it must outlive whatever is built on it.
db::Connection& connect(db::Connection& c, const QString& clientLibrary, const QString& database) {
  configureConnection(c, clientLibrary, database, false);
  c.Connect();
  return c;
}

// Steps until the exporter reports nothing more to do and returns its count, from which the caller
// works out the rate. The file is a local, so its closing, with the last buffered bytes, still
// falls within the caller's timing.
qint64 exportTo(db::Connection& connection, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write the export");
  exchange::Exporter exporter(connection, file, exchange::Format::VCard4);
  while (exporter.step(1000)) {
  }
  return exporter.written();
}

// The first `cards` addresses of `database` as vCard 4.0.
QByteArray someCards(const Context& context, const QString& database, qint64 cards) {
  db::Connection c;
  connect(c, context.clientLibrary, database);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  exchange::Exporter exporter(c, buffer, exchange::Format::VCard4);
  // The last step is cut to what is still wanted: 2,500 cards take steps of 1000, 1000 and 500. A
  // database with fewer addresses ends the loop when step returns false.
  while (exporter.written() < cards &&
         exporter.step(static_cast<int>(std::min<qint64>(1000, cards - exporter.written())))) {
  }
  return buffer.data();
}

// The generator's way: one prepared insert per table, keys given, one transaction.
void insertPrepared(db::Connection& connection, const QList<exchange::AddressRecord>& records) {
  db::Transaction transaction = db::Transaction::start(connection, db::Transaction::Kind::ReadWrite);
  {
    // The block around both statements ends their life before the transaction is committed.
    db::PreparedStatement address(
        connection, transaction,
        QStringLiteral("INSERT INTO ADRESS (ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, "
                       "MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY, "
                       "COUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::PreparedStatement contact(
        connection, transaction,
        QStringLiteral("INSERT INTO CONTACT (CONTACTID, ADRESSID, TITLE, CONTENT1, CONTENT2) "
                       "VALUES (?, ?, ?, ?, ?)"));
    // Keys count up from 1, which fits only tables without rows. Contact keys run on across
    // addresses: if address 1 has two contacts, they take 1 and 2, and the first contact of
    // address 2 takes 3.
    qint64 addressId = 0;
    qint64 contactId = 0;
    for (const exchange::AddressRecord& r : records) {
      address.setInteger(0, ++addressId);
      for (int c = 0; c < exchange::kColumnCount; ++c) {
        // Parameter 0 is the key, so column c of the record goes to parameter c + 1. The values
        // must therefore stand in the order of the column names in the statement. A missing value
        // is stored as NULL, not as an empty text.
        if (r.values[c]) {
          const QByteArray utf8 = r.values[c]->toUtf8();
          address.setUtf8(static_cast<unsigned>(c + 1), std::string_view(utf8.constData(), utf8.size()));
        } else {
          address.setNull(static_cast<unsigned>(c + 1));
        }
      }
      address.execute();
      for (const exchange::Contact& k : r.contacts) {
        contact.setInteger(0, ++contactId);
        contact.setInteger(1, addressId);
        // Named locals, because the string views below point into them and they must last until
        // the execute.
        const QByteArray t = k.title.toUtf8(), c1 = k.content1.toUtf8(), c2 = k.content2.toUtf8();
        contact.setUtf8(2, std::string_view(t.constData(), t.size()));
        contact.setUtf8(3, std::string_view(c1.constData(), c1.size()));
        contact.setUtf8(4, std::string_view(c2.constData(), c2.size()));
        contact.execute();
      }
    }
  }
  // Reached only when every insert went through. The commit is part of the reference's time.
  transaction.commit();
}

}  // namespace

void runExport(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("export vCard 4.0, addresses with contacts"),
                              QStringLiteral("full fetch ZQuery1 + ZQuery2 unlinked (Last)"),
                              Unit::RowsPerSecond, {Goal::AtLeast, 0.5});
  AddressBook book(context.clientDir, context.large);
  // Linked, the contact dataset would read only the current address's contacts. Unlinked, its full
  // fetch covers the contacts of all addresses, as the export does.
  book.contacts().setMasterSource(nullptr);
  const QString path = QDir(context.workDir).filePath(QStringLiteral("export.vcf"));
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 written = 0;
    qint64 fetched = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep, [&] { return Harness::seconds([&] { written = exportTo(book.connection(), path); }); },
        [&] {
          // Last makes each dataset fetch to its end. The count is taken from the addresses alone,
          // since the export's count is in addresses too.
          const double s = Harness::seconds([&] {
            book.addresses().Open();
            book.addresses().Last();
            book.contacts().Open();
            book.contacts().Last();
            fetched = book.addresses().RecordCount();
          });
          // Closed outside the clock, so that the next repetition's Open reads the rows again
          // instead of finding them fetched.
          book.contacts().Close();
          book.addresses().Close();
          return s;
        });
    // Both sides become addresses per second: 50,000 in 2 s is 25,000.
    harness.record(row, double(written) / figure, double(fetched) / reference);
    progress() << "export " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(path);
}

void runImport(const Context& context, Harness& harness) {
  const int row =
      harness.add(QStringLiteral("import vCards from a file (read as a stream, check, one transaction)"),
                  QStringLiteral("generator's prepared inserts, one transaction"), Unit::RowsPerSecond,
                  {Goal::AtLeast, 0.67});
  const QDir work(context.workDir);
  const QString cards = work.filePath(QStringLiteral("import.vcf"));
  {
    // The block closes the file, so all cards are on disk before ImportFile opens it.
    QFile f(cards);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(someCards(context, context.large, kImportCards)) < 0)
      throw std::runtime_error("cannot write the cards to import");
  }
  // The records are parsed ahead for the reference, whose time then holds only inserts and commit,
  // while the import's time includes reading and parsing the file.
  QList<exchange::AddressRecord> records;
  {
    const std::unique_ptr<exchange::ImportFile> file = exchange::ImportFile::open(cards);
    while (auto r = file->next()) records << *r;
  }
  const QString empty = work.filePath(QStringLiteral("import-empty.fdb"));
  // generate throws when the file exists, so one left in the work directory by an earlier run is
  // used again.
  if (!QFile::exists(empty)) DatabaseGenerator(context.clientLibrary).generate(empty, 0, 0);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const QString a = work.filePath(QStringLiteral("import-a.fdb"));
    const QString b = work.filePath(QStringLiteral("import-b.fdb"));
    // Both sides start each repetition from a fresh copy without rows, else the reference's keys
    // from 1 would meet those of the last repetition. The old file goes first because QFile::copy
    // does not overwrite.
    for (const QString& f : {a, b}) {
      QFile::remove(f);
      if (!QFile::copy(empty, f)) throw std::runtime_error("cannot copy the empty database");
      // QFile::copy takes over the source's permissions, and the copy must be writable.
      QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
    qint64 imported = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep,
        [&] {
          // Connecting stays outside the clock on both sides.
          db::Connection c;
          connect(c, context.clientLibrary, a);
          return Harness::seconds([&] {
            const std::unique_ptr<exchange::ImportFile> file = exchange::ImportFile::open(cards);
            exchange::ImportJob job(c, *file, exchange::OverlongValues::Skip);
            while (job.step(1000)) {
            }
            imported = job.report().addressesAdded;
          });
        },
        [&] {
          db::Connection c;
          connect(c, context.clientLibrary, b);
          return Harness::seconds([&] { insertPrepared(c, records); });
        });
    // The import is credited with the addresses it added, not with the cards read, so anything
    // left out lowers its rate.
    harness.record(row, double(imported) / figure, double(records.size()) / reference);
    progress() << "import " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(work.filePath(QStringLiteral("import-a.fdb")));
  QFile::remove(work.filePath(QStringLiteral("import-b.fdb")));
  QFile::remove(cards);
}

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr double kImportBudget = 200.0 * kMiB;

// Writes `total` bytes: `head`, then `fill` over and over, then `tail`.
void writeFile(const QString& path, const QByteArray& head, const QByteArray& fill, qint64 total,
               const QByteArray& tail = {}) {
  // `fill` must not be empty, since the block grows until it reaches 1 MiB. A longer `fill` is
  // taken once, whole.
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write a file");
  f.write(head);
  QByteArray block;
  while (block.size() < kMiB) block += fill;
  // Only whole blocks are written, so a row or line of `fill` is never cut and the file may pass
  // `total` by less than one block, plus the tail. A `fill` of 75 bytes makes blocks of 1,048,650
  // bytes.
  for (qint64 written = head.size(); written < total; written += block.size()) f.write(block);
  f.write(tail);
}

}  // namespace

void runImportMemory(const Context& context, Harness& harness) {
  const QDir work(context.workDir);
  // One input and how to make it. `file` is a name in the work directory, or an absolute path that
  // is used as it stands.
  struct Hostile {
    QString figure;
    QString file;
    std::function<void(const QString&)> make;
  };
  const QByteArray card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\nEMAIL:jana@example.de\r\nEND:VCARD\r\n";
  // The two name columns and 9,000 phones make 9,002 columns.
  const QByteArray columns = [] {
    QByteArray header = "First Name,Last Name";
    for (int i = 0; i < 9000; ++i) header += ",Phone " + QByteArray::number(i) + " - Value";
    return header + "\r\n";
  }();
  const QByteArray otherColumns = [] {
    QByteArray header = "First Name,Last Name";
    for (int i = 0; i < 9000; ++i) header += ",Column " + QByteArray::number(i);
    return header + "\r\n";
  }();
  // Has 9,002 cells to match both wide headers. One row is 135,010 bytes, so 128 MiB holds about a
  // thousand of them.
  QByteArray wideRow = "Jana,Ott";
  for (int i = 0; i < 9000; ++i) wideRow += ",+49 30 1234567";
  wideRow += "\r\n";
  const std::vector<Hostile> hostile = {
      {QStringLiteral("vCard with one line of 256 MiB"), QStringLiteral("huge-line.vcf"),
       [&](const QString& p) {
         // A complete card comes first, then a note without a line break until the tail.
         writeFile(p, card + "BEGIN:VCARD\r\nNOTE:", "x", 256 * kMiB, "\r\nEND:VCARD\r\n");
       }},
      {QStringLiteral("vCard with a folded line of 256 MiB"), QStringLiteral("huge-folded.vcf"),
       [&](const QString& p) {
         // Each piece is a blank, 72 letters and a line end. The leading blank marks a
         // continuation in vCard, so all the short lines join into one long value.
         writeFile(p, card + "BEGIN:VCARD\r\nNOTE:x\r\n", " " + QByteArray(72, 'x') + "\r\n", 256 * kMiB,
                   "END:VCARD\r\n");
       }},
      {QStringLiteral("CSV of 64 MiB of \"a,\" on one line"), QStringLiteral("many-a.csv"),
       [&](const QString& p) { writeFile(p, "First Name,Last Name\r\n", "a,", 64 * kMiB); }},
      {QStringLiteral("CSV of 9,002 columns, 9,000 of them phones, 128 MiB of rows"),
       QStringLiteral("many-columns.csv"),
       [&](const QString& p) { writeFile(p, columns, wideRow, 128 * kMiB); }},
      {QStringLiteral("CSV of 9,002 columns not carried, 128 MiB of rows"), QStringLiteral("wide.csv"),
       [&](const QString& p) { writeFile(p, otherColumns, wideRow, 128 * kMiB); }},
      {QStringLiteral("CSV with a quote never closed, 256 MiB"), QStringLiteral("open-quote.csv"),
       [&](const QString& p) { writeFile(p, "First Name,Last Name\r\n\"Jana,", "Ott\r\n", 256 * kMiB); }},
      {QStringLiteral("256 MiB of zero bytes (an endless device, cut)"), QStringLiteral("zeros.bin"),
       [&](const QString& p) { writeFile(p, {}, QByteArray(4096, '\0'), 256 * kMiB); }},
#ifndef _WIN32
      {QStringLiteral("a named pipe (endless input)"), QStringLiteral("endless.fifo"),
       [&](const QString& p) {
         // mkfifo fails on a path that exists, so a pipe left by an earlier run is removed first.
         QFile::remove(p);
         if (mkfifo(QFile::encodeName(p).constData(), 0600) != 0) throw std::runtime_error("no named pipe");
       }},
      {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero"), [](const QString&) {}},
#endif
  };
  for (const Hostile& h : hostile) {
    const int row = harness.add(QStringLiteral("import peak resident growth: ") + h.figure,
                                QStringLiteral("budget: 200 MiB"), Unit::Bytes, {Goal::AtMost, 1.0});
    const QString path = QDir::isAbsolutePath(h.file) ? h.file : work.filePath(h.file);
    h.make(path);
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      QProcess p;
      p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // The probe's third argument is a file here, where other probes get a database.
      p.start(context.self, {QStringLiteral("--probe"), QStringLiteral("import-memory"), path});
      if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("The probe import-memory failed.");
      harness.record(row, QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(), kImportBudget);
    }
    progress() << "import memory: " << h.figure << '\n';
    progress().flush();
    // Files made here go at once, so the big ones do not pile up on disk. An absolute path such as
    // /dev/zero is not ours to remove.
    if (!QDir::isAbsolutePath(h.file)) QFile::remove(path);
  }
}

// Reads the whole file record by record, keeping none, and prints the peak growth. Refusing the
// file with an exception is as good an outcome as taking it: the growth is printed and 0 returned
// either way.
int importMemoryProbe(const QString& path) {
  resetPeakResident();
  const qint64 before = peakResidentBytes();
  QString outcome;
  qint64 records = 0;
  try {
    const std::unique_ptr<exchange::ImportFile> file = exchange::ImportFile::open(path);
    while (file->next()) ++records;
    outcome = QStringLiteral("taken");
  } catch (const std::exception& e) {
    outcome = QString::fromUtf8(e.what());
  }
  const qint64 after = peakResidentBytes();
  // Goes to stderr because the parent reads stdout as one bare number. The message is cut to 200
  // characters, as it could quote the input.
  QTextStream(stderr) << "  " << records << " records; " << outcome.left(200) << '\n';
  QTextStream(stdout) << (after - before) << '\n';
  return 0;
}

void runExportMemory(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("resident growth during the vCard export (fresh process)"),
                              QStringLiteral("budget: 20 MiB"), Unit::Bytes, {Goal::AtMost, 1.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(context.self, {QStringLiteral("--probe"), QStringLiteral("export-memory"), context.large});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      throw std::runtime_error("The probe export-memory failed.");
    const double growth = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
    // 20 MiB is 20,971,520 bytes, the unit the probe prints.
    harness.record(row, growth, 20.0 * 1024 * 1024);
  }
}

int exportMemoryProbe(const QString& database, const Context& context) {
  db::Connection c;
  connect(c, context.clientLibrary, database);
  const QString path = QDir(context.workDir).filePath(QStringLiteral("export-memory.vcf"));
  QFile file(path);
  // A status other than 0 makes the parent throw.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  exchange::Exporter exporter(c, file, exchange::Format::VCard4);
  exporter.step(1000);  // statements prepared, buffers in use
  // Reset after the first step, so that connecting and preparing do not count. What remains is the
  // growth while the other rows stream through.
  resetPeakResident();
  const qint64 before = peakResidentBytes();
  while (exporter.step(1000)) {
  }
  const qint64 after = peakResidentBytes();
  file.close();
  QFile::remove(path);
  QTextStream(stdout) << (after - before) << '\n';
  return 0;
}

}  // namespace bench
