#include "recordform.h"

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
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "addressextrapanel.h"
#include "characterlimit.h"
#include "connection.h"
#include "contactcheck.h"
#include "contactkinds.h"
#include "datasource.h"
#include "dbgrid.h"
#include "deleteconfirmation.h"
#include "documentopener.h"
#include "exceptionrelay.h"
#include "field.h"
#include "query.h"

namespace {

struct AddressField {
  const char* fieldName;
  const char* label;
};

// Name first, then company, the address lines, post code and city, country;
// the sort key last.
constexpr AddressField kAddressFields[] = {
    {"SALUTATION", QT_TRANSLATE_NOOP("RecordForm", "Sa&lutation")},
    {"TITLE", QT_TRANSLATE_NOOP("RecordForm", "T&itle")},
    {"FORENAME", QT_TRANSLATE_NOOP("RecordForm", "&Forename")},
    {"MIDDLENAME", QT_TRANSLATE_NOOP("RecordForm", "&Middle name")},
    {"SURNAME", QT_TRANSLATE_NOOP("RecordForm", "&Surname")},
    {"COMPANY", QT_TRANSLATE_NOOP("RecordForm", "Com&pany")},
    {"ADRESSLINE1", QT_TRANSLATE_NOOP("RecordForm", "Address line &1")},
    {"ADRESSLINE2", QT_TRANSLATE_NOOP("RecordForm", "Address line &2")},
    {"POSTCODE", QT_TRANSLATE_NOOP("RecordForm", "Post &code")},
    {"CITY", QT_TRANSLATE_NOOP("RecordForm", "Cit&y")},
    {"COUNTRY", QT_TRANSLATE_NOOP("RecordForm", "Cou&ntry")},
    {"LOOKUP", QT_TRANSLATE_NOOP("RecordForm", "Loo&kup")},
};

QString withoutAccelerator(QString label) { return label.remove(QLatin1Char('&')); }

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.toString() == b.toString();
}

bool editing(const db::Query* q) {
  return q && (q->State() == db::DataSetState::dsEdit || q->State() == db::DataSetState::dsInsert);
}

}  // namespace

