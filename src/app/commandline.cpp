/*
 * Carries out the work that needs no window, from raw arguments to an exit status, and checks the
 * options of a window start. CommandLineWithoutWindow() decides from argv alone; RunCommandLine()
 * then creates an application object, parses, collects at most one usage problem, and only with a
 * correct command line opens the database and hands the connection to one worker function. The
 * workers return a status or throw, and the catch at the end of RunCommandLine() turns exceptions
 * into a message and status 1. Both parsing functions register the same Options and set the
 * database override before anything is opened.
 */
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <memory>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "db/connection.h"
#include "data/datafolders.h"
#include "platform/errorbox.h"
#include "exchange/exporter.h"
#include "exchange/importjob.h"
#include "data/quorinbrmaindata.h"
#include "app/printcommandline.h"
#include "app/translations.h"
#include "sync/syncengine.h"
#include "sync/syncerror.h"
#include "sync/syncpassword.h"

using namespace Qt::StringLiterals;

namespace {

// The exit statuses besides 0: scripts can tell work that was tried and failed (1) from a command
// line that was refused before the database was opened (2).
constexpr int kFailed = 1;
constexpr int kWrongUsage = 2;
// Handed to each step() of an export or import. Progress is shown once per step, so a larger value
// means fewer updates.
constexpr int kChunk = 500;

// What a file or the database holds reaches the terminal as text, never as a
// control sequence: every control character but a line break (LF or CR LF)
// and the tab becomes U+FFFD.
QString printable(const QString& text) {
  // Replaces in place, one UTF-16 unit by another, so the length stays and the index remains
  // right. ESC followed by "[31m" keeps its four visible characters but loses the ESC, so a
  // terminal no longer obeys it. The second range, 0x7F to 0x9F, takes in DEL and the C1 controls,
  // which some terminals obey as well.
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t u = out[i].unicode();
    // A CR counts as part of a line break only with an LF right behind it; a lone CR would let
    // later text overwrite the line. The length check keeps a CR at the very end from reading past
    // the string.
    const bool lineBreak = u == u'\n' || (u == u'\r' && i + 1 < out.size() && out[i + 1] == u'\n');
    if (((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0)) && !lineBreak) out[i] = QChar(0xFFFD);
  }
  return out;
}

// Text passes through printable() here, so callers need not filter what they insert. The flush
// after every call keeps standard output and standard error in the order written when both go to
// one place.
void print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = printable(text).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

// Progress goes to a terminal only; a script's log stays clean.
class Progress {
 public:
  // Standard error decides, not standard output: with the output redirected to a file, progress
  // still shows on the terminal.
  Progress() : m_enabled(isatty(fileno(stderr)) != 0) {}
  ~Progress() {
    // The progress line is left without a line break, so the next message would continue on it.
    // Nothing is written when show() never printed.
    if (m_shown) print(stderr, u"\n"_s);
  }
  void show(const QString& what, double fraction) {
    if (!m_enabled) return;
    m_shown = true;
    // The carriage return goes out directly because print() would replace a lone CR with U+FFFD.
    // It moves back to the line's start, so each report overwrites the one before.
    std::fputs("\r", stderr);
    print(stderr, u"%1 %2 %"_s.arg(what).arg(qRound(fraction * 100)));
  }

 private:
  bool m_enabled;
  bool m_shown = false;
};

