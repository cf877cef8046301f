#include "print/listdocument.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "exchange/addressrecord.h"
#include "print/addresssource.h"
#include "print/printfont.h"

using namespace Qt::StringLiterals;

namespace print {

namespace {

// Pages are laid out in units of a fixed resolution, whatever device paints
// them later, so that the page breaks counted once hold for the printer, the
// PDF and the preview alike; painting scales to the device.
constexpr double kDpi = 1200;
constexpr double mm(double v) { return v * kDpi / 25.4; }
constexpr double pt(double v) { return v * kDpi / 72; }

constexpr double kMarginSide = mm(15);
constexpr double kMarginTop = mm(12);
constexpr double kMarginBottom = mm(12);
constexpr double kGap = mm(2);       // between columns
constexpr double kRowPad = mm(0.8);  // above and below a row
constexpr double kIndent = mm(6);    // contacts below their address
// More columns than this turn the page sideways, so that each keeps a width
// a surname fits in.
constexpr int kPortraitColumns = 6;
// Addresses read at once while counting pages.
constexpr qsizetype kChunk = 200;

const QPaintDevice& referenceDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    return image;
  }();
  return device;
}

QFont font(double points, bool bold = false) { return printFont(points, bold); }

// A font with the metrics of the reference device.
struct Face {
  explicit Face(const QFont& f) : font(f), metrics(f, &referenceDevice()) {}

  // Whether `text` surely fits on one line of `width`. Most values are short
  // Latin text: their characters' advances, kept once each, answer without
  // shaping the text, which would otherwise take a good part of counting
  // 100,000 addresses' pages. A sum near the width, or any other script, is
  // shaped.
  bool fits(const QString& text, double width) const {
    double sum = 0;
    for (const QChar c : text) {
      if (c.unicode() >= 0x300 || c == QChar::LineSeparator) return metrics.horizontalAdvance(text) <= width;
      double& advance = advances[c.unicode()];
      if (advance == 0) advance = metrics.horizontalAdvance(c);
      sum += advance;
    }
    return sum <= width * 0.97 || metrics.horizontalAdvance(text) <= width;
  }

  QFont font;
  QFontMetricsF metrics;
  mutable std::array<double, 0x300> advances{};
  mutable QFont deviceFont;
  mutable double deviceDpi = 0;
};

// Sets `text` in `width`, wrapping at word boundaries and, for a word wider
// than the column, anywhere, so that nothing is clipped. Lines are a fixed
// pitch apart, so the height counted without painting is the height painted.
// Paints at `at` when given a painter; returns the height.
double setText(const QString& text, const Face& face, double width, QPainter* painter = nullptr,
               QPointF at = {}) {
  const double pitch = face.metrics.lineSpacing();
  if (text.isEmpty()) return pitch;
  // A row written by another program may hold control characters; they
  // would print as boxes or move the pen.
  QString t = exchange::cleanValue(text);
  t.replace(u'\n', QChar::LineSeparator);
  const bool oneLine = !t.contains(QChar::LineSeparator) && face.fits(t, width);
  if (oneLine && !painter) return pitch;
  if (oneLine) {
    // One line needs no layout: drawn straight, in the font the painter's
    // device gives the same size under the painter's scale.
    const double dpi = painter->device()->logicalDpiY();
    if (face.deviceDpi != dpi) {
      face.deviceFont = face.font;
      face.deviceFont.setPointSizeF(face.font.pointSizeF() * kDpi / dpi);
      face.deviceDpi = dpi;
    }
    painter->setFont(face.deviceFont);
    painter->drawText(QPointF(at.x(), at.y() + face.metrics.ascent()), t);
    return pitch;
  }
  QTextLayout layout(t, face.font, &referenceDevice());
  QTextOption option;
  option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, lines * pitch));
    ++lines;
  }
  layout.endLayout();
  if (painter) layout.draw(painter, at);
  return std::max(lines, 1) * pitch;
}

QString contactLine(const exchange::Contact& c) {
  QStringList content;
  if (!c.content1.trimmed().isEmpty()) content << c.content1.trimmed();
  if (!c.content2.trimmed().isEmpty()) content << c.content2.trimmed();
  const QString joined = content.join(u' ');
  if (c.title.trimmed().isEmpty()) return joined;
  return c.title.trimmed() + u": "_s + joined;
}

