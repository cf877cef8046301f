#include "db/connection.h"

#include <QDir>

#ifndef _WIN32
#include <csignal>
#endif

#include "db/clientlibrary.h"
#include "db/databaseerror.h"
#include "db/databasename.h"
#include "db/locktable.h"
#include "db/sqlmessage.h"

namespace db {

namespace {

const QString kCreateEntry = QStringLiteral("CreateNewDatabase=");
constexpr unsigned kDialect = 3;

// The embedded engine installs handlers for SIGINT and SIGTERM when it starts
// and then swallows them, so a program using it would no longer end when the
// session or the user asks it to. The program's own dispositions are kept.
class TerminationSignalsKept {
 public:
#ifndef _WIN32
  TerminationSignalsKept() {
    sigaction(SIGINT, nullptr, &m_int);
    sigaction(SIGTERM, nullptr, &m_term);
  }
  ~TerminationSignalsKept() {
    sigaction(SIGINT, &m_int, nullptr);
    sigaction(SIGTERM, &m_term, nullptr);
  }

 private:
  struct sigaction m_int {};
  struct sigaction m_term {};
#endif
};

}  // namespace

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
  try {
    Disconnect();
  } catch (const std::exception& e) {
    // A destructor cannot raise; the handles below are dropped by the client.
    // Work still pending with AutoCommit off is lost with them, so at least
    // say so where someone may read it.
    qWarning("Closing the connection failed: %s", e.what());
  }
}

QString Connection::Version() { return QStringLiteral("1.0.0"); }

QString Connection::createStatement() const {
  for (const QString& line : m_properties) {
    if (line.startsWith(kCreateEntry, Qt::CaseInsensitive)) return line.mid(kCreateEntry.size());
  }
  return {};
}

QByteArray Connection::connectionString() const {
  // A server's name is the server's to read; only a local file follows this
  // platform's separators.
  QString target = isServerDatabase(m_database) ? m_database : QDir::toNativeSeparators(m_database);
  if (!m_hostName.isEmpty()) {
    target =
        m_hostName + (m_port > 0 ? QStringLiteral("/%1").arg(m_port) : QString()) + QLatin1Char(':') + target;
  }
  return target.toUtf8();
}

void Connection::Connect() {
  if (Connected()) return;
  if (!m_protocol.isEmpty() && !m_protocol.startsWith(QStringLiteral("firebird"), Qt::CaseInsensitive) &&
      !m_protocol.startsWith(QStringLiteral("interbase"), Qt::CaseInsensitive)) {
    throw DatabaseError(QStringLiteral("The protocol \"%1\" is not supported.").arg(m_protocol));
  }
  if (m_libraryLocation.isEmpty()) throw DatabaseError(QStringLiteral("No Firebird client library is set."));
  m_client = &ClientLibrary::load(m_libraryLocation);
  Status st(*m_client);
  const TerminationSignalsKept signalsKept;

  const QString create = createStatement();
  if (!create.isEmpty()) {
    const QByteArray text = create.toUtf8();
    FB_BOOLEAN isCreate = FB_FALSE;
    Handle<Firebird::IAttachment> created(m_client->util()->executeCreateDatabase(
        &st, static_cast<unsigned>(text.size()), text.constData(), kDialect, &isCreate));
    if (!isCreate)
      throw DatabaseError(QStringLiteral("CreateNewDatabase does not hold a CREATE DATABASE statement."));
    // The creating attachment has no client character set; attach anew below.
    created->detach(&st);
    created.forget();
  }

  // An embedded engine attaches only where every lock folder on this machine
  // leads to the database's one lock table.
  if (m_hostName.isEmpty() && !isServerDatabase(m_database)) shareLockTableBeforeAttach(m_database);

  Handle<Firebird::IAttachment> attachment;
  bool prompted = false;
  for (;;) {
    try {
      attachment = attach();
      break;
    } catch (const DatabaseError& e) {
      // isc_login: user name and password are not defined.
      constexpr long kLoginRefused = 335544472;
      if (e.gdsCode() != kLoginRefused || !OnLogin || (!m_password.isEmpty() && !prompted)) throw;
      prompted = true;
      QString user = m_user;
      QString password;
      if (!OnLogin(user, password) || password.isEmpty()) throw;
      m_user = user;
      m_password = password;
    }
  }
  m_attachment = std::move(attachment);
  ++m_attachments;
  if (AfterConnect) {
    try {
      AfterConnect(*this);
    } catch (...) {
      // A database the program must not work on stays closed.
      try {
        Disconnect();
      } catch (...) {
        m_attachment.reset();
      }
      throw;
    }
  }
  emit afterConnect();
}

