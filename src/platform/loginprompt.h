#pragma once

#include <QString>

namespace platform {

// Asks the user for a server login. The program installs a dialog; tests
// install an answer of their own. Nothing it is told is ever stored.
class LoginPrompt {
 public:
  virtual ~LoginPrompt() = default;
  // Fills in user and password for `database`; false when the user cancels.
  virtual bool askLogin(const QString& database, QString& user, QString& password) = 0;
};

// Asks through the installed prompt; without one there is nobody to ask.
bool AskLogin(const QString& database, QString& user, QString& password);

// Installs a prompt (nullptr: none) and returns the one installed before.
LoginPrompt* setLoginPrompt(LoginPrompt* prompt);

}  // namespace platform