// Where a page begins: the position in the address list and, for an address
// too tall for a page of its own, the band of it the page starts with.
struct PageStart {
  qsizetype position = 0;
  int band = 0;
};

class ListDocument : public PrintDocument {
 public:
  ListDocument(std::unique_ptr<AddressSource> source, const PrintJob& job);

  QPageLayout pageLayout() const override { return m_layout; }
  int pageCount() override;
  void paintPage(QPainter& painter, int page) override;
  bool layOutMore(int pages) override;
  int pagesKnown() override;
  bool complete() const override { return m_counted; }

 private:
  struct Cell {
    double left = 0;
    double width = 0;
  };

  // An address is printed as bands: its columns first, then one band per
  // contact (below it, or beside it in the last column). A page breaks
  // between addresses, and between bands only for an address taller than a
  // page.
  int bandCount(const exchange::AddressRecord& r) const;
  double band(const exchange::AddressRecord& r, int k, QPainter* painter = nullptr, double y = 0) const;
  QString value(const exchange::AddressRecord& r, int column) const;
  void paintFrame(QPainter& painter, int page) const;
  // Lays out the next chunk of addresses; false when none was left.
  bool layOutChunk();
  // Lays out until page `page`'s end is known (or every page is).
  void layOutThrough(int page);
  // The records at [from, to) with the positions they stand at (deleted ones
  // are missing).
  std::vector<std::pair<qsizetype, exchange::AddressRecord>> readRange(qsizetype from, qsizetype to);

  std::unique_ptr<AddressSource> m_source;
  PrintJob m_job;
  QPageLayout m_layout;
  double m_width = 0;   // the page, in layout units
  double m_height = 0;
  double m_bodyTop = 0;  // below the header and the captions
  double m_bodyBottom = 0;
  double m_titleWidth = 0;  // the date takes the rest of the line
  double m_captionsTop = 0;
  std::vector<int> m_fields;  // per column: an exchange::Column, or -1 for none
  std::vector<Cell> m_cells;  // the job's columns, then the contacts' when in a column
  Face m_title{font(12, true)};
  Face m_caption{font(8.5, true)};
  Face m_body{font(9)};
  Face m_contact{font(8)};
  Face m_footer{font(8)};
  // Layout goes on from where it stopped: the next address to place, the
  // height used on the page begun last, and whether one was begun.
  bool m_counted = false;
  qsizetype m_next = 0;
  double m_used = 0;
  bool m_open = false;
  std::vector<PageStart> m_pages;
};

ListDocument::ListDocument(std::unique_ptr<AddressSource> source, const PrintJob& job)
    : m_source(std::move(source)), m_job(job) {
  const qsizetype columns = m_job.columns.size() + (m_job.contactsInColumn ? 1 : 0);
  const auto orientation = columns > kPortraitColumns ? QPageLayout::Landscape : QPageLayout::Portrait;
  // The margins are the document's own, inside the page: a device paints the
  // whole page from its corner.
  m_layout = QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  const QRectF page = m_layout.fullRect(QPageLayout::Point);
  m_width = page.width() * kDpi / 72;
  m_height = page.height() * kDpi / 72;

  for (const ListColumn& c : m_job.columns) {
    int field = -1;
    for (int k = 0; k < exchange::kColumnCount; ++k) {
      if (exchange::columnName(exchange::Column(k)).compare(c.field, Qt::CaseInsensitive) == 0) field = k;
    }
    m_fields.push_back(field);
  }
  // Widths are shares of the line; the contacts' column takes twice an
  // average one, so that "Email: name@host" mostly keeps to one line.
  std::vector<double> shares;
  for (const ListColumn& c : m_job.columns) shares.push_back(c.width > 0 ? c.width : 0);
  double sum = 0;
  for (double s : shares) sum += s;
  if (sum <= 0) {
    std::fill(shares.begin(), shares.end(), 1.0);
    sum = double(shares.size());
  }
  if (m_job.contactsInColumn) {
    const double average = shares.empty() ? 1.0 : sum / double(shares.size());
    shares.push_back(average * 2);
    sum += average * 2;
  }
  const double line = m_width - 2 * kMarginSide;
  const double usable = line - kGap * double(std::max<qsizetype>(qsizetype(shares.size()) - 1, 0));
  // Each column keeps a few millimetres; the others give up what that takes.
  std::vector<double> widths;
  double total = 0;
  for (double s : shares) total += widths.emplace_back(std::max(usable * s / sum, mm(5)));
  const double fit = total > usable && total > 0 ? usable / total : 1.0;
  double left = kMarginSide;
  for (double w : widths) {
    m_cells.push_back({left, w * fit});
    left += w * fit + kGap;
  }

  double captions = 0;
  for (qsizetype i = 0; i < m_job.columns.size(); ++i)
    captions = std::max(captions, setText(m_job.columns[i].caption, m_caption, m_cells[size_t(i)].width));
  if (m_job.contactsInColumn)
    captions = std::max(captions, setText(QCoreApplication::translate("PrintList", "Contacts"), m_caption,
                                          m_cells.back().width));
  // A long title wraps like any value; the captions go below it.
  m_titleWidth = line * 0.7;
  m_captionsTop = kMarginTop + setText(m_job.title, m_title, m_titleWidth) + mm(3);
  m_bodyTop = m_captionsTop + captions + mm(1.5);
  m_bodyBottom = m_height - kMarginBottom - m_footer.metrics.lineSpacing() - mm(3);
}

