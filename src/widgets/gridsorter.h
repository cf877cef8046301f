#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace widgets {

class DBGrid;

// Sorts a grid by a click on a column title: the first click sorts ascending,
// the second descending, the third goes back to the dataset's key order; the
// title shows the usual arrow. The chosen order is kept in the settings under
// the grid's name and comes back with restore().
class GridSorter : public QObject {
  Q_OBJECT

 public:
  // Orders the dataset by `fieldName` (empty: key order) and reads it again.
  using Apply = std::function<void(const QString& fieldName, Qt::SortOrder order)>;

  GridSorter(DBGrid* grid, Apply apply);

  // Takes the saved order without reading the dataset: for before it opens.
  void restore();
  QString sortField() const { return m_field; }
  Qt::SortOrder sortOrder() const { return m_order; }
  // As the user's clicks do: shows, saves and applies the order.
  void sortBy(const QString& fieldName, Qt::SortOrder order);
  // The settings key of the grid's order.
  QString settingsKey() const;

 private:
  void onTitleClicked(int column);
  void showIndicator();

  QPointer<DBGrid> m_grid;
  Apply m_apply;
  QString m_field;
  Qt::SortOrder m_order = Qt::AscendingOrder;
};

}  // namespace widgets
