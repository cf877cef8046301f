/*
 * Shows a document page by page, painting each page into an image that fits the window. showPage()
 * has the document lay out as many pages as it needs, and render() then takes the picture from the
 * cache or paints it. Meanwhile a timer lays out the remaining pages in steps, until
 * finishCounting() stops it and draws the page again with the final total. Paging, counting and
 * resizing share m_page, the cache and the document's layout state, and nothing is painted until a
 * first page has been asked for.
 */
#include "app/printpreviewdialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "print/printdocument.h"
#include "widgets/exceptionrelay.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kMmPerInch = 25.4;
// The picture never grows past this many pixels a side, however far the
// window is stretched.
constexpr int kMaxSide = 6000;

}  // namespace

// Only sets up the controls. Layout and painting begin with showEvent() or a direct call of
// showPage().
PrintPreviewDialog::PrintPreviewDialog(print::PrintDocument& document, std::optional<print::LabelSheet> sheet,
                                       QWidget* parent)
    : QDialog(parent), m_document(document), m_sheet(std::move(sheet)) {
  setObjectName(u"PrintPreviewDialog"_s);
  setWindowTitle(tr("Print Preview"));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  m_previous = new QPushButton(tr("Previous"), this);
  m_previous->setObjectName(u"PreviousPageButton"_s);
  m_next = new QPushButton(tr("Next"), this);
  m_next->setObjectName(u"NextPageButton"_s);
  m_pageLabel = new QLabel(this);
  m_pageLabel->setObjectName(u"PageLabel"_s);
  // Reserves room for five-digit numbers, so the buttons beside the label do not shift as the page
  // number and the total grow.
  m_pageLabel->setMinimumWidth(fontMetrics().horizontalAdvance(
      tr("Page %1 of %2…").arg(QLocale().toString(88888), QLocale().toString(88888))));
  m_pageLabel->setAlignment(Qt::AlignCenter);
  m_fitPage = new QPushButton(tr("Fit page"), this);
  m_fitPage->setObjectName(u"FitPageButton"_s);
  m_fitWidth = new QPushButton(tr("Fit width"), this);
  m_fitWidth->setObjectName(u"FitWidthButton"_s);
  // A click toggles a checkable button by itself, even the active one. setZoom() ends in
  // updateControls(), which sets both from m_zoom again.
  for (QPushButton* b : {m_fitPage, m_fitWidth}) b->setCheckable(true);
  auto* print = new QPushButton(tr("Print…"), this);
  print->setObjectName(u"PreviewPrintButton"_s);
  bar->addWidget(m_previous);
  bar->addWidget(m_pageLabel);
  bar->addWidget(m_next);
  bar->addSpacing(16);
  bar->addWidget(m_fitPage);
  bar->addWidget(m_fitWidth);
  bar->addStretch();
  bar->addWidget(print);
  layout->addLayout(bar);

  m_scroll = new QScrollArea(this);
  m_scroll->setAlignment(Qt::AlignCenter);
  m_scroll->setBackgroundRole(QPalette::Dark);
  m_view = new QLabel(m_scroll);
  m_view->setObjectName(u"PageView"_s);
  m_view->setAlignment(Qt::AlignCenter);
  m_scroll->setWidget(m_view);
  // render() gives the picture its size; a resizable widget would be stretched to the viewport
  // instead.
  m_scroll->setWidgetResizable(false);
  layout->addWidget(m_scroll, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
  connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
  connect(m_fitPage, &QPushButton::clicked, this, [this] { setZoom(Zoom::FitPage); });
  connect(m_fitWidth, &QPushButton::clicked, this, [this] { setZoom(Zoom::FitWidth); });
  connect(print, &QPushButton::clicked, this, &PrintPreviewDialog::printRequested);
  auto* back = new QShortcut(QKeySequence::MoveToPreviousPage, this);
  auto* on = new QShortcut(QKeySequence::MoveToNextPage, this);
  connect(back, &QShortcut::activated, this, [this] { showPage(m_page - 1); });
  connect(on, &QShortcut::activated, this, [this] { showPage(m_page + 1); });
  // A page's height where the screen has room for it.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Takes at most nine tenths of the free screen area: 1280 by 800 leaves 1152 by 720, so the
  // window opens at 720 by 720.
  const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(720, 860);
  resize(std::min(720, room.width()), std::min(860, room.height()));
  // Zero interval: a step runs whenever the window has nothing else to do.
  m_counter = new QTimer(this);
  m_counter->setInterval(0);
  connect(m_counter, &QTimer::timeout, this, &PrintPreviewDialog::countStep);
  updateControls();
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

// Finishes the count in one go under a wait cursor. Exceptions reach the caller, but only after
// the cursor is restored, because override cursors stack and one would otherwise remain. The page
// is drawn again only if this call completed the count or the timer was still running.
int PrintPreviewDialog::pageCount() {
  const bool wasComplete = m_document.complete();
  if (!wasComplete) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      m_document.pageCount();
    } catch (...) {
      QGuiApplication::restoreOverrideCursor();
      throw;
    }
    QGuiApplication::restoreOverrideCursor();
  }
  if (!wasComplete || m_counter->isActive()) finishCounting();
  return m_document.pagesKnown();
}

