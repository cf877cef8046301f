#pragma once

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include "widgets/dbgridmodel.h"

namespace db {
class DataSource;
class Query;
}  // namespace db

namespace widgets {

class DBGridDelegate;

// A data grid over a data source: a title row, a record-indicator column, a
// fixed column list, editing in place, and the current cell always on the
// dataset's current record.
class DBGrid : public QTableView {
  Q_OBJECT
  // The name of the data source in the window's design, resolved by the window.
  Q_PROPERTY(QString dataSourceName READ dataSourceName WRITE setDataSourceName)
  // The column list as "FIELD=width" entries, width in device-independent pixels.
  Q_PROPERTY(QStringList columnList READ columnList WRITE setColumnList)

 public:
  explicit DBGrid(QWidget* parent = nullptr);

  void setDataSource(db::DataSource* source);
  db::DataSource* dataSource() const { return m_model->dataSource(); }
  db::Query* dataSet() const { return m_model->dataSet(); }
  DBGridModel* gridModel() const { return m_model; }

  void setColumns(const QList<DBGridColumn>& columns);
  QList<DBGridColumn> columns() const { return m_model->columns(); }
  QStringList columnList() const;
  void setColumnList(const QStringList& list);

  QString dataSourceName() const { return m_dataSourceName; }
  void setDataSourceName(const QString& name) { m_dataSourceName = name; }

  // After asking: deletes the current record (throws what the dataset throws).
  void deleteCurrentRecord();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void followDataSet();
  void applyColumnWidths();
  void onFocusChanged(QWidget* old, QWidget* now);
  bool owns(const QWidget* widget) const;
  void closeOpenEditor();
  void leaveRecord();
  bool busy() const;
  void scrollWhileBusy(QKeyEvent* event);

  DBGridModel* m_model;
  DBGridDelegate* m_delegate;
  QString m_dataSourceName;
  QByteArray m_headerState;
  int m_columnBeforeReset = -1;
  bool m_movingDataSet = false;
};

}  // namespace widgets