Handle<Firebird::IAttachment> Connection::attach() const {
  Status st(*m_client);
  Handle<Firebird::IXpbBuilder> dpb(
      m_client->util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0));
  dpb->insertInt(&st, isc_dpb_sql_dialect, kDialect);
  if (!m_user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, m_user.toUtf8().constData());
  if (!m_password.isEmpty()) dpb->insertString(&st, isc_dpb_password, m_password.toUtf8().constData());
  if (!m_clientCodepage.isEmpty())
    dpb->insertString(&st, isc_dpb_lc_ctype, m_clientCodepage.toUtf8().constData());
  const unsigned length = dpb->getBufferLength(&st);
  const unsigned char* buffer = dpb->getBuffer(&st);
  Handle<Firebird::IAttachment> attachment(
      m_client->dispatcher()->attachDatabase(&st, connectionString().constData(), length, buffer));
  return attachment;
}

void Connection::Disconnect() {
  if (!Connected()) return;
  Status st(*m_client);
  if (m_transaction) {
    // Work done with AutoCommit off is kept, never silently dropped: when the
    // commit fails, the error is raised before anything is closed, so the
    // connection stays attached with that work pending in its transaction.
    m_transaction->commit(&st);
    m_transaction.forget();
  }
  emit aboutToDisconnect();
  const QList<ConnectedDataSet*> dataSets = m_dataSets;
  for (ConnectedDataSet* q : dataSets) q->closeForConnection();
  m_primaryKeys.clear();
  endKeptRead();
  try {
    m_attachment->detach(&st);
    m_attachment.forget();
  } catch (const DatabaseError&) {
    // Nothing is pending any more, so the attachment is dropped: the
    // connection is closed, and the caller still learns why the detach failed.
    m_attachment.reset();
    emit afterDisconnect();
    throw;
  }
  emit afterDisconnect();
}

void Connection::DropDatabase() {
  requireConnected();
  emit aboutToDisconnect();
  const QList<ConnectedDataSet*> dataSets = m_dataSets;
  for (ConnectedDataSet* q : dataSets) q->closeForConnection();
  m_transaction.reset();
  endKeptRead();
  Status st(*m_client);
  m_attachment->dropDatabase(&st);
  m_attachment.forget();
  m_primaryKeys.clear();
  emit afterDisconnect();
}

void Connection::requireConnected() const {
  if (!Connected()) throw DatabaseError(QStringLiteral("The connection to %1 is not open.").arg(m_database));
}

const ClientLibrary& Connection::client() const {
  requireConnected();
  return *m_client;
}

Firebird::IAttachment* Connection::attachment() const {
  requireConnected();
  return m_attachment.get();
}

