#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

bool isValidUtf8(QByteArrayView bytes);
QString fromWindows1252(QByteArrayView bytes);
// Quoted-printable as vCard 2.1 writes it: =XX is one octet; soft breaks are
// already gone when the folded lines were joined.
QByteArray decodeQuotedPrintable(QByteArrayView bytes);
// Text in the character set a vCard 2.1 CHARSET names; without one UTF-8 when it
// is valid UTF-8 and Windows-1252 otherwise, which is what older programs write.
QString decodeCharset(QByteArrayView bytes, const QByteArray& charset);

}  // namespace exchange
