#pragma once

#include <QGroupBox>
#include <QPointer>
#include <optional>

#include "data/addressextras.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace db {
class Connection;
}

// Birthday, photo, groups and notes of one address, for the record form. It
// reads them when the form loads the address and writes them, on the form's
// request, through the connection, so that they go in the transaction that
// posts the address.
class AddressExtraPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit AddressExtraPanel(QWidget* parent = nullptr);

  // Shows the extras of the address `adressId` of the connection's database;
  // without a key (a new address) every field is empty.
  void load(db::Connection* connection, std::optional<qint64> adressId);
  // What the fields hold now, every part set.
  data::AddressExtras extras() const;
  // Whether the user changed anything since the last load.
  bool isModified() const { return extras() != m_loaded; }
  // Writes every part to the address `adressId` in the connection's current
  // transaction (or one of its own).
  void save(qint64 adressId);

  // Takes the picture in `path` (scaled down); false with a note shown when
  // it is none.
  bool setPhotoFromFile(const QString& path);
  void removePhoto();

  QCheckBox* birthdayCheck() const { return m_hasBirthday; }
  QDateEdit* birthdayEdit() const { return m_birthday; }
  QLineEdit* groupsEdit() const { return m_groups; }
  QToolButton* groupsButton() const { return m_groupsButton; }
  QPlainTextEdit* notesEdit() const { return m_notes; }
  QLabel* photoLabel() const { return m_photoLabel; }
  QLabel* photoNote() const { return m_photoNote; }
  QPushButton* removePhotoButton() const { return m_removePhoto; }

 private:
  void showPhoto();
  void fillGroupsMenu();

  QPointer<db::Connection> m_connection;
  data::AddressExtras m_loaded;
  QByteArray m_photo;
  QCheckBox* m_hasBirthday = nullptr;
  QDateEdit* m_birthday = nullptr;
  QLineEdit* m_groups = nullptr;
  QToolButton* m_groupsButton = nullptr;
  QPlainTextEdit* m_notes = nullptr;
  QLabel* m_photoLabel = nullptr;
  QLabel* m_photoNote = nullptr;
  QPushButton* m_setPhoto = nullptr;
  QPushButton* m_removePhoto = nullptr;
};