// The single definition of the options, shared by RunCommandLine() and ApplyWindowOptions(); the
// members also serve as the keys for isSet() and value(). An option with a third argument takes a
// value, while --shorten and --sync are plain switches. The descriptions are translated during
// construction, so a translator installed later would not reach them.
struct Options {
  QCommandLineOption exportFile{
      u"export"_s,
      QCoreApplication::translate("CommandLine", "Writes every address with its contacts to <file>."),
      u"file"_s};
  QCommandLineOption importFile{
      u"import"_s,
      QCoreApplication::translate("CommandLine",
                                  "Reads the addresses of a vCard or CSV <file> into the database."),
      u"file"_s};
  QCommandLineOption format{
      u"format"_s,
      QCoreApplication::translate(
          "CommandLine",
          "Format of the export: vcard4 (the default), vcard3 or csv; a file name ending "
          "in .csv chooses csv."),
      u"format"_s};
  QCommandLineOption shorten{
      u"shorten"_s,
      QCoreApplication::translate("CommandLine",
                                  "Import: shortens values longer than their column instead of skipping the "
                                  "address or contact that holds them.")};
  QCommandLineOption sync{
      u"sync"_s,
      QCoreApplication::translate("CommandLine",
                                  "Syncs the addresses with the CardDAV account set up for the database.")};
  QCommandLineOption syncSetup{
      u"sync-setup"_s,
      QCoreApplication::translate(
          "CommandLine",
          "Sets up the CardDAV account of the database: the server or address book at <url>, the user "
          "of --sync-user, the password from the keyring or BRISVANE_SYNC_PASSWORD."),
      u"url"_s};
  QCommandLineOption syncUser{
      u"sync-user"_s, QCoreApplication::translate("CommandLine", "The user name for --sync-setup."),
      u"name"_s};
  QCommandLineOption syncBook{
      u"sync-book"_s,
      QCoreApplication::translate("CommandLine",
                                  "For --sync-setup: the address book to sync, by its name or URL, when the "
                                  "server has several (default: the first)."),
      u"name"_s};
  QCommandLineOption syncTrust{
      u"sync-trust"_s,
      QCoreApplication::translate(
          "CommandLine",
          "For --sync-setup: trusts the server's certificate with this SHA-256 fingerprint, as an "
          "earlier attempt showed it, although no authority vouches for it."),
      u"fingerprint"_s};
  QCommandLineOption printPdf{
      u"print-pdf"_s,
      QCoreApplication::translate("CommandLine",
                                  "Prints the addresses to the PDF <file>, as the window's Export as PDF "
                                  "does, without a window."),
      u"file"_s};
  QCommandLineOption layout{
      u"layout"_s,
      QCoreApplication::translate(
          "CommandLine",
          "For --print-pdf: list (the default), labels:SHEET or envelope:FORMAT (DL, C6 or C5); "
          "a wrong name lists the names known."),
      u"layout"_s};
  QCommandLineOption find{
      u"find"_s,
      QCoreApplication::translate("CommandLine",
                                  "For --print-pdf: only the addresses the find bar finds for <text> "
                                  "(\"starts with\"), in the order it shows them."),
      u"text"_s};
  QCommandLineOption database{
      u"database"_s,
      QCoreApplication::translate("CommandLine",
                                  "Uses the database <database> for this run instead of the configured one: "
                                  "a file, or a server database as host[/port]:path."),
      u"database"_s};

  // A new option has to be added to this list as well, or the parser reports it as unknown. If it
  // asks for work without a window, CommandLineWithoutWindow() needs its name too.
  void addTo(QCommandLineParser& parser) {
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine", "The Brisvane address book. Without options it opens its window."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({exportFile, importFile, format, shorten, sync, syncSetup, syncUser, syncBook, syncTrust,
                       printPdf, layout, find, database});
  }
};

