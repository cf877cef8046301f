/*
 * Adds a mark to the sections of a grid's vertical header, according to the state the model
 * reports for the row under DBGridModel::RecordMarkRole. The base class paints the section first,
 * then paintSection draws a shape scaled to the section on top. No state is kept here, so a mark
 * is as current as the model's answer at the time of painting.
 */
#include "widgets/recordindicatorheader.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "widgets/dbgridmodel.h"

namespace widgets {

namespace {

constexpr int kIndicatorWidth = 12;

}  // namespace

RecordIndicatorHeader::RecordIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
  setSectionResizeMode(QHeaderView::Fixed);
  setSectionsClickable(false);
  setHighlightSections(false);
}

QSize RecordIndicatorHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setWidth(kIndicatorWidth);
  return size;
}

void RecordIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  QHeaderView::paintSection(painter, rect, logicalIndex);
  if (!model()) return;
  const auto mark = static_cast<DBGridModel::RecordMark>(
      model()->headerData(logicalIndex, Qt::Vertical, DBGridModel::RecordMarkRole).toInt());
  if (mark == DBGridModel::RecordMark::None) return;

  // Clip, render hint and pen change below; restore() at the end takes them back, so they do not
  // carry over to what is painted next.
  painter->save();
  // The section's own painting leaves the clip on its (here empty) text area.
  painter->setClipRect(rect);
  painter->setRenderHint(QPainter::Antialiasing);
  const QColor ink = palette().color(QPalette::ButtonText);
  const QPointF c = QRectF(rect).center();
  // The smaller limit wins: a section 12 wide and 20 high gives min(10, 8.4) = 8.4, so the mark
  // fits the narrow column however tall the row is.
  const qreal h = std::min<qreal>(rect.height() * 0.5, rect.width() * 0.7);
  switch (mark) {
    case DBGridModel::RecordMark::Current: {
      QPainterPath arrow;
      arrow.moveTo(c.x() - h * 0.3, c.y() - h * 0.5);
      arrow.lineTo(c.x() + h * 0.35, c.y());
      arrow.lineTo(c.x() - h * 0.3, c.y() + h * 0.5);
      arrow.closeSubpath();
      painter->fillPath(arrow, ink);
      break;
    }
    case DBGridModel::RecordMark::Edit: {
      painter->setPen(QPen(ink, 1.2));
      const qreal w = h * 0.25;
      painter->drawLine(QPointF(c.x(), c.y() - h * 0.5), QPointF(c.x(), c.y() + h * 0.5));
      painter->drawLine(QPointF(c.x() - w, c.y() - h * 0.5), QPointF(c.x() + w, c.y() - h * 0.5));
      painter->drawLine(QPointF(c.x() - w, c.y() + h * 0.5), QPointF(c.x() + w, c.y() + h * 0.5));
      break;
    }
    case DBGridModel::RecordMark::Insert: {
      painter->setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
      const qreal r = h * 0.4;
      for (int i = 0; i < 3; ++i) {
        // The angles are 0, 60 and 120 degrees. Each line runs through the centre to both sides,
        // so three lines make six rays.
        const qreal a = i * 3.14159265358979 / 3.0;
        const QPointF d(r * std::sin(a), r * std::cos(a));
        painter->drawLine(c - d, c + d);
      }
      break;
    }
    case DBGridModel::RecordMark::None:
      break;
  }
  painter->restore();
}

}  // namespace widgets
