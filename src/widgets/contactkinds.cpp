/*
 * Keeps the contact kinds as a cached list and serves a grid column that shows a kind's title
 * instead of its key. The delegate takes its texts and combo box entries from ContactKinds. A pick
 * runs from the combo box through commitData and setModelData to apply(), which writes the field.
 */
#include "widgets/contactkinds.h"

#include <QComboBox>

#include "db/connection.h"
#include "widgets/dbgrid.h"
#include "widgets/dbgridmodel.h"
#include "widgets/exceptionrelay.h"
#include "db/field.h"
#include "db/query.h"

namespace widgets {

ContactKinds::ContactKinds(db::Connection* connection, QObject* parent)
    : QObject(parent), m_connection(connection) {}

void ContactKinds::reload() {
  m_loaded = false;
  m_kinds.clear();
  kinds();
}

// Fills the cache although const. m_loaded is set only after the rows are in, so a call without a
// connection, or a read that throws, leaves the next call to try again. The reference is to the
// cache itself, which reload() empties.
const QList<ContactKinds::Kind>& ContactKinds::kinds() const {
  if (m_loaded || !m_connection || !m_connection->Connected()) return m_kinds;
  m_kinds.clear();
  const auto rows = m_connection->SelectRows(
      QStringLiteral("SELECT CONTACTPOSSIBILITYID, CONTACTTITLE FROM CONTACTPOSSIBILITY "
                     "ORDER BY CONTACTTITLE, CONTACTPOSSIBILITYID"));
  for (const QVariantList& row : rows) m_kinds.append({row.value(0).toLongLong(), row.value(1).toString()});
  m_loaded = true;
  return m_kinds;
}

QString ContactKinds::titleOf(const QVariant& id) const {
  // The grid model gives an empty string for a NULL field, so isNull() alone would not catch every
  // "no kind".
  if (id.isNull() || id.toString().isEmpty()) return {};
  const qint64 key = id.toLongLong();
  for (const Kind& k : kinds()) {
    if (k.id == key) return k.title;
  }
  return tr("Kind %1 (not in the list)").arg(key);
}

bool ContactKinds::contains(const QVariant& id) const {
  if (id.isNull() || id.toString().isEmpty()) return false;
  const qint64 key = id.toLongLong();
  for (const Kind& k : kinds()) {
    if (k.id == key) return true;
  }
  return false;
}

// Filling does not emit activated, which comes from the user's choice only, so nothing is written
// back from here.
void ContactKinds::fill(QComboBox& combo, const QVariant& current) const {
  combo.clear();
  combo.addItem(tr("(no kind)"), QVariant());
  for (const Kind& k : kinds()) combo.addItem(k.title, QVariant::fromValue(k.id));
  const bool none = current.isNull() || current.toString().isEmpty();
  if (!none && !contains(current)) combo.addItem(titleOf(current), QVariant::fromValue(current.toLongLong()));
  int index = 0;
  // The key is converted to the type the entries carry, so that findData can match it even when it
  // came as text.
  if (!none) index = combo.findData(QVariant::fromValue(current.toLongLong()));
  combo.setCurrentIndex(index < 0 ? 0 : index);
}

void ContactKinds::apply(db::Query& contacts, db::Field& kind, const QVariant& id) const {
  const QVariant before = kind.Value();
  const bool none = id.isNull() || id.toString().isEmpty();
  // Picking the kind already set must not put the record into edit state. Before 5 and id 5
  // returns here, as do NULL and no kind; NULL and 5 goes on.
  if (none == before.isNull() && (none || before.toLongLong() == id.toLongLong())) return;
  if (contacts.State() == db::DataSetState::dsBrowse) contacts.Edit();
  // Stays empty for a key outside the list, so the placeholder text of titleOf() never counts as a
  // title taken from a kind.
  const QString previousTitle = before.isNull() || !contains(before) ? QString() : titleOf(before);
  kind.setValue(none ? QVariant() : QVariant::fromValue(id.toLongLong()));
  if (contacts.State() != db::DataSetState::dsInsert || none || !contains(id)) return;
  db::Field* title = contacts.FindField(QStringLiteral("TITLE"));
  if (!title) return;
  const QString text = title->AsString();
  // With "Phone" chosen before and still in TITLE, picking "Fax" changes it to "Fax"; a typed
  // "Office" stays.
  if (text.isEmpty() || text == previousTitle) title->setValue(titleOf(id));
}

ContactKindDelegate::ContactKindDelegate(const ContactKinds* kinds, QObject* parent)
    : DBGridDelegate(parent), m_kinds(kinds) {}

QWidget* ContactKindDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  Q_UNUSED(option);
  Q_UNUSED(index);
  auto* combo = new QComboBox(parent);
  combo->setAccessibleName(tr("Contact kind"));
  // A pick is handed over at once, as a typed key is in the other cells.
  connect(combo, &QComboBox::activated, this,
          [this, combo] { emit const_cast<ContactKindDelegate*>(this)->commitData(combo); });
  return combo;
}

void ContactKindDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* combo = qobject_cast<QComboBox*>(editor);
  if (!combo || !m_kinds) return;
  const QVariant id = index.data(Qt::EditRole);
  // An empty combo box also has null data, which would look like the echo of a NULL kind. The
  // count test below therefore lets the first call fill the list.
  const QVariant shown = combo->currentData();
  // The echo of our own pick leaves the list as it is.
  if (combo->count() > 0 && shown.isNull() == (id.isNull() || id.toString().isEmpty()) &&
      (shown.isNull() || shown.toLongLong() == id.toLongLong()))
    return;
  m_kinds->fill(*combo, id.toString().isEmpty() ? QVariant() : id);
}

// Goes to apply() rather than the model's setData(), since a pick may change TITLE as well as the
// key.
void ContactKindDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  auto* combo = qobject_cast<QComboBox*>(editor);
  auto* grid = qobject_cast<DBGridModel*>(model);
  if (!combo || !grid || !m_kinds) return;
  RunGuarded(editor->parent(), [&] {
    db::Query* q = grid->dataSet();
    db::Field* kind = grid->fieldOf(index.column());
    if (!q || !kind) return;
    if (index.row() != q->CurrentRow()) q->MoveTo(index.row());
    // The move may end on another row; the pick is then dropped instead of being written into the
    // wrong contact.
    if (q->CurrentRow() != index.row()) return;
    m_kinds->apply(*q, *kind, combo->currentData());
  });
}

void ContactKindDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // The base must run first: it sets the text to the raw key, which the title then replaces.
  DBGridDelegate::initStyleOption(option, index);
  if (m_kinds) option->text = m_kinds->titleOf(index.data(Qt::EditRole));
}

void attachContactKindColumn(DBGrid& grid, const ContactKinds* kinds) {
  auto* delegate = new ContactKindDelegate(kinds, &grid);
  auto assign = [&grid, delegate] {
    const DBGridModel* model = grid.gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
      const bool kind = model->shownColumns()[c].fieldName.compare(QLatin1String(kContactKindField),
                                                                   Qt::CaseInsensitive) == 0;
      // Passing nullptr takes the delegate off a column that held the kind before the reset; that
      // column falls back to the grid's general delegate.
      grid.setItemDelegateForColumn(c, kind ? delegate : nullptr);
    }
  };
  // With the delegate as context, a child of the grid, the connection ends before the captured
  // grid is gone.
  QObject::connect(grid.gridModel(), &QAbstractItemModel::modelReset, delegate, assign);
  assign();
}

}  // namespace widgets