// QSaveFile collects the output in a temporary file and replaces the target only in commit(). When
// a step throws, the file is destroyed uncommitted, and an earlier export under the same name
// stays as it was.
int exportAddresses(db::Connection& connection, const QString& path, exchange::Format format) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    print(stderr, QCoreApplication::translate("CommandLine", "brisvane: %1 cannot be written: %2\n")
                      .arg(path, file.errorString()));
    return kFailed;
  }
  exchange::Exporter exporter(connection, file, format);
  Progress progress;
  // An export without addresses has a total of 0; it is shown as complete (1.0) instead of
  // dividing by zero.
  while (exporter.step(kChunk))
    progress.show(QCoreApplication::translate("CommandLine", "Exporting"),
                  exporter.total() ? double(exporter.written()) / double(exporter.total()) : 1.0);
  // Write errors that QSaveFile noted along the way, such as a full disk, surface here at the
  // latest, so success may be reported only after this.
  if (!file.commit()) {
    print(stderr, QCoreApplication::translate("CommandLine", "brisvane: %1 cannot be written: %2\n")
                      .arg(path, file.errorString()));
    return kFailed;
  }
  // The plural form behind %n is chosen by an int, hence the narrowing.
  const int written = static_cast<int>(exporter.written());
  print(
      stdout,
      QCoreApplication::translate("CommandLine", "%n addresses written to %1.", nullptr, written).arg(path) +
          QLatin1Char('\n'));
  return 0;
}

int printAddresses(db::Connection& connection, const QString& path, const QString& layout,
                   const std::optional<QString>& find) {
  qsizetype count = 0;
  {
    // The inner block ends the progress line before the result is printed; otherwise both would
    // share one line on a terminal. The callback holds a reference to this object and is used
    // during the call only.
    Progress progress;
    count = PrintAddressesToPdf(connection, path, layout, find, [&progress](double done) {
      progress.show(QCoreApplication::translate("CommandLine", "Printing"), done);
    });
  }
  const int printed = static_cast<int>(count);
  print(stdout,
        QCoreApplication::translate("CommandLine", "%n addresses printed to %1.", nullptr, printed).arg(path) +
            QLatin1Char('\n'));
  return 0;
}

// Values that were skipped or shortened do not change the status: an import that ran to its end
// returns 0, and the details on standard error tell what was left out. A file that cannot be read
// or a database error arrives as an exception.
int importAddresses(db::Connection& connection, const QString& path, bool shorten) {
  // Refuses what is not a regular file or cannot be read, naming it.
  const std::unique_ptr<exchange::ImportFile> input = exchange::ImportFile::open(path);
  exchange::ImportJob job(connection, *input,
                          shorten ? exchange::OverlongValues::Shorten : exchange::OverlongValues::Skip);
  {
    // Destroyed before the summary is printed, so the progress line is closed first.
    Progress progress;
    while (job.step(kChunk))
      progress.show(QCoreApplication::translate("CommandLine", "Importing"), job.progress());
  }
  const exchange::ImportReport& report = job.report();
  print(stdout, report.summary() + u'\n');
  // What was left out, line by line, for whoever reads the log.
  const QStringList details = report.details().split(u'\n').mid(1);
  // The first line of details() has been dropped above. With three lines, two are printed; with
  // one line or none at all, the list is empty and standard error stays silent.
  if (!details.isEmpty()) print(stderr, details.join(u'\n') + u'\n');
  return 0;
}

// Needs an account stored earlier by --sync-setup; without one it fails before asking for a
// password. Conflicts count as a finished sync: they are listed and the status is still 0.
int syncAccount(db::Connection& connection) {
  const std::optional<carddav::SyncAccount> account = carddav::readSyncAccount(connection);
  if (!account) {
    print(stderr, QCoreApplication::translate(
                      "CommandLine",
                      "brisvane: no sync account is set up for %1; set one up with --sync-setup URL "
                      "--sync-user NAME.\n")
                      .arg(connection.Database()));
    return kFailed;
  }
  carddav::SyncOptions options;
  options.password = carddav::syncPassword(*account);
  Progress progress;
  // The callback refers to the local progress object, which therefore has to be declared before
  // the sync and outlive it. A total of 0, when the amount is not known or nothing is to be done,
  // shows as 0 %.
  options.progress = [&progress](const QString& what, int done, int total) {
    progress.show(what, total > 0 ? double(done) / double(total) : 0.0);
  };
  const carddav::SyncReport report = carddav::runSync(connection, options);
  print(stdout, report.summary() + u'\n');
  // The local values the server's won over, so that nothing is lost from
  // sight: they stay in the conflict log the window shows.
  for (const QString& line : report.conflictLines) print(stdout, line + u'\n');
  return 0;
}

