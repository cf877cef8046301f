#include "data/sqlscripts.h"

#include <QFile>
#include <stdexcept>

// The resource lives in a static library; without an explicit reference the
// linker would drop it.
static void initScriptsResource() {
  static const bool done = [] {
    Q_INIT_RESOURCE(scripts);
    return true;
  }();
  Q_UNUSED(done);
}

namespace data {

QStringList loadScriptLines(const QString& resourcePath) {
  initScriptsResource();
  QFile file(resourcePath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read the script " + resourcePath.toStdString());
  }
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // Every line ends in a line feed, so the split leaves one empty piece behind.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace data
