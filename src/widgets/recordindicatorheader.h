#pragma once

#include <QHeaderView>

namespace widgets {

// The narrow column left of a grid's rows that marks the current record: an
// arrow while browsing, an I-beam while it is edited, a star while it is new.
class RecordIndicatorHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit RecordIndicatorHeader(QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace widgets
