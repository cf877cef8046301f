/*
 * Draws the navigator's pictures as vector shapes, so that one icon serves every size.
 * NavigatorIcon wraps an engine that holds just the picture; paint and pixmap both end in draw,
 * whose coordinates lie in a 16 by 16 box that paint has already centred and scaled.
 */
#include "widgets/navigatoricons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace widgets {

namespace {

const QColor kArrow(0x25, 0x4a, 0x86);
const QColor kGood(0x1e, 0x7b, 0x2e);
const QColor kBad(0xb3, 0x26, 0x1e);

// Draws in a 16 x 16 box, scaled to whatever size is asked for.
class NavigatorIconEngine : public QIconEngine {
 public:
  explicit NavigatorIconEngine(NavigatorPicture picture) : m_picture(picture) {}

  QIconEngine* clone() const override { return new NavigatorIconEngine(m_picture); }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    const qreal side = std::min(rect.width(), rect.height());
    // Keeps the picture square and centred: a 32 x 20 rect gives side 20, a shift of 6 to the
    // right and none down, and a scale of 1.25.
    painter->translate((rect.width() - side) / 2.0, (rect.height() - side) / 2.0);
    painter->scale(side / 16.0, side / 16.0);
    // Disabled is the one mode drawn differently, by fading the same colours.
    if (mode == QIcon::Disabled) painter->setOpacity(0.3);
    draw(painter);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // A new pixmap's content is undefined, and the shapes cover only part of it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

 private:
  // The tip's side sets the direction: tipX 4.5 with baseX 10.5 points left, 11.5 with 5.5 points
  // right. The height is fixed from 3 to 13, centred on 8.
  static void triangle(QPainter* p, qreal tipX, qreal baseX, const QColor& color) {
    QPainterPath path;
    path.moveTo(baseX, 3);
    path.lineTo(tipX, 8);
    path.lineTo(baseX, 13);
    path.closeSubpath();
    p->fillPath(path, color);
  }

  void draw(QPainter* p) const {
    using B = NavigatorPicture;
    switch (m_picture) {
      case B::First:
        p->fillRect(QRectF(3, 3, 2, 10), kArrow);
        triangle(p, 6, 12, kArrow);
        break;
      case B::Prior:
        triangle(p, 4.5, 10.5, kArrow);
        break;
      case B::Next:
        triangle(p, 11.5, 5.5, kArrow);
        break;
      case B::Last:
        triangle(p, 10, 4, kArrow);
        p->fillRect(QRectF(11, 3, 2, 10), kArrow);
        break;
      case B::Insert:
        p->fillRect(QRectF(7, 3, 2.2, 10), kGood);
        p->fillRect(QRectF(3, 6.9, 10, 2.2), kGood);
        break;
      case B::Delete:
        p->fillRect(QRectF(3, 6.9, 10, 2.2), kBad);
        break;
      case B::Edit: {
        QPainterPath path;
        path.moveTo(3, 11.5);
        path.lineTo(8, 4.5);
        path.lineTo(13, 11.5);
        path.closeSubpath();
        p->fillPath(path, kArrow);
        break;
      }
      case B::Post:
        p->setPen(QPen(kGood, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
      case B::Cancel:
        p->setPen(QPen(kBad, 2.2, Qt::SolidLine, Qt::RoundCap));
        p->drawLine(QPointF(4, 4), QPointF(12, 12));
        p->drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
      case B::Refresh: {
        p->setPen(QPen(kArrow, 1.8, Qt::SolidLine, Qt::FlatCap));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at 100 degrees and spans 280, ending at 20, which leaves an 80 degree gap at the
        // upper right; the head sits at the arc's start and points into it.
        p->drawArc(QRectF(3.5, 3.5, 9, 9), 100 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(7.0, 1.2);
        head.lineTo(10.6, 4.0);
        head.lineTo(7.0, 6.8);
        head.closeSubpath();
        p->fillPath(head, kArrow);
        break;
      }
    }
  }

  NavigatorPicture m_picture;
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon NavigatorIcon(NavigatorPicture picture) { return QIcon(new NavigatorIconEngine(picture)); }

}  // namespace widgets
