#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace testsupport {

// The bytes of a sample file of tests/exchange/fixtures, as other programs
// write them; a missing one ends the test run.
QByteArray fixture(const QString& name);

// What an independent reader finds in a written file: `script` is
// tests/exchange/readcsv.py (Python's csv module) or readvcards.py (vobject),
// run by the system's interpreter; a failing run ends the test run.
QJsonArray readWithPython(const QString& script, const QString& path);
// The same for bytes, first written to a file in `folder`.
QJsonArray readWithPython(const QString& script, const QByteArray& bytes, const QString& folder);

}  // namespace testsupport
