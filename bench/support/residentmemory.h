#pragma once

#include <QtGlobal>

namespace bench {

// The process's resident set in bytes, from /proc/self/statm; -1 where the
// system has no such file.
qint64 residentBytes();

// The highest resident set since the process started or since the last
// resetPeakResident(), from /proc/self/status; -1 where there is none.
qint64 peakResidentBytes();
// Lets the peak start again from the present resident set (Linux 4.0 and later).
void resetPeakResident();

}  // namespace bench
