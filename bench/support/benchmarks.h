#pragma once

#include <QString>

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

// A measurement that needs a process of its own (memory); prints its result
// on standard output and returns the exit code.
int runProbe(const QString& kind, const QString& database, const Context& context);

}  // namespace bench