bool PrintPreviewDialog::counted() const { return m_document.complete(); }

void PrintPreviewDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window is up before the first page is painted, and that before the
  // rest is counted.
  QTimer::singleShot(0, this, [this] {
    // Uses m_page rather than 0, so a page chosen before the window is shown, or before it is
    // shown again, is kept.
    showPage(m_page);
    if (!m_document.complete()) m_counter->start();
  });
}

void PrintPreviewDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Resize events also arrive before the first page is asked for, when there is nothing to draw
  // yet.
  if (m_started) widgets::RunGuarded(this, [this] { render(); });
}

void PrintPreviewDialog::countStep() {
  // A failing database would fail again on every step.
  m_counter->stop();
  widgets::RunGuarded(this, [this] {
    // The document is held by reference and may have been completed outside this dialog since the
    // last step; then only the finishing remains.
    if (!m_document.complete()) m_document.layOutMore(kStepPages);
    if (m_document.complete()) {
      finishCounting();
    } else {
      updateControls();
      m_counter->start();
    }
  });
}

void PrintPreviewDialog::finishCounting() {
  m_counter->stop();
  const int pages = m_document.pagesKnown();
  // With no pages the upper bound is 0 rather than -1, which keeps the range valid for clamp().
  m_page = std::clamp(m_page, 0, std::max(0, pages - 1));
  if (m_started)
    render();
  else
    updateControls();
}

// Accepts any number and shows the nearest existing page: -1 gives the first, one past the end
// gives the last. With 3 pages known, asking for index 5 lays out pages until 6 are known.
void PrintPreviewDialog::showPage(int page) {
  widgets::RunGuarded(this, [this, page] {
    m_started = true;
    // Paging on lays out only as far as the page asked for.
    while (!m_document.complete() && m_document.pagesKnown() <= page) {
      // False means no further progress; without the break the loop could run forever.
      if (!m_document.layOutMore(1)) break;
    }
    m_page = std::clamp(page, 0, std::max(0, m_document.pagesKnown() - 1));
    // Paging may reach the end before the timer does. finishCounting() then stops the timer and
    // does the drawing itself.
    if (m_counter->isActive() && m_document.complete())
      finishCounting();
    else
      render();
  });
}

void PrintPreviewDialog::setZoom(Zoom zoom) {
  m_zoom = zoom;
  widgets::RunGuarded(this, [this] {
    if (m_started) render();
  });
  // Before the first page render() is skipped, so the zoom buttons are brought up to date here.
  updateControls();
}

