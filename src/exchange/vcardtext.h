#pragma once

#include <QString>
#include <QStringList>

namespace exchange {

// A vCard text value's components split at an unescaped `separator`, escapes
// kept, so that a component can be split again (N's prefixes) before its
// escapes are undone once. Every reader of card text splits the same way, so
// what one takes from a line another finds there again.
QStringList splitComponents(const QString& value, QChar separator);

// A text value with its escapes undone: \n and \N as a line break, \\ \, \; \:
// as the character; any other backslash stays as it stands.
QString unescapeText(const QString& value);

// Components split at an unescaped `separator`, escapes undone.
QStringList splitEscaped(const QString& value, QChar separator);

}  // namespace exchange
