#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "db/clienthandle.h"

namespace db {

class TransactionScope;

// A dataset reading through a connection, as the connection knows it: it is
// closed before the attachment goes, and read again after a TransactionScope
// it changed rows in rolled back. It tells the connection when it goes.
class ConnectedDataSet {
 public:
  virtual void closeForConnection() = 0;
  virtual void rereadAfterRollback() = 0;

 protected:
  ~ConnectedDataSet() = default;
};

// How text reaches the controls; only UTF-8 is used, the others are accepted for
// completeness of the settings.
enum class ControlsCodePage { cCP_UTF8, cGET_ACP, cCP_UTF16 };

enum class TransactIsolationLevel {
  tiNone,
  tiReadUncommitted,
  tiReadCommitted,
  tiRepeatableRead,
  tiSerializable
};

// One attachment to a Firebird database through the client library named by
// LibraryLocation. Every statement runs in a transaction of its own and is
// committed when it has run while AutoCommit is on, unless a TransactionScope
// makes several of them one.
class Connection : public QObject {
  Q_OBJECT

 public:
  explicit Connection(QObject* parent = nullptr);
  ~Connection() override;

  QString Protocol() const { return m_protocol; }
  void setProtocol(const QString& v) { m_protocol = v; }
  QString Database() const { return m_database; }
  void setDatabase(const QString& v) { m_database = v; }
  QString LibraryLocation() const { return m_libraryLocation; }
  void setLibraryLocation(const QString& v) { m_libraryLocation = v; }
  QString User() const { return m_user; }
  void setUser(const QString& v) { m_user = v; }
  QString Password() const { return m_password; }
  void setPassword(const QString& v) { m_password = v; }
  QString ClientCodepage() const { return m_clientCodepage; }
  void setClientCodepage(const QString& v) { m_clientCodepage = v; }
  bool AutoCommit() const { return m_autoCommit; }
  void setAutoCommit(bool v) { m_autoCommit = v; }
  db::ControlsCodePage ControlsCodePage() const { return m_controlsCodePage; }
  void setControlsCodePage(db::ControlsCodePage v) { m_controlsCodePage = v; }
  db::TransactIsolationLevel TransactIsolationLevel() const { return m_isolation; }
  void setTransactIsolationLevel(db::TransactIsolationLevel v) { m_isolation = v; }
  int Port() const { return m_port; }
  void setPort(int v) { m_port = v; }
  QString HostName() const { return m_hostName; }
  void setHostName(const QString& v) { m_hostName = v; }
  bool LoginPrompt() const { return m_loginPrompt; }
  void setLoginPrompt(bool v) { m_loginPrompt = v; }
  // Extra parameters, one "name=value" line each. A CreateNewDatabase=<statement>
  // line makes Connect create the database first, on every connect while it stays.
  QStringList& Properties() { return m_properties; }
  const QStringList& Properties() const { return m_properties; }

  // Asked when the server refuses the login and no password is set: fills in
  // user and password and returns true to try once more, false to give up.
  // What it answers stays in memory with the connection only.
  std::function<bool(QString& user, QString& password)> OnLogin;

  // Loads the client when needed and attaches; does nothing when connected.
  // AfterConnect then runs on the new attachment; when it throws, the
  // connection detaches again and Connect raises that error.
  void Connect();
  std::function<void(Connection&)> AfterConnect;
  // Commits the work pending with AutoCommit off, closes every dataset on this
  // connection, then detaches; does nothing when closed. When that commit
  // fails, the error is raised and nothing else happens: the connection stays
  // attached, its datasets open and the work pending, to be committed again or
  // rolled back. When the detach itself fails, the attachment is dropped (all
  // work is committed by then) and the error is raised.
  void Disconnect();
  bool Connected() const { return static_cast<bool>(m_attachment); }
  // Deletes the attached database and closes the connection.
  void DropDatabase();

  // This access layer's own version text.
  static QString Version();

  // Runs one statement with its parameters bound by position and returns the
  // number of rows it changed. When the statement returns a row (a RETURNING
  // clause or an EXECUTE PROCEDURE), it is stored in *returning.
  qint64 ExecuteDirect(const QString& sql, const QVariantList& params = {},
                       QVariantList* returning = nullptr);
  // Runs a query and returns all of its rows; meant for small results.
  QList<QVariantList> SelectRows(const QString& sql, const QVariantList& params = {});

  // The primary-key columns of a table, in key order; read once per attachment.
  QStringList PrimaryKeyOf(const QString& table);

  // With AutoCommit off, statements share one transaction until these end it;
  // when either fails, the transaction stays open with its work.
  void Commit();
  void Rollback();
  // A TransactionScope is open: statements wait for it to commit.
  bool InTransactionScope() const { return m_scopeDepth > 0; }

