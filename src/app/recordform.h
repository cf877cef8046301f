#pragma once

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <functional>

class AddressExtraPanel;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace db {
class DataSource;
class Field;
class Query;
}  // namespace db

namespace widgets {
class ContactKinds;
class DBGrid;
}  // namespace widgets

// Every field of one address, labelled, with the address's contacts below.
// It works on the same datasets as the window's grids: the address is posted
// as one statement when the user accepts (or applies), the contacts are edited
// in a grid of their own over the contact dataset. Until then the form holds
// the input; Cancel drops it and the contact row being edited.
class RecordForm : public QDialog {
  Q_OBJECT

 public:
  // `newAddress`: the form starts empty and the post adds an address.
  RecordForm(db::DataSource* addresses, db::DataSource* contacts, widgets::ContactKinds* kinds,
             bool newAddress, QWidget* parent = nullptr);

  // The editor of an address field, by its field name; nullptr when none.
  QLineEdit* editorOf(const QString& fieldName) const;
  // The note beside an editor (limit reached, refusal), by field name.
  QLabel* noteOf(const QString& fieldName) const;
  widgets::DBGrid* contactGrid() const { return m_contactGrid; }
  QLabel* errorLabel() const { return m_error; }
  QLabel* contactNote() const { return m_contactNote; }
  QPushButton* openContactButton() const { return m_openContact; }
  AddressExtraPanel* extraPanel() const { return m_extras; }

  // Posts the address (and a contact row being edited); false when the
  // database refused, with the input kept and the field named, or when the
  // user kept editing an address without a name or company.
  bool post();
  void accept() override;
  // Escape and closing the window: with unposted changes, asks whether to
  // save, discard or keep editing.
  void reject() override;
  // Closes without posting (the Cancel button).
  void discard();
  // Whether the form holds input not yet posted.
  bool hasChanges() const;

  // The questions the form asks; tests answer them without a display. An
  // empty function restores the message box. Returns the previous one.
  using Question = std::function<QMessageBox::StandardButton(QWidget* parent, const QString& text,
                                                             QMessageBox::StandardButtons buttons)>;
  static Question setQuestion(Question question);

  // Opens the current contact (mailto:/tel:) through the document opener.
  static bool openCurrentContact(db::Query& contacts, const widgets::ContactKinds& kinds);
  // Ctrl+click on a contact of `grid` opens it.
  static void enableCtrlClickOpen(widgets::DBGrid& grid, widgets::ContactKinds* kinds);

 private:
  struct Editor {
    QString fieldName;
    QString label;
    QLineEdit* edit = nullptr;
    QLabel* note = nullptr;
    int limit = 0;
    QString loaded;  // the text as shown when the form was (re)loaded
  };

  db::Query* addresses() const;
  db::Query* contacts() const;
  void load();
  void updateLimitNote(const Editor& e);
  void updateContactNote();
  void showRefusal(const QString& message);
  void settleContacts();
  void addContact();
  bool confirmNameless();
  QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons);
  void fitToScreen();

  QPointer<db::DataSource> m_addresses;
  QPointer<db::DataSource> m_contacts;
  QPointer<widgets::ContactKinds> m_kinds;
  bool m_new;
  QList<Editor> m_editors;
  QLabel* m_key = nullptr;
  QLabel* m_error = nullptr;
  widgets::DBGrid* m_contactGrid = nullptr;
  QLabel* m_contactNote = nullptr;
  QPushButton* m_newContact = nullptr;
  QPushButton* m_deleteContact = nullptr;
  QPushButton* m_openContact = nullptr;
  QDialogButtonBox* m_buttons = nullptr;
  QWidget* m_contactBox = nullptr;
  QScrollArea* m_scroll = nullptr;
  AddressExtraPanel* m_extras = nullptr;
};
