// Import and export: the streaming vCard export against the dataset's full
// fetch of the same rows, the one-transaction import against the generator's
// prepared inserts, and the export's memory.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchdatabase.h"
#include "benchmarks.h"
#include "connection.h"
#include "databasegenerator.h"
#include "exporter.h"
#include "harness.h"
#include "importjob.h"
#include "preparedstatement.h"
#include "query.h"
#include "residentmemory.h"

namespace bench {

namespace {

constexpr qint64 kImportCards = 100000;

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

db::Connection& connect(db::Connection& c, const QString& clientLibrary, const QString& database) {
  configureConnection(c, clientLibrary, database, false);
  c.Connect();
  return c;
}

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
  while (exporter.written() < cards &&
         exporter.step(static_cast<int>(std::min<qint64>(1000, cards - exporter.written())))) {
  }
  return buffer.data();
}

// The generator's way: one prepared insert per table, keys given, one transaction.
void insertPrepared(db::Connection& connection, const QList<exchange::AddressRecord>& records) {
  db::Handle<Firebird::ITransaction> transaction = connection.startTransaction(false);
  {
    db::PreparedStatement address(
        connection, transaction.get(),
        QStringLiteral("INSERT INTO ADRESS (ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, "
                       "MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, POSTCODE, CITY, "
                       "COUNTRY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    db::PreparedStatement contact(
        connection, transaction.get(),
        QStringLiteral("INSERT INTO CONTACT (CONTACTID, ADRESSID, TITLE, CONTENT1, CONTENT2) "
                       "VALUES (?, ?, ?, ?, ?)"));
    qint64 addressId = 0;
    qint64 contactId = 0;
    for (const exchange::AddressRecord& r : records) {
      address.setInteger(0, ++addressId);
      for (int c = 0; c < exchange::kColumnCount; ++c) {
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
        const QByteArray t = k.title.toUtf8(), c1 = k.content1.toUtf8(), c2 = k.content2.toUtf8();
        contact.setUtf8(2, std::string_view(t.constData(), t.size()));
        contact.setUtf8(3, std::string_view(c1.constData(), c1.size()));
        contact.setUtf8(4, std::string_view(c2.constData(), c2.size()));
        contact.execute();
      }
    }
  }
  db::Status st(connection.client());
  transaction->commit(&st);
  transaction.forget();
}

}  // namespace

void runExport(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("export vCard 4.0, addresses with contacts"),
                              QStringLiteral("full fetch ZQuery1 + ZQuery2 unlinked (Last)"),
                              Unit::RowsPerSecond, {Goal::AtLeast, 0.5});
  AddressBook book(context.clientDir, context.large);
  book.contacts().setMasterSource(nullptr);
  const QString path = QDir(context.workDir).filePath(QStringLiteral("export.vcf"));
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 written = 0;
    qint64 fetched = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep, [&] { return Harness::seconds([&] { written = exportTo(book.connection(), path); }); },
        [&] {
          const double s = Harness::seconds([&] {
            book.addresses().Open();
            book.addresses().Last();
            book.contacts().Open();
            book.contacts().Last();
            fetched = book.addresses().RecordCount();
          });
          book.contacts().Close();
          book.addresses().Close();
          return s;
        });
    harness.record(row, double(written) / figure, double(fetched) / reference);
    progress() << "export " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(path);
}

void runImport(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("import vCards (parse, check, one transaction)"),
                              QStringLiteral("generator's prepared inserts, one transaction"),
                              Unit::RowsPerSecond, {Goal::AtLeast, 0.5});
  const QByteArray cards = someCards(context, context.large, kImportCards);
  QList<exchange::AddressRecord> records;
  {
    exchange::ImportFile file(cards);
    while (auto r = file.next()) records << *r;
  }
  const QDir work(context.workDir);
  const QString empty = work.filePath(QStringLiteral("import-empty.fdb"));
  if (!QFile::exists(empty)) DatabaseGenerator(context.clientLibrary).generate(empty, 0, 0);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const QString a = work.filePath(QStringLiteral("import-a.fdb"));
    const QString b = work.filePath(QStringLiteral("import-b.fdb"));
    for (const QString& f : {a, b}) {
      QFile::remove(f);
      if (!QFile::copy(empty, f)) throw std::runtime_error("cannot copy the empty database");
      QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
    qint64 imported = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep,
        [&] {
          db::Connection c;
          connect(c, context.clientLibrary, a);
          return Harness::seconds([&] {
            exchange::ImportFile file(cards);
            exchange::ImportJob job(c, file, exchange::OverlongValues::Skip);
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
    harness.record(row, double(imported) / figure, double(records.size()) / reference);
    progress() << "import " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(work.filePath(QStringLiteral("import-a.fdb")));
  QFile::remove(work.filePath(QStringLiteral("import-b.fdb")));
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
    harness.record(row, growth, 20.0 * 1024 * 1024);
  }
}

int exportMemoryProbe(const QString& database, const Context& context) {
  db::Connection c;
  connect(c, context.clientLibrary, database);
  const QString path = QDir(context.workDir).filePath(QStringLiteral("export-memory.vcf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  exchange::Exporter exporter(c, file, exchange::Format::VCard4);
  exporter.step(1000);  // statements prepared, buffers in use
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
