#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

// Makes commits fail through the real engine: a database trigger that runs on
// every commit raises while the committing attachment is armed. Arming is a
// row in a small table naming the attachment, so other attachments, the one
// that armed it included, keep committing normally.
namespace commitfault {

// The text the refused commit's error carries.
QString message();

// Adds the table, the exception and the trigger to the database `connection`
// is attached to; the connection must auto-commit.
void install(db::Connection& connection);

// Every later commit of `victim`'s attachment fails until disarm(). The row is
// written and committed through `via`, which may be the victim itself when it
// auto-commits (its own arming commit is let through). The victim's
// transaction must see the committed row: read committed, or started after.
void arm(db::Connection& victim, db::Connection& via);
inline void arm(db::Connection& victim) { arm(victim, victim); }

// Lets every attachment commit again. Through the victim itself this takes
// effect with the commit it is part of; through another auto-committing
// connection, at once.
void disarm(db::Connection& via);

}  // namespace commitfault

}  // namespace testsupport
