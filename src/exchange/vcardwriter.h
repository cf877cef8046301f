#pragma once

#include <QByteArray>

#include "exchange/addressrecord.h"

namespace exchange {

enum class VCardVersion { V3, V4 };

// One vCard for an address: CRLF line ends, lines folded at 75 octets without
// splitting a UTF-8 character, values escaped. Appended to `out`.
void appendVCard(QByteArray& out, const AddressRecord& record, VCardVersion version);

// One content line, folded, with its CRLF; for tests of the folding alone.
void appendFoldedLine(QByteArray& out, QByteArrayView line);
// A text value escaped for a content line (backslash, comma, semicolon, line break).
QString escapeText(const QString& value);

}  // namespace exchange
