#pragma once

#include <QtGlobal>

namespace bench {

// The process's resident set in bytes, from /proc/self/statm; -1 where the
// system has no such file.
qint64 residentBytes();

}  // namespace bench
