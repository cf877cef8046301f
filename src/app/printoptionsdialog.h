#pragma once

#include <QDialog>
#include <optional>

#include "app/printchoices.h"
#include "print/labelsheet.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

// What to print and how: which addresses, the layout and its settings.
class PrintOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // `found` is how many addresses the active find shows, none while no find
  // is active; `hasCurrent` whether an address is current. `acceptText`
  // names what the dialog's OK does ("Print…", "Export…").
  PrintOptionsDialog(const PrintChoices& choices, std::optional<qsizetype> found, bool hasCurrent,
                     const QString& acceptText, QWidget* parent = nullptr);

  PrintChoices choices() const;

  QRadioButton* scopeButton(PrintChoices::Scope scope) const;
  QComboBox* layoutBox() const { return m_layout; }
  QComboBox* sheetBox() const { return m_sheet; }
  QSpinBox* startLabelBox() const { return m_startLabel; }
  QComboBox* envelopeBox() const { return m_envelope; }
  QCheckBox* senderLineBox() const { return m_senderLine; }
  QLineEdit* senderEdit() const { return m_sender; }
  QLineEdit* senderCountryEdit() const { return m_senderCountry; }
  QRadioButton* contactsInColumnButton() const { return m_contactsInColumn; }

 private:
  void fillSheets(const QString& selected);
  void sheetChosen();
  void editCustomSheet();

  QRadioButton* m_all = nullptr;
  QRadioButton* m_found = nullptr;
  QRadioButton* m_current = nullptr;
  QComboBox* m_layout = nullptr;
  QStackedWidget* m_pages = nullptr;
  QRadioButton* m_contactsBelow = nullptr;
  QRadioButton* m_contactsInColumn = nullptr;
  QComboBox* m_sheet = nullptr;
  QSpinBox* m_startLabel = nullptr;
  QComboBox* m_envelope = nullptr;
  QCheckBox* m_senderLine = nullptr;
  QLineEdit* m_sender = nullptr;
  QLineEdit* m_senderCountry = nullptr;
};

// The user's own label sheet: rows, columns, the label's size, the pitch from
// one label to the next and the margins, in millimetres.
class LabelSheetDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LabelSheetDialog(const print::LabelSheet& sheet, QWidget* parent = nullptr);

  print::LabelSheet sheet() const;
  // What is wrong with the sheet as it stands; empty when it can be printed.
  QLabel* problemLabel() const { return m_problem; }

 private:
  void check();

  print::LabelSheet m_base;
  QComboBox* m_page = nullptr;
  QSpinBox* m_rows = nullptr;
  QSpinBox* m_columns = nullptr;
  QDoubleSpinBox* m_width = nullptr;
  QDoubleSpinBox* m_height = nullptr;
  QDoubleSpinBox* m_pitchX = nullptr;
  QDoubleSpinBox* m_pitchY = nullptr;
  QDoubleSpinBox* m_left = nullptr;
  QDoubleSpinBox* m_top = nullptr;
  QLabel* m_problem = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
};
