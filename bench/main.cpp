// Runs the benchmarks and prints one table: each figure beside the reference
// measured in the same run, the median of their per-repetition ratios with its
// spread, the goal and whether it is met.
//   brisvane-bench --large FILE [--repetitions N] [--only a,b] [--no-qt] [--markdown FILE]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "databasegenerator.h"
#include "harness.h"
#include "qtdriverreader.h"

// Sets the environment, parses the options, and then either runs a single probe and returns its
// code or prepares the databases and runs the chosen benchmarks. Exceptions thrown inside the try
// block end as one line on stderr and exit code 1.
int main(int argc, char** argv) {
  // Both our client and Qt's driver load the same client library; its engine
  // must read the build's client folder, whichever loads it first.
  qputenv("FIREBIRD", QByteArray(BRISVANE_BENCH_CLIENT_DIR));
  // The grid benchmark draws into an offscreen window unless told otherwise.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // One lock folder for the whole run, probes included: a data module would
  // otherwise set it to the folder of the first temporary database it opens,
  // which is gone before the later probes start.
  QTemporaryDir lockFolder;
  // A lock folder set by the caller is kept. The temporary one is a local of main, so it outlives
  // every benchmark, and child processes that inherit the environment share it.
  if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK") && lockFolder.isValid())
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder.path()));
  // Qt picks its platform plugin while this object is built, so QT_QPA_PLATFORM has to be set
  // before this line.
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption largeOption(QStringLiteral("large"), QStringLiteral("The large database."),
                                       QStringLiteral("file"));
  const QCommandLineOption smallOption(QStringLiteral("small"),
                                       QStringLiteral("A database of 1,000 addresses (made when absent)."),
                                       QStringLiteral("file"));
  const QCommandLineOption repetitionsOption(QStringLiteral("repetitions"),
                                             QStringLiteral("Repetitions (7; fewer are not judged)."),
                                             QStringLiteral("n"), QStringLiteral("7"));
  const QCommandLineOption onlyOption(
      QStringLiteral("only"),
      QStringLiteral(
          "Comma-separated: fetch, memory, screen, master, post, start, grid, launch, post-last, "
          "post-contact, insert, step, peak, export, import, export-memory, import-memory, find, find-words, "
          "find-phone, sort, "
          "cancel, "
          "latency, duplicates, server, print, trips."),
      QStringLiteral("names"));
  const QCommandLineOption noQtOption(QStringLiteral("no-qt"),
                                      QStringLiteral("Leave out Qt's QIBASE driver."));
  const QCommandLineOption markdownOption(QStringLiteral("markdown"),
                                          QStringLiteral("Also write the table as Markdown."),
                                          QStringLiteral("file"));
  const QCommandLineOption probeOption(QStringLiteral("probe"), QStringLiteral("Internal: one measurement."),
                                       QStringLiteral("kind"));
  parser.addOptions(
      {largeOption, smallOption, repetitionsOption, onlyOption, noQtOption, markdownOption, probeOption});
  // Handles --help and unknown options by itself and ends the process for them, so the code below
  // only sees options that parsed.
  parser.process(app);

  bench::Context context;
  context.clientDir = QStringLiteral(BRISVANE_BENCH_CLIENT_DIR);
  context.clientLibrary = QStringLiteral(BRISVANE_BENCH_CLIENT_LIBRARY);
  context.self = QCoreApplication::applicationFilePath();
  try {
    // Handled before the check for --large, because a probe brings its own file and needs neither
    // the demo nor the small database. In a probe only clientDir, clientLibrary and self are
    // filled in; the other paths in the context stay empty.
    if (parser.isSet(probeOption)) {
      if (parser.positionalArguments().size() != 1)
        throw std::invalid_argument("--probe needs a database file.");
      return bench::runProbe(parser.value(probeOption), parser.positionalArguments().first(), context);
    }
    if (!parser.isSet(largeOption))
      throw std::invalid_argument("--large is needed (make it with brisvane-bench-generate).");
    context.large = QFileInfo(parser.value(largeOption)).absoluteFilePath();
    if (!QFileInfo::exists(context.large))
      throw std::invalid_argument("No file " + context.large.toStdString());
    context.qtDriver = !parser.isSet(noQtOption);
    // Checked before any database is made, so a missing driver ends the run early. With --no-qt
    // the driver is not looked for at all.
    if (context.qtDriver && !QtDriverReader::available()) {
      throw std::runtime_error("Qt's QIBASE driver is missing: install libqt6sql6-ibase or pass --no-qt.");
    }
    // toInt gives 0 for text that is not a number, so "abc" is turned down by the same check as 0.
    const int repetitions = parser.value(repetitionsOption).toInt();
    if (repetitions < 1) throw std::invalid_argument("--repetitions must be at least 1.");

    // Lives until the end of the try block and then removes its folder with everything in it, so
    // the context's paths into it must not be used after that.
    QTemporaryDir work;
    if (!work.isValid()) throw std::runtime_error("No temporary folder.");
    context.workDir = work.path();
    context.demo = work.filePath(QStringLiteral("demo.fdb"));
    {
      // The block destroys the connection before the first benchmark opens the demo file.
      db::Connection connection;
      bench::createDemoDatabase(connection, context.clientLibrary, context.demo);
    }
    // There are three cases: an existing file is used as it is, a named but absent one is
    // generated at that path and stays there after the run, and without the option the file is
    // made in the work folder and goes with it.
    if (parser.isSet(smallOption) && QFileInfo::exists(parser.value(smallOption))) {
      context.small = QFileInfo(parser.value(smallOption)).absoluteFilePath();
    } else {
      context.small =
          parser.isSet(smallOption) ? parser.value(smallOption) : work.filePath(QStringLiteral("small.fdb"));
      bench::DatabaseGenerator(context.clientLibrary).generate(context.small, 1000, 2000);
    }

    using Run = std::function<void(const bench::Context&, bench::Harness&)>;
    // The name is captured by value because the returned function is called long after this lambda
    // has returned.
    const auto userAction = [](const QString& name) -> Run {
      return [name](const bench::Context& c, bench::Harness& h) { bench::runUserAction(name, c, h); };
    };
    const auto findAndSort = [](const QString& name) -> Run {
      return [name](const bench::Context& c, bench::Harness& h) { bench::runFindAndSort(name, c, h); };
    };
    // The order here is the order of running and of adding rows; --only selects but does not
    // reorder, so "sort,fetch" still runs fetch first. The entry for sync needs a lambda, since
    // runSync has default arguments that a plain function pointer would lose.
    const std::vector<std::pair<QString, Run>> all = {
        {QStringLiteral("fetch"), bench::runFullFetch},
        {QStringLiteral("memory"), bench::runMemory},
        {QStringLiteral("screen"), bench::runFirstScreen},
        {QStringLiteral("master"), bench::runMasterStep},
        {QStringLiteral("post"), bench::runPostRefresh},
        {QStringLiteral("start"), bench::runFirstStart},
        {QStringLiteral("grid"), bench::runGrid},
        {QStringLiteral("launch"), bench::runLaunch},
        {QStringLiteral("post-last"), userAction(QStringLiteral("post-last"))},
        {QStringLiteral("post-contact"), userAction(QStringLiteral("post-contact"))},
        {QStringLiteral("insert"), userAction(QStringLiteral("insert"))},
        {QStringLiteral("step"), userAction(QStringLiteral("step"))},
        {QStringLiteral("peak"), bench::runPeakMemory},
        {QStringLiteral("export"), bench::runExport},
        {QStringLiteral("import"), bench::runImport},
        {QStringLiteral("export-memory"), bench::runExportMemory},
        {QStringLiteral("import-memory"), bench::runImportMemory},
        {QStringLiteral("find"), findAndSort(QStringLiteral("find"))},
        {QStringLiteral("find-words"), findAndSort(QStringLiteral("find-words"))},
        {QStringLiteral("find-phone"), findAndSort(QStringLiteral("find-phone"))},
        {QStringLiteral("sort"), findAndSort(QStringLiteral("sort"))},
        {QStringLiteral("cancel"), findAndSort(QStringLiteral("cancel"))},
        {QStringLiteral("latency"), findAndSort(QStringLiteral("latency"))},
        {QStringLiteral("duplicates"), bench::runDuplicates},
        {QStringLiteral("server"), bench::runServer},
        {QStringLiteral("print"), bench::runPrint},
        {QStringLiteral("trips"), bench::runRoundTrips},
        {QStringLiteral("sync"), [](const bench::Context& c, bench::Harness& h) { bench::runSync(c, h); }},
    };
    // Empty parts are dropped, so "fetch,,sort" gives two names, and an empty value gives none,
    // which means that everything runs.
    const QStringList only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // All names are checked before the first benchmark starts, so a misspelt last name does not
    // surface only after a long run.
    for (const QString& name : only) {
      if (std::none_of(all.begin(), all.end(), [&](const auto& b) { return b.first == name; })) {
        throw std::invalid_argument("Unknown benchmark " + name.toStdString());
      }
    }
    bench::Harness harness(repetitions);
    for (const auto& [name, run] : all) {
      // Going through the full list rather than the names given means that a name given twice
      // still runs once.
      if (only.isEmpty() || only.contains(name)) run(context, harness);
    }
    QTextStream out(stdout);
    harness.printTable(out);
    if (parser.isSet(markdownOption)) {
      QFile f(parser.value(markdownOption));
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("Cannot write the Markdown table.");
      // Declared after the file and so destroyed before it, which lets the stream flush its last
      // text while the file is still open.
      QTextStream md(&f);
      harness.printMarkdown(md);
    }
    // Reached whenever the run completes; a missed goal shows in the table but does not change the
    // exit code.
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
