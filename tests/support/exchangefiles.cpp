/*
 * Supplies sample files and reads written ones back through Python scripts that print JSON. The
 * overload for bytes saves them and passes the path to the other one. Failures go to qFatal, so
 * callers have no error to handle.
 */
#include "exchangefiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QtGlobal>

namespace testsupport {

QByteArray fixture(const QString& name) {
  QFile f(QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/") + name);
  if (!f.open(QIODevice::ReadOnly)) qFatal("fixture %s missing", qPrintable(name));
  return f.readAll();
}

QJsonArray readWithPython(const QString& script, const QString& path) {
  // The system's interpreter, which has the distribution's vobject.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                             ? QStringLiteral("/usr/bin/python3")
                             : QStringLiteral("python3");
  QProcess p;
  p.start(python, {QStringLiteral(BRISVANE_EXCHANGE_SCRIPTS "/") + script, path});
  // A script that cannot start, or runs past 60000 ms, makes waitForFinished return false.
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    qFatal("python3 %s failed: %s", qPrintable(script), p.readAllStandardError().constData());
  // Output that is not a JSON array gives an empty array.
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray readWithPython(const QString& script, const QByteArray& bytes, const QString& folder) {
  const QString path = folder + QStringLiteral("/read-back");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  // Closing flushes buffered bytes, so the interpreter finds the whole file.
  f.close();
  return readWithPython(script, path);
}

}  // namespace testsupport
