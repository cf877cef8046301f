#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "db/databaseerror.h"

namespace db {

class Connection;

// The work of an OffThreadRunner was cancelled at the server on request.
class OperationCancelled : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// Runs database work of one connection (opening a search, reading its first
// rows) on a thread of its own while the calling thread's events go on, so a
// slow statement never freezes the window: typing, scrolling and closing keep
// working, and cancel() stops the statement at the server. The attachment is
// shared; the client serialises calls on it, and only the cancel request may
// come from another thread while a call runs.
class OffThreadRunner : public QObject {
  Q_OBJECT

 public:
  explicit OffThreadRunner(Connection& connection, QObject* parent = nullptr);
  ~OffThreadRunner() override;

  // Returns when the work has ended, with its error; meanwhile the calling
  // thread's event loop runs (a nested loop). Work that cancel() stopped ends
  // with OperationCancelled. Not reentrant: a second run while one is on is
  // refused.
  void run(const std::function<void()>& work);
  bool running() const { return m_running; }
  // Asks the server to stop the running work; nothing when none runs.
  void cancel();

 signals:
  void started();
  void finished();

 private:
  QPointer<Connection> m_connection;
  bool m_running = false;
  bool m_cancelled = false;
};

}  // namespace db
