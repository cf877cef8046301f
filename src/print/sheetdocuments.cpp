#include "print/sheetdocuments.h"

// Stand-ins until the sheets and envelopes are written, so that the library
// links; they give no document.
namespace print {
std::unique_ptr<PrintDocument> makeLabelDocument(std::unique_ptr<AddressSource>, const PrintJob&) {
  return nullptr;
}
std::unique_ptr<PrintDocument> makeEnvelopeDocument(std::unique_ptr<AddressSource>, const PrintJob&) {
  return nullptr;
}
}  // namespace print
