#pragma once

#include <QByteArray>
#include <QStringList>

namespace testsupport {

// The helper program brisvane_jobchild runs the program's data module, and a
// restore, in a process of its own, so that a test can kill it for real:
//   create-killed <folder>    a first start, killed while it builds the database
//                             (when the trigger script connects)
//   restore <folder> <step>   opens the database and restores it from the
//                             default backup file, and is killed at the step
//                             together with its job script and gbak:
//     before-gbak   after the database was moved aside and the script written
//     during-gbak   while gbak builds the new database
//     after-gbak    when gbak has ended, before the indexes are activated
//     none          not killed
struct ChildEnd {
  bool killed = false;
  int exitCode = 0;
  QByteArray output;  // standard output and error
};

// Runs the helper with `arguments` until it has ended.
ChildEnd runJobChild(const QStringList& arguments);

}  // namespace testsupport
