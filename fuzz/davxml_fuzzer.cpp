// A server's WebDAV answers on any bytes: parsed within the limits, or refused
// with a SyncError; never a crash, a hang, an entity expanded or a read out of
// bounds.
#include <cstddef>
#include <cstdint>

#include "sync/davxml.h"
#include "sync/syncerror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  carddav::davxml::Limits limits;
  limits.maxElements = 100000;
  try {
    const carddav::davxml::Multistatus m =
        carddav::davxml::parseMultistatus(xml, QUrl(QStringLiteral("https://dav.example.org/anna/contacts/")), limits);
    for (const carddav::davxml::Response& r : m.responses) {
      if (r.href.size() > limits.maxText) __builtin_trap();
    }
  } catch (const carddav::SyncError&) {
  }
  carddav::davxml::namesPrecondition(xml, QStringLiteral("valid-sync-token"));
  return 0;
}
