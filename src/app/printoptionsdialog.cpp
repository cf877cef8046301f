/*
 * Builds two dialogs: one asks what to print and in which layout, the other edits the user's own
 * label sheet. Settings come in as a PrintChoices value, live in the widgets while the dialog is
 * open, and are read back by choices(). The sheet box drives the range of the start label, so
 * filling it, choosing from it and editing the custom sheet all end in sheetChosen(). The sheet
 * editor works the same way on a LabelSheet value, but validates after each change and blocks OK
 * while the sheet reports a problem.
 */
#include "app/printoptionsdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "print/envelope.h"

using namespace Qt::StringLiterals;

namespace {

// Longest sender line and country the dialog takes: one printed line.
constexpr int kMaxSender = 200;
constexpr int kMaxCountry = 60;

}  // namespace

// The order of the steps matters here: boxes are filled before a stored choice is looked up in
// them, and the sheet is selected before the start label, whose range depends on it.
PrintOptionsDialog::PrintOptionsDialog(const PrintChoices& choices, std::optional<qsizetype> found,
                                       bool hasCurrent, const QString& acceptText, QWidget* parent)
    : QDialog(parent) {
  setObjectName(u"PrintOptionsDialog"_s);
  setWindowTitle(tr("Print"));
  auto* layout = new QVBoxLayout(this);

  auto* what = new QGroupBox(tr("Addresses"), this);
  auto* whatLayout = new QVBoxLayout(what);
  m_all = new QRadioButton(tr("All addresses"), what);
  // A find with no hits still counts as active: `found` holding 0 shows "(0)" and leaves the
  // button enabled, while an empty `found` disables it.
  m_found = new QRadioButton(found ? tr("The found addresses (%1), in the order shown").arg(*found)
                                   : tr("The found addresses"),
                             what);
  m_current = new QRadioButton(tr("The current address"), what);
  m_found->setEnabled(found.has_value());
  m_current->setEnabled(hasCurrent);
  // The three buttons share the group box as parent, which makes them exclusive. The two contact
  // buttons have another parent and so form a group of their own.
  for (QRadioButton* b : {m_all, m_found, m_current}) whatLayout->addWidget(b);
  // While a find is active, what it found is what the user looks at.
  PrintChoices::Scope scope = found ? PrintChoices::Scope::Found : choices.scope;
  // A stored scope may not be available this time. Without these two fallbacks a disabled button
  // would be checked, and choices() would return a scope that cannot be printed.
  if (scope == PrintChoices::Scope::Found && !found) scope = PrintChoices::Scope::All;
  if (scope == PrintChoices::Scope::Current && !hasCurrent) scope = PrintChoices::Scope::All;
  scopeButton(scope)->setChecked(true);
  layout->addWidget(what);

  auto* form = new QFormLayout;
  m_layout = new QComboBox(this);
  m_layout->setObjectName(u"LayoutBox"_s);
  // The position of each entry is also the index of its page in m_pages: list 0, labels 1,
  // envelopes 2. A new layout needs its entry and its page at the same position.
  m_layout->addItem(tr("Address list"), int(print::Layout::List));
  m_layout->addItem(tr("Labels"), int(print::Layout::Labels));
  m_layout->addItem(tr("Envelopes"), int(print::Layout::Envelope));
  form->addRow(tr("Layout:"), m_layout);
  layout->addLayout(form);

  m_pages = new QStackedWidget(this);
  // The list: where the contacts go.
  auto* listPage = new QWidget(m_pages);
  auto* listLayout = new QVBoxLayout(listPage);
  listLayout->setContentsMargins(0, 0, 0, 0);
  m_contactsBelow = new QRadioButton(tr("Contacts below each address"), listPage);
  m_contactsInColumn = new QRadioButton(tr("Contacts in a column of their own"), listPage);
  (choices.contactsInColumn ? m_contactsInColumn : m_contactsBelow)->setChecked(true);
  listLayout->addWidget(m_contactsBelow);
  listLayout->addWidget(m_contactsInColumn);
  listLayout->addStretch();
  m_pages->addWidget(listPage);
  // Labels: the sheet and where on a partly used sheet to start.
  auto* labelsPage = new QWidget(m_pages);
  auto* labelsForm = new QFormLayout(labelsPage);
  labelsForm->setContentsMargins(0, 0, 0, 0);
  m_sheet = new QComboBox(labelsPage);
  m_sheet->setObjectName(u"SheetBox"_s);
  auto* custom = new QPushButton(tr("Custom…"), labelsPage);
  custom->setObjectName(u"CustomSheetButton"_s);
  auto* sheetRow = new QHBoxLayout;
  sheetRow->addWidget(m_sheet, 1);
  sheetRow->addWidget(custom);
  labelsForm->addRow(tr("Sheet:"), sheetRow);
  m_startLabel = new QSpinBox(labelsPage);
  m_startLabel->setObjectName(u"StartLabelBox"_s);
  m_startLabel->setToolTip(tr("On a sheet already partly used: the first free label, counted row by row."));
  labelsForm->addRow(tr("Start at label:"), m_startLabel);
  m_pages->addWidget(labelsPage);
  // Envelopes: the format and the sender's line above the address.
  auto* envelopePage = new QWidget(m_pages);
  auto* envelopeForm = new QFormLayout(envelopePage);
  envelopeForm->setContentsMargins(0, 0, 0, 0);
  m_envelope = new QComboBox(envelopePage);
  m_envelope->setObjectName(u"EnvelopeBox"_s);
  for (const print::Envelope& e : print::envelopes()) m_envelope->addItem(e.name, e.name);
  // findData() returns -1 for a name that is not in the list, and max() turns that into the first
  // envelope.
  m_envelope->setCurrentIndex(std::max(0, m_envelope->findData(choices.envelope)));
  envelopeForm->addRow(tr("Envelope:"), m_envelope);
  m_senderLine = new QCheckBox(tr("Print the sender's line"), envelopePage);
  m_senderLine->setChecked(choices.senderLine);
  envelopeForm->addRow(m_senderLine);
  m_sender = new QLineEdit(choices.sender, envelopePage);
  m_sender->setObjectName(u"SenderEdit"_s);
  // This also cuts a stored sender that is longer than the limit, since QLineEdit shortens the
  // text it already holds.
  m_sender->setMaxLength(kMaxSender);
  m_sender->setPlaceholderText(tr("Name · Street 1 · 12345 City"));
  m_sender->setEnabled(choices.senderLine);
  envelopeForm->addRow(tr("Sender:"), m_sender);
  // The signal reports changes only, and the check box got its state before this connection. That
  // is why the sender's initial enabled state is set separately above.
  connect(m_senderLine, &QCheckBox::toggled, m_sender, &QWidget::setEnabled);
  m_pages->addWidget(envelopePage);
  layout->addWidget(m_pages);

  auto* countryForm = new QFormLayout;
  m_senderCountry = new QLineEdit(choices.senderCountry, this);
  m_senderCountry->setObjectName(u"SenderCountryEdit"_s);
  m_senderCountry->setMaxLength(kMaxCountry);
  m_senderCountry->setToolTip(tr("Addresses in this country are printed without a country line."));
  countryForm->addRow(tr("Sender's country:"), m_senderCountry);
  layout->addLayout(countryForm);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(acceptText);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(m_layout, &QComboBox::currentIndexChanged, m_pages, &QStackedWidget::setCurrentIndex);
  m_layout->setCurrentIndex(std::max(0, m_layout->findData(int(choices.layout))));
  // Choosing index 0 when the box already stands there emits no signal, so the page is set
  // directly and does not depend on the connection.
  m_pages->setCurrentIndex(m_layout->currentIndex());
  // Must come before the start label is set: it establishes the range that setValue() is held to.
  // With a sheet of 24 labels, a stored start of 30 becomes 24.
  fillSheets(choices.sheet);
  m_startLabel->setValue(choices.startLabel);
  connect(m_sheet, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::sheetChosen);
  connect(custom, &QPushButton::clicked, this, &PrintOptionsDialog::editCustomSheet);
}

