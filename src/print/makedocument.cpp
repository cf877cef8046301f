// makeDocument (declared in printdocument.h) lives apart from the writer:
// the documents it makes build on PrintDocument, so the unit that defines
// PrintDocument's tools must not reach back to them.
#include "print/addresssource.h"
#include "print/listdocument.h"
#include "print/printdocument.h"
#include "print/sheetdocuments.h"

namespace print {

std::unique_ptr<PrintDocument> makeDocument(db::Connection& connection, QList<qint64> ids,
                                            const PrintJob& job) {
  auto source = std::make_unique<AddressSource>(connection, std::move(ids));
  switch (job.layout) {
    case Layout::Labels:
      return makeLabelDocument(std::move(source), job);
    case Layout::Envelope:
      return makeEnvelopeDocument(std::move(source), job);
    case Layout::List:
      break;
  }
  return makeListDocument(std::move(source), job);
}

}  // namespace print
