/*
 * Turns a thrown db::DatabaseError into its message, so tests can compare text.
 */
#include "errorof.h"

#include "db/databaseerror.h"

namespace testsupport {

QString errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const db::DatabaseError& e) {
    return e.message();
  }
  return {};
}

}  // namespace testsupport
