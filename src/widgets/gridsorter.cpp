/*
 * Cycles a grid's sort order on title clicks, remembers it in the settings and leaves the ordering
 * itself to a callback. A click passes from onTitleClicked to sortBy, which stores the order,
 * saves it, updates the arrow and calls m_apply last. restore() reads the saved order and shows
 * the arrow without calling m_apply. An empty m_field means that no column is chosen.
 */
#include "widgets/gridsorter.h"

#include <QHeaderView>
#include <QSettings>

#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"
#include "db/field.h"

namespace widgets {

GridSorter::GridSorter(DBGrid* grid, Apply apply) : QObject(grid), m_grid(grid), m_apply(std::move(apply)) {
  QHeaderView* titles = grid->horizontalHeader();
  titles->setSectionsClickable(true);
  titles->setSortIndicatorShown(false);
  connect(titles, &QHeaderView::sectionClicked, this, &GridSorter::onTitleClicked);
  // A new result rebuilds the titles; the arrow stays on its column.
  connect(grid->gridModel(), &QAbstractItemModel::modelReset, this, &GridSorter::showIndicator);
}

QString GridSorter::settingsKey() const {
  // The grid needs its object name before an order is restored or saved; grids with the same name
  // share one entry.
  return QStringLiteral("sort/") + (m_grid ? m_grid->objectName() : QString());
}

void GridSorter::restore() {
  const QString saved = QSettings().value(settingsKey()).toString();
  const QString field = saved.section(QLatin1Char(' '), 0, 0);
  m_field = field;
  // "NAME DESC" gives the field NAME, descending. Without an entry the field is empty and the
  // order ascending.
  m_order = saved.section(QLatin1Char(' '), 1, 1) == QLatin1String("DESC") ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
  showIndicator();
}

void GridSorter::sortBy(const QString& fieldName, Qt::SortOrder order) {
  m_field = fieldName;
  m_order = order;
  QSettings settings;
  if (m_field.isEmpty()) {
    // Key order is kept as the absence of an entry, which restore() reads back as an empty field.
    settings.remove(settingsKey());
  } else {
    settings.setValue(settingsKey(), m_field + (order == Qt::DescendingOrder ? QStringLiteral(" DESC")
                                                                             : QStringLiteral(" ASC")));
  }
  showIndicator();
  if (m_apply) m_apply(m_field, m_order);
}

void GridSorter::onTitleClicked(int column) {
  if (!m_grid) return;
  const db::Field* field = m_grid->gridModel()->fieldOf(column);
  if (!field) return;
  const QString name = field->FieldName();
  RunGuarded(m_grid, [&] {
    // With NAME ascending, a click on NAME sorts it descending and another clears the sort; a
    // click on a different title starts that one ascending.
    if (name.compare(m_field, Qt::CaseInsensitive) != 0) {
      sortBy(name, Qt::AscendingOrder);
    } else if (m_order == Qt::AscendingOrder) {
      sortBy(name, Qt::DescendingOrder);
    } else {
      sortBy(QString(), Qt::AscendingOrder);
    }
  });
}

void GridSorter::showIndicator() {
  if (!m_grid) return;
  QHeaderView* titles = m_grid->horizontalHeader();
  int section = -1;
  const int columns = m_grid->gridModel()->columnCount();
  for (int c = 0; c < columns && !m_field.isEmpty(); ++c) {
    const db::Field* f = m_grid->gridModel()->fieldOf(c);
    // The search runs on after a match, so among columns showing the same field the last gets the
    // arrow.
    if (f && f->FieldName().compare(m_field, Qt::CaseInsensitive) == 0) section = c;
  }
  titles->setSortIndicatorShown(section >= 0);
  if (section >= 0) titles->setSortIndicator(section, m_order);
}

}  // namespace widgets