// Has no default branch, so a compiler can warn when a new scope is not handled. All leaves the
// switch and shares the final return, so the result is never null once the constructor has made
// the buttons.
QRadioButton* PrintOptionsDialog::scopeButton(PrintChoices::Scope scope) const {
  switch (scope) {
    case PrintChoices::Scope::Found:
      return m_found;
    case PrintChoices::Scope::Current:
      return m_current;
    case PrintChoices::Scope::All:
      break;
  }
  return m_all;
}

// Rebuilds the sheet box with the presets first and the custom sheet last, then selects
// `selected`, or the first entry if that name is unknown. The custom caption is read anew each
// time, so an edited sheet shows its current caption.
void PrintOptionsDialog::fillSheets(const QString& selected) {
  // Clearing and refilling move the current index. Unblocked, each move would run sheetChosen() on
  // a half-filled box; instead it is called once by hand at the end.
  const QSignalBlocker block(m_sheet);
  m_sheet->clear();
  for (const print::LabelSheet& s : print::labelPresets()) m_sheet->addItem(s.caption, s.name);
  m_sheet->addItem(print::customLabelSheet().caption, customSheetName());
  m_sheet->setCurrentIndex(std::max(0, m_sheet->findData(selected)));
  sheetChosen();
}

// Fits the start label to the selected sheet. A PrintChoices holding just the sheet's name is
// enough to look the sheet up through labelSheet().
void PrintOptionsDialog::sheetChosen() {
  PrintChoices c;
  c.sheet = m_sheet->currentData().toString();
  // The range never falls below 1 to 1, even for a sheet without labels. Narrowing it lowers the
  // current value: start 20 becomes 10 on a sheet of 10, and going back to the larger sheet does
  // not restore 20.
  m_startLabel->setRange(1, std::max(1, c.labelSheet().labelsPerSheet()));
}

