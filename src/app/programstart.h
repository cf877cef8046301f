#pragma once

#include <QString>

// Creates the data module and then the main window, runs the event loop until
// the main window is closed, and frees both. An error while either is created
// is shown in a box that says the program ends, and ends the program with a
// non-zero status before any window appears. `applicationFolder` empty: the
// executable's folder.
int RunProgram(const QString& applicationFolder = QString());
