#pragma once

#include <memory>

#include "print/printdocument.h"

namespace print {

class AddressSource;

// The addresses as a list: the grid's columns, the contacts below each
// address or in a column, a header with title and date, "Page n of m" below.
std::unique_ptr<PrintDocument> makeListDocument(std::unique_ptr<AddressSource> source,
                                                const PrintJob& job);

}  // namespace print
