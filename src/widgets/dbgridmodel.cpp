/*
 * Presents a dataset's rows and chosen columns as a Qt table model and follows the dataset through
 * the signals of its data source. Cell values are read from the dataset on demand, while the row
 * count and column layout are copies that change only between Qt's begin and end calls. Inserts
 * and removals come as two notices, an announcement and a completion, linked by m_announced; a
 * completion without its announcement ends in rebuild(). Input takes the other way: setData()
 * moves the dataset to the row, starts an edit if needed and sets the field.
 */
#include "widgets/dbgridmodel.h"

#include <algorithm>

#include <QScopedValueRollback>

#include "db/databaseerror.h"
#include "db/datasource.h"
#include "db/field.h"
#include "db/query.h"

namespace widgets {

namespace {

// A null equals only another null. Otherwise the text decides, so a typed "42" equals a stored
// number 42 and setData() starts no edit for it.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.toString() == b.toString();
}

}  // namespace

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

db::Query* DBGridModel::dataSet() const { return m_source ? m_source->DataSet() : nullptr; }

void DBGridModel::setDataSource(db::DataSource* source) {
  if (m_source == source) return;
  // Without this, notices of the former source would still change the rows shown from the new one.
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = source;
  if (source) {
    connect(source, &db::DataSource::dataSetChanged, this, &DBGridModel::rebuild);
    connect(source, &db::DataSource::rowsAboutToBeInserted, this, &DBGridModel::onRowsAboutToBeInserted);
    connect(source, &db::DataSource::rowsInserted, this, &DBGridModel::onRowsInserted);
    connect(source, &db::DataSource::rowsAboutToBeRemoved, this, &DBGridModel::onRowsAboutToBeRemoved);
    connect(source, &db::DataSource::rowsRemoved, this, &DBGridModel::onRowsRemoved);
    connect(source, &db::DataSource::dataSetReplaced, this, &DBGridModel::rebuild);
    connect(source, &db::DataSource::rowsFetched, this, &DBGridModel::onRowsFetched);
    connect(source, &db::DataSource::recordChanged, this, &DBGridModel::onRecordChanged);
    connect(source, &db::DataSource::stateChanged, this, &DBGridModel::updateMark);
    connect(source, &db::DataSource::currentChanged, this, &DBGridModel::updateMark);
    connect(source, &QObject::destroyed, this, &DBGridModel::rebuild);
  }
  // Runs for a null source too: the rows go, while columns set through setColumns() stay as
  // titles.
  rebuild();
}

void DBGridModel::setColumns(const QList<DBGridColumn>& columns) {
  if (m_columns == columns) return;
  m_columns = columns;
  rebuild();
}

// Both results have one entry per column at the same position. If field A has index 3 and X is
// unknown, the columns A and X give 3 and -1.
void DBGridModel::layoutColumns(QList<DBGridColumn>& shown, std::vector<int>& fieldIndexes) const {
  const db::Query* q = dataSet();
  shown = m_columns;
  // Without a column list, each field of the dataset gets a column of width 64.
  if (shown.isEmpty() && q) {
    for (const auto& f : q->Fields()) shown.append({f->FieldName(), 64});
  }
  fieldIndexes.clear();
  for (const DBGridColumn& c : shown) {
    const db::Field* f = q ? q->FindField(c.fieldName) : nullptr;
    // A column the stored fields leave out may still be shown on request.
    if (!f && q) f = q->FindHiddenField(c.fieldName);
    fieldIndexes.push_back(f ? f->Index() : -1);
  }
}

void DBGridModel::rebuild() {
  // Views may ask for more rows while they handle the reset; canFetchMore() says no as long as
  // this is set.
  QScopedValueRollback<bool> changing(m_changing, true);
  beginResetModel();
  // The fetch size starts small again, as the rows may now be those of another result.
  m_rowsPerFetch = RowsPerFetch;
  m_announced = Announced::Nothing;
  const db::Query* q = dataSet();
  const bool active = q && q->Active();
  layoutColumns(m_shown, m_fieldIndexes);
  m_rowCount = active ? q->RowCount() : 0;
  m_markRow = active ? q->CurrentRow() : -1;
  endResetModel();
}

// Also false while an announced change is still open, so that no second one is begun inside it.
bool DBGridModel::inStep() const {
  const db::Query* q = dataSet();
  return q && q->Active() && q->RowCount() == m_rowCount && m_announced == Announced::Nothing;
}

// The dataset announces each row that comes or goes while it still shows the
// rows as before, so each notice maps onto the view's own. Should the model be
// out of step with the dataset, the change ends in a reset instead.
void DBGridModel::onRowsAboutToBeInserted(int first, int last) {
  // Returning leaves m_announced at Nothing, which makes onRowsInserted() rebuild. A first equal
  // to m_rowCount is valid: it appends.
  if (!inStep() || first < 0 || first > m_rowCount || last < first) return;
  // Stays set until the completion arrives in another call, so a scoped rollback would not do
  // here.
  m_changing = true;
  m_announced = Announced::Insert;
  beginInsertRows(QModelIndex(), first, last);
}

