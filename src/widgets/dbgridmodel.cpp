#include "dbgridmodel.h"

#include <algorithm>

#include <QScopedValueRollback>

#include "datasource.h"
#include "field.h"
#include "query.h"

namespace widgets {

namespace {

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.toString() == b.toString();
}

}  // namespace

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

db::Query* DBGridModel::dataSet() const { return m_source ? m_source->DataSet() : nullptr; }

void DBGridModel::setDataSource(db::DataSource* source) {
  if (m_source == source) return;
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = source;
  if (source) {
    connect(source, &db::DataSource::dataSetChanged, this, &DBGridModel::onDataSetChanged);
    connect(source, &db::DataSource::dataSetReplaced, this, &DBGridModel::rebuild);
    connect(source, &db::DataSource::rowsFetched, this, &DBGridModel::onRowsFetched);
    connect(source, &db::DataSource::recordChanged, this, &DBGridModel::onRecordChanged);
    connect(source, &db::DataSource::stateChanged, this, &DBGridModel::updateMark);
    connect(source, &db::DataSource::currentChanged, this, &DBGridModel::updateMark);
    connect(source, &QObject::destroyed, this, &DBGridModel::rebuild);
  }
  rebuild();
}

void DBGridModel::setColumns(const QList<DBGridColumn>& columns) {
  if (m_columns == columns) return;
  m_columns = columns;
  rebuild();
}

void DBGridModel::layoutColumns(QList<DBGridColumn>& shown, std::vector<int>& fieldIndexes) const {
  const db::Query* q = dataSet();
  shown = m_columns;
  if (shown.isEmpty() && q) {
    for (const auto& f : q->Fields()) shown.append({f->FieldName(), 64});
  }
  fieldIndexes.clear();
  for (const DBGridColumn& c : shown) {
    const db::Field* f = q ? q->FindField(c.fieldName) : nullptr;
    fieldIndexes.push_back(f ? f->Index() : -1);
  }
}

void DBGridModel::rebuild() {
  QScopedValueRollback<bool> changing(m_changing, true);
  beginResetModel();
  m_rowsPerFetch = RowsPerFetch;
  const db::Query* q = dataSet();
  const bool active = q && q->Active();
  layoutColumns(m_shown, m_fieldIndexes);
  m_rowCount = active ? q->RowCount() : 0;
  m_markRow = active ? q->CurrentRow() : -1;
  m_insertRow = active && q->State() == db::DataSetState::dsInsert ? q->CurrentRow() : -1;
  endResetModel();
}

// The dataset says only that anything may have changed. The usual changes -
// a row inserted, dropped or deleted, values re-read - are passed on as such,
// so the view keeps its current cell, scroll position and open editor.
void DBGridModel::onDataSetChanged() {
  const db::Query* q = dataSet();
  QList<DBGridColumn> shown;
  std::vector<int> fieldIndexes;
  layoutColumns(shown, fieldIndexes);
  if (!q || !q->Active() || shown != m_shown || fieldIndexes != m_fieldIndexes) {
    rebuild();
    return;
  }
  const int count = q->RowCount();
  const int insertRow = q->State() == db::DataSetState::dsInsert ? q->CurrentRow() : -1;
  const bool inserted = count == m_rowCount + 1 && insertRow >= 0 && m_insertRow < 0;
  // The new row was dropped, or the current one deleted.
  const bool removed = count == m_rowCount - 1 && insertRow < 0 && (m_insertRow >= 0 || m_markRow >= 0);
  const int gone = m_insertRow >= 0 ? m_insertRow : m_markRow;
  if ((!inserted && !removed && count != m_rowCount) || (removed && gone >= m_rowCount)) {
    rebuild();
    return;
  }
  {
    QScopedValueRollback<bool> changing(m_changing, true);
    if (inserted) {
      m_shiftAt = insertRow;
      m_shift = 1;
      beginInsertRows(QModelIndex(), insertRow, insertRow);
      m_shiftAt = -1;
      m_rowCount = count;
      endInsertRows();
    } else if (removed) {
      m_shiftAt = gone;
      m_shift = -1;
      beginRemoveRows(QModelIndex(), gone, gone);
      m_shiftAt = -1;
      m_rowCount = count;
      m_markRow = -1;
      endRemoveRows();
    }
    m_insertRow = insertRow;
  }
  if (m_rowCount > 0 && !m_shown.isEmpty()) {
    emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
  }
  updateMark();
}

