/*
 * Makes chosen commits fail inside the engine. install must run first; arm then adds a row that
 * the trigger looks up at each commit, and disarm deletes the rows.
 */
#include "commitfault.h"

#include "db/connection.h"

namespace testsupport::commitfault {

QString message() { return QStringLiteral("Commit refused by the fault injector of the tests"); }

void install(db::Connection& connection) {
  connection.ExecuteDirect(QStringLiteral(
      "CREATE TABLE TEST_COMMIT_FAULT (ATTACHMENT_ID BIGINT NOT NULL, ARMED_BY BIGINT NOT NULL)"));
  // The message is fixed text of the exception, so the trigger takes no input.
  connection.ExecuteDirect(QStringLiteral("CREATE EXCEPTION TEST_COMMIT_REFUSED '%1'").arg(message()));
  // Comes last because it names the table and the exception. With the row (7, 100), attachment 7
  // can still commit transaction 100, but its transaction 101 is refused.
  connection.ExecuteDirect(
      QStringLiteral("CREATE TRIGGER TEST_COMMIT_FAULT_ON_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                     "IF (EXISTS (SELECT 1 FROM TEST_COMMIT_FAULT WHERE ATTACHMENT_ID = CURRENT_CONNECTION "
                     "AND ARMED_BY <> CURRENT_TRANSACTION)) THEN EXCEPTION TEST_COMMIT_REFUSED; END"));
}

void arm(db::Connection& victim, db::Connection& via) {
  // Asked through the victim, since CURRENT_CONNECTION is the attachment that runs the query.
  const QVariant attachment =
      victim.SelectRows(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0).value(0);
  via.ExecuteDirect(QStringLiteral("INSERT INTO TEST_COMMIT_FAULT (ATTACHMENT_ID, ARMED_BY) "
                                   "VALUES (?, CURRENT_TRANSACTION)"),
                    {attachment});
}

void disarm(db::Connection& via) { via.ExecuteDirect(QStringLiteral("DELETE FROM TEST_COMMIT_FAULT")); }

}  // namespace testsupport::commitfault
