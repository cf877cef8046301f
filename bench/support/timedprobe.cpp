// Measurements in a fresh process, apart from the figures that use them, so
// the program-level and the first-start figures need not reach each other.

#include "timedprobe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <stdexcept>

#include "benchmarks.h"

namespace bench {

double timedProbe(const Context& context, const QStringList& arguments, QByteArray* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer timer;
  timer.start();
  p.start(context.self, arguments);
  const bool finished = p.waitForFinished(-1);
  const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
  if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    throw std::runtime_error("The probe " + arguments.join(QLatin1Char(' ')).toStdString() + " failed.");
  }
  if (output) *output = p.readAllStandardOutput();
  return seconds;
}

}  // namespace bench
