#pragma once

#include <QString>
#include <QStringList>

namespace data {

// The schema-and-seed script (StrHolder1) and the trigger script (StrHolder2).
inline constexpr char strHolder1Path[] = ":/scripts/strholder1.sql";
inline constexpr char strHolder2Path[] = ":/scripts/strholder2.sql";

// The lines of a compiled-in script exactly as stored: trailing blanks and tabs
// kept, no line-ending conversion. Throws std::runtime_error when the resource
// does not exist.
QStringList loadScriptLines(const QString& resourcePath);

}  // namespace data
