#pragma once

#include <QByteArray>
#include <QStringList>

namespace testsupport {

// The helper program brisvane_jobchild runs the program's data module, and a
// restore, in a process of its own, so that a test can kill it for real:
//   create <folder>           builds (or opens) the database of an application folder
//   restore <folder> <step>   restores it from the default backup file and is
//                             killed at the step, together with its job script and gbak:
//     before-gbak   after the database was moved aside and the script written
//     during-gbak   while gbak restores the tables
//     after-gbak    when gbak has ended, before the indexes are activated
//     none          not killed
struct ChildEnd {
  bool killed = false;
  int exitCode = 0;
  QByteArray output;  // standard output and error
};

// Runs the helper with `arguments` until it has ended.
ChildEnd runJobChild(const QStringList& arguments);

// Runs the helper and kills it as soon as one of `paths` exists.
ChildEnd runJobChildKilledWhenAnyExists(const QStringList& arguments, const QStringList& paths);

}  // namespace testsupport
