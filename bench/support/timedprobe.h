#pragma once

#include <QByteArray>
#include <QStringList>

namespace bench {

struct Context;

// Runs this executable with `arguments` as a fresh process and returns the
// seconds from its start to its end; its standard output goes to `output`.
// Throws when the probe fails.
double timedProbe(const Context& context, const QStringList& arguments, QByteArray* output = nullptr);

}  // namespace bench
