#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <vector>

// datasource.h needs Query complete where its DataSet() is used.
#include "db/query.h"

namespace db {
class Field;
class Query;
}  // namespace db

namespace widgets {

// One column of a grid: the field it shows (also its title) and its width in
// device-independent pixels.
struct DBGridColumn {
  QString fieldName;
  int width = 64;
  // The title row's text; the field's name when empty.
  QString title = {};
  bool operator==(const DBGridColumn&) const = default;
};

// The rows of a data source's dataset as a table. Rows are read as the view
// asks for them (canFetchMore/fetchMore), never all at once; the vertical
// header carries the record indicator of the current row.
class DBGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class RecordMark { None, Current, Edit, Insert };
  // Vertical header role with the row's RecordMark as an int.
  static constexpr int RecordMarkRole = Qt::UserRole + 1;
  // Rows asked for when the view first scrolls on; each further request asks
  // for twice as many (up to MaxRowsPerFetch), so a long drag to the end of a
  // large table takes a few dozen reads and repaints, not thousands.
  static constexpr int RowsPerFetch = 64;
  static constexpr int MaxRowsPerFetch = 1 << 16;

  explicit DBGridModel(QObject* parent = nullptr);

  void setDataSource(db::DataSource* source);
  db::DataSource* dataSource() const { return m_source; }
  db::Query* dataSet() const;

  // Without columns every field of the dataset is shown.
  void setColumns(const QList<DBGridColumn>& columns);
  const QList<DBGridColumn>& columns() const { return m_columns; }
  // The columns shown now: the given ones, or one per field.
  const QList<DBGridColumn>& shownColumns() const { return m_shown; }
  // The dataset's field of a column; nullptr when it has none.
  db::Field* fieldOf(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Puts the dataset into edit state on the index's row and sets the field.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // True while rows are being announced or the model reset; the view's own
  // moves of its current cell then say nothing about the dataset.
  bool isChanging() const { return m_changing; }

 private:
  enum class Announced { Nothing, Insert, Remove };

  void rebuild();
  bool inStep() const;
  void onRowsAboutToBeInserted(int first, int last);
  void onRowsInserted(int first, int last);
  void onRowsAboutToBeRemoved(int first, int last);
  void onRowsRemoved(int first, int last);
  // The shown columns and their fields for the dataset as it is now.
  void layoutColumns(QList<DBGridColumn>& shown, std::vector<int>& fieldIndexes) const;
  void onRowsFetched(int first, int count);
  void onRecordChanged(int row);
  void updateMark();
  RecordMark markOf(int row) const;

  QPointer<db::DataSource> m_source;
  QList<DBGridColumn> m_columns;
  QList<DBGridColumn> m_shown;
  std::vector<int> m_fieldIndexes;  // per shown column; -1 without a field
  int m_rowCount = 0;
  int m_markRow = -1;
  Announced m_announced = Announced::Nothing;
  // Set while a change is being announced; no rows are read meanwhile.
  bool m_changing = false;
  int m_rowsPerFetch = RowsPerFetch;
};

}  // namespace widgets