int setUpSyncAccount(db::Connection& connection, const QUrl& url, const QString& user, const QString& book,
                     const QString& trust) {
  // The password lookup takes an account, but none is stored yet, so a temporary one with just the
  // server and the user stands in for it.
  carddav::SyncAccount probe;
  probe.serverUrl = url;
  probe.user = user;
  const QString password = carddav::syncPassword(probe);
  try {
    const carddav::SyncAccount account = carddav::setUpSync(connection, url, user, password, trust, book);
    // The address book's URL may carry a user name or password; both are removed before it reaches
    // the terminal or a log.
    print(stdout, QCoreApplication::translate("CommandLine", "Sync set up with the address book %1.\n")
                      .arg(account.addressBook.toDisplayString(QUrl::RemoveUserInfo)));
    return 0;
  } catch (const carddav::SyncError& e) {
    // Just the certificate case gets advice of its own, because the user can act on it with the
    // fingerprint. Any other sync error goes on to RunCommandLine(), which prints its message and
    // returns the same status.
    if (e.kind() != carddav::SyncError::Kind::Certificate) throw;
    print(stderr, u"brisvane: "_s + e.message() + u'\n' +
                      QCoreApplication::translate(
                          "CommandLine",
                          "Compare the fingerprint with the one the server's administrator gives you; when "
                          "they agree, run the setup again with --sync-trust %1\n")
                          .arg(e.fingerprint()));
    return kFailed;
  }
}

// The handler that was in force before quietWithoutRuntimeFolder(). RunCommandLine() sets it when
// printing; while it is null, messages are not passed on.
QtMessageHandler g_qtMessages = nullptr;

// A script started without a login session (cron) has no XDG_RUNTIME_DIR,
// which Qt's GUI part notes on standard error although printing needs no
// such folder; every other message goes on as before.
void quietWithoutRuntimeFolder(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"_s)) return;
  if (g_qtMessages) g_qtMessages(type, context, message);
}

}  // namespace

// Looks at argv itself because no application object exists yet to parse with. A name matches
// whole or followed by "=": "--export=a.vcf" counts, but "--sync-user" does not match "--sync",
// which is why "--sync-setup" is listed separately. An argument list with --sync-user alone thus
// counts as a window start, and ApplyWindowOptions() refuses it.
bool CommandLineWithoutWindow(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    for (const char* name : {"--export", "--import", "--sync", "--sync-setup", "--print-pdf", "--help", "-h", "-?",
                             "--help-all", "--version", "-v"}) {
      if (a == name || a.startsWith(QByteArray(name) + '=')) return true;
    }
  }
  return false;
}

