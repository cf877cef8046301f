#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "widgets/dbgridmodel.h"

class QMenu;
class QSettings;
class QWidget;

namespace widgets {

class DBGrid;

// Lets the user choose a grid's columns from its column titles' context menu:
// show or hide any field of the dataset, and go back to the designed columns.
// Widths, order and the columns shown are kept in the user's settings under
// the grid's name and come back at the next start.
class ColumnChooser : public QObject {
  Q_OBJECT

 public:
  // `settingsName` names the grid in the settings; `extraFields` are columns
  // beyond the dataset's fields that may be shown too (hidden fields).
  ColumnChooser(DBGrid* grid, const QString& settingsName, const QStringList& extraFields = {});

  // The settings every grid's columns are kept in.
  static std::unique_ptr<QSettings> openSettings();

  QList<DBGridColumn> designedColumns() const { return m_design; }
  // Every field that may be a column, in the dataset's order.
  QStringList availableFields() const;
  // The columns as the user sees them: in their order, with their widths.
  QList<DBGridColumn> currentColumns() const;

  // What the menu calls a field, beside its name, which the grid's title row
  // shows; the name alone without it.
  using FieldCaption = std::function<QString(const QString& fieldName)>;
  void setFieldCaption(FieldCaption caption) { m_caption = std::move(caption); }

  void setFieldShown(const QString& fieldName, bool shown);
  void resetToDesign();
  // The menu of the column titles (the caller owns it).
  QMenu* createMenu(QWidget* parent);

 private:
  void restore();
  void save() const;

  QPointer<DBGrid> m_grid;
  QString m_settingsName;
  QStringList m_extraFields;
  QList<DBGridColumn> m_design;
  FieldCaption m_caption;
  bool m_applying = false;
};

}  // namespace widgets
