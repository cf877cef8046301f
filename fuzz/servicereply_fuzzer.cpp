// Feeds arbitrary bytes to the reader of the service manager's answers, as a
// broken or hostile server could send them. The input is copied into a buffer
// of exactly its size, so any read past it is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/servicereply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> reply(data, data + size);
  try {
    const db::ServiceReply parsed = db::parseServiceReply(reply.data(), reply.size());
    // Whatever was taken must lie inside the reply.
    std::size_t taken = static_cast<std::size_t>(parsed.data.size());
    for (const QByteArray& line : parsed.lines) taken += static_cast<std::size_t>(line.size());
    if (taken > size) __builtin_trap();
  } catch (const db::ServiceReplyError&) {
    // A refused reply is the expected outcome for most inputs.
  }
  return 0;
}
