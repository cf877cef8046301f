#pragma once

#include "platform/loginprompt.h"

namespace platform {

// The login as a modal dialog with a user name and a hidden password.
class LoginDialog : public LoginPrompt {
 public:
  bool askLogin(const QString& database, QString& user, QString& password) override;
};

}  // namespace platform
