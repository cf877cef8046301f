#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bench {

class Harness;

struct Context {
  QString clientDir;      // the build's client folder (a Firebird root)
  QString clientLibrary;  // the client library in it
  QString large;          // 1,000,000 addresses, 2,000,000 contacts
  QString small;          // 1,000 addresses, 2,000 contacts
  QString demo;           // what the program makes on its first start
  QString workDir;        // scratch space, removed afterwards
  QString self;           // this executable, for probes in a fresh process
  bool qtDriver = true;   // compare with Qt's QIBASE driver
};

// Each runs its repetitions and records figure and reference side by side.
void runFullFetch(const Context& context, Harness& harness);
void runMemory(const Context& context, Harness& harness);
void runFirstScreen(const Context& context, Harness& harness);
void runMasterStep(const Context& context, Harness& harness);
void runPostRefresh(const Context& context, Harness& harness);
void runFirstStart(const Context& context, Harness& harness);
// Needs a QApplication (offscreen will do).
void runGrid(const Context& context, Harness& harness);

// The program as a user meets it, large against the demo database.
void runLaunch(const Context& context, Harness& harness);
// `name`: post-last, post-contact, insert or step.
void runUserAction(const QString& name, const Context& context, Harness& harness);
void runPeakMemory(const Context& context, Harness& harness);
// Find and sort; `name`: find, find-words, find-phone, sort, cancel or latency. Needs an application object.
void runFindAndSort(const QString& name, const Context& context, Harness& harness);

// Import and export: vCard export against the datasets' full fetch, import
// against the generator's prepared inserts, and the export's resident growth.
void runExport(const Context& context, Harness& harness);
void runImport(const Context& context, Harness& harness);
void runExportMemory(const Context& context, Harness& harness);
int exportMemoryProbe(const QString& database, const Context& context);
// Peak resident growth while hostile files are read for an import (one line
// of 256 MiB, a CSV of endless columns, an open quote, zero bytes, a pipe),
// each in a fresh process, against a budget of 200 MiB.
void runImportMemory(const Context& context, Harness& harness);
int importMemoryProbe(const QString& path);

// Printing: a list of 100,000 addresses to a PDF against the vCard export of
// the same addresses, and its peak resident growth in a fresh process against
// a budget of 200 MiB. Needs an application object (fonts).
void runPrint(const Context& context, Harness& harness);
int printMemoryProbe(const QString& database, const Context& context);

// Finding duplicates among the large database's addresses as the window
// does: time and peak resident growth in a fresh process, against budgets of
// 30 s and 256 MiB.
void runDuplicates(const Context& context, Harness& harness);
int duplicatesProbe(const QString& database, const Context& context);

// Full fetch, first screen and post + refresh through a Firebird server of the
// run's own on loopback, each against the same on the embedded engine, on the
// large database, which the two open in turn. BRISVANE_BENCH_SERVER_CONFIG
// adds lines to the server's firebird.conf, separated by ';'.
void runServer(const Context& context, Harness& harness);

// Round trips per action through a Firebird server of the run's own (start
// until idle, a master step, an edit posted by a step, a refresh, on the demo
// database), and the wall time of start, step and post when a relay holds
// each round trip for 20 ms; each against its goal. Needs an application
// object.
void runRoundTrips(const Context& context, Harness& harness);
QByteArray serverConfiguration();

// Sync with a CardDAV server of the run's own (Radicale): a first sync of
// 10,000 cards down into an empty database against the import of the same
// cards from a file; an incremental sync of one changed card among them
// against the sync of a one-card address book, with its HTTP requests; and
// the first sync's peak resident growth against a budget of 50 MiB.
// One server and its cards serve all three; `memory` needs this executable
// for a probe in a fresh process.
void runSync(const Context& context, Harness& harness, bool memory = true, int cards = 10000);
int syncMemoryProbe(const QString& database, const Context& context);

// A measurement that needs a process of its own (memory, a start); prints its
// result on standard output and returns the exit code. `argument` is a
// database file or an application folder, as the kind needs.
int runProbe(const QString& kind, const QString& argument, const Context& context);
// The probes of the program-level figures; -1 for a kind they do not know.
int runProgramProbe(const QString& kind, const QString& argument, const Context& context);
// The data module's creation on the application folder `folder`, as on a
// first start.
int firstStartProbe(const QString& folder);

}  // namespace bench
