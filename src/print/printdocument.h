#pragma once

#include <QList>
#include <QPageLayout>
#include <functional>
#include <memory>

#include "print/printjob.h"

class QPainter;
class QPagedPaintDevice;

namespace db {
class Connection;
}

namespace print {

// Addresses laid out on pages. The addresses are named by their ADRESSIDs, in
// the order they are printed; their rows are read from the database only for
// the pages being laid out or painted, so a document of 100,000 addresses
// holds its page breaks, not its rows.
class PrintDocument {
 public:
  virtual ~PrintDocument() = default;

  // The pages' size and orientation (the printer is set to it).
  virtual QPageLayout pageLayout() const = 0;
  // How many pages the document has. The list lays out every page to know it
  // (once; the answer is kept); labels and envelopes count.
  virtual int pageCount() = 0;
  // Laying out in steps, for the preview, which shows the first page before
  // a long list is counted: `layOutMore(pages)` lays out up to `pages` more
  // pages and returns false once every page is known. Labels and envelopes
  // count at once, so they are always complete.
  virtual bool layOutMore(int pages) { Q_UNUSED(pages); return false; }
  // Pages laid out so far (all of them once `complete()`).
  virtual int pagesKnown() { return pageCount(); }
  virtual bool complete() const { return true; }
  // Paints page `page` (0-based) on `painter`, whose device is a page of
  // `pageLayout()` (a printer, a PDF writer or an image for the preview), in
  // the device's own resolution.
  virtual void paintPage(QPainter& painter, int page) = 0;
  // Labels on `page` whose text had to be cut (the preview marks them);
  // 0-based positions on the sheet.
  virtual QList<int> cutLabels(int page) { Q_UNUSED(page); return {}; }
};

// The document for `job` over the addresses `ids` (read on `connection`,
// which must outlive the document).
std::unique_ptr<PrintDocument> makeDocument(db::Connection& connection, QList<qint64> ids,
                                            const PrintJob& job);

// Every address's ADRESSID in key order: what is printed when no find is
// active.
QList<qint64> allAddressIds(db::Connection& connection);

// Writes every page of `document` to a PDF at `path` (fonts embedded).
// `progress(page, pages)` is called after each page; it returns false to
// stop, which removes the unfinished file and returns false. Throws
// std::runtime_error naming the file when it cannot be written; a file that
// was there before is only replaced once the new one is complete.
bool writePdf(PrintDocument& document, const QString& path,
              const std::function<bool(int page, int pages)>& progress = {});

}  // namespace print
