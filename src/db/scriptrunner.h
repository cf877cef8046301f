#pragma once

#include <QObject>
#include <QStringList>

#include "db/scriptsplitter.h"

namespace db {

class Connection;

// Runs a text of several SQL statements over a connection, one after another;
// the first statement that fails ends the run with its error, and what ran
// before it stays committed.
class ScriptRunner : public QObject {
  Q_OBJECT

 public:
  explicit ScriptRunner(QObject* parent = nullptr);

  db::Connection* Connection() const { return m_connection; }
  void setConnection(db::Connection* c) { m_connection = c; }
  QStringList& Script() { return m_script; }
  const QStringList& Script() const { return m_script; }
  QString Delimiter() const { return m_options.delimiter; }
  void setDelimiter(const QString& d) { m_options.delimiter = d; }
  db::DelimiterType DelimiterType() const { return m_options.delimiterType; }
  void setDelimiterType(db::DelimiterType t) { m_options.delimiterType = t; }
  bool CleanupStatements() const { return m_options.cleanupStatements; }
  void setCleanupStatements(bool on) { m_options.cleanupStatements = on; }
  // Parameter markers are never looked for: statements run exactly as written.
  bool ParamCheck() const { return m_paramCheck; }
  void setParamCheck(bool on) { m_paramCheck = on; }

  // The statements Execute would send, in order.
  QStringList Statements() const;
  void Execute();

 private:
  db::Connection* m_connection = nullptr;
  QStringList m_script;
  SplitOptions m_options;
  bool m_paramCheck = false;
};

}  // namespace db
