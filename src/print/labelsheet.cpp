#include "print/labelsheet.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <cmath>

using namespace Qt::StringLiterals;

namespace print {

namespace {

// More labels across or down than any real sheet has: a setting beyond it is
// damaged, and would make a page of millions of labels.
constexpr int kMaxLabelsAcross = 50;
// What two lengths may differ by and still be the same on paper.
constexpr double kTolerance = 0.01;

const QString kCustomGroup = u"print/custom"_s;

// Lengths as the user writes them: "42,3" in German.
QString millimetres(QSizeF size) {
  const QLocale locale;
  return u"%1 × %2 mm"_s.arg(locale.toString(size.width()), locale.toString(size.height()));
}

// Qt calls Letter "Letter / ANSI A"; on a sheet's box it is "US Letter".
QString pageName(QPageSize::PageSizeId page) {
  return page == QPageSize::Letter ? QCoreApplication::translate("LabelSheet", "US Letter")
                                   : QPageSize::name(page);
}

QString sheetCaption(QPageSize::PageSizeId page, int columns, int rows, const QString& size) {
  return QCoreApplication::translate("LabelSheet", "%1, %2 × %3 labels of %4")
      .arg(pageName(page))
      .arg(columns)
      .arg(rows)
      .arg(size);
}

// A sheet whose labels, gaps included, sit in the middle of the page: what a
// manufacturer does unless its sheet says otherwise.
LabelSheet centred(const QString& name, QPageSize::PageSizeId page, int columns, int rows, QSizeF label,
                   QSizeF pitch, const QString& size) {
  LabelSheet s;
  s.name = name;
  s.caption = sheetCaption(page, columns, rows, size);
  s.page = page;
  s.columns = columns;
  s.rows = rows;
  s.labelSize = label;
  s.pitch = pitch;
  const QSizeF paper = QPageSize(page).size(QPageSize::Millimeter);
  s.leftMargin = (paper.width() - (columns - 1) * pitch.width() - label.width()) / 2;
  s.topMargin = (paper.height() - (rows - 1) * pitch.height() - label.height()) / 2;
  return s;
}

bool finite(double v) { return std::isfinite(v); }

// The page sizes a custom sheet may name; anything else in the settings
// falls back to A4.
QPageSize::PageSizeId pageOfKey(const QString& key) {
  for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter, QPageSize::A5, QPageSize::Legal})
    if (QPageSize::key(id).compare(key, Qt::CaseInsensitive) == 0) return id;
  return QPageSize::A4;
}

}  // namespace

QRectF LabelSheet::labelRect(int index) const {
  const int across = qMax(1, columns);
  const int column = index % across;
  const int row = index / across;
  return QRectF(QPointF(leftMargin + column * pitch.width(), topMargin + row * pitch.height()), labelSize);
}

QString LabelSheet::problem() const {
  if (columns < 1 || rows < 1)
    return QCoreApplication::translate("LabelSheet", "The sheet needs at least one row and one column.");
  if (columns > kMaxLabelsAcross || rows > kMaxLabelsAcross)
    return QCoreApplication::translate("LabelSheet", "A sheet has at most %1 rows and %1 columns.")
        .arg(kMaxLabelsAcross);
  for (double v :
       {labelSize.width(), labelSize.height(), pitch.width(), pitch.height(), leftMargin, topMargin})
    if (!finite(v))
      return QCoreApplication::translate("LabelSheet", "A length of the sheet is not a number.");
  if (labelSize.width() <= 0 || labelSize.height() <= 0)
    return QCoreApplication::translate("LabelSheet", "The labels need a width and a height.");
  if (leftMargin < 0 || topMargin < 0)
    return QCoreApplication::translate("LabelSheet", "The margins cannot be negative.");
  // One column or row has no neighbour to overlap, so its pitch is free.
  if ((columns > 1 && pitch.width() + kTolerance < labelSize.width()) ||
      (rows > 1 && pitch.height() + kTolerance < labelSize.height()))
    return QCoreApplication::translate("LabelSheet",
                                       "The labels overlap: the pitch is smaller than a label.");
  const QSizeF paper = QPageSize(page).size(QPageSize::Millimeter);
  const QRectF last = labelRect(labelsPerSheet() - 1);
  if (last.right() > paper.width() + kTolerance || last.bottom() > paper.height() + kTolerance)
    return QCoreApplication::translate("LabelSheet", "The labels do not fit on the page (%1).")
        .arg(millimetres(paper));
  return {};
}