void DBGridModel::onRowsFetched(int first, int count) {
  if (count <= 0) return;
  if (first != m_rowCount) {
    // Out of step (rows arrived while the dataset was being opened): start afresh.
    rebuild();
    return;
  }
  QScopedValueRollback<bool> changing(m_changing, true);
  beginInsertRows(QModelIndex(), first, first + count - 1);
  m_rowCount += count;
  endInsertRows();
}

void DBGridModel::onRecordChanged(int row) {
  if (row >= 0 && row < m_rowCount && !m_shown.isEmpty()) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
  updateMark();
}

void DBGridModel::updateMark() {
  const db::Query* q = dataSet();
  const int row = q && q->Active() ? q->CurrentRow() : -1;
  const int old = m_markRow;
  m_markRow = row;
  if (old >= 0 && old < m_rowCount && old != row) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0 && row < m_rowCount) emit headerDataChanged(Qt::Vertical, row, row);
}

int DBGridModel::dataSetRow(int row) const {
  if (m_shiftAt < 0 || row < m_shiftAt) return row;
  if (m_shift > 0) return row + 1;
  return row == m_shiftAt ? -1 : row - 1;
}

DBGridModel::RecordMark DBGridModel::markOf(int row) const {
  const db::Query* q = dataSet();
  row = dataSetRow(row);
  if (!q || !q->Active() || row < 0 || row != q->CurrentRow()) return RecordMark::None;
  switch (q->State()) {
    case db::DataSetState::dsEdit:
      return RecordMark::Edit;
    case db::DataSetState::dsInsert:
      return RecordMark::Insert;
    default:
      return RecordMark::Current;
  }
}

db::Field* DBGridModel::fieldOf(int column) const {
  const db::Query* q = dataSet();
  if (!q || column < 0 || column >= static_cast<int>(m_fieldIndexes.size())) return nullptr;
  const int i = m_fieldIndexes[static_cast<std::size_t>(column)];
  if (i < 0 || i >= q->FieldCount()) return nullptr;
  return q->Fields()[static_cast<std::size_t>(i)].get();
}

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int DBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const db::Field* f = fieldOf(index.column());
  if (!f) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const QVariant v = dataSet()->FieldValueAt(dataSetRow(index.row()), f->Index());
      return v.isNull() ? QVariant(QString()) : v;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          Qt::Alignment(f->Kind() == db::FieldKind::LargeInt ? Qt::AlignRight : Qt::AlignLeft) |
          Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (role == Qt::DisplayRole && section >= 0 && section < m_shown.size())
      return m_shown[section].fieldName;
    return {};
  }
  if (role == RecordMarkRole && section >= 0 && section < m_rowCount)
    return static_cast<int>(markOf(section));
  return {};
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const db::Query* q = dataSet();
  if (q && q->Active() && q->CanModify() && fieldOf(index.column())) result |= Qt::ItemIsEditable;
  return result;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  db::Query* q = dataSet();
  db::Field* f = fieldOf(index.column());
  if (!q || !q->Active() || !f) return false;
  // An empty cell holds no value.
  const QVariant v = value.toString().isEmpty() ? QVariant() : value;
  if (sameValue(v, q->FieldValueAt(index.row(), f->Index()))) return true;
  if (index.row() != q->CurrentRow()) q->MoveTo(index.row());
  if (q->State() == db::DataSetState::dsBrowse) q->Edit();
  f->setValue(v);
  return true;
}

bool DBGridModel::canFetchMore(const QModelIndex& parent) const {
  const db::Query* q = dataSet();
  return !parent.isValid() && !m_changing && q && q->CanFetchMore();
}

void DBGridModel::fetchMore(const QModelIndex& parent) {
  db::Query* q = dataSet();
  if (parent.isValid() || m_changing || !q || !q->CanFetchMore()) return;
  q->FetchMore(m_rowsPerFetch);
  m_rowsPerFetch = std::min(m_rowsPerFetch * 2, MaxRowsPerFetch);
}

}  // namespace widgets