  // For datasets: the attachment and a new transaction of the connection's
  // isolation level. Throws when not connected.
  const ClientLibrary& client() const;
  Firebird::IAttachment* attachment() const;
  // Counts the attachments made; a statement prepared on an earlier one is
  // of no use on the current one.
  quint64 attachmentNumber() const { return m_attachments; }
  Handle<Firebird::ITransaction> startTransaction(bool readOnly) const;
  // A read-only transaction at read committed that lives as long as the
  // attachment: a read of committed rows runs in it and needs no transaction
  // of its own, which on a network saves the two round trips of starting and
  // ending one. Null when the isolation level is not read committed (each
  // read then sees a snapshot of its own). Made by the first read, which
  // happens on the connection's own thread (a dataset opens before any
  // other thread reads).
  Firebird::ITransaction* keptReadTransaction() const;
  Handle<Firebird::IStatement> prepare(Firebird::ITransaction* transaction, const QString& sql) const;
  // An open dataset; closed ones are closed already when the connection goes.
  void registerDataSet(ConnectedDataSet* dataSet);
  void unregisterDataSet(ConnectedDataSet* dataSet);
  // A dataset changed rows inside the open TransactionScope; when the scope
  // rolls back, what it shows is no longer so.
  void noteChangedInScope(ConnectedDataSet* dataSet);
  // The dataset goes, or reads through another connection: it is forgotten.
  void forgetDataSet(ConnectedDataSet* dataSet);

 signals:
  void afterConnect();
  // The attachment is about to go (its pending work is committed): the last
  // moment to let go of what waits on it.
  void aboutToDisconnect();
  void afterDisconnect();
  // The outermost TransactionScope ended: its work was committed, or else
  // rolled back.
  void transactionScopeEnded(bool committed);

 private:
  friend class TransactionScope;
  QString createStatement() const;
  QByteArray connectionString() const;
  Handle<Firebird::IAttachment> attach() const;
  void requireConnected() const;
  // Ends the kept read transaction before the attachment goes.
  void endKeptRead() noexcept;
  // Runs fn(transaction) in the statement's transaction and commits it when the
  // connection auto-commits.
  template <class Fn>
  auto inTransaction(Fn fn);

  QString m_protocol = QStringLiteral("firebird");
  QString m_database;
  QString m_libraryLocation;
  QString m_user;
  QString m_password;
  QString m_clientCodepage = QStringLiteral("UTF8");
  bool m_autoCommit = true;
  db::ControlsCodePage m_controlsCodePage = db::ControlsCodePage::cCP_UTF8;
  db::TransactIsolationLevel m_isolation = db::TransactIsolationLevel::tiReadCommitted;
  int m_port = 0;
  QString m_hostName;
  bool m_loginPrompt = false;
  QStringList m_properties;

  ClientLibrary* m_client = nullptr;
  Handle<Firebird::IAttachment> m_attachment;
  quint64 m_attachments = 0;
  // Only while AutoCommit is off or a TransactionScope is open.
  Handle<Firebird::ITransaction> m_transaction;
  mutable Handle<Firebird::ITransaction> m_keptRead;
  int m_scopeDepth = 0;
  QList<ConnectedDataSet*> m_changedInScope;
  QList<ConnectedDataSet*> m_dataSets;
  QHash<QString, QStringList> m_primaryKeys;
};

// Makes the statements run on a connection while it lives one transaction,
// also with AutoCommit on: commit() keeps all of their work, and rollback() or
// leaving the scope otherwise undoes all of it. A scope opened inside another
// joins it; only the outermost one commits or rolls back. With AutoCommit off
// the connection's own transaction spans the statements already, and ending it
// stays with Commit and Rollback.
class TransactionScope {
 public:
  explicit TransactionScope(Connection& connection);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  bool outermost() const { return m_outermost; }
  // Commits when this is the outermost scope. When the commit fails, the
  // error is raised and the work is still pending, for rollback().
  void commit();
  // Rolls the work back when this is the outermost scope, quietly, and
  // returns the datasets that changed rows in it: they show what is no longer
  // so. Nothing for an inner scope.
  QList<ConnectedDataSet*> rollback() noexcept;
  // Rolls back as rollback() does, and has the datasets that changed rows in
  // the scope, but `except`, read their rows again. Their errors are dropped:
  // the one that undid the work is the one to report.
  void rollbackAndReread(const ConnectedDataSet* except) noexcept;

 private:
  void leave() noexcept;

  Connection* m_connection;
  bool m_outermost;
  bool m_owns;  // AutoCommit was on: the scope ends the transaction itself
  bool m_left = false;
};

}  // namespace db
