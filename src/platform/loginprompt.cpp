/*
 * Passes a login request to the one installed prompt; without one it answers false and leaves user
 * and password untouched.
 */
#include "platform/loginprompt.h"

namespace platform {

namespace {

LoginPrompt* g_prompt = nullptr;

}  // namespace

bool AskLogin(const QString& database, QString& user, QString& password) {
  return g_prompt && g_prompt->askLogin(database, user, password);
}

LoginPrompt* setLoginPrompt(LoginPrompt* prompt) {
  LoginPrompt* previous = g_prompt;
  g_prompt = prompt;
  return previous;
}

}  // namespace platform
