// The CSV reader on any bytes, after the import's own detection (vCard or CSV,
// encoding, separator, header mapping), and under each encoding a user may
// choose instead.
#include <cstddef>
#include <cstdint>

#include "exchange/formaterror.h"
#include "exchange/importfile.h"

namespace {

void readAll(const QByteArray& bytes, exchange::TextEncoding encoding) {
  try {
    exchange::ImportFile file(bytes, encoding);  // reads the header
    (void)file.preview(5);
    while (file.next()) {
    }
    (void)file.ignored();
  } catch (const exchange::FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  using exchange::TextEncoding;
  for (TextEncoding e : {TextEncoding::Automatic, TextEncoding::Utf8, TextEncoding::Windows1252,
                         TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
    readAll(bytes, e);
    if (size > 4096) break;  // the other encodings only for small inputs, to keep the pace up
  }
  return 0;
}