QList<LabelSheet> labelPresets() {
  // Real sheets of these sizes have their labels in the middle of the page,
  // gaps included (the 63.5 × 38.1 one has 2.5 mm between its columns, the
  // Letter one 1/8 in), so centring gives their margins.
  const double inch = 25.4;
  return {
      centred(u"3x8-70x37"_s, QPageSize::A4, 3, 8, {70, 37}, {70, 37}, millimetres({70, 37})),
      centred(u"3x7-70x42"_s, QPageSize::A4, 3, 7, {70, 42.3}, {70, 42.3}, millimetres({70, 42.3})),
      centred(u"2x8-105x37"_s, QPageSize::A4, 2, 8, {105, 37}, {105, 37}, millimetres({105, 37})),
      centred(u"3x7-64x38"_s, QPageSize::A4, 3, 7, {63.5, 38.1}, {66, 38.1}, millimetres({63.5, 38.1})),
      centred(u"letter-3x10"_s, QPageSize::Letter, 3, 10, {2.625 * inch, 1 * inch}, {2.75 * inch, 1 * inch},
              u"2⅝ × 1 in"_s),
  };
}

std::optional<LabelSheet> findLabelSheet(const QString& name, const LabelSheet& custom) {
  const QString wanted = name.trimmed();
  if (wanted.compare(u"custom"_s, Qt::CaseInsensitive) == 0) {
    LabelSheet s = custom;
    s.name = u"custom"_s;
    return s;
  }
  for (const LabelSheet& s : labelPresets())
    if (s.name.compare(wanted, Qt::CaseInsensitive) == 0) return s;
  return std::nullopt;
}

LabelSheet customLabelSheet() {
  // Until the user saves one, the custom sheet starts as the first preset.
  LabelSheet s = labelPresets().constFirst();
  QSettings settings;
  settings.beginGroup(kCustomGroup);
  if (settings.contains(u"columns"_s)) {
    // A damaged value is kept in range here and named by problem(), so the
    // dialog shows it instead of a sheet of millions of labels.
    const auto count = [&](const QString& key, int fallback) {
      bool ok = false;
      const int v = settings.value(key).toInt(&ok);
      return ok ? qBound(0, v, kMaxLabelsAcross + 1) : fallback;
    };
    const auto length = [&](const QString& key, double fallback) {
      bool ok = false;
      const double v = settings.value(key).toDouble(&ok);
      return ok && finite(v) ? qBound(-1000.0, v, 1000.0) : fallback;
    };
    s.page = pageOfKey(settings.value(u"page"_s).toString());
    s.columns = count(u"columns"_s, s.columns);
    s.rows = count(u"rows"_s, s.rows);
    s.labelSize =
        QSizeF(length(u"labelWidth"_s, s.labelSize.width()), length(u"labelHeight"_s, s.labelSize.height()));
    s.pitch = QSizeF(length(u"pitchAcross"_s, s.pitch.width()), length(u"pitchDown"_s, s.pitch.height()));
    s.leftMargin = length(u"leftMargin"_s, s.leftMargin);
    s.topMargin = length(u"topMargin"_s, s.topMargin);
  }
  settings.endGroup();
  s.name = u"custom"_s;
  s.caption = QCoreApplication::translate("LabelSheet", "Custom: %1")
                  .arg(sheetCaption(s.page, s.columns, s.rows, millimetres(s.labelSize)));
  return s;
}

void saveCustomLabelSheet(const LabelSheet& sheet) {
  QSettings settings;
  settings.beginGroup(kCustomGroup);
  settings.setValue(u"page"_s, QPageSize::key(sheet.page));
  settings.setValue(u"columns"_s, sheet.columns);
  settings.setValue(u"rows"_s, sheet.rows);
  settings.setValue(u"labelWidth"_s, sheet.labelSize.width());
  settings.setValue(u"labelHeight"_s, sheet.labelSize.height());
  settings.setValue(u"pitchAcross"_s, sheet.pitch.width());
  settings.setValue(u"pitchDown"_s, sheet.pitch.height());
  settings.setValue(u"leftMargin"_s, sheet.leftMargin);
  settings.setValue(u"topMargin"_s, sheet.topMargin);
  settings.endGroup();
}

}  // namespace print
