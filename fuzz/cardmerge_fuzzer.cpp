// A server's card on any bytes, merged with a local edit: the card is read or
// refused with a FormatError, and a card that is read takes the edit — the
// merged text reads again, with the new surname and the contact added — and
// never crashes, hangs or reads out of bounds.
#include <cstddef>
#include <cstdint>

#include "exchange/formaterror.h"
#include "sync/cardtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray card(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  exchange::AddressRecord before;
  try {
    before = carddav::recordOfCard(card);
  } catch (const exchange::FormatError&) {
    return 0;
  }
  exchange::AddressRecord after = before;
  after[exchange::Column::Surname] = QStringLiteral("Groß-Änderung");
  after.contacts.append({QStringLiteral("Email"), QStringLiteral("neu@example.org"), QString()});
  const QByteArray merged = carddav::mergeIntoCard(card, before, after);
  exchange::AddressRecord again;
  try {
    again = carddav::recordOfCard(merged);
  } catch (const exchange::FormatError&) {
    __builtin_trap();  // a card that was read must read again after the merge
  }
  if (again.text(exchange::Column::Surname) != QStringLiteral("Groß-Änderung")) __builtin_trap();
  return 0;
}