RecordForm::RecordForm(db::DataSource* addresses, db::DataSource* contacts, widgets::ContactKinds* kinds,
                       bool newAddress, QWidget* parent)
    : QDialog(parent), m_addresses(addresses), m_contacts(contacts), m_kinds(kinds), m_new(newAddress) {
  setObjectName(QStringLiteral("RecordForm"));
  setWindowTitle(newAddress ? tr("New address") : tr("Address"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);

  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("RefusalLabel"));
  m_error->setWordWrap(true);
  m_error->setAccessibleName(tr("Message"));
  m_error->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
  m_error->hide();
  layout->addWidget(m_error);

  auto* addressBox = new QGroupBox(tr("Address"), this);
  addressBox->setAccessibleName(tr("Address"));
  auto* grid = new QGridLayout(addressBox);
  auto* keyLabel = new QLabel(tr("Key"), addressBox);
  m_key = new QLabel(addressBox);
  m_key->setObjectName(QStringLiteral("KeyLabel"));
  m_key->setAccessibleName(tr("Key"));
  m_key->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(keyLabel, 0, 0);
  grid->addWidget(m_key, 0, 1);
  const db::Query* q = this->addresses();
  int row = 1;
  for (const AddressField& f : kAddressFields) {
    Editor e;
    e.fieldName = QString::fromLatin1(f.fieldName);
    e.label = tr(f.label);
    const db::Field* field = q ? q->FindField(e.fieldName) : nullptr;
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
    if (e.limit > 0) e.edit->setValidator(new widgets::CharacterLimit(e.limit, e.edit));
    e.note = new QLabel(addressBox);
    e.note->setObjectName(e.fieldName + QStringLiteral("Note"));
    e.note->setAccessibleName(tr("Note on %1").arg(withoutAccelerator(e.label)));
    grid->addWidget(label, row, 0);
    grid->addWidget(e.edit, row, 1);
    grid->addWidget(e.note, row, 2);
    m_editors.append(e);
    const Editor& stored = m_editors.back();
    connect(e.edit, &QLineEdit::textChanged, this, [this, fieldName = e.fieldName] {
      for (const Editor& ed : std::as_const(m_editors)) {
        if (ed.fieldName == fieldName) updateLimitNote(ed);
      }
    });
    Q_UNUSED(stored);
    ++row;
  }
  grid->setColumnStretch(1, 1);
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
  m_contactGrid->setColumns({{QString::fromLatin1(widgets::kContactKindField), 170},
                             {QStringLiteral("TITLE"), 110},
                             {QStringLiteral("CONTENT1"), 230},
                             {QStringLiteral("CONTENT2"), 170}});
  m_contactGrid->setDataSource(contacts);
  if (kinds) widgets::attachContactKindColumn(*m_contactGrid, kinds);
  // Tab walks on to the buttons; the cells are reached with the arrow keys.
  m_contactGrid->setTabKeyNavigation(false);
  m_contactGrid->setMinimumHeight(m_contactGrid->verticalHeader()->defaultSectionSize() * 5 +
                                  m_contactGrid->horizontalHeader()->sizeHint().height() + 4);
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
    b->setAutoDefault(false);
    b->setAccessibleName(withoutAccelerator(b->text()));
    contactButtons->addWidget(b);
  }
  contactButtons->addStretch(1);
  contactLayout->addLayout(contactButtons);
  layout->addWidget(contactBox, 1);

  m_buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* b : m_buttons->buttons()) b->setAccessibleName(withoutAccelerator(b->text()));
  layout->addWidget(m_buttons);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &RecordForm::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &RecordForm::reject);
  connect(m_buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { post(); });

  connect(m_newContact, &QPushButton::clicked, this, [this] {
    widgets::RunGuarded(this, [&] {
      if (db::Query* c = this->contacts()) {
        c->Append();
        m_contactGrid->setFocus();
      }
    });
  });
  connect(m_deleteContact, &QPushButton::clicked, this,
          [this] { widgets::RunGuarded(this, [&] { m_contactGrid->deleteCurrentRecord(); }); });
  connect(m_openContact, &QPushButton::clicked, this, [this] {
    widgets::RunGuarded(this, [&] {
      if (this->contacts() && m_kinds) openCurrentContact(*this->contacts(), *m_kinds);
    });
  });
  if (contacts) {
    connect(contacts, &db::DataSource::currentChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::recordChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::dataSetChanged, this, &RecordForm::updateContactNote);
    connect(contacts, &db::DataSource::stateChanged, this, &RecordForm::updateContactNote);
  }
  if (kinds) enableCtrlClickOpen(*m_contactGrid, kinds);

  load();
  if (!m_editors.isEmpty()) m_editors.front().edit->setFocus();
}

db::Query* RecordForm::addresses() const { return m_addresses ? m_addresses->DataSet() : nullptr; }
db::Query* RecordForm::contacts() const { return m_contacts ? m_contacts->DataSet() : nullptr; }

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

void RecordForm::load() {
  const db::Query* q = addresses();
  const bool stored = !m_new && q && q->Active() && q->CurrentRow() >= 0;
  for (const Editor& e : std::as_const(m_editors)) {
    const db::Field* f = q ? q->FindField(e.fieldName) : nullptr;
    e.edit->setText(stored && f ? f->AsString() : QString());
    e.edit->setModified(false);
    updateLimitNote(e);
  }
  const db::Field* key = q ? q->FindField(QStringLiteral("ADRESSID")) : nullptr;
  m_key->setText(stored && key && !key->IsNull() ? key->AsString() : tr("(assigned when saved)"));
  m_extras->load(q ? q->Connection() : nullptr, stored && key && !key->IsNull()
                                                    ? std::optional<qint64>(key->Value().toLongLong())
                                                    : std::nullopt);
  // A new address has no contacts until it is stored.
  m_contactBox->setEnabled(stored);
  m_contactGrid->setVisible(stored);
  updateContactNote();
}

