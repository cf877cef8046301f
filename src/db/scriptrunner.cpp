/*
 * Joins the script's lines, has splitScript cut them and sends each statement in order through the
 * connection.
 */
#include "db/scriptrunner.h"

#include "db/connection.h"
#include "db/databaseerror.h"

namespace db {

ScriptRunner::ScriptRunner(QObject* parent) : QObject(parent) {}

QStringList ScriptRunner::Statements() const {
  QString text;
  for (const QString& line : m_script) {
    // The line breaks keep a -- comment from swallowing the next line.
    text += line;
    text += QStringLiteral("\r\n");
  }
  return splitScript(text, m_options);
}

void ScriptRunner::Execute() {
  if (!m_connection) throw DatabaseError(QStringLiteral("The script runner has no connection."));
  for (const QString& statement : Statements()) m_connection->ExecuteDirect(statement);
}

}  // namespace db
