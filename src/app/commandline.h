#pragma once

#include <optional>

// The command line: import and export without a window, help and version, and
// a database file for this run.

// True when the arguments ask for work without a window (import, export, help,
// version), which must then run before any window system is touched.
bool CommandLineWithoutWindow(int argc, char* argv[]);

// Runs that work with a core application of its own and returns the exit
// status: 0 on success, 1 when the work failed, 2 for a wrong command line.
// One line reports on standard output; errors go to standard error.
int RunCommandLine(int argc, char* argv[]);

// For a window start: applies --database. Returns an exit status when the
// command line is wrong (the message is on standard error), none to go on.
std::optional<int> ApplyWindowOptions();