int RunCommandLine(int argc, char* argv[]) {
  // Printing lays out text, which needs Qt's fonts and so a GUI application;
  // on the offscreen platform it needs no display.
  bool printing = false;
  // The parser cannot answer this: it needs the application's arguments, and the kind of
  // application depends on the answer.
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--print-pdf" || a.startsWith("--print-pdf=")) printing = true;
  }
  if (printing) {
    // Qt reads this variable while the GUI application is constructed, so it has to be set before.
    // A value from the user's environment is overwritten for this process. The message handler is
    // installed first for the same reason: the note may come during construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(quietWithoutRuntimeFolder);
  }
  const std::unique_ptr<QCoreApplication> application =
      printing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication& app = *application;
  const Translations translations(QLocale::system());
  QCommandLineParser parser;
  Options options;
  options.addTo(parser);
  // parse() leaves errors, help and version to the caller, whereas process() would end the program
  // itself; this way every outcome leaves through a return with a status of its own.
  if (!parser.parse(app.arguments())) {
    print(stderr, u"brisvane: "_s + parser.errorText() + u'\n');
    return kWrongUsage;
  }
  if (parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)) {
    print(stdout, parser.helpText());
    return 0;
  }
  if (parser.isSet(u"version"_s)) {
    print(stdout,
          QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
    return 0;
  }
  // Each of these five asks for one kind of work; the sum below demands exactly one.
  const bool exporting = parser.isSet(options.exportFile);
  const bool importing = parser.isSet(options.importFile);
  const bool syncing = parser.isSet(options.sync);
  const bool settingUp = parser.isSet(options.syncSetup);
  const bool printingPdf = parser.isSet(options.printPdf);
  QString problem;
  // A server named without a scheme is asked over HTTPS, never silently over
  // plain HTTP.
  QString typedUrl = parser.value(options.syncSetup).trimmed();
  if (!typedUrl.isEmpty() && !typedUrl.contains(u"://"_s)) typedUrl.prepend(u"https://"_s);
  // Strict mode makes a malformed address invalid instead of repairing it. Without --sync-setup
  // the URL is empty, and the check below does not look at it.
  const QUrl syncUrl(typedUrl, QUrl::StrictMode);
  // The bools are added as numbers: --export with --import gives 2, --database alone gives 0, and
  // both are refused. In the chain that follows the first matching problem wins, so the user sees
  // one message at a time, and later branches can rely on exactly one kind of work being chosen.
  if (int(exporting) + int(importing) + int(syncing) + int(settingUp) + int(printingPdf) != 1)
    problem = QCoreApplication::translate(
        "CommandLine", "give one of --export, --import, --sync, --sync-setup or --print-pdf");
  else if (!printingPdf && (parser.isSet(options.layout) || parser.isSet(options.find)))
    problem = QCoreApplication::translate("CommandLine", "--layout and --find belong to --print-pdf");
  else if (!settingUp && (parser.isSet(options.syncUser) || parser.isSet(options.syncBook) ||
                          parser.isSet(options.syncTrust)))
    problem = QCoreApplication::translate("CommandLine",
                                          "--sync-user, --sync-book and --sync-trust belong to --sync-setup");
  else if (settingUp && parser.value(options.syncUser).isEmpty())
    problem = QCoreApplication::translate("CommandLine", "--sync-setup needs --sync-user NAME");
  else if (settingUp && (!syncUrl.isValid() || syncUrl.host().isEmpty() ||
                         (syncUrl.scheme() != u"https"_s && syncUrl.scheme() != u"http"_s)))
    problem = QCoreApplication::translate("CommandLine", "\"%1\" is no http or https URL")
                  .arg(parser.value(options.syncSetup));
  else if ((syncing || settingUp || printingPdf) &&
           (parser.isSet(options.format) || parser.isSet(options.shorten)))
    problem = QCoreApplication::translate("CommandLine", "--format and --shorten belong to --export or --import");
  else if (!parser.positionalArguments().isEmpty())
    problem = QCoreApplication::translate("CommandLine", "unexpected argument \"%1\"")
                  .arg(parser.positionalArguments().first());
  else if (importing && parser.isSet(options.format))
    problem = QCoreApplication::translate(
        "CommandLine", "--format belongs to --export; an import tells the format from the file");
  else if (exporting && parser.isSet(options.shorten))
    problem = QCoreApplication::translate("CommandLine", "--shorten belongs to --import");
  exchange::Format format = exchange::Format::VCard4;
  // An explicit --format wins over the file name: "a.csv" alone gives CSV, "a.csv" with --format
  // vcard3 gives vCard 3. Case does not matter in either. An unknown name becomes a usage problem
  // rather than falling back to vCard 4.
  if (problem.isEmpty() && exporting) {
    const QString name = parser.value(options.format).toLower();
    if (name == u"vcard3"_s)
      format = exchange::Format::VCard3;
    else if (name == u"csv"_s ||
             (name.isEmpty() && parser.value(options.exportFile).endsWith(u".csv"_s, Qt::CaseInsensitive)))
      format = exchange::Format::Csv;
    else if (!name.isEmpty() && name != u"vcard4"_s)
      problem = QCoreApplication::translate("CommandLine", "unknown format \"%1\": use vcard4, vcard3 or csv")
                    .arg(name);
  }
  if (problem.isEmpty() && printingPdf && parser.isSet(options.layout) &&
      !IsPrintLayout(parser.value(options.layout)))
    problem = QCoreApplication::translate("CommandLine", "unknown layout \"%1\"; known are: %2")
                  .arg(parser.value(options.layout), PrintLayoutNames().join(u", "_s));
  // Up to here neither the database nor any output file has been touched, so a wrong command line
  // has no effects.
  if (!problem.isEmpty()) {
    print(stderr, u"brisvane: "_s + problem + u"\n"_s +
                      QCoreApplication::translate("CommandLine", "Try \"brisvane --help\".\n"));
    return kWrongUsage;
  }
  // Has to come before the data module is constructed, since that is where the database is chosen.
  data::setDatabaseOverride(parser.value(options.database));

  try {
    // The data module as a window start makes it, on the database of the
    // application folder (or of --database); but a missing database is an
    // error, never a new demo database that the work would then go to.
    TQuorinBRDataModule dataModule(QString(), TQuorinBRDataModule::MissingDatabase::Refuse);
    db::Connection& connection = *dataModule.ZConnectionMain;
    connection.Connect();
    // Every branch below assigns it; the start value merely keeps a branch added without an
    // assignment from reporting success.
    int status = kFailed;
    if (exporting)
      status = exportAddresses(connection, parser.value(options.exportFile), format);
    else if (importing)
      status = importAddresses(connection, parser.value(options.importFile), parser.isSet(options.shorten));
    else if (syncing)
      status = syncAccount(connection);
    else if (printingPdf)
      status = printAddresses(connection, parser.value(options.printPdf), parser.value(options.layout),
                              parser.isSet(options.find) ? std::optional<QString>(parser.value(options.find))
                                                         : std::nullopt);
    else
      status = setUpSyncAccount(connection, syncUrl, parser.value(options.syncUser),
                                parser.value(options.syncBook), parser.value(options.syncTrust));
    // Reached also when a worker returned a failure status. After an exception this line is
    // skipped, and the data module is destroyed while the stack unwinds.
    connection.Disconnect();
    return status;
  } catch (...) {
    // Catches everything, so no exception leaves the function and a script gets status 1 with one
    // message. The current exception exists only inside the handler and is read here.
    print(stderr, u"brisvane: "_s + platform::ExceptionMessage(std::current_exception()) + u'\n');
    return kFailed;
  }
}

// Reads QCoreApplication::arguments(), so the application object has to exist already. Options
// that only refine another one are refused instead of ignored, as a user who typed them expected
// work that a window start would not do.
std::optional<int> ApplyWindowOptions() {
  QCommandLineParser parser;
  Options options;
  options.addTo(parser);
  if (!parser.parse(QCoreApplication::arguments())) {
    print(stderr, u"brisvane: "_s + parser.errorText() + u'\n');
    return kWrongUsage;
  }
  if (!parser.positionalArguments().isEmpty() || parser.isSet(options.format) ||
      parser.isSet(options.shorten) || parser.isSet(options.syncUser) || parser.isSet(options.syncBook) ||
      parser.isSet(options.syncTrust) || parser.isSet(options.layout) || parser.isSet(options.find)) {
    print(stderr, QCoreApplication::translate(
                      "CommandLine",
                      "brisvane: --format, --shorten and file names belong to --export or --import, "
                      "--sync-user, --sync-book and --sync-trust to --sync-setup, --layout and --find "
                      "to --print-pdf.\n"));
    return kWrongUsage;
  }
  // Set only once the command line is accepted; callers have to run this before the data module
  // opens its database.
  data::setDatabaseOverride(parser.value(options.database));
  return std::nullopt;
}