QString ListDocument::value(const exchange::AddressRecord& r, int column) const {
  const int field = m_fields[size_t(column)];
  if (field >= 0) return r.text(exchange::Column(field));
  if (m_job.columns[column].field.compare(u"ADRESSID"_s, Qt::CaseInsensitive) == 0 && r.id)
    return QString::number(*r.id);
  return {};
}

int ListDocument::bandCount(const exchange::AddressRecord& r) const {
  const int contacts = int(r.contacts.size());
  return m_job.contactsInColumn ? std::max(contacts, 1) : 1 + contacts;
}

double ListDocument::band(const exchange::AddressRecord& r, int k, QPainter* painter, double y) const {
  double h = 0;
  const double top = y + (k == 0 ? kRowPad : 0);
  if (k == 0) {
    for (qsizetype c = 0; c < m_job.columns.size(); ++c) {
      const Cell& cell = m_cells[size_t(c)];
      h = std::max(h, setText(value(r, int(c)), m_body, cell.width, painter, QPointF(cell.left, top)));
    }
  }
  if (m_job.contactsInColumn) {
    if (k < r.contacts.size()) {
      const Cell& cell = m_cells.back();
      h = std::max(h, setText(contactLine(r.contacts[k]), m_contact, cell.width, painter, QPointF(cell.left, top)));
    }
  } else if (k > 0) {
    const double left = kMarginSide + kIndent;
    h = setText(contactLine(r.contacts[k - 1]), m_contact, m_width - kMarginSide - left, painter,
                QPointF(left, top));
  }
  if (k == 0) h += kRowPad;
  if (k == bandCount(r) - 1) h += kRowPad;
  return h;
}

std::vector<std::pair<qsizetype, exchange::AddressRecord>> ListDocument::readRange(qsizetype from, qsizetype to) {
  std::vector<std::pair<qsizetype, exchange::AddressRecord>> out;
  QList<exchange::AddressRecord> records = m_source->read(from, to - from);
  const QList<qint64>& ids = m_source->ids();
  qsizetype next = 0;
  for (qsizetype i = from; i < to && next < records.size(); ++i) {
    if (records[next].id && *records[next].id == ids[i]) out.emplace_back(i, std::move(records[next++]));
  }
  return out;
}

bool ListDocument::layOutChunk() {
  if (m_counted) return false;
  if (m_next >= m_source->count()) {
    m_counted = true;
    return false;
  }
  const double room = m_bodyBottom - m_bodyTop;
  const qsizetype to = std::min(m_next + kChunk, m_source->count());
  for (const auto& [position, record] : readRange(m_next, to)) {
    const int bands = bandCount(record);
    std::vector<double> heights(static_cast<size_t>(bands));
    double total = 0;
    for (int k = 0; k < bands; ++k) total += heights[size_t(k)] = band(record, k);
    if (!m_open || (m_used > 0 && m_used + total > room)) {
      m_pages.push_back({position, 0});
      m_open = true;
      m_used = 0;
    }
    if (m_used + total <= room) {
      m_used += total;
      continue;
    }
    // Taller than a page: it goes on over the next pages, band by band.
    for (int k = 0; k < bands; ++k) {
      if (m_used > 0 && m_used + heights[size_t(k)] > room) {
        m_pages.push_back({position, k});
        m_used = 0;
      }
      m_used += heights[size_t(k)];
    }
  }
  m_next = to;
  if (m_next >= m_source->count()) m_counted = true;
  return true;
}