// Starts from the saved custom sheet, whichever preset is selected. Cancelling leaves the box and
// the start label as they were.
void PrintOptionsDialog::editCustomSheet() {
  LabelSheetDialog editor(print::customLabelSheet(), this);
  if (editor.exec() != QDialog::Accepted) return;
  // Saved before the refill, which reads the custom sheet again. This happens at once, so
  // cancelling the print dialog afterwards does not take the edit back.
  print::saveCustomLabelSheet(editor.sheet());
  fillSheets(customSheetName());
}

// Reads every setting, including those of the layouts not chosen. Sender and country are trimmed,
// so input of blanks alone comes back as an empty string.
PrintChoices PrintOptionsDialog::choices() const {
  PrintChoices c;
  c.scope = m_found->isChecked()     ? PrintChoices::Scope::Found
            : m_current->isChecked() ? PrintChoices::Scope::Current
                                     : PrintChoices::Scope::All;
  c.layout = print::Layout(m_layout->currentData().toInt());
  c.contactsInColumn = m_contactsInColumn->isChecked();
  c.sheet = m_sheet->currentData().toString();
  c.startLabel = m_startLabel->value();
  c.envelope = m_envelope->currentData().toString();
  c.senderLine = m_senderLine->isChecked();
  c.sender = m_sender->text().trimmed();
  c.senderCountry = m_senderCountry->text().trimmed();
  return c;
}