Handle<Firebird::ITransaction> Connection::startTransaction(bool readOnly) const {
  requireConnected();
  std::vector<unsigned char> tpb{isc_tpb_version3};
  tpb.push_back(readOnly ? isc_tpb_read : isc_tpb_write);
  switch (m_isolation) {
    case db::TransactIsolationLevel::tiReadCommitted:
    case db::TransactIsolationLevel::tiReadUncommitted:
      tpb.push_back(isc_tpb_read_committed);
      tpb.push_back(isc_tpb_rec_version);
      break;
    case db::TransactIsolationLevel::tiSerializable:
      tpb.push_back(isc_tpb_consistency);
      break;
    default:
      tpb.push_back(isc_tpb_concurrency);
      break;
  }
  tpb.push_back(isc_tpb_nowait);
  Status st(*m_client);
  Handle<Firebird::ITransaction> tra(
      m_attachment->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
  return tra;
}

Firebird::ITransaction* Connection::keptReadTransaction() const {
  requireConnected();
  if (m_isolation != db::TransactIsolationLevel::tiReadCommitted &&
      m_isolation != db::TransactIsolationLevel::tiReadUncommitted)
    return nullptr;
  // Read-only at read committed, the server counts it as committed from its
  // start: however long it lives, it holds back no garbage collection.
  if (!m_keptRead) m_keptRead = startTransaction(true);
  return m_keptRead.get();
}

void Connection::endKeptRead() noexcept {
  if (!m_keptRead) return;
  try {
    Status st(*m_client);
    m_keptRead->commit(&st);
    m_keptRead.forget();
  } catch (...) {
    // It wrote nothing; dropping it ends it as well.
    m_keptRead.reset();
  }
}

template <class Fn>
auto Connection::inTransaction(Fn fn) {
  requireConnected();
  if (!m_autoCommit || m_scopeDepth > 0) {
    if (!m_transaction) m_transaction = startTransaction(false);
    return fn(m_transaction.get());
  }
  Handle<Firebird::ITransaction> tra = startTransaction(false);
  auto result = fn(tra.get());
  // A commit that fails raises here, before the result is handed out; the
  // handle then drops the transaction, which rolls its work back.
  Status st(*m_client);
  tra->commit(&st);
  tra.forget();
  return result;
}

Handle<Firebird::IStatement> Connection::prepare(Firebird::ITransaction* transaction,
                                                 const QString& sql) const {
  requireConnected();
  Status st(*m_client);
  const QByteArray text = sql.toUtf8();
  Handle<Firebird::IStatement> stmt(
      m_attachment->prepare(&st, transaction, static_cast<unsigned>(text.size()), text.constData(), kDialect,
                            Firebird::IStatement::PREPARE_PREFETCH_METADATA));
  return stmt;
}

qint64 Connection::ExecuteDirect(const QString& sql, const QVariantList& params, QVariantList* returning) {
  struct Outcome {
    qint64 affected = 0;
    QVariantList row;
  };
  const Outcome outcome = inTransaction([&](Firebird::ITransaction* tra) -> Outcome {
    Status st(*m_client);
    Handle<Firebird::IStatement> stmt = prepare(tra, sql);
    InputMessage input(*m_client, params);
    Handle<Firebird::IMessageMetadata> native(stmt->getOutputMetadata(&st));
    const unsigned outCount = native->getCount(&st);
    OutputLayout output;
    std::vector<unsigned char> outBuffer;
    if (outCount > 0) {
      output = OutputLayout(*m_client, native.get());
      outBuffer.assign(output.bufferLength(), 0);
    }
    stmt->execute(&st, tra, input.metadata(), input.buffer(), output.metadata(),
                  outBuffer.empty() ? nullptr : outBuffer.data());
    Outcome result;
    for (unsigned i = 0; i < outCount; ++i)
      result.row.append(output.value(outBuffer.data(), static_cast<int>(i)));
    result.affected = static_cast<qint64>(stmt->getAffectedRecords(&st));
    stmt->free(&st);
    stmt.forget();
    return result;
  });
  // Only a committed row is handed out.
  if (returning) *returning = outcome.row;
  return outcome.affected;
}

QList<QVariantList> Connection::SelectRows(const QString& sql, const QVariantList& params) {
  auto select = [&](Firebird::ITransaction* tra) -> QList<QVariantList> {
    Status st(*m_client);
    Handle<Firebird::IStatement> stmt = prepare(tra, sql);
    InputMessage input(*m_client, params);
    Handle<Firebird::IMessageMetadata> native(stmt->getOutputMetadata(&st));
    OutputLayout output(*m_client, native.get());
    Handle<Firebird::IResultSet> cursor(
        stmt->openCursor(&st, tra, input.metadata(), input.buffer(), output.metadata(), 0));
    std::vector<unsigned char> buffer(output.bufferLength());
    QList<QVariantList> rows;
    while (cursor->fetchNext(&st, buffer.data()) == Firebird::IStatus::RESULT_OK) {
      QVariantList row;
      row.reserve(static_cast<qsizetype>(output.columns().size()));
      for (size_t i = 0; i < output.columns().size(); ++i)
        row.append(output.value(buffer.data(), static_cast<int>(i)));
      rows.append(row);
    }
    cursor->close(&st);
    cursor.forget();
    return rows;
  };
  // Alone, a read needs no transaction of its own; beside pending work it
  // must see that work. The monitoring tables are a snapshot taken once per
  // transaction: a read of them needs a transaction of its own to see now.
  const bool monitoring = sql.contains(QStringLiteral("MON$"), Qt::CaseInsensitive);
  if (m_autoCommit && m_scopeDepth == 0 && !monitoring) {
    if (Firebird::ITransaction* kept = keptReadTransaction()) {
      try {
        return select(kept);
      } catch (const DatabaseError& e) {
        // A SELECT that writes (a generator, a procedure) needs a writable
        // transaction: it runs once more in one of its own.
        constexpr long kReadOnlyTransaction = 335544361;
        if (e.gdsCode() != kReadOnlyTransaction) throw;
      }
    }
  }
  return inTransaction(select);
}

QStringList Connection::PrimaryKeyOf(const QString& table) {
  auto it = m_primaryKeys.constFind(table);
  if (it != m_primaryKeys.constEnd()) return *it;
  QStringList keys;
  const QList<QVariantList> rows =
      SelectRows(QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c "
                                "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                                "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                "ORDER BY s.RDB$FIELD_POSITION"),
                 {table});
  for (const QVariantList& r : rows) keys.append(r.value(0).toString());
  m_primaryKeys.insert(table, keys);
  return keys;
}

