/*
 * Puts two addresses side by side and merges them into one, field by field. The constructor reads
 * both records afresh and builds one pair of radio buttons per merge column, with each side's
 * contacts below. Everything is indexed by side, Left being 0 and Right 1, and by the column's
 * position in data::mergeColumns(). chooseDefaults() presets the fields for the address that
 * stays, and accept() hands the choices to data::mergeAddresses() and closes the dialog whether or
 * not that succeeds.
 */
#include "app/mergeaddressesdialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "platform/messagesink.h"

using namespace Qt::StringLiterals;

namespace {

QString columnTitle(const QString& column) {
  // The table holds only the marked source texts; the translation is looked up at each call, so
  // the static table fixes no language. A column without an entry gets an empty title.
  static const QHash<QString, const char*> titles{
      {u"LOOKUP"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Lookup")},
      {u"SALUTATION"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Salutation")},
      {u"TITLE"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Title")},
      {u"FORENAME"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Forename")},
      {u"MIDDLENAME"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Middle name")},
      {u"SURNAME"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Surname")},
      {u"COMPANY"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Company")},
      {u"ADRESSLINE1"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Street")},
      {u"ADRESSLINE2"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Address line 2")},
      {u"POSTCODE"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Post code")},
      {u"CITY"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "City")},
      {u"COUNTRY"_s, QT_TRANSLATE_NOOP("MergeAddressesDialog", "Country")},
  };
  return QCoreApplication::translate("MergeAddressesDialog", titles.value(column));
}

// Text of nothing but spaces counts as blank too, so it is shown as "(empty)" and gives way to the
// other side's value.
bool isBlank(const QVariant& value) { return value.isNull() || value.toString().trimmed().isEmpty(); }

}  // namespace

MergeAddressesDialog::MergeAddressesDialog(db::Connection& connection, const data::DuplicateAddress& left,
                                           const data::DuplicateAddress& right, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_listed{left, right} {
  setWindowTitle(tr("Merge Addresses"));
  // Shown and chosen values come from this read, while m_listed keeps the ids and versions from
  // when the pair was listed; accept() passes those versions on.
  m_current[Left] = data::readMergeAddress(connection, left.id);
  m_current[Right] = data::readMergeAddress(connection, right.id);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      tr("Choose the address that stays and, for each field, the value it keeps. The other address is "
         "deleted; its contacts move to the one that stays, each value once, and so do its groups and the "
         "birthday, notes and photo the one that stays lacks (differing notes are both kept)."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  m_keep = new QButtonGroup(this);
  for (int side : {Left, Right}) {
    m_keepButtons[side] = new QRadioButton(tr("Keep this address (key %1)").arg(m_current[side].id), this);
    QFont bold = m_keepButtons[side]->font();
    bold.setBold(true);
    m_keepButtons[side]->setFont(bold);
    // The side serves as the button's id, so checkedId() can be used directly as an index into the
    // per-side arrays.
    m_keep->addButton(m_keepButtons[side], side);
    grid->addWidget(m_keepButtons[side], 0, 1 + side);
  }
  const QStringList& columns = data::mergeColumns();
  for (int i = 0; i < columns.size(); ++i) {
    auto* label = new QLabel(columnTitle(columns[i]), this);
    grid->addWidget(label, i + 1, 0);
    // All radio buttons share the dialog as parent; without a group per field, checking a value in
    // one row would uncheck those in the others.
    auto* group = new QButtonGroup(this);
    std::array<QRadioButton*, 2> buttons{};
    for (int side : {Left, Right}) {
      const QVariant value = m_current[side].values.value(i);
      auto* button = new QRadioButton(isBlank(value) ? tr("(empty)") : value.toString(), this);
      // The button shows just the value, so the accessible name adds the field, as in "City:
      // Bonn".
      button->setAccessibleName(u"%1: %2"_s.arg(label->text(), button->text()));
      group->addButton(button, side);
      grid->addWidget(button, i + 1, 1 + side);
      buttons[static_cast<std::size_t>(side)] = button;
    }
    label->setBuddy(buttons[0]);
    m_valueGroups.append(group);
    m_valueButtons.append(buttons);
  }
  // Row 0 holds the keep buttons and the fields start at row 1, so with 12 columns the contacts
  // land in row 13.
  const int contactsRow = static_cast<int>(columns.size()) + 1;
  grid->addWidget(new QLabel(tr("Contacts"), this), contactsRow, 0, Qt::AlignTop);
  for (int side : {Left, Right}) {
    m_contacts[side] = new QListWidget(this);
    m_contacts[side]->setSelectionMode(QAbstractItemView::NoSelection);
    m_contacts[side]->setAccessibleName(tr("Contacts of address %1").arg(m_current[side].id));
    for (const data::MergeContact& c : std::as_const(m_current[side].contacts)) {
      QString text =
          c.title.trimmed().isEmpty() ? c.content1 : u"%1: %2"_s.arg(c.title.trimmed(), c.content1);
      if (!c.content2.trimmed().isEmpty()) text += u" (%1)"_s.arg(c.content2.trimmed());
      m_contacts[side]->addItem(text);
    }
    // Room for two to six contacts plus one spare line: none gives three lines of height, ten give
    // seven and the list scrolls.
    const int rows = std::clamp(static_cast<int>(m_current[side].contacts.size()), 2, 6);
    m_contacts[side]->setFixedHeight(m_contacts[side]->fontMetrics().height() * (rows + 1) +
                                     2 * m_contacts[side]->frameWidth());
    grid->addWidget(m_contacts[side], contactsRow, 1 + side);
  }
  layout->addLayout(grid);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("&Merge"));
  connect(buttons, &QDialogButtonBox::accepted, this, &MergeAddressesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &MergeAddressesDialog::reject);
  layout->addWidget(buttons);

  // The older address stays unless the user says otherwise.
  m_keepButtons[Left]->setChecked(true);
  // Called directly because the toggle handler is connected only afterwards.
  chooseDefaults();
  // Switching sides toggles two buttons; only the one going on counts. Field choices made before
  // the switch are replaced by the new defaults.
  connect(m_keep, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) chooseDefaults();
  });
  // The wrapped intro needs the height of its lines at the width the view
  // opens with, or the buttons end up over the contacts.
  const int width = sizeHint().width();
  resize(width, std::max(sizeHint().height(), heightForWidth(width)));
}

void MergeAddressesDialog::chooseDefaults() {
  // The kept address's own value, unless it has none and the other has one.
  const int kept = m_keep->checkedId() == Right ? Right : Left;
  // Relies on the sides being 0 and 1.
  const int other = 1 - kept;
  for (int i = 0; i < m_valueGroups.size(); ++i) {
    const bool takeOther =
        isBlank(m_current[kept].values.value(i)) && !isBlank(m_current[other].values.value(i));
    // If both sides are blank, the kept side's button is checked, so each field always has a
    // choice.
    m_valueButtons[i][static_cast<std::size_t>(takeOther ? other : kept)]->setChecked(true);
  }
}

// The comparison is the index: true picks element 1, the right side. droppedId() negates it and so
// names the opposite address.
qint64 MergeAddressesDialog::keptId() const { return m_current[m_keep->checkedId() == Right].id; }

qint64 MergeAddressesDialog::droppedId() const { return m_current[m_keep->checkedId() != Right].id; }

// Returns the values as read, in column order, not the button texts, so "(empty)" never reaches
// the database.
QVariantList MergeAddressesDialog::chosenValues() const {
  QVariantList values;
  for (int i = 0; i < m_valueGroups.size(); ++i) {
    const int side = m_valueGroups[i]->checkedId() == Right ? Right : Left;
    values.append(m_current[side].values.value(i));
  }
  return values;
}

void MergeAddressesDialog::accept() {
  const int kept = m_keep->checkedId() == Right ? Right : Left;
  const int other = 1 - kept;
  try {
    m_result = data::mergeAddresses(m_connection, m_listed[kept].id, m_listed[kept].version,
                                    m_listed[other].id, m_listed[other].version, chosenValues());
  } catch (const db::DatabaseError& e) {
    // What was listed is no longer so: the list must be made again.
    m_failure = e.message();
    platform::ShowMessage(m_failure);
    // Closes as rejected, so the caller doesn't take the merge as done; m_failure keeps the
    // message.
    QDialog::reject();
    return;
  }
  QDialog::accept();
}
