#include "db/offthreadrunner.h"

#include <ibase.h>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

#include "db/clientlibrary.h"
#include "db/connection.h"

namespace db {

OffThreadRunner::OffThreadRunner(Connection& connection, QObject* parent)
    : QObject(parent), m_connection(&connection) {}

OffThreadRunner::~OffThreadRunner() = default;

void OffThreadRunner::run(const std::function<void()>& work) {
  if (m_running) throw DatabaseError(QStringLiteral("A search is already running."));
  m_running = true;
  m_cancelled = false;
  std::exception_ptr error;
  QEventLoop loop;
  std::unique_ptr<QThread> thread(QThread::create([&work, &error] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  }));
  connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  emit started();
  thread->start();
  // The thread may end before the loop starts; the queued quit still comes.
  loop.exec();
  // The loop also ends when the application quits: the statement is stopped
  // rather than waited for.
  if (thread->isRunning()) cancel();
  thread->wait();
  m_running = false;
  const bool cancelled = m_cancelled;
  m_cancelled = false;
  emit finished();
  if (!error) return;
  if (cancelled) {
    try {
      std::rethrow_exception(error);
    } catch (const DatabaseError& e) {
      // Only the error of the statement this runner cancelled is turned into
      // a cancellation; any other stays what it is.
      if (e.gdsCode() == isc_cancelled) throw OperationCancelled(e.message(), e.sqlCode(), e.gdsCode());
      throw;
    }
  }
  std::rethrow_exception(error);
}

void OffThreadRunner::cancel() {
  if (!m_running || !m_connection || !m_connection->Connected()) return;
  m_cancelled = true;
  Status st(m_connection->client());
  try {
    m_connection->attachment()->cancelOperation(&st, fb_cancel_raise);
  } catch (const DatabaseError&) {
    // Nothing was running at the server any more (the work just ended).
  }
}

}  // namespace db
