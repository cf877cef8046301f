#include "widgets/dbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "db/datasource.h"
#include "widgets/dbgriddelegate.h"
#include "widgets/deleteconfirmation.h"
#include "widgets/exceptionrelay.h"
#include "db/query.h"
#include "widgets/recordindicatorheader.h"

namespace widgets {

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DBGridModel(this)), m_delegate(new DBGridDelegate(this)) {
  setVerticalHeader(new RecordIndicatorHeader(this));
  setModel(m_model);
  setItemDelegate(m_delegate);

  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setShowGrid(true);
  setTabKeyNavigation(true);
  setWordWrap(false);
  setAlternatingRowColors(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  QHeaderView* titles = horizontalHeader();
  titles->setVisible(true);
  titles->setSectionsMovable(true);
  titles->setSectionResizeMode(QHeaderView::Interactive);
  titles->setStretchLastSection(false);
  titles->setHighlightSections(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  QHeaderView* rows = verticalHeader();
  rows->setVisible(true);
  rows->setMinimumSectionSize(fontMetrics().height() + 2);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);

  // The current cell stays marked when another control has the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);

  // A reset rebuilds the header sections; the user's widths and order survive it.
  // The current column too: a re-read after each post must not send the user
  // back to the first column.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    if (m_model->columnCount() > 0) m_headerState = horizontalHeader()->saveState();
    if (currentIndex().isValid()) m_columnBeforeReset = currentIndex().column();
  });
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    if (m_headerState.isEmpty() || !horizontalHeader()->restoreState(m_headerState)) applyColumnWidths();
    m_headerState.clear();
  });
  connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
}

void DBGrid::setDataSource(db::DataSource* source) {
  if (db::DataSource* old = m_model->dataSource()) disconnect(old, nullptr, this, nullptr);
  m_model->setDataSource(source);
  if (source) {
    // Connected after the model, so the rows are there when the cell follows.
    connect(source, &db::DataSource::dataSetChanged, this, &DBGrid::followDataSet);
    connect(source, &db::DataSource::currentChanged, this, &DBGrid::followDataSet);
    connect(source, &db::DataSource::stateChanged, this, [this] {
      const db::Query* q = dataSet();
      if (!q || (q->State() != db::DataSetState::dsEdit && q->State() != db::DataSetState::dsInsert)) {
        closeOpenEditor();
      }
    });
  }
  followDataSet();
}

void DBGrid::setColumns(const QList<DBGridColumn>& columns) {
  m_headerState.clear();
  m_model->setColumns(columns);
  applyColumnWidths();
}

QStringList DBGrid::columnList() const {
  QStringList list;
  for (const DBGridColumn& c : m_model->columns())
    list.append(c.fieldName + QLatin1Char('=') + QString::number(c.width));
  return list;
}

void DBGrid::setColumnList(const QStringList& list) {
  QList<DBGridColumn> columns;
  for (const QString& entry : list) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    DBGridColumn c;
    c.fieldName = entry.left(eq).trimmed();
    if (eq >= 0) c.width = entry.mid(eq + 1).trimmed().toInt();
    columns.append(c);
  }
  setColumns(columns);
}

void DBGrid::applyColumnWidths() {
  const QList<DBGridColumn>& shown = m_model->shownColumns();
  for (int i = 0; i < shown.size(); ++i) horizontalHeader()->resizeSection(i, shown[i].width);
}

void DBGrid::followDataSet() {
  if (m_movingDataSet) return;
  const db::Query* q = dataSet();
  const int row = q && q->Active() ? q->CurrentRow() : -1;
  if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) return;
  const QModelIndex cur = currentIndex();
  if (cur.isValid() && cur.row() == row) {
    if (!selectionModel()->isSelected(cur))
      selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect);
    return;
  }
  int column = cur.isValid() ? cur.column() : m_columnBeforeReset;
  if (column < 0 || column >= m_model->columnCount()) column = horizontalHeader()->logicalIndex(0);
  if (column < 0) column = 0;
  setCurrentIndex(m_model->index(row, column));
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  db::Query* q = dataSet();
  // While rows come or go the view moves its cell by itself (off a removed
  // row, say); the dataset has already put its cursor where it belongs.
  if (m_movingDataSet || m_model->isChanging() || !current.isValid() || !q || !q->Active() || q->Busy() ||
      current.row() == q->CurrentRow())
    return;
  {
    QScopedValueRollback<bool> moving(m_movingDataSet, true);
    // Leaving a new or edited row finishes it; the dataset still lands on the
    // row that was clicked.
    RunGuarded(this, [&] { q->MoveTo(current.row()); });
  }
  // Leaving a new row drops it, and a failed post keeps the record: the cell
  // follows the dataset now, and once more when the view has finished the
  // click or key that started this, which may have selected by stale rows.
  if (currentIndex().row() != q->CurrentRow()) followDataSet();
  QMetaObject::invokeMethod(this, &DBGrid::followDataSet, Qt::QueuedConnection);
}

