#include "print/sheetdocuments.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <climits>
#include <cmath>

#include "print/addresssource.h"
#include "print/postaladdress.h"
#include "print/printfont.h"

using namespace Qt::StringLiterals;

namespace print {

namespace {

constexpr double kMmPerInch = 25.4;
// Text is laid out once, at the resolution of a good printer, and painted at
// any other the same: the preview marks the labels the print cuts, and a
// page looks alike on screen, on paper and in the PDF.
constexpr int kLayoutDpi = 1200;
// Below this a label can no longer be read; what still does not fit is cut.
constexpr double kMinimumPoints = 6;
constexpr double kStepPoints = 0.5;
constexpr double kLabelPoints = 10;
constexpr double kEnvelopePoints = 11;
constexpr double kSenderPoints = 7;
// Text never touches a label's edge, nor runs into the next label when the
// sheet lies a little askew in the printer.
constexpr double kLabelPaddingX = 2.5;
constexpr double kLabelPaddingY = 1.5;
const QString kEllipsis = u"…"_s;


// What fonts are measured on: an image that claims the layout's resolution.
const QPaintDevice& layoutDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(kLayoutDpi / kMmPerInch * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

// Lines set in a box: the size they got, each line as it is painted, and
// whether anything had to be cut. Lengths in millimetres.
struct FittedText {
  double points = 0;
  QStringList lines;
  double lineSpacing = 0;
  double ascent = 0;
  double height = 0;  // of all lines
  bool cut = false;
};

// Sets `lines` in `box` (mm) at `maxPoints`, smaller when they do not fit,
// down to the minimum size; what still does not fit is cut with an ellipsis:
// lines too long at the end, lines too many at the bottom.
FittedText fit(const QStringList& lines, QSizeF box, double maxPoints, double minPoints = kMinimumPoints) {
  const double pxPerMm = kLayoutDpi / kMmPerInch;
  const double width = box.width() * pxPerMm;
  const double height = box.height() * pxPerMm;
  FittedText out;
  for (double points = maxPoints;; points -= kStepPoints) {
    points = qMax(points, minPoints);
    const QFontMetricsF fm(printFont(points), &layoutDevice());
    const auto blockHeight = [&](qsizetype n) {
      return n <= 0 ? 0.0 : (n - 1) * fm.lineSpacing() + fm.height();
    };
    double widest = 0;
    for (const QString& line : lines) widest = qMax(widest, fm.horizontalAdvance(line));
    out.points = points;
    out.lineSpacing = fm.lineSpacing() / pxPerMm;
    out.ascent = fm.ascent() / pxPerMm;
    if (widest <= width && blockHeight(lines.size()) <= height) {
      out.lines = lines;
      out.height = blockHeight(lines.size()) / pxPerMm;
      return out;
    }
    if (points > minPoints) continue;

    out.cut = true;
    qsizetype room = 0;
    while (room < lines.size() && blockHeight(room + 1) <= height) ++room;
    for (qsizetype i = 0; i < room; ++i) {
      QString line = lines[i];
      if (i == room - 1 && room < lines.size()) {
        // The last line that has room says that more follows.
        line = fm.elidedText(line, Qt::ElideRight, qMax(0.0, width - fm.horizontalAdvance(kEllipsis)));
        if (!line.endsWith(kEllipsis)) line += kEllipsis;
      } else if (fm.horizontalAdvance(line) > width) {
        line = fm.elidedText(line, Qt::ElideRight, width);
      }
      out.lines.append(line);
    }
    out.height = blockHeight(room) / pxPerMm;
    return out;
  }
}

// Paints `text` with its top left corner at `topLeft` (mm) on the painter's
// device, in the device's own resolution.
void paintText(QPainter& painter, const FittedText& text, QPointF topLeft) {
  const QPaintDevice* device = painter.device();
  const double sx = device->logicalDpiX() / kMmPerInch;
  const double sy = device->logicalDpiY() / kMmPerInch;
  painter.save();
  painter.setFont(printFont(text.points));
  painter.setPen(Qt::black);
  double baseline = topLeft.y() + text.ascent;
  for (const QString& line : text.lines) {
    painter.drawText(QPointF(topLeft.x() * sx, baseline * sy), line);
    baseline += text.lineSpacing;
  }
  painter.restore();
}

QPageLayout layoutOfSize(const QPageSize& size, QPageLayout::Orientation orientation) {
  // No margins: the sheet's and the envelope's millimetres count from the
  // paper's corner.
  return QPageLayout(size, orientation, QMarginsF(), QPageLayout::Millimeter);
}

class LabelDocument : public PrintDocument {
 public:
  LabelDocument(std::unique_ptr<AddressSource> source, const PrintJob& job)
      : m_source(std::move(source)), m_job(job) {
    const int perSheet = qMax(0, m_job.sheet.labelsPerSheet());
    m_firstSlot = perSheet > 0 ? qBound(0, m_job.startLabel - 1, perSheet - 1) : 0;
  }

  QPageLayout pageLayout() const override {
    return layoutOfSize(QPageSize(m_job.sheet.page), QPageLayout::Portrait);
  }

  int pageCount() override {
    const qint64 perSheet = m_job.sheet.labelsPerSheet();
    const qint64 addresses = m_source->count();
    // No address, no page: an empty sheet is not worth printing.
    if (perSheet <= 0 || addresses <= 0) return 0;
    return int((m_firstSlot + addresses + perSheet - 1) / perSheet);
  }

  void paintPage(QPainter& painter, int page) override {
    for (const Label& label : labelsOn(page)) {
      const QRectF inner = innerRect(label.position);
      const double offset = (inner.height() - label.text.height) / 2;
      paintText(painter, label.text, QPointF(inner.left(), inner.top() + qMax(0.0, offset)));
    }
  }

  QList<int> cutLabels(int page) override {
    QList<int> out;
    for (const Label& label : labelsOn(page))
      if (label.text.cut) out.append(label.position);
    return out;
  }

 private:
  struct Label {
    int position = 0;
    FittedText text;
  };

  QRectF innerRect(int position) const {
    return m_job.sheet.labelRect(position).adjusted(kLabelPaddingX, kLabelPaddingY, -kLabelPaddingX,
                                                    -kLabelPaddingY);
  }

  // The labels of `page`, read and laid out once for the preview's marks and
  // its painting alike.
  const QList<Label>& labelsOn(int page) {
    if (page == m_laidOutPage) return m_laidOut;
    m_laidOut.clear();
    m_laidOutPage = page;
    if (page < 0 || page >= pageCount()) return m_laidOut;
    const qsizetype perSheet = m_job.sheet.labelsPerSheet();
    const int firstSlot = page == 0 ? m_firstSlot : 0;
    const qsizetype firstAddress = qsizetype(page) * perSheet - m_firstSlot + firstSlot;
    const qsizetype n = qMin(perSheet - firstSlot, m_source->count() - firstAddress);
    // An address deleted since the list was taken leaves its label to the
    // next one.
    const QList<exchange::AddressRecord> records = m_source->read(firstAddress, n);
    int position = firstSlot;
    for (const exchange::AddressRecord& record : records) {
      const QRectF inner = innerRect(position);
      m_laidOut.append(
          {position, fit(addressBlock(record, m_job.senderCountry), inner.size(), kLabelPoints)});
      ++position;
    }
    return m_laidOut;
  }

  std::unique_ptr<AddressSource> m_source;
  PrintJob m_job;
  int m_firstSlot = 0;
  int m_laidOutPage = -1;
  QList<Label> m_laidOut;
};

class EnvelopeDocument : public PrintDocument {
 public:
  EnvelopeDocument(std::unique_ptr<AddressSource> source, const PrintJob& job)
      : m_source(std::move(source)), m_job(job) {}

  QPageLayout pageLayout() const override {
    // Qt keeps page sizes upright; the envelope is the same paper turned.
    const QSizeF upright(m_job.envelope.size.height(), m_job.envelope.size.width());
    const QPageSize size(upright, QPageSize::Millimeter, m_job.envelope.name, QPageSize::ExactMatch);
    return layoutOfSize(size, QPageLayout::Landscape);
  }

  int pageCount() override { return int(qMin<qsizetype>(m_source->count(), INT_MAX)); }

  void paintPage(QPainter& painter, int page) override {
    if (page < 0 || page >= pageCount()) return;
    const QList<exchange::AddressRecord> records = m_source->read(page, 1);
    if (records.isEmpty()) return;  // deleted since the list was taken
    const Envelope& e = m_job.envelope;
    if (m_job.senderLine) {
      const QString sender = m_job.sender.simplified();
      if (!sender.isEmpty())
        paintText(painter, fit({sender}, e.senderLine.size(), kSenderPoints), e.senderLine.topLeft());
    }
    paintText(
        painter,
        fit(addressBlock(records.constFirst(), m_job.senderCountry), e.addressField.size(), kEnvelopePoints),
        e.addressField.topLeft());
  }

 private:
  std::unique_ptr<AddressSource> m_source;
  PrintJob m_job;
};

}  // namespace

std::unique_ptr<PrintDocument> makeLabelDocument(std::unique_ptr<AddressSource> source, const PrintJob& job) {
  return std::make_unique<LabelDocument>(std::move(source), job);
}

std::unique_ptr<PrintDocument> makeEnvelopeDocument(std::unique_ptr<AddressSource> source,
                                                    const PrintJob& job) {
  return std::make_unique<EnvelopeDocument>(std::move(source), job);
}

}  // namespace print
