#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace testsupport {

// A PDF as an independent reader sees it: poppler's `pdftotext -bbox-layout`
// gives each page's size and each word with its box, in points from the
// page's top left corner.
struct PdfWord {
  int page = 0;  // 0-based
  QRectF box;
  QString text;
};

struct PdfText {
  QList<QSizeF> pages;  // each page's size in points
  QList<PdfWord> words;

  // The words of one page, in reading order.
  QList<PdfWord> wordsOn(int page) const;
  // Every word of the document (or of one page) joined by single blanks.
  QString text() const;
  QString textOn(int page) const;
};

// Reads `pdf` with pdftotext; fails the running test (QFAIL-like, through
// QTest::qFail) and returns an empty result when poppler is missing or
// cannot read the file.
PdfText readPdf(const QString& pdf);

// Millimetres to PDF points.
constexpr double mmToPt(double mm) { return mm * 72.0 / 25.4; }

}  // namespace testsupport