// The picture's size in logical pixels, empty when there is no room. For A4 in a room of 700 by
// 800, fitting the page takes the smaller scale, 800 / 297, and gives 566 by 800. If the scroll
// bar is wider than the room, the scale turns negative and the clamp makes it 1 pixel.
QSize PrintPreviewDialog::pixelSize() const {
  const QSizeF mm = m_document.pageLayout().fullRect(QPageLayout::Millimeter).size();
  const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
  if (mm.isEmpty() || room.isEmpty()) return {};
  // Fitted to the width, the page scrolls down, and the scroll bar takes room.
  const double scale =
      m_zoom == Zoom::FitWidth
          ? double(room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / mm.width()
          : std::min(double(room.width()) / mm.width(), double(room.height()) / mm.height());
  return QSize(std::clamp(int(std::lround(mm.width() * scale)), 1, kMaxSide),
               std::clamp(int(std::lround(mm.height() * scale)), 1, kMaxSide));
}

// `size` is in device pixels, and `dpi` must match it, so that the paper's width fills the image
// exactly.
QImage PrintPreviewDialog::paint(int page, QSize size, double dpi) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The document paints in the device's resolution, which an image tells by
  // its dots per metre.
  const int dotsPerMetre = int(std::lround(dpi / kMmPerInch * 1000.0));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  {
    // The inner block ends this painter before the one for the frames begins, since an image takes
    // only one active painter at a time.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_document.paintPage(painter, page);
  }
  ++m_painted;
  if (m_sheet) {
    const QList<int> cut = m_document.cutLabels(page);
    if (!cut.isEmpty()) {
      QPainter painter(&image);
      // The line grows with the resolution but is at least 2 pixels wide: 2 at 72 dpi, 4 at 192
      // dpi.
      painter.setPen(QPen(QColor(0xd0, 0x00, 0x00), std::max(2.0, dpi / 48.0)));
      const double px = dpi / kMmPerInch;
      for (int label : cut) {
        // The rectangle is in millimetres, while the painter works in pixels. At 254 dpi a
        // millimetre is 10 pixels, so a 70 mm label is framed 700 pixels wide.
        const QRectF r = m_sheet->labelRect(label);
        painter.drawRect(QRectF(r.x() * px, r.y() * px, r.width() * px, r.height() * px));
      }
    }
  }
  return image;
}

void PrintPreviewDialog::render() {
  updateControls();
  if (!m_started) return;
  if (m_document.complete() && m_document.pagesKnown() == 0) {
    m_shown = QImage();
    m_view->setText(tr("Nothing to print."));
    m_view->adjustSize();
    return;
  }
  if (m_openFooters && m_document.complete()) {
    // Pictures painted before the total was known left it open in their
    // footers.
    m_cache.clear();
    m_openFooters = false;
  }
  const QSize logical = pixelSize();
  if (logical.isEmpty()) return;
  const double ratio = devicePixelRatioF();
  // Cached pictures are matched by page and device size, so a new zoom, window size or screen
  // scale misses without the cache being cleared.
  const QSize size = logical * ratio;
  auto hit = std::find_if(m_cache.begin(), m_cache.end(),
                          [&](const CachedPage& c) { return c.page == m_page && c.size == size; });
  if (hit != m_cache.end()) {
    // Copied before erase() invalidates the iterator, then moved to the front, so the picture
    // dropped from the end is the least recently used.
    CachedPage found = *hit;
    m_cache.erase(hit);
    m_cache.prepend(found);
  } else {
    const double mmWide = m_document.pageLayout().fullRect(QPageLayout::Millimeter).width();
    // Pixels divided by the paper's width in inches: 849 pixels for 210 mm give about 103 dpi.
    const double dpi = double(size.width()) / (mmWide / kMmPerInch);
    m_cache.prepend({m_page, size, paint(m_page, size, dpi)});
    if (!m_document.complete()) m_openFooters = true;
    while (m_cache.size() > kCachedPages) m_cache.removeLast();
  }
  m_shown = m_cache.first().image;
  QPixmap pixmap = QPixmap::fromImage(m_shown);
  // Makes the pixmap cover the logical size: at a ratio of 1.5, 849 device pixels take up 566
  // logical ones.
  pixmap.setDevicePixelRatio(ratio);
  m_view->setPixmap(pixmap);
  m_view->resize(logical);
}

void PrintPreviewDialog::updateControls() {
  const bool complete = m_document.complete();
  const int pages = m_started || complete ? m_document.pagesKnown() : 0;
  if (!m_started)
    m_pageLabel->setText(tr("Page %1 of %2").arg(1).arg(u"…"_s));
  else if (complete && pages == 0)
    m_pageLabel->setText(tr("No pages"));
  else if (complete)
    m_pageLabel->setText(tr("Page %1 of %2").arg(m_page + 1).arg(QLocale().toString(pages)));
  else
    m_pageLabel->setText(tr("Page %1 of %2…").arg(m_page + 1).arg(QLocale().toString(pages)));
  m_previous->setEnabled(m_started && m_page > 0);
  // While the total is open, Next stays enabled on the last known page, because showPage() can lay
  // out another. If there is none, it stays on the last page.
  m_next->setEnabled(m_started && (m_page + 1 < pages || !complete));
  m_fitPage->setChecked(m_zoom == Zoom::FitPage);
  m_fitWidth->setChecked(m_zoom == Zoom::FitWidth);
}
