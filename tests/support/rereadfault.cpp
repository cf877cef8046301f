/*
 * Makes queries fail on demand through a switch kept in the database: the procedure behind
 * condition() raises an exception while the switch row has ARMED other than 0. The constructor
 * creates what is needed, and arm() and disarm() only update that row.
 */
#include "rereadfault.h"

#include "db/connection.h"

namespace testsupport {

namespace {

// The procedure is the last object the constructor creates, so finding it means the exception and
// the table came before it.
bool exists(db::Connection& connection) {
  return !connection
              .SelectRows(QStringLiteral(
                  "SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'REREAD_FAULT_CHECK'"))
              .isEmpty();
}

}  // namespace

RereadFault::RereadFault(db::Connection& connection) : m_connection(connection) {
  if (!exists(connection)) {
    // The message goes into a quoted SQL literal as it is, so it must not contain a single quote.
    connection.ExecuteDirect(QStringLiteral("CREATE EXCEPTION REREAD_FAULT '%1'").arg(message()));
    connection.ExecuteDirect(QStringLiteral("CREATE TABLE REREAD_FAULT_SWITCH (ARMED SMALLINT NOT NULL)"));
    connection.ExecuteDirect(QStringLiteral("INSERT INTO REREAD_FAULT_SWITCH (ARMED) VALUES (0)"));
    // Read on every call, so arming takes effect at the next read without a
    // new attachment.
    connection.ExecuteDirect(QStringLiteral(
        "CREATE PROCEDURE REREAD_FAULT_CHECK RETURNS (OK SMALLINT) AS BEGIN "
        "IF (EXISTS (SELECT 1 FROM REREAD_FAULT_SWITCH WHERE ARMED <> 0)) THEN EXCEPTION REREAD_FAULT; "
        "OK = 1; SUSPEND; END"));
  }
  // Needed for existing objects too: the switch lives in the database and may still be armed from
  // an earlier use.
  disarm();
}

QString RereadFault::condition() { return QStringLiteral("EXISTS (SELECT 1 FROM REREAD_FAULT_CHECK)"); }

QString RereadFault::message() { return QStringLiteral("The re-read failed as the test asked"); }

void RereadFault::arm() { set(true); }

void RereadFault::disarm() { set(false); }

void RereadFault::set(bool armed) {
  m_connection.ExecuteDirect(QStringLiteral("UPDATE REREAD_FAULT_SWITCH SET ARMED = ?"), {armed ? 1 : 0});
}

}  // namespace testsupport