// `sheet` is copied into m_base, which later supplies the fields that have no control here.
LabelSheetDialog::LabelSheetDialog(const print::LabelSheet& sheet, QWidget* parent)
    : QDialog(parent), m_base(sheet) {
  setObjectName(u"LabelSheetDialog"_s);
  setWindowTitle(tr("Custom label sheet"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_page = new QComboBox(this);
  m_page->addItem(tr("A4"), int(QPageSize::A4));
  m_page->addItem(tr("US Letter"), int(QPageSize::Letter));
  // A paper size other than the two offered falls back to A4, and sheet() then returns A4.
  m_page->setCurrentIndex(std::max(0, m_page->findData(int(sheet.page))));
  form->addRow(tr("Paper:"), m_page);
  auto count = [this](int value) {
    auto* box = new QSpinBox(this);
    box->setRange(1, 50);
    box->setValue(value);
    return box;
  };
  // Lengths are held to 0 to 500 mm and one decimal, so 38.12 is shown, and returned by sheet(),
  // as 38.1. Zero is allowed because margins share this box.
  auto length = [this](double value) {
    auto* box = new QDoubleSpinBox(this);
    box->setRange(0, 500);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(tr(" mm"));
    box->setValue(value);
    return box;
  };
  m_columns = count(sheet.columns);
  m_rows = count(sheet.rows);
  m_width = length(sheet.labelSize.width());
  m_height = length(sheet.labelSize.height());
  m_pitchX = length(sheet.pitch.width());
  m_pitchY = length(sheet.pitch.height());
  m_left = length(sheet.leftMargin);
  m_top = length(sheet.topMargin);
  m_columns->setObjectName(u"ColumnsBox"_s);
  m_rows->setObjectName(u"RowsBox"_s);
  form->addRow(tr("Columns:"), m_columns);
  form->addRow(tr("Rows:"), m_rows);
  form->addRow(tr("Label width:"), m_width);
  form->addRow(tr("Label height:"), m_height);
  form->addRow(tr("Pitch across (label and gap):"), m_pitchX);
  form->addRow(tr("Pitch down (label and gap):"), m_pitchY);
  form->addRow(tr("Left margin:"), m_left);
  form->addRow(tr("Top margin:"), m_top);
  layout->addLayout(form);
  m_problem = new QLabel(this);
  m_problem->setObjectName(u"ProblemLabel"_s);
  m_problem->setWordWrap(true);
  m_problem->setStyleSheet(u"color: #b00000"_s);
  layout->addWidget(m_problem);
  m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(m_buttons);
  // Connected after all boxes have their values: check() reads every one of them and also needs
  // m_problem and m_buttons. The call at the end judges the initial sheet.
  for (QSpinBox* box : {m_columns, m_rows}) connect(box, &QSpinBox::valueChanged, this, &LabelSheetDialog::check);
  for (QDoubleSpinBox* box : {m_width, m_height, m_pitchX, m_pitchY, m_left, m_top})
    connect(box, &QDoubleSpinBox::valueChanged, this, &LabelSheetDialog::check);
  connect(m_page, &QComboBox::currentIndexChanged, this, &LabelSheetDialog::check);
  check();
}

// Builds the sheet from the boxes on top of m_base, so the caption stays as handed in. The name is
// always the custom sheet's, even if the dialog was given another sheet.
print::LabelSheet LabelSheetDialog::sheet() const {
  print::LabelSheet s = m_base;
  s.name = customSheetName();
  s.page = QPageSize::PageSizeId(m_page->currentData().toInt());
  s.columns = m_columns->value();
  s.rows = m_rows->value();
  s.labelSize = QSizeF(m_width->value(), m_height->value());
  s.pitch = QSizeF(m_pitchX->value(), m_pitchY->value());
  s.leftMargin = m_left->value();
  s.topMargin = m_top->value();
  return s;
}

// Tests exactly the value that sheet() would return, so what enables OK is also what the caller
// gets. An empty problem text means the sheet is accepted.
void LabelSheetDialog::check() {
  const QString problem = sheet().problem();
  m_problem->setText(problem);
  m_problem->setVisible(!problem.isEmpty());
  m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}
