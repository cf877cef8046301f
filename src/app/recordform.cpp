/*
 * Edits one address together with its extras and its contacts in a dialog. The constructor builds
 * the widgets and load() copies the dataset's current row into plain line edits, so typing does
 * not touch the dataset until post() writes the differing values back in one transaction. OK,
 * Apply and the first contact of a new address all go through post(); after a success load() runs
 * again and sets the state that hasChanges() compares with. Closing goes through reject(), which
 * asks about unsaved input, or straight to discard(). Contacts are edited in a grid bound directly
 * to their own dataset, and Ctrl+click opening is offered for other contact grids too.
 */
#include "app/recordform.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "app/addressextrapanel.h"
#include "widgets/characterlimit.h"
#include "db/connection.h"
#include "data/columncaptions.h"
#include "widgets/contactcheck.h"
#include "widgets/contactkinds.h"
#include "db/datasource.h"
#include "widgets/dbgrid.h"
#include "widgets/deleteconfirmation.h"
#include "platform/documentopener.h"
#include "widgets/exceptionrelay.h"
#include "db/field.h"
#include "db/query.h"

namespace {

// Name first, then company, the address lines, post code and city, country;
// the sort key last.
constexpr const char* kAddressFields[] = {"SALUTATION", "TITLE",   "FORENAME",    "MIDDLENAME",
                                          "SURNAME",    "COMPANY", "ADRESSLINE1", "ADRESSLINE2",
                                          "POSTCODE",   "CITY",    "COUNTRY",     "LOOKUP"};

QString contactCaption(const char* fieldName) {
  return data::ColumnCaption(u"CONTACT", QString::fromLatin1(fieldName));
}

// Holds the replacement for the message box in ask(). It is one value for the whole program,
// created empty on first use, and empty means that the real box is shown.
RecordForm::Question& installedQuestion() {
  static RecordForm::Question question;
  return question;
}

QString withoutAccelerator(QString label) { return label.remove(QLatin1Char('&')); }

// NULL equals NULL alone, so an empty string and NULL count as different. Other values are
// compared by their text, so the number 42 and the typed "42" are the same and cause no write.
bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.toString() == b.toString();
}

bool editing(const db::Query* q) {
  return q && (q->State() == db::DataSetState::dsEdit || q->State() == db::DataSetState::dsInsert);
}

}  // namespace