void DBGridModel::onRowsInserted(int first, int last) {
  if (m_announced != Announced::Insert) {
    rebuild();
    return;
  }
  m_rowCount += last - first + 1;
  // Inserting rows 2 to 3 moves a mark on row 5 to 7; a mark on row 1 stays.
  if (m_markRow >= first) m_markRow += last - first + 1;
  m_announced = Announced::Nothing;
  endInsertRows();
  m_changing = false;
  // The shifted mark is only the old record's new place; this takes over the dataset's actual
  // cursor and has both rows redrawn.
  updateMark();
}

void DBGridModel::onRowsAboutToBeRemoved(int first, int last) {
  // Unlike an insert, a removal needs existing rows, so last must lie below m_rowCount.
  if (!inStep() || first < 0 || last >= m_rowCount || last < first) return;
  m_changing = true;
  m_announced = Announced::Remove;
  beginRemoveRows(QModelIndex(), first, last);
}

void DBGridModel::onRowsRemoved(int first, int last) {
  if (m_announced != Announced::Remove) {
    rebuild();
    return;
  }
  m_rowCount -= last - first + 1;
  // Removing rows 2 to 3 moves a mark on row 5 to 3, clears one on row 3 and leaves one on row 1.
  if (m_markRow >= first) m_markRow = m_markRow > last ? m_markRow - (last - first + 1) : -1;
  m_announced = Announced::Nothing;
  endRemoveRows();
  m_changing = false;
  updateMark();
}

void DBGridModel::onRowsFetched(int first, int count) {
  if (count <= 0) return;
  // Fetched rows can only join at the end. With 40 rows known, first 40 and count 20 announce rows
  // 40 to 59 and make 60.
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
  // Without columns there is no valid index to report, so only the mark is updated.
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
  // Sent even when the row is the same, because its mark may have changed from Current to Edit.
  // The old row is range-checked above, since it may be gone by now.
  if (row >= 0 && row < m_rowCount) emit headerDataChanged(Qt::Vertical, row, row);
}

// Asks the dataset itself; m_markRow only remembers which header section to redraw.
DBGridModel::RecordMark DBGridModel::markOf(int row) const {
  const db::Query* q = dataSet();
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

// The column is a position in the shown columns, which m_fieldIndexes translates into the
// dataset's own field index.
db::Field* DBGridModel::fieldOf(int column) const {
  const db::Query* q = dataSet();
  if (!q || column < 0 || column >= static_cast<int>(m_fieldIndexes.size())) return nullptr;
  return q->FieldAt(m_fieldIndexes[static_cast<std::size_t>(column)]);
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
      const QVariant v = dataSet()->FieldValueAt(index.row(), f->Index());
      // NULL goes out as an empty string, and setData() turns empty input back into a null value.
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
      return m_shown[section].title.isEmpty() ? m_shown[section].fieldName : m_shown[section].title;
    return {};
  }
  // The row header offers no text, only the record mark under its own role.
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
  // The view may still show a row the dataset no longer has (re-read or
  // deleted while its controls were suspended): input for it must neither land
  // in another row nor start a new one.
  const auto gone = [] { return db::DatabaseError(tr("The row being edited no longer exists.")); };
  if (index.row() >= q->RowCount()) throw gone();
  // An empty cell holds no value.
  const QVariant v = value.toString().isEmpty() ? QVariant() : value;
  // Compared before the cursor moves or an edit starts, so handing back an unchanged cell leaves
  // the dataset as it was.
  if (sameValue(v, q->FieldValueAt(index.row(), f->Index()))) return true;
  if (index.row() != q->CurrentRow()) q->MoveTo(index.row());
  // Moving may finish the record being left and end on another row, so the position is checked
  // again before anything is written.
  if (q->CurrentRow() != index.row()) throw gone();
  // A record already in edit or insert state goes on in that state.
  if (q->State() == db::DataSetState::dsBrowse) q->Edit();
  f->setValue(v);
  return true;
}

bool DBGridModel::canFetchMore(const QModelIndex& parent) const {
  const db::Query* q = dataSet();
  // Refuses during a row change, when a fetch would begin a second change inside the first.
  return !parent.isValid() && !m_changing && q && q->CanFetchMore();
}

void DBGridModel::fetchMore(const QModelIndex& parent) {
  db::Query* q = dataSet();
  if (parent.isValid() || m_changing || !q || !q->CanFetchMore()) return;
  // The new rows are not inserted here; they enter the model through onRowsFetched().
  q->FetchMore(m_rowsPerFetch);
  // Each further fetch asks for twice as many rows, up to MaxRowsPerFetch, so scrolling far down
  // takes fewer fetches while the first stays small.
  m_rowsPerFetch = std::min(m_rowsPerFetch * 2, MaxRowsPerFetch);
}

}  // namespace widgets
