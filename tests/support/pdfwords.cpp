/*
 * Turns a PDF into page sizes and positioned words by letting pdftotext write an HTML file into a
 * temporary folder and parsing that as XML. readPdf() fills a PdfText, whose methods then filter
 * or join the words without sorting them, so the order is that of the tool's output.
 */
#include "pdfwords.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace testsupport {

QList<PdfWord> PdfText::wordsOn(int page) const {
  QList<PdfWord> out;
  for (const PdfWord& w : words)
    if (w.page == page) out.append(w);
  return out;
}

QString PdfText::text() const {
  QStringList parts;
  for (const PdfWord& w : words) parts.append(w.text);
  return parts.join(QLatin1Char(' '));
}

QString PdfText::textOn(int page) const {
  QStringList parts;
  for (const PdfWord& w : words)
    if (w.page == page) parts.append(w.text);
  return parts.join(QLatin1Char(' '));
}

PdfText readPdf(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (tool.isEmpty()) {
    // qFail only records the failure and does not leave the function, hence the explicit return
    // after it.
    QTest::qFail("pdftotext (poppler-utils) is not installed", __FILE__, __LINE__);
    return {};
  }
  QTemporaryDir dir;
  const QString html = dir.filePath(QStringLiteral("words.html"));
  QProcess p;
  p.start(tool, {QStringLiteral("-bbox-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, html});
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    const QByteArray why = "pdftotext could not read " + pdf.toUtf8() + ": " + p.readAllStandardError();
    QTest::qFail(why.constData(), __FILE__, __LINE__);
    return {};
  }
  QFile file(html);
  if (!file.open(QIODevice::ReadOnly)) {
    QTest::qFail("pdftotext wrote nothing", __FILE__, __LINE__);
    return {};
  }
  PdfText out;
  QXmlStreamReader xml(&file);
  // Starts at -1 so that the first page element makes it 0, the index of that page's size in
  // `pages`.
  int page = -1;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto a = xml.attributes();
    if (xml.name() == QLatin1String("page")) {
      ++page;
      out.pages.append(QSizeF(a.value(QLatin1String("width")).toDouble(),
                              a.value(QLatin1String("height")).toDouble()));
    } else if (xml.name() == QLatin1String("word")) {
      PdfWord w;
      w.page = page;
      const double x0 = a.value(QLatin1String("xMin")).toDouble();
      const double y0 = a.value(QLatin1String("yMin")).toDouble();
      const double x1 = a.value(QLatin1String("xMax")).toDouble();
      const double y1 = a.value(QLatin1String("yMax")).toDouble();
      w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
      // Reads on to the word's end tag, so the loop continues with whatever follows the word.
      w.text = xml.readElementText();
      out.words.append(w);
    }
  }
  // Broken XML fails the test, but the pages and words read up to that point are still returned.
  if (xml.hasError()) QTest::qFail(qPrintable(QStringLiteral("pdftotext's words: ") + xml.errorString()), __FILE__, __LINE__);
  return out;
}

}  // namespace testsupport
