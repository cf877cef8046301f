#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "sync/carddavclient.h"
#include "sync/syncstore.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace db {
class Connection;
}

// The account the database syncs with: the server, the user and the password,
// the address book found there, and how often to sync. The password goes to
// the system keyring, never into the database nor back into the dialog.
// Saving asks the server first: an account that cannot log in is not saved.
class SyncAccountDialog : public QDialog {
  Q_OBJECT

 public:
  SyncAccountDialog(db::Connection& connection, QWidget* parent = nullptr);
  ~SyncAccountDialog() override;

  // Asks the server for the user's address books and offers them; false, with
  // the reason shown in the dialog, when that fails.
  bool findAddressBooks();
  // Saves when an address book is chosen (found first when none is yet).
  void accept() override;
  void reject() override;

  // A certificate the system does not trust is shown by its fingerprint and
  // taken only when this answers yes; by default it asks the user.
  using TrustQuestion = std::function<bool(const QString& host, const QString& fingerprint)>;
  void setTrustQuestion(TrustQuestion ask) { m_trust = std::move(ask); }

  // The account as saved; none before.
  const std::optional<carddav::SyncAccount>& saved() const { return m_saved; }
  // Why the password could not be kept when the environment variable gives it
  // anyway; empty otherwise. For the status line.
  const QString& keyringNote() const { return m_keyringNote; }

  QLineEdit* serverEdit() const { return m_server; }
  QLineEdit* userEdit() const { return m_user; }
  QLineEdit* passwordEdit() const { return m_password; }
  QComboBox* addressBookBox() const { return m_books; }
  QSpinBox* intervalBox() const { return m_interval; }
  QLabel* messageLabel() const { return m_message; }
  QPushButton* findButton() const { return m_find; }

 private:
  void showProblem(const QString& text);
  void setBusy(bool busy);
  QString passwordForServer();
  bool askTrust(const QString& host, const QString& fingerprint);
  void save();

  db::Connection& m_connection;
  std::optional<carddav::SyncAccount> m_existing;
  std::optional<carddav::SyncAccount> m_saved;
  QList<carddav::AddressBookInfo> m_found;
  // The server and user the list was found for; another one needs a new search.
  QString m_foundFor;
  QString m_pinned;
  QString m_keyringNote;
  TrustQuestion m_trust;
  std::atomic_bool m_cancel{false};
  bool m_busy = false;

  QLineEdit* m_server = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_find = nullptr;
  QComboBox* m_books = nullptr;
  QSpinBox* m_interval = nullptr;
  QLabel* m_message = nullptr;
  QPushButton* m_save = nullptr;
};
