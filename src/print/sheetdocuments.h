#pragma once

#include <memory>

#include "print/printdocument.h"

namespace print {

class AddressSource;

// One label per address on sheets of job.sheet, the first sheet starting at
// job.startLabel.
std::unique_ptr<PrintDocument> makeLabelDocument(std::unique_ptr<AddressSource> source,
                                                 const PrintJob& job);
// One envelope per address, of job.envelope.
std::unique_ptr<PrintDocument> makeEnvelopeDocument(std::unique_ptr<AddressSource> source,
                                                    const PrintJob& job);

}  // namespace print
