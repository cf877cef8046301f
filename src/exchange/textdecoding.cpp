/*
 * Turns the raw octets of a card's value into text. Quoted-printable maps octets to octets, so it
 * has to be undone before decodeCharset makes characters of them. When no character set is named,
 * the validity check decides between UTF-8 and Windows-1252.
 */
#include "exchange/textdecoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace exchange {

bool isValidUtf8(QByteArrayView bytes) {
  // Most lines are plain ASCII; they need no decoder.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return true;
  // Stateless makes a sequence cut off at the end an error, instead of a state waiting for more
  // input.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // The decoder call is lazy: the conversion runs when its result becomes a QString, so hasError()
  // depends on s being built.
  const QString s = decoder(bytes);
  return !decoder.hasError();
}

QString fromWindows1252(QByteArrayView bytes) {
  // 0x80..0x9F differ from Latin-1; undefined positions stay as their control codes.
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  QString out(bytes.size(), Qt::Uninitialized);
  QChar* d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // One byte gives exactly one UTF-16 unit, so this fills the whole uninitialized string; 0x80
    // takes high[0], the euro sign.
    d[i] = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
  }
  return out;
}

QByteArray decodeQuotedPrintable(QByteArrayView bytes) {
  QByteArray out;
  out.reserve(bytes.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // An "=" without two hex digits after it stays as written, as does "=4" at the very end.
    // "=C3=A9" becomes two octets that only together make one UTF-8 character.
    if (bytes[i] == '=' && i + 2 < bytes.size()) {
      const int h = hex(bytes[i + 1]);
      const int l = hex(bytes[i + 2]);
      if (h >= 0 && l >= 0) {
        out.append(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.append(bytes[i]);
  }
  return out;
}

QString decodeCharset(QByteArrayView bytes, const QByteArray& charset) {
  const QByteArray cs = charset.toUpper();
  if (cs == "ISO-8859-1" || cs == "LATIN1" || cs == "ISO8859-1") return QString::fromLatin1(bytes);
  if (cs == "WINDOWS-1252" || cs == "CP1252") return fromWindows1252(bytes);
  // The guess is made only when no character set is named; a name not listed above is read as
  // UTF-8.
  if (cs.isEmpty() && !isValidUtf8(bytes)) return fromWindows1252(bytes);
  return QString::fromUtf8(bytes);
}

}  // namespace exchange