// The data sources and the kinds may be null; the code below checks before it uses them. The order
// matters at the end: load() needs all widgets in place, and fitToScreen() measures the filled
// form.
RecordForm::RecordForm(db::DataSource* addresses, db::DataSource* contacts, widgets::ContactKinds* kinds,
                       bool newAddress, QWidget* parent)
    : QDialog(parent), m_addresses(addresses), m_contacts(contacts), m_kinds(kinds), m_new(newAddress) {
  setObjectName(QStringLiteral("RecordForm"));
  setWindowTitle(newAddress ? tr("New address") : tr("Address"));
  setAccessibleName(windowTitle());
  auto* outer = new QVBoxLayout(this);

  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("RefusalLabel"));
  m_error->setWordWrap(true);
  m_error->setAccessibleName(tr("Message"));
  m_error->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
  m_error->hide();
  outer->addWidget(m_error);

  // On a small or strongly scaled screen the fields scroll instead of being
  // cut off; the message and the buttons stay in view.
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("RecordFormScroll"));
  m_scroll->setAccessibleName(tr("Address and contacts"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area itself would otherwise be a stop on the Tab path between the fields.
  m_scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(m_scroll);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* addressBox = new QGroupBox(tr("Address"), this);
  addressBox->setAccessibleName(tr("Address"));
  auto* grid = new QGridLayout(addressBox);
  const QString keyCaption = data::ColumnCaption(u"ADRESS", u"ADRESSID");
  auto* keyLabel = new QLabel(keyCaption, addressBox);
  m_key = new QLabel(addressBox);
  m_key->setObjectName(QStringLiteral("KeyLabel"));
  m_key->setAccessibleName(keyCaption);
  m_key->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(keyLabel, 0, 0);
  grid->addWidget(m_key, 0, 1);
  // The parameter `addresses` hides the method of the same name, hence the explicit this.
  const db::Query* q = this->addresses();
  int row = 1;
  for (const char* fieldName : kAddressFields) {
    Editor e;
    e.fieldName = QString::fromLatin1(fieldName);
    e.label = data::ColumnCaptionWithMnemonic(u"ADRESS", e.fieldName);
    const db::Field* field = q ? q->FindField(e.fieldName) : nullptr;
    // A column the dataset lacks gets no editor and leaves no gap, because row is advanced at the
    // end of the loop. Everything later walks m_editors, so post() can rely on each editor having
    // a field.
    if (!field) continue;
    auto* label = new QLabel(e.label, addressBox);
    e.edit = new QLineEdit(addressBox);
    e.edit->setObjectName(e.fieldName);
    e.edit->setAccessibleName(withoutAccelerator(e.label));
    // Wide enough for the longer columns (50 characters) without scrolling.
    e.edit->setMinimumWidth(e.edit->fontMetrics().averageCharWidth() * 42);
    label->setBuddy(e.edit);
    // String sizes count bytes of UTF-8, four for each character.
    e.limit = field->Size() / 4;
    // A column of size 200 takes 200 / 4 = 50 characters. A size below 4 gives 0, which means no
    // validator and no limit note.
    if (e.limit > 0) e.edit->setValidator(new widgets::CharacterLimit(e.limit, e.edit));
    e.note = new QLabel(addressBox);
    e.note->setObjectName(e.fieldName + QStringLiteral("Note"));
    e.note->setAccessibleName(tr("Note on %1").arg(withoutAccelerator(e.label)));
    grid->addWidget(label, row, 0);
    grid->addWidget(e.edit, row, 1);
    grid->addWidget(e.note, row, 2);
    m_editors.append(e);
    const Editor& stored = m_editors.back();
    // The handler keeps the field name and looks the editor up when it runs. A reference to `e`
    // would dangle after this pass of the loop, and one into m_editors could be invalidated as the
    // list grows.
    connect(e.edit, &QLineEdit::textChanged, this, [this, fieldName = e.fieldName] {
      for (const Editor& ed : std::as_const(m_editors)) {
        if (ed.fieldName == fieldName) updateLimitNote(ed);
      }
    });
    Q_UNUSED(stored);
    ++row;
  }
  grid->setColumnStretch(1, 1);
  // Reserves the note column at the width of the limit message for 50 characters, so the fields do
  // not shrink when such a note appears.
  grid->setColumnMinimumWidth(
      2, fontMetrics().horizontalAdvance(tr("Limit of %n character(s) reached", nullptr, 50)));
  layout->addWidget(addressBox);
  m_extras = new AddressExtraPanel(this);
  layout->addWidget(m_extras);

  auto* contactBox = new QGroupBox(tr("Contacts"), this);
  contactBox->setAccessibleName(tr("Contacts"));
  m_contactBox = contactBox;
  auto* contactLayout = new QVBoxLayout(contactBox);
  auto* contactTitle = new QLabel(tr("Con&tacts of this address"), contactBox);
  m_contactGrid = new widgets::DBGrid(contactBox);
  m_contactGrid->setObjectName(QStringLiteral("RecordFormContacts"));
  m_contactGrid->setAccessibleName(tr("Contacts of this address"));
  contactTitle->setBuddy(m_contactGrid);
  m_contactGrid->setColumns(
      {{QString::fromLatin1(widgets::kContactKindField), 170, contactCaption(widgets::kContactKindField)},
       {QStringLiteral("TITLE"), 110, contactCaption("TITLE")},
       {QStringLiteral("CONTENT1"), 230, contactCaption("CONTENT1")},
       {QStringLiteral("CONTENT2"), 170, contactCaption("CONTENT2")}});
  // A new address has no contacts yet; the grid gets them once it is stored.
  m_contactGrid->setDataSource(newAddress ? nullptr : contacts);
  if (kinds) widgets::attachContactKindColumn(*m_contactGrid, kinds);
  // Tab walks on to the buttons; the cells are reached with the arrow keys.
  m_contactGrid->setTabKeyNavigation(false);
  m_contactGrid->setMinimumHeight(m_contactGrid->verticalHeader()->defaultSectionSize() * 5 +
                                  m_contactGrid->horizontalHeader()->sizeHint().height() + 4);
  // Sums the column widths, 170 + 110 + 230 + 170 = 680, on top of the row header and 24 pixels to
  // spare, so that the columns fit side by side without scrolling.
  int columnsWidth = m_contactGrid->verticalHeader()->sizeHint().width() + 24;
  for (const widgets::DBGridColumn& c : m_contactGrid->columns()) columnsWidth += c.width;
  m_contactGrid->setMinimumWidth(columnsWidth);
  contactLayout->addWidget(contactTitle);
  contactLayout->addWidget(m_contactGrid);
  m_contactNote = new QLabel(contactBox);
  m_contactNote->setObjectName(QStringLiteral("ContactNote"));
  m_contactNote->setAccessibleName(tr("Note on the contact"));
  m_contactNote->setStyleSheet(QStringLiteral("color: #9a5b00"));
  contactLayout->addWidget(m_contactNote);
  auto* contactButtons = new QHBoxLayout;
  m_newContact = new QPushButton(tr("Ne&w contact"), contactBox);
  m_deleteContact = new QPushButton(tr("&Delete contact"), contactBox);
  m_openContact = new QPushButton(tr("&Open contact"), contactBox);
  for (QPushButton* b : {m_newContact, m_deleteContact, m_openContact}) {
    // Push buttons in a dialog are auto-default, so Enter could trigger one of these. With that
    // off, Enter is left to the button box.
    b->setAutoDefault(false);
    b->setAccessibleName(withoutAccelerator(b->text()));
    contactButtons->addWidget(b);
  }
  contactButtons->addStretch(1);
  contactLayout->addLayout(contactButtons);
  layout->addWidget(contactBox, 1);
  m_scroll->setWidget(content);
  outer->addWidget(m_scroll, 1);

  m_buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* b : m_buttons->buttons()) b->setAccessibleName(withoutAccelerator(b->text()));
  outer->addWidget(m_buttons);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &RecordForm::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &RecordForm::discard);
  // Apply has its own role in the button box and raises neither accepted nor rejected, so it is
  // connected by itself. It stores like OK but leaves the form open.
  connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { post(); });

  // Work on the dataset can throw, and an exception must not leave a Qt slot, so these three
  // handlers run inside RunGuarded. The Apply handler has no such wrapper because post() reports
  // database errors in the form.
  connect(m_newContact, &QPushButton::clicked, this,
          [this] { widgets::RunGuarded(this, [&] { addContact(); }); });
  connect(m_deleteContact, &QPushButton::clicked, this,
          [this] { widgets::RunGuarded(this, [&] { m_contactGrid->deleteCurrentRecord(); }); });
  connect(m_openContact, &QPushButton::clicked, this, [this] {
    widgets::RunGuarded(this, [&] {
      if (this->contacts() && m_kinds) openCurrentContact(*this->contacts(), *m_kinds);
    });
  });
  // The note depends on the current row, its values and the state of the dataset, so each of these
  // signals recomputes it.
  if (contacts) {
    connect(contacts, &db::DataSource::currentChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::recordChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::dataSetChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::stateChanged, this, &RecordForm::updateContactNote);
  }
  if (kinds) enableCtrlClickOpen(*m_contactGrid, kinds);
  // The window's undo and redo of what was posted work here too; the fields
  // then show what is stored, except those being typed into.
  for (const char* name : {"UndoAction", "RedoAction"}) {
    QAction* action = parent ? parent->window()->findChild<QAction*>(QLatin1String(name)) : nullptr;
    if (!action) continue;
    // Adding the window's own action to the dialog lets its shortcut work while the dialog has the
    // focus.
    addAction(action);
    connect(action, &QAction::triggered, this, [this] {
      const db::Query* q = this->addresses();
      // A new address has no stored row to show, and without a current row there is nothing to
      // read.
      if (m_new || !q || !q->Active() || q->CurrentRow() < 0) return;
      for (const Editor& e : std::as_const(m_editors)) {
        if (!e.edit->isModified()) e.edit->setText(q->FieldByName(e.fieldName)->AsString());
      }
      m_key->setText(q->FieldByName(QStringLiteral("ADRESSID"))->AsString());
    });
  }

  load();
  fitToScreen();
  if (!m_editors.isEmpty()) m_editors.front().edit->setFocus();
}

