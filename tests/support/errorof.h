#pragma once

#include <QString>
#include <functional>

namespace testsupport {

// Runs `action` and gives the message of the database error it throws, or an
// empty text when it succeeds; any other exception goes on to the test.
QString errorOf(const std::function<void()>& action);

}  // namespace testsupport