void ListDocument::layOutThrough(int page) {
  // A page ends where the next one begins, so it is known once that one is.
  while (!m_counted && qsizetype(m_pages.size()) <= qsizetype(page) + 1) layOutChunk();
}

int ListDocument::pagesKnown() {
  if (m_counted) return int(m_pages.size());
  return int(std::max<qsizetype>(qsizetype(m_pages.size()) - 1, 0));
}

bool ListDocument::layOutMore(int pages) {
  if (m_counted) return false;
  const qsizetype target = qsizetype(pagesKnown()) + std::max(pages, 1);
  while (!m_counted && qsizetype(pagesKnown()) < target) layOutChunk();
  return !m_counted;
}

int ListDocument::pageCount() {
  while (layOutChunk()) {
  }
  return int(m_pages.size());
}

void ListDocument::paintFrame(QPainter& painter, int page) const {
  const double right = m_width - kMarginSide;
  setText(m_job.title, m_title, m_titleWidth, &painter, QPointF(kMarginSide, kMarginTop));
  if (m_job.date.isValid()) {
    const QString date = QLocale().toString(m_job.date, QLocale::ShortFormat);
    const double w = m_body.metrics.horizontalAdvance(date);
    setText(date, m_body, w + 1, &painter,
            QPointF(right - w, kMarginTop + m_title.metrics.ascent() - m_body.metrics.ascent()));
  }
  for (qsizetype c = 0; c < m_job.columns.size(); ++c) {
    const Cell& cell = m_cells[size_t(c)];
    setText(m_job.columns[c].caption, m_caption, cell.width, &painter, QPointF(cell.left, m_captionsTop));
  }
  if (m_job.contactsInColumn)
    setText(QCoreApplication::translate("PrintList", "Contacts"), m_caption, m_cells.back().width, &painter,
            QPointF(m_cells.back().left, m_captionsTop));
  painter.setPen(QPen(Qt::black, pt(0.6)));
  painter.drawLine(QPointF(kMarginSide, m_bodyTop - mm(0.75)), QPointF(right, m_bodyTop - mm(0.75)));
  // Before the list is counted (the preview's first pages) the total is
  // left open rather than waited for.
  const QString footer =
      m_counted ? QCoreApplication::translate("PrintList", "Page %1 of %2").arg(page + 1).arg(m_pages.size())
                : QCoreApplication::translate("PrintList", "Page %1 of …").arg(page + 1);
  const double w = m_footer.metrics.horizontalAdvance(footer);
  setText(footer, m_footer, w + 1, &painter, QPointF((m_width - w) / 2, m_height - kMarginBottom -
                                                                          m_footer.metrics.lineSpacing()));
}

void ListDocument::paintPage(QPainter& painter, int page) {
  if (page < 0) return;
  layOutThrough(page);
  const int pages = int(m_pages.size());
  if (page >= pages) return;
  const PageStart start = m_pages[size_t(page)];
  const bool last = page + 1 == pages;  // only once counted: see layOutThrough
  const PageStart end = last ? PageStart{m_source->count(), 0} : m_pages[size_t(page) + 1];
  const qsizetype to = end.band > 0 ? end.position + 1 : end.position;

  painter.save();
  const QPaintDevice* device = painter.device();
  painter.scale(device->logicalDpiX() / kDpi, device->logicalDpiY() / kDpi);
  painter.setPen(Qt::black);
  paintFrame(painter, page);
  double y = m_bodyTop;
  bool first = true;
  for (const auto& [position, record] : readRange(start.position, to)) {
    const int from = position == start.position ? start.band : 0;
    const int until = position == end.position && end.band > 0 ? end.band : bandCount(record);
    if (!first && from == 0) {
      painter.setPen(QPen(Qt::gray, pt(0.3)));
      painter.drawLine(QPointF(kMarginSide, y), QPointF(m_width - kMarginSide, y));
      painter.setPen(Qt::black);
    }
    first = false;
    for (int k = from; k < until; ++k) y += band(record, k, &painter, y);
  }
  painter.restore();
}

}  // namespace

std::unique_ptr<PrintDocument> makeListDocument(std::unique_ptr<AddressSource> source, const PrintJob& job) {
  return std::make_unique<ListDocument>(std::move(source), job);
}

}  // namespace print
