/*
 * Keeps a grid's column set, order and widths in the user's settings and lets the title row's
 * context menu change them. Construction remembers the designed columns, then applies the saved
 * ones. From then on, dragging or resizing a title, or toggling a field in the menu, ends in
 * save(), which reads the layout back from the header. While code here replaces the grid's
 * columns, m_applying is set so that the header's signals do not store a layout that is still
 * being built.
 */
#include "widgets/columnchooser.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSettings>

#include "widgets/dbgrid.h"
#include "db/field.h"
#include "db/query.h"

namespace widgets {

namespace {

QString keyOf(const QString& settingsName) { return QStringLiteral("columns/") + settingsName; }

// One "field=width" entry for each column, in order, such as "NAME=120"; restore() parses this
// form and save() compares in it.
QStringList toList(const QList<DBGridColumn>& columns) {
  QStringList list;
  for (const DBGridColumn& c : columns)
    list.append(c.fieldName + QLatin1Char('=') + QString::number(c.width));
  return list;
}

}  // namespace

ColumnChooser::ColumnChooser(DBGrid* grid, const QString& settingsName, const QStringList& extraFields)
    : QObject(grid), m_grid(grid), m_settingsName(settingsName), m_extraFields(extraFields) {
  // Must be read before restore() replaces the grid's columns, or the user's layout would pass for
  // the design.
  m_design = grid->columns();
  QHeaderView* titles = grid->horizontalHeader();
  titles->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(titles, &QWidget::customContextMenuRequested, this, [this, titles](const QPoint& pos) {
    QMenu* menu = createMenu(titles);
    // createMenu() leaves ownership to its caller, and popup() returns at once, so the menu
    // deletes itself when closed. Otherwise each right click would leave one more menu under the
    // header.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(titles->viewport()->mapToGlobal(pos));
  });
  restore();
  connect(titles, &QHeaderView::sectionResized, this, [this] { save(); });
  connect(titles, &QHeaderView::sectionMoved, this, [this] { save(); });
}

std::unique_ptr<QSettings> ColumnChooser::openSettings() {
  const QString name = QCoreApplication::applicationName();
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, name, name);
}

// Without a dataset only the extra fields are left. An extra that differs from a dataset field
// only in case is not listed twice.
QStringList ColumnChooser::availableFields() const {
  QStringList fields;
  if (const db::Query* q = m_grid ? m_grid->dataSet() : nullptr) {
    for (const auto& f : q->Fields()) fields.append(f->FieldName());
  }
  for (const QString& extra : m_extraFields) {
    if (!fields.contains(extra, Qt::CaseInsensitive)) fields.append(extra);
  }
  return fields;
}

// Walks the header by visual position, because dragging a title moves the section but not the
// column's logical index. With A, B, C shown and C dragged to the front, the result is C, A, B.
QList<DBGridColumn> ColumnChooser::currentColumns() const {
  QList<DBGridColumn> columns;
  if (!m_grid) return columns;
  const QHeaderView* titles = m_grid->horizontalHeader();
  const QList<DBGridColumn>& shown = m_grid->gridModel()->shownColumns();
  for (int visual = 0; visual < titles->count(); ++visual) {
    const int logical = titles->logicalIndex(visual);
    if (logical < 0 || logical >= shown.size() || titles->isSectionHidden(logical)) continue;
    DBGridColumn c = shown[logical];
    c.width = titles->sectionSize(logical);
    columns.append(c);
  }
  return columns;
}

void ColumnChooser::setFieldShown(const QString& fieldName, bool shown) {
  QList<DBGridColumn> columns = currentColumns();
  const auto at = std::find_if(columns.begin(), columns.end(), [&](const DBGridColumn& c) {
    return c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
  });
  // Already in the wanted state: no columns are rebuilt and nothing is saved.
  if (shown == (at != columns.end())) return;
  if (shown) {
    // A column shown again goes to the end with its designed width, or 100 when the design does
    // not have it.
    DBGridColumn c{fieldName, 100};
    for (const DBGridColumn& designed : m_design) {
      if (designed.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) c.width = designed.width;
    }
    columns.append(c);
  } else {
    columns.erase(at);
  }
  {
    QScopedValueRollback<bool> applying(m_applying, true);
    m_grid->setColumns(columns);
  }
  save();
}

void ColumnChooser::resetToDesign() {
  {
    QScopedValueRollback<bool> applying(m_applying, true);
    m_grid->setColumns(m_design);
  }
  // Removing the entry, rather than storing the design, lets the next start use whatever the
  // design is then.
  openSettings()->remove(keyOf(m_settingsName));
}

QMenu* ColumnChooser::createMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("ColumnMenu"));
  menu->setAccessibleName(tr("Columns"));
  QStringList shown;
  for (const DBGridColumn& c : currentColumns()) shown.append(c.fieldName.toUpper());
  for (const QString& field : availableFields()) {
    // The caption to read, and the name the title row shows, as a menu shows a
    // shortcut.
    const QString caption = m_caption ? m_caption(field) : QString();
    QAction* a = menu->addAction(caption.isEmpty() || caption == field ? field : caption + u'\t' + field);
    a->setData(field);
    a->setCheckable(true);
    a->setChecked(shown.contains(field.toUpper()));
    // The last column stays: a grid without any would offer no titles to click.
    a->setEnabled(!(a->isChecked() && shown.size() == 1));
    // Connected after setChecked(), so that setting the initial check mark does not call
    // setFieldShown().
    connect(a, &QAction::toggled, this, [this, field](bool on) { setFieldShown(field, on); });
  }
  menu->addSeparator();
  menu->addAction(tr("&Reset to the designed columns"), this, &ColumnChooser::resetToDesign);
  return menu;
}

void ColumnChooser::restore() {
  const QStringList saved = openSettings()->value(keyOf(m_settingsName)).toStringList();
  if (saved.isEmpty()) return;
  const QStringList fields = availableFields();
  QList<DBGridColumn> columns;
  for (const QString& entry : saved) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    DBGridColumn c;
    // Without '=' eq is -1 and left() returns the whole entry, so "NAME" gets width 100. "NAME=x"
    // parses to width 0 and is skipped below.
    c.fieldName = entry.left(eq).trimmed();
    c.width = eq >= 0 ? entry.mid(eq + 1).toInt() : 100;
    // A field this build no longer has is dropped, not shown empty.
    if (!fields.contains(c.fieldName, Qt::CaseInsensitive) || c.width <= 0) continue;
    columns.append(c);
  }
  // When no saved entry is usable, the grid keeps its designed columns.
  if (columns.isEmpty()) return;
  QScopedValueRollback<bool> applying(m_applying, true);
  m_grid->setColumns(columns);
}

void ColumnChooser::save() const {
  if (m_applying || !m_grid) return;
  const QList<DBGridColumn> columns = currentColumns();
  // An empty layout is not stored; the earlier entry stays.
  if (columns.isEmpty()) return;
  auto settings = openSettings();
  const QString key = keyOf(m_settingsName);
  // The designed columns need no entry; nothing is written while nothing changed.
  if (columns == m_design) {
    if (settings->contains(key)) settings->remove(key);
  } else if (settings->value(key).toStringList() != toList(columns)) {
    settings->setValue(key, toList(columns));
  }
}

}  // namespace widgets
