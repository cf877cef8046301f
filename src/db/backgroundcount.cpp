#include "db/backgroundcount.h"

#include <ibase.h>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <functional>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"

namespace db {

struct BackgroundCount::Job {
  std::unique_ptr<QThread> thread;
  QMutex mutex;
  const ClientLibrary* client = nullptr;
  Firebird::IAttachment* attachment = nullptr;  // while the count runs
  bool cancelled = false;

  void cancel() {
    const QMutexLocker lock(&mutex);
    cancelled = true;
    if (!attachment || !client) return;
    Status st(*client);
    try {
      attachment->cancelOperation(&st, fb_cancel_raise);
    } catch (const DatabaseError&) {
      // The statement had just ended.
    }
  }
};

namespace {

struct Settings {
  QString protocol, hostName, database, libraryLocation, user, password, codepage;
  int port = 0;
};

}  // namespace

// The attachment the counts share, made by the first and closed with the
// object.
struct BackgroundCount::CountConnection {
  Connection connection;
};

namespace {

// A cancel that came just as the previous count ended may hit the next
// statement on the attachment instead: a count nobody cancelled runs again.
qint64 countRows(Connection& c, const QString& count, const QVariantList& params,
                 const std::function<bool()>& cancelled) {
  for (int attempt = 0;; ++attempt) {
    try {
      return c.SelectRows(count, params).value(0).value(0).toLongLong();
    } catch (const DatabaseError& e) {
      if (e.gdsCode() != isc_cancelled || cancelled() || attempt > 0) throw;
    }
  }
}

}  // namespace

BackgroundCount::BackgroundCount(QObject* parent)
    : QObject(parent), m_connection(std::make_shared<CountConnection>()) {}

BackgroundCount::~BackgroundCount() { release(); }

void BackgroundCount::release() {
  for (const auto& job : m_jobs) job->cancel();
  for (const auto& job : m_jobs) job->thread->wait();
  m_jobs.clear();
  try {
    m_connection->connection.Disconnect();
  } catch (const DatabaseError&) {
    // It only read; the attachment is dropped with it.
  }
}

bool BackgroundCount::running() const {
  for (const auto& job : m_jobs) {
    if (job->thread->isRunning()) return true;
  }
  return false;
}

void BackgroundCount::reap() {
  std::erase_if(m_jobs, [](const std::shared_ptr<Job>& job) { return job->thread->isFinished(); });
}

void BackgroundCount::cancel() {
  ++m_generation;
  for (const auto& job : m_jobs) job->cancel();
}

void BackgroundCount::start(const Connection& like, const QString& sql, const QVariantList& params) {
  cancel();
  reap();
  // When the program lets its database go (a restore, another database),
  // the counts let it go too.
  if (m_like != &like) {
    if (m_like) disconnect(m_like, nullptr, this, nullptr);
    m_like = &like;
    connect(&like, &Connection::afterDisconnect, this, [this] {
      ++m_generation;
      release();
    });
  }
  // The settings are copied here: the thread never touches the program's
  // own connection.
  Settings s{like.Protocol(), like.HostName(), like.Database(),       like.LibraryLocation(),
             like.User(),     like.Password(), like.ClientCodepage(), like.Port()};
  const QString count = QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(sql);
  const quint64 generation = m_generation;
  auto job = std::make_shared<Job>();
  // The counts share one attachment, kept between them: on a network an
  // attach costs more round trips than the count. One count at a time uses
  // it; a newer one waits for the cancelled one before it.
  std::shared_ptr<Job> previous = m_jobs.empty() ? nullptr : m_jobs.back();
  std::shared_ptr<CountConnection> kept = m_connection;
  job->thread.reset(QThread::create([job = job.get(), previous, kept, s, count, params, generation, this] {
    if (previous) previous->thread->wait();
    qint64 rows = -1;
    QString error;
    try {
      Connection& c = kept->connection;
      if (c.Connected() && (c.Database() != s.database || c.User() != s.user || c.Password() != s.password ||
                            c.HostName() != s.hostName || c.Port() != s.port)) {
        c.Disconnect();
      }
      if (!c.Connected()) {
        c.setProtocol(s.protocol);
        c.setHostName(s.hostName);
        c.setPort(s.port);
        c.setDatabase(s.database);
        c.setLibraryLocation(s.libraryLocation);
        c.setUser(s.user);
        c.setPassword(s.password);
        c.setClientCodepage(s.codepage);
        c.Connect();
      }
      {
        const QMutexLocker lock(&job->mutex);
        if (job->cancelled) return;
        job->client = &c.client();
        job->attachment = c.attachment();
      }
      try {
        rows = countRows(c, count, params, [job] {
          const QMutexLocker lock(&job->mutex);
          return job->cancelled;
        });
      } catch (...) {
        const QMutexLocker lock(&job->mutex);
        job->attachment = nullptr;
        throw;
      }
      {
        const QMutexLocker lock(&job->mutex);
        job->attachment = nullptr;
      }
    } catch (const DatabaseError& e) {
      if (e.gdsCode() != isc_cancelled) error = e.message();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // The destructor waits for this thread, so the object is still there.
    QMetaObject::invokeMethod(
        this,
        [this, rows, error, generation] {
          if (generation != m_generation) return;
          if (rows >= 0) {
            emit counted(rows);
          } else if (!error.isEmpty()) {
            emit failed(error);
          }
        },
        Qt::QueuedConnection);
  }));
  m_jobs.push_back(job);
  job->thread->start();
}

}  // namespace db
