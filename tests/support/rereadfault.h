#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

// Makes a dataset's re-read fail through the real engine. A selectable procedure
// yields one row while the fault is off and raises an exception while it is on;
// a dataset whose query holds condition() reads normally until the fault is
// armed, and every read from then on fails in the engine, as a lost table or a
// refused permission would, until it is disarmed. Arming is committed, so the
// next read on any attachment sees it.
class RereadFault {
 public:
  // Creates the procedure, its switch and its exception in the database of
  // `connection` (once per database), and leaves the fault off.
  explicit RereadFault(db::Connection& connection);

  // A condition to put into a query's WHERE clause.
  static QString condition();
  // The text the engine reports for the failed read.
  static QString message();

  void arm();
  void disarm();

 private:
  void set(bool armed);

  db::Connection& m_connection;
};

}  // namespace testsupport