void RecordForm::fitToScreen() {
  // As large as the fields ask for, but never beyond the screen: the rest
  // scrolls. The window's frame is allowed for with a tenth of the height.
  const QWidget* content = m_scroll->widget();
  const QMargins m = layout()->contentsMargins();
  const int spacing = std::max(0, layout()->spacing());
  // The width of a vertical scroll bar is added up front, so that its appearance does not force a
  // horizontal one as well. On an available area of 1920 by 1080 the size is capped at 1920 by
  // 972.
  QSize want(
      content->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + m.left() + m.right(),
      content->sizeHint().height() + spacing + m_buttons->sizeHint().height() + m.top() + m.bottom());
  if (const QScreen* s = screen()) {
    const QRect available = s->availableGeometry();
    want = want.boundedTo(QSize(available.width(), available.height() * 9 / 10));
  }
  resize(want);
}

db::Query* RecordForm::addresses() const { return m_addresses ? m_addresses->DataSet() : nullptr; }
db::Query* RecordForm::contacts() const { return m_contacts ? m_contacts->DataSet() : nullptr; }

// Null when the dataset has no such column, so callers must check the result.
QLineEdit* RecordForm::editorOf(const QString& fieldName) const {
  for (const Editor& e : m_editors) {
    if (e.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return e.edit;
  }
  return nullptr;
}

QLabel* RecordForm::noteOf(const QString& fieldName) const {
  for (const Editor& e : m_editors) {
    if (e.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return e.note;
  }
  return nullptr;
}

// Shows the stored row, or empty fields for a new address or when the dataset has no current row.
// It runs at construction and after each successful post(), and overwrites whatever the fields
// hold.
void RecordForm::load() {
  const db::Query* q = addresses();
  const bool stored = !m_new && q && q->Active() && q->CurrentRow() >= 0;
  for (const Editor& e : std::as_const(m_editors)) {
    const db::Field* f = q ? q->FindField(e.fieldName) : nullptr;
    e.edit->setText(stored && f ? f->AsString() : QString());
    e.edit->setModified(false);
    updateLimitNote(e);
  }
  // This is what hasChanges() and confirmNameless() compare with. It is read back from the editor
  // rather than from the field, so that later comparisons are between two texts of the same
  // editor.
  for (Editor& e : m_editors) e.loaded = e.edit->text();
  const db::Field* key = q ? q->FindField(QStringLiteral("ADRESSID")) : nullptr;
  m_key->setText(stored && key && !key->IsNull() ? key->AsString() : tr("(assigned when saved)"));
  // Without a key the extras are loaded for no address; post() later passes them the key of the
  // stored row.
  m_extras->load(q ? q->Connection() : nullptr, stored && key && !key->IsNull()
                                                    ? std::optional<qint64>(key->Value().toLongLong())
                                                    : std::nullopt);
  // A new address takes contacts at once: the first one stores it (addContact).
  if (stored && !m_contactGrid->dataSource()) m_contactGrid->setDataSource(m_contacts);
  // Both act on an existing contact, so they wait until the address is stored.
  m_deleteContact->setEnabled(stored);
  m_openContact->setEnabled(stored);
  // The title is built from the name parts that are not blank: "Anna", "" and "Berg" give
  // "Address: Anna Berg". The company stands in when all three are blank, and if that is blank too
  // the title is just "Address".
  QStringList name;
  for (const char* part : {"FORENAME", "MIDDLENAME", "SURNAME"}) {
    const QLineEdit* e = editorOf(QString::fromLatin1(part));
    if (e && !e->text().trimmed().isEmpty()) name << e->text().trimmed();
  }
  if (name.isEmpty() && editorOf(QStringLiteral("COMPANY")))
    name << editorOf(QStringLiteral("COMPANY"))->text().trimmed();
  name.removeAll(QString());
  setWindowTitle(!stored          ? tr("New address")
                 : name.isEmpty() ? tr("Address")
                                  : tr("Address: %1").arg(name.join(QLatin1Char(' '))));
  setAccessibleName(windowTitle());
  updateContactNote();
}

// A reached limit takes precedence. Otherwise a "Not accepted" note from showRefusal() stays while
// the user types, until the next post() clears the "refused" property.
void RecordForm::updateLimitNote(const Editor& e) {
  if (e.limit > 0 && widgets::CharacterCount(e.edit->text()) >= e.limit) {
    e.note->setText(tr("Limit of %n character(s) reached", nullptr, e.limit));
  } else if (e.note->property("refused").toBool()) {
    return;
  } else {
    e.note->clear();
  }
}

// Warns, without preventing anything, when the content does not look like the kind of contact that
// title and kind suggest. While the grid has no data source, as for a new address, the note stays
// empty whatever row the contacts dataset is on.
void RecordForm::updateContactNote() {
  const db::Query* c = contacts();
  QString doubt;
  if (c && c->Active() && c->CurrentRow() >= 0 && m_contactGrid->dataSource()) {
    const db::Field* title = c->FindField(QStringLiteral("TITLE"));
    const db::Field* content = c->FindField(QStringLiteral("CONTENT1"));
    const db::Field* kind = c->FindHiddenField(QString::fromLatin1(widgets::kContactKindField));
    const QString kindTitle = kind && m_kinds ? m_kinds->titleOf(kind->Value()) : QString();
    if (title && content) {
      doubt =
          widgets::ContactDoubt(widgets::ClassifyContact(title->AsString(), kindTitle), content->AsString());
    }
  }
  m_contactNote->setText(doubt.isEmpty() ? QString()
                                         : QStringLiteral("\u26a0 ") + contactCaption("CONTENT1") +
                                               QStringLiteral(": ") + doubt);
  m_contactNote->setAccessibleDescription(doubt);
}

void RecordForm::settleContacts() {
  db::Query* c = contacts();
  if (c && c->Active()) c->CheckBrowseMode();
}

// Writes the form to the database and returns whether it was stored. False leaves the form open
// with its input, either because the user went back at the nameless question or because the error
// is shown by showRefusal(). Marks of an earlier refusal are cleared first, so that old and new
// ones do not mix.
bool RecordForm::post() {
  db::Query* q = addresses();
  if (!q || !q->Active()) return false;
  for (Editor& e : m_editors) {
    e.note->setProperty("refused", false);
    e.edit->setStyleSheet(QString());
    updateLimitNote(e);
  }
  m_error->hide();
  if (!confirmNameless()) return false;
  // The address and its extras are one change: both or neither. A contact
  // row still being edited is settled first, on its own, as the grid would.
  std::optional<db::TransactionScope> work;
  bool posted = false;
  try {
    settleContacts();
    // The transaction starts after the contact row is settled, so a later rollback does not take
    // that row back. An error while settling finds `work` still empty, and nothing is rolled back.
    work.emplace(*q->Connection());
    // m_new stays true when storing fails, so the next attempt appends a fresh row again. For a
    // stored address Edit() is called just from browse state; a row already being edited is
    // carried on.
    if (m_new) {
      q->CheckBrowseMode();
      q->Append();
    } else if (q->State() == db::DataSetState::dsBrowse) {
      q->Edit();
    }
    for (const Editor& e : std::as_const(m_editors)) {
      db::Field* f = q->FindField(e.fieldName);
      // An emptied field is stored as NULL, not as an empty string. Fields whose value is
      // unchanged are not assigned at all.
      const QVariant value = e.edit->text().isEmpty() ? QVariant() : QVariant(e.edit->text());
      if (!sameValue(value, f->Value())) f->setValue(value);
    }
    q->Post();
    // Tells the handler below whether the dataset already shows the new row as stored.
    posted = true;
    // The extras come after Post() because they need the address key, which a new row has only
    // once the trigger has assigned it.
    if (m_extras->isModified())
      m_extras->save(q->FieldByName(QStringLiteral("ADRESSID"))->Value().toLongLong());
    work->commit();
  } catch (const std::exception& error) {
    // The input stays in the form; the dataset goes back to the row as stored.
    if (work) work->rollback();
    // Rollback comes first, then the dataset is brought back in line. Errors from Cancel() or
    // Refresh() are swallowed, so that the user sees the original reason for the refusal.
    if (editing(q)) {
      try {
        q->Cancel();
      } catch (...) {
      }
    }
    if (posted) {
      // The row the dataset shows as posted was rolled back with the extras.
      try {
        q->Refresh();
      } catch (...) {
      }
    }
    showRefusal(QString::fromUtf8(error.what()));
    return false;
  }
  // Must precede load(), which treats the address as stored only when m_new is false. That call
  // also attaches the contact grid after a first save.
  m_new = false;
  load();
  return true;
}

// Finds the field a database message is about and marks it. `"ADRESS"."CITY"` yields CITY and
// marks that editor. Without a quoted pair, the first field in form order whose name stands in the
// message as a whole word is taken, so "CITY" does not match inside "CAPACITY". If no editor fits,
// the message is shown for the address as a whole.
void RecordForm::showRefusal(const QString& message) {
  // The server names a column as "TABLE"."COLUMN"; other messages may name it bare.
  static const QRegularExpression quoted(QStringLiteral("\"[A-Z0-9_$]+\"\\.\"([A-Z0-9_$]+)\""));
  QString column;
  const QRegularExpressionMatch m = quoted.match(message);
  if (m.hasMatch()) column = m.captured(1);
  const Editor* named = nullptr;
  for (const Editor& e : std::as_const(m_editors)) {
    if (column.isEmpty()
            ? QRegularExpression(QStringLiteral("\\b%1\\b").arg(e.fieldName)).match(message).hasMatch()
            : e.fieldName == column) {
      named = &e;
      break;
    }
  }
  if (named) {
    const QString label = withoutAccelerator(named->label);
    m_error->setText(tr("The database did not accept %1: %2").arg(label, message));
    named->note->setProperty("refused", true);
    named->note->setText(tr("Not accepted"));
    named->edit->setStyleSheet(QStringLiteral("border: 2px solid #b00000"));
    named->edit->setFocus();
  } else {
    m_error->setText(tr("The database did not accept the address: %1").arg(message));
  }
  m_error->show();
}

void RecordForm::accept() {
  if (post()) QDialog::accept();
}

// Compares texts instead of the modified flag, so input that was typed and then taken back does
// not count. A contact row counts only while it is being edited and has really been changed.
bool RecordForm::hasChanges() const {
  for (const Editor& e : m_editors) {
    if (e.edit->text() != e.loaded) return true;
  }
  if (m_extras->isModified()) return true;
  const db::Query* c = m_contactGrid->dataSource() ? contacts() : nullptr;
  return editing(c) && c->Modified();
}

void RecordForm::reject() {
  // Escape is pressed quickly, to close a list or leave a cell; typed input
  // is not dropped on it without a word.
  if (hasChanges()) {
    const QMessageBox::StandardButton answer =
        ask(tr("This address has changes that are not saved yet. Save them?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save) {
      // If storing fails, accept() leaves the dialog open with the refusal shown, so the input is
      // not lost.
      accept();
      return;
    }
    if (answer != QMessageBox::Discard) return;
  }
  discard();
}

// Closes without asking; the Cancel button comes here directly, while Escape passes through
// reject() first. The base class is called by name, since the override of reject() would lead back
// here.
void RecordForm::discard() {
  // The row being entered or edited in the contact grid is dropped too.
  widgets::RunGuarded(this, [&] {
    db::Query* c = m_contactGrid->dataSource() ? contacts() : nullptr;
    if (editing(c)) c->Cancel();
  });
  QDialog::reject();
}

void RecordForm::addContact() {
  // The first contact of a new address stores the address first, so that
  // the contact has the key the trigger gives it.
  if (m_new && !post()) return;
  if (db::Query* c = contacts()) {
    c->Append();
    m_contactGrid->setFocus();
  }
}

// Returns whether saving may go on. The question comes for a new address, or when forename,
// surname or company was changed, and all three are now blank. An old nameless address whose city
// alone is edited is saved without it.
bool RecordForm::confirmNameless() {
  auto text = [this](const char* fieldName) {
    const QLineEdit* e = editorOf(QString::fromLatin1(fieldName));
    return e ? e->text().trimmed() : QString();
  };
  bool touched = m_new;
  for (const Editor& e : std::as_const(m_editors)) {
    if (e.edit->text() != e.loaded &&
        (e.fieldName == u"FORENAME" || e.fieldName == u"SURNAME" || e.fieldName == u"COMPANY"))
      touched = true;
  }
  if (!touched || !text("FORENAME").isEmpty() || !text("SURNAME").isEmpty() || !text("COMPANY").isEmpty())
    return true;
  if (ask(tr("This address has neither a name nor a company. Save it anyway?"),
          QMessageBox::Save | QMessageBox::Cancel) == QMessageBox::Save)
    return true;
  if (QLineEdit* e = editorOf(QStringLiteral("FORENAME"))) e->setFocus();
  return false;
}

// Hands back the previous question, so that a caller can put it back afterwards. Passing an empty
// one restores the message box.
RecordForm::Question RecordForm::setQuestion(Question question) {
  return std::exchange(installedQuestion(), std::move(question));
}

QMessageBox::StandardButton RecordForm::ask(const QString& text, QMessageBox::StandardButtons buttons) {
  if (installedQuestion()) return installedQuestion()(this, text, buttons);
  QMessageBox box(QMessageBox::Question, windowTitle(), text, buttons, this);
  // button() gives null for a button that was not asked for, as with Discard in the nameless
  // question.
  if (QAbstractButton* b = box.button(QMessageBox::Save)) b->setText(tr("&Save"));
  if (QAbstractButton* b = box.button(QMessageBox::Discard)) b->setText(tr("&Discard"));
  if (QAbstractButton* b = box.button(QMessageBox::Cancel)) b->setText(tr("&Keep editing"));
  box.setDefaultButton(QMessageBox::Save);
  // Escape and closing the box count as Cancel, which keeps the form open with its input.
  box.setEscapeButton(QMessageBox::Cancel);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {

// Ctrl+click on a contact opens it; a plain click keeps its usual meaning.
class CtrlClickOpener : public QObject {
 public:
  // The grid is the parent and deletes the filter with itself. The kinds may go earlier, so they
  // are held by a QPointer, which then turns null and disables the opening.
  CtrlClickOpener(widgets::DBGrid* grid, widgets::ContactKinds* kinds)
      : QObject(grid), m_grid(grid), m_kinds(kinds) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // False passes the event on to the grid and true swallows it, so a Ctrl+click on a valid row
    // does not also change the selection in the usual way.
    if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier) || !m_kinds)
      return false;
    const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
    db::Query* q = m_grid->dataSet();
    if (!index.isValid() || !q || !q->Active()) return false;
    widgets::RunGuarded(m_grid, [&] {
      m_grid->setCurrentIndex(index);
      // Selecting the cell is meant to move the dataset along. If it did not arrive at the clicked
      // row, nothing is opened, since openCurrentContact() would take a different contact.
      if (q->CurrentRow() == index.row()) RecordForm::openCurrentContact(*q, *m_kinds);
    });
    return true;
  }

 private:
  widgets::DBGrid* m_grid;
  QPointer<widgets::ContactKinds> m_kinds;
};

}  // namespace

void RecordForm::enableCtrlClickOpen(widgets::DBGrid& grid, widgets::ContactKinds* kinds) {
  // The filter sits on the viewport because a scrolling view receives its mouse events there, and
  // indexAt() expects positions in viewport coordinates.
  grid.viewport()->installEventFilter(new CtrlClickOpener(&grid, kinds));
}

// Builds an address from the kind of contact and its content and passes it to the platform. False
// means that there was nothing to open: no current row, a missing column, or content that gives no
// URL. Without a kind column the title alone decides the classification.
bool RecordForm::openCurrentContact(db::Query& contacts, const widgets::ContactKinds& kinds) {
  if (!contacts.Active() || contacts.CurrentRow() < 0) return false;
  const db::Field* title = contacts.FindField(QStringLiteral("TITLE"));
  const db::Field* content = contacts.FindField(QStringLiteral("CONTENT1"));
  const db::Field* kind = contacts.FindHiddenField(QString::fromLatin1(widgets::kContactKindField));
  if (!title || !content) return false;
  const QString url = widgets::ContactUrl(
      widgets::ClassifyContact(title->AsString(), kind ? kinds.titleOf(kind->Value()) : QString()),
      content->AsString());
  if (url.isEmpty()) return false;
  platform::OpenDocument(url);
  return true;
}
