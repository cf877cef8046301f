#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` to a new file beside `path` that then takes the name, whole
// or not at all. Whatever stood at `path` is replaced, never written through:
// a link someone planted under that name points nowhere afterwards, while the
// file it pointed to stays as it was. Throws std::runtime_error naming `path`
// and the reason; `what` says what the file is ("The job script").
void writeOwnFile(const QString& path, const QByteArray& bytes, const QString& what);

}  // namespace platform