bool DBGrid::busy() const {
  const db::Query* q = dataSet();
  return q && q->Busy();
}

// While the dataset reads its new rows elsewhere, the grid shows the old ones
// to look at and scroll through; none of them can be picked or edited, since
// the dataset has no current row until the new ones are there.
bool DBGrid::viewportEvent(QEvent* event) {
  if (busy()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::ContextMenu:
        event->accept();
        return true;
      default:
        break;
    }
  }
  return QTableView::viewportEvent(event);
}

void DBGrid::scrollWhileBusy(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_Up:
      bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
      break;
    case Qt::Key_Down:
      bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      break;
    case Qt::Key_PageUp:
      bar->triggerAction(QAbstractSlider::SliderPageStepSub);
      break;
    case Qt::Key_PageDown:
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      break;
    case Qt::Key_Home:
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
      break;
    case Qt::Key_End:
      bar->triggerAction(QAbstractSlider::SliderToMaximum);
      break;
    default:
      // Escape, shortcuts and the rest go on to the window.
      event->ignore();
      return;
  }
  event->accept();
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
  if (busy()) {
    scrollWhileBusy(event);
    return;
  }
  db::Query* q = dataSet();
  if (!q || !q->Active() || state() == QAbstractItemView::EditingState) {
    QTableView::keyPressEvent(event);
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool editing = q->State() == db::DataSetState::dsEdit || q->State() == db::DataSetState::dsInsert;
  switch (event->key()) {
    case Qt::Key_Down:
      if (mods == Qt::NoModifier && currentIndex().row() >= m_model->rowCount() - 1) {
        RunGuarded(this, [&] {
          if (q->CanFetchMore()) {
            q->Next();
          } else if (!(q->State() == db::DataSetState::dsInsert && !q->Modified())) {
            // Down from the last record starts a new one, as in classic grids.
            leaveRecord();
            q->Append();
          }
        });
        event->accept();
        return;
      }
      break;
    case Qt::Key_Insert:
      if (mods == Qt::NoModifier) {
        RunGuarded(this, [&] {
          leaveRecord();
          q->Insert();
        });
        event->accept();
        return;
      }
      break;
    case Qt::Key_Delete:
      if (mods == Qt::NoModifier || mods == Qt::ControlModifier) {
        RunGuarded(this, [&] { deleteCurrentRecord(); });
        event->accept();
        return;
      }
      break;
    case Qt::Key_Escape:
      if (editing) {
        RunGuarded(this, [&] { q->Cancel(); });
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QTableView::keyPressEvent(event);
}

void DBGrid::deleteCurrentRecord() {
  db::Query* q = dataSet();
  if (!q || !q->Active() || q->CurrentRow() < 0) return;
  if (!ConfirmDelete(this, q)) return;
  q->Delete();
}

void DBGrid::leaveRecord() {
  db::Query* q = dataSet();
  if (!q) return;
  if (q->Active()) q->CheckBrowseMode();
}

bool DBGrid::owns(const QWidget* widget) const { return widget && (widget == this || isAncestorOf(widget)); }

void DBGrid::onFocusChanged(QWidget* old, QWidget* now) {
  // Only a move to another control of the same window leaves the grid; a
  // message box or another application taking the focus does not.
  if (!owns(old) || owns(now) || !now || now->window() != window()) return;
  db::Query* q = dataSet();
  if (q && q->Active() && q->State() == db::DataSetState::dsInsert && !q->Modified()) {
    RunGuarded(this, [&] { q->Cancel(); });
  }
}

void DBGrid::closeOpenEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  QWidget* editor = m_delegate->lastEditor();
  if (!editor) return;
  const bool hadFocus = editor->hasFocus();
  closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (hadFocus) setFocus();
}

}  // namespace widgets
