// The vCard reader on any bytes: it reads cards or refuses the file with a
// FormatError, and never crashes, hangs or reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "exchange/formaterror.h"
#include "exchange/vcardreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exchange::VCardReader reader(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  try {
    while (reader.next()) {
    }
  } catch (const exchange::FormatError&) {
  }
  return 0;
}
