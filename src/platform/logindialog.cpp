/*
 * Asks for a user name and password in a modal dialog built on the stack for each call; the
 * strings passed in supply the initial user name and receive the result.
 */
#include "platform/logindialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace platform {

bool LoginDialog::askLogin(const QString& database, QString& user, QString& password) {
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(
      QCoreApplication::translate("platform::LoginDialog", "Log in to the database server"));
  auto* layout = new QFormLayout(&dialog);
  layout->addRow(
      new QLabel(QCoreApplication::translate("platform::LoginDialog", "The server refused the login for %1.")
                     .arg(database)));
  // Created without a parent, the fields pass to the dialog when the layout takes them in, and go
  // when it leaves scope.
  auto* userEdit = new QLineEdit(user);
  auto* passwordEdit = new QLineEdit;
  passwordEdit->setEchoMode(QLineEdit::Password);
  layout->addRow(QCoreApplication::translate("platform::LoginDialog", "User:"), userEdit);
  layout->addRow(QCoreApplication::translate("platform::LoginDialog", "Password:"), passwordEdit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);
  // A known user name leaves only the password to type, so the cursor starts there.
  if (user.isEmpty()) {
    userEdit->setFocus();
  } else {
    passwordEdit->setFocus();
  }
  // Cancel returns before the assignments, leaving the caller's strings as they were.
  if (dialog.exec() != QDialog::Accepted) return false;
  user = userEdit->text();
  password = passwordEdit->text();
  return true;
}

}  // namespace platform
