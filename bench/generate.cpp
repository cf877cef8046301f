// Makes a large database for the benchmarks:
//   brisvane-bench-generate OUTPUT [ADDRESSES [CONTACTS]]
// with 1,000,000 addresses and 2,000,000 contacts by default.

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <exception>

#include "databasegenerator.h"

namespace {

// A missing argument gives the fallback. Text that is not a whole number and negative numbers
// throw, while 0 is accepted.
qint64 countArgument(const QStringList& args, int index, qint64 fallback) {
  if (args.size() <= index) return fallback;
  bool ok = false;
  const qint64 n = args[index].toLongLong(&ok);
  if (!ok || n < 0) throw std::invalid_argument("Not a row count: " + args[index].toStdString());
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  // The program's own name counts as one argument, so two to four means one to three from the
  // user. A leading '-' brings up the usage text, so that --help is not taken for an output file.
  if (args.size() < 2 || args.size() > 4 || args[1].startsWith(QLatin1Char('-'))) {
    std::fprintf(stderr, "usage: %s OUTPUT [ADDRESSES [CONTACTS]]\n", argv[0]);
    return 2;
  }
  try {
    const qint64 addresses = countArgument(args, 2, 1000000);
    // The default follows the address count in use: 500 addresses and no third argument give 1000
    // contacts.
    const qint64 contacts = countArgument(args, 3, addresses * 2);
    const bench::GeneratedDatabase db =
        bench::DatabaseGenerator(QStringLiteral(BRISVANE_BENCH_CLIENT_LIBRARY))
            .generate(args[1], addresses, contacts);
    out << QStringLiteral("%1: %2 addresses, %3 contacts in %4 s, %5 MiB\n")
               .arg(args[1])
               .arg(db.addresses)
               .arg(db.contacts)
               .arg(db.seconds, 0, 'f', 1)
               .arg(static_cast<double>(db.fileBytes) / (1024.0 * 1024.0), 0, 'f', 1);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
