#pragma once

#include <QList>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace print {

// A sheet of self-adhesive labels, all lengths in millimetres: `columns` ×
// `rows` labels of `labelSize`, the first one's top left corner at
// (`leftMargin`, `topMargin`), each next one `pitch` further on (pitch is
// the label's size plus the gap between two labels).
struct LabelSheet {
  QString name;  // "3x8-70x37", …; what --layout labels:NAME takes
  QString caption;  // what the print dialog shows
  QPageSize::PageSizeId page = QPageSize::A4;
  int columns = 3;
  int rows = 8;
  QSizeF labelSize;
  QSizeF pitch;
  double leftMargin = 0;
  double topMargin = 0;

  int labelsPerSheet() const { return columns * rows; }
  // Where label `index` (0-based, row by row) lies on its sheet, in mm from
  // the page's top left corner.
  QRectF labelRect(int index) const;
  // Empty when the sheet can be printed; otherwise what is wrong with it
  // (no rows, labels off the page, overlapping labels), for the dialog.
  QString problem() const;
};

// The sheets every user gets: common A4 sheets and one US Letter sheet.
QList<LabelSheet> labelPresets();
// The preset (or "custom") of that name.
std::optional<LabelSheet> findLabelSheet(const QString& name, const LabelSheet& custom);

// The user's own sheet, saved between runs.
LabelSheet customLabelSheet();
void saveCustomLabelSheet(const LabelSheet& sheet);

}  // namespace print