void RecordForm::updateLimitNote(const Editor& e) {
  if (e.limit > 0 && widgets::CharacterCount(e.edit->text()) >= e.limit) {
    e.note->setText(tr("Limit of %n character(s) reached", nullptr, e.limit));
  } else if (e.note->property("refused").toBool()) {
    return;
  } else {
    e.note->clear();
  }
}

void RecordForm::updateContactNote() {
  const db::Query* c = contacts();
  QString doubt;
  if (c && c->Active() && c->CurrentRow() >= 0 && m_contactGrid->isVisible()) {
    const db::Field* title = c->FindField(QStringLiteral("TITLE"));
    const db::Field* content = c->FindField(QStringLiteral("CONTENT1"));
    const db::Field* kind = c->FindHiddenField(QString::fromLatin1(widgets::kContactKindField));
    const QString kindTitle = kind && m_kinds ? m_kinds->titleOf(kind->Value()) : QString();
    if (title && content) {
      doubt =
          widgets::ContactDoubt(widgets::ClassifyContact(title->AsString(), kindTitle), content->AsString());
    }
  }
  m_contactNote->setText(doubt.isEmpty() ? QString() : QStringLiteral("\u26a0 CONTENT1: ") + doubt);
  m_contactNote->setAccessibleDescription(doubt);
}

void RecordForm::settleContacts() {
  db::Query* c = contacts();
  if (c && c->Active()) c->CheckBrowseMode();
}

bool RecordForm::post() {
  db::Query* q = addresses();
  if (!q || !q->Active()) return false;
  for (Editor& e : m_editors) {
    e.note->setProperty("refused", false);
    e.edit->setStyleSheet(QString());
    updateLimitNote(e);
  }
  m_error->hide();
  // The address and its extras are one change: both or neither. A contact
  // row still being edited is settled first, on its own, as the grid would.
  std::optional<db::TransactionScope> work;
  bool posted = false;
  try {
    settleContacts();
    work.emplace(*q->Connection());
    if (m_new) {
      q->CheckBrowseMode();
      q->Append();
    } else if (q->State() == db::DataSetState::dsBrowse) {
      q->Edit();
    }
    for (const Editor& e : std::as_const(m_editors)) {
      db::Field* f = q->FindField(e.fieldName);
      const QVariant value = e.edit->text().isEmpty() ? QVariant() : QVariant(e.edit->text());
      if (!sameValue(value, f->Value())) f->setValue(value);
    }
    q->Post();
    posted = true;
    if (m_extras->isModified())
      m_extras->save(q->FieldByName(QStringLiteral("ADRESSID"))->Value().toLongLong());
    work->commit();
  } catch (const std::exception& error) {
    // The input stays in the form; the dataset goes back to the row as stored.
    if (work) work->rollback();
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
  m_new = false;
  load();
  return true;
}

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

void RecordForm::reject() {
  // The row being entered or edited in the contact grid is dropped too.
  widgets::RunGuarded(this, [&] {
    db::Query* c = contacts();
    if (editing(c)) c->Cancel();
  });
  QDialog::reject();
}

namespace {

// Ctrl+click on a contact opens it; a plain click keeps its usual meaning.
class CtrlClickOpener : public QObject {
 public:
  CtrlClickOpener(widgets::DBGrid* grid, widgets::ContactKinds* kinds)
      : QObject(grid), m_grid(grid), m_kinds(kinds) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier) || !m_kinds)
      return false;
    const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
    db::Query* q = m_grid->dataSet();
    if (!index.isValid() || !q || !q->Active()) return false;
    widgets::RunGuarded(m_grid, [&] {
      m_grid->setCurrentIndex(index);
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
  grid.viewport()->installEventFilter(new CtrlClickOpener(&grid, kinds));
}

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