void Connection::Commit() {
  if (!m_transaction) return;
  Status st(*m_client);
  m_transaction->commit(&st);
  m_transaction.forget();
}

void Connection::Rollback() {
  if (!m_transaction) return;
  Status st(*m_client);
  m_transaction->rollback(&st);
  m_transaction.forget();
}

void Connection::registerDataSet(ConnectedDataSet* dataSet) {
  if (!m_dataSets.contains(dataSet)) m_dataSets.append(dataSet);
}

void Connection::unregisterDataSet(ConnectedDataSet* dataSet) { m_dataSets.removeAll(dataSet); }

void Connection::noteChangedInScope(ConnectedDataSet* dataSet) {
  if (m_scopeDepth > 0 && !m_changedInScope.contains(dataSet)) m_changedInScope.append(dataSet);
}

void Connection::forgetDataSet(ConnectedDataSet* dataSet) {
  m_dataSets.removeAll(dataSet);
  m_changedInScope.removeAll(dataSet);
}

TransactionScope::TransactionScope(Connection& connection)
    : m_connection(&connection),
      m_outermost(connection.m_scopeDepth == 0),
      m_owns(m_outermost && connection.m_autoCommit) {
  ++connection.m_scopeDepth;
}

TransactionScope::~TransactionScope() {
  if (!m_left) rollback();
}

void TransactionScope::leave() noexcept {
  m_left = true;
  --m_connection->m_scopeDepth;
  if (m_outermost) m_connection->m_changedInScope.clear();
}

void TransactionScope::commit() {
  if (m_left) return;
  if (m_owns && m_connection->m_transaction) {
    Status st(*m_connection->m_client);
    m_connection->m_transaction->commit(&st);
    m_connection->m_transaction.forget();
  }
  leave();
  if (m_outermost) emit m_connection->transactionScopeEnded(true);
}

QList<ConnectedDataSet*> TransactionScope::rollback() noexcept {
  if (m_left) return {};
  QList<ConnectedDataSet*> changed;
  if (m_owns) changed = m_connection->m_changedInScope;
  if (m_owns && m_connection->m_transaction) {
    try {
      Status st(*m_connection->m_client);
      m_connection->m_transaction->rollback(&st);
      m_connection->m_transaction.forget();
    } catch (...) {
      // Dropping the transaction rolls it back as well.
      m_connection->m_transaction.reset();
    }
  }
  leave();
  if (m_outermost) {
    try {
      emit m_connection->transactionScopeEnded(false);
    } catch (...) {
      // A listener's error must not leave a rollback.
    }
  }
  return changed;
}

void TransactionScope::rollbackAndReread(const ConnectedDataSet* except) noexcept {
  for (ConnectedDataSet* changed : rollback()) {
    if (changed == except) continue;
    try {
      changed->rereadAfterRollback();
    } catch (...) {
      // The error that undid the work is the one to report.
    }
  }
}

}  // namespace db
