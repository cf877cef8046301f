#include "app/syncrunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "db/connection.h"
#include "db/databaseerror.h"

namespace {

// The attachment's settings, copied on the starting thread: the worker never
// touches the window's connection.
struct Attachment {
  QString protocol, hostName, database, libraryLocation, user, password, codepage;
  int port = 0;
};

// Progress is passed on at most this often: a first sync of thousands of
// cards must not flood the window's event queue.
constexpr qint64 kProgressEveryMs = 100;

}  // namespace

struct SyncRunner::Job {
  std::unique_ptr<QThread> thread;
  std::atomic_bool cancel{false};
  bool reported = false;  // the outcome reached the starting thread
};

SyncRunner::SyncRunner(QObject* parent) : QObject(parent) {}

SyncRunner::~SyncRunner() {
  if (m_job) {
    m_job->cancel = true;
    m_job->thread->wait();
  }
}

bool SyncRunner::running() const { return m_job && !m_job->reported; }

void SyncRunner::cancel() {
  if (m_job) m_job->cancel = true;
}

bool SyncRunner::cancelAndWait(int ms) {
  if (!m_job) return true;
  m_job->cancel = true;
  return m_job->thread->wait(QDeadlineTimer(ms));
}

bool SyncRunner::start(const db::Connection& like, const QString& password) {
  if (running()) return false;
  // The previous thread has reported and is about to end, if it has not.
  if (m_job) m_job->thread->wait();
  const Attachment a{like.Protocol(), like.HostName(), like.Database(),       like.LibraryLocation(),
                     like.User(),     like.Password(), like.ClientCodepage(), like.Port()};
  auto job = std::make_shared<Job>();
  Job* j = job.get();
  job->thread.reset(QThread::create([this, j, a, password] {
    // Each outcome is delivered on the starting thread; the destructor waits
    // for this thread, so `this` is there when they are posted.
    auto deliver = [this, j](auto report) {
      QMetaObject::invokeMethod(
          this,
          [this, j, report] {
            if (m_job.get() != j) return;
            j->reported = true;
            report();
          },
          Qt::QueuedConnection);
    };
    try {
      db::Connection connection;
      connection.setProtocol(a.protocol);
      connection.setHostName(a.hostName);
      connection.setPort(a.port);
      connection.setDatabase(a.database);
      connection.setLibraryLocation(a.libraryLocation);
      connection.setUser(a.user);
      connection.setPassword(a.password);
      connection.setClientCodepage(a.codepage);
      connection.Connect();
      QElapsedTimer sincePosted;
      carddav::SyncOptions options;
      options.password = password;
      options.cancel = &j->cancel;
      options.progress = [this, j, &sincePosted](const QString& what, int done, int total) {
        if (sincePosted.isValid() && sincePosted.elapsed() < kProgressEveryMs && done < total) return;
        sincePosted.start();
        QMetaObject::invokeMethod(
            this,
            [this, j, what, done, total] {
              if (m_job.get() == j && !j->reported) emit progress(what, done, total);
            },
            Qt::QueuedConnection);
      };
      const carddav::SyncReport report = carddav::runSync(connection, options);
      connection.Disconnect();
      deliver([this, report] { emit finished(report); });
    } catch (const carddav::SyncError& e) {
      const auto kind = e.kind();
      const QString message = e.message();
      const QString fingerprint = e.fingerprint();
      deliver([this, kind, message, fingerprint] { emit failed(kind, message, fingerprint); });
    } catch (const db::DatabaseError& e) {
      const QString message = e.message();
      deliver([this, message] { emit failed(carddav::SyncError::Kind::Local, message, QString()); });
    } catch (const std::exception& e) {
      const QString message = QString::fromUtf8(e.what());
      deliver([this, message] { emit failed(carddav::SyncError::Kind::Local, message, QString()); });
    } catch (...) {
      deliver([this] {
        emit failed(carddav::SyncError::Kind::Local,
                    QCoreApplication::translate("SyncCommands", "The sync ended with an unknown error."),
                    QString());
      });
    }
  }));
  job->thread->setObjectName(QStringLiteral("SyncThread"));
  m_job = std::move(job);
  m_job->thread->start();
  return true;
}
