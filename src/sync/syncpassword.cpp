#include "sync/syncpassword.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "sync/syncerror.h"

using namespace Qt::StringLiterals;

namespace carddav {

namespace {

constexpr char kService[] = "Brisvane";
// A keyring that does not answer (a locked one whose prompt nobody sees)
// must not hang the sync.
constexpr int kKeyringWaitMs = 20000;

QString keyOf(const SyncAccount& account) {
  return account.user + u'@' + account.serverUrl.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

QString serverOf(const SyncAccount& account) { return account.serverUrl.toString(QUrl::RemoveUserInfo); }

// Runs the job to its end, or for a bounded time. A job still running is
// left to delete itself when it ends, since deleting it now would pull the
// keyring's answer from under it. Returns false when it did not end.
bool runJob(QKeychain::Job* job) {
  job->setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(kKeyringWaitMs);
  job->start();
  if (!finished) loop.exec();
  return finished;
}

// Owns a job while it may be deleted, and hands it to itself otherwise.
template <class JobType>
class KeyringJob {
 public:
  KeyringJob() : m_job(new JobType(QString::fromLatin1(kService))) {}
  ~KeyringJob() {
    if (m_finished)
      delete m_job;
    else
      m_job->setAutoDelete(true);
  }
  KeyringJob(const KeyringJob&) = delete;
  KeyringJob& operator=(const KeyringJob&) = delete;
  JobType* operator->() { return m_job; }
  bool run() { return m_finished = runJob(m_job); }

 private:
  JobType* m_job;
  bool m_finished = false;
};

QString notAnswering() { return QCoreApplication::translate("carddav", "the system keyring did not answer"); }

}  // namespace

QString syncPassword(const SyncAccount& account) {
  const QByteArray fromEnvironment = qgetenv(kPasswordVariable);
  if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);
  KeyringJob<QKeychain::ReadPasswordJob> job;
  job->setKey(keyOf(account));
  const bool finished = job.run();
  if (finished && job->error() == QKeychain::NoError) return job->textData();
  if (finished && job->error() == QKeychain::EntryNotFound) {
    throw SyncError(SyncError::Kind::Local,
                    QCoreApplication::translate("carddav",
                                                "No password for %1 at %2: the system keyring holds "
                                                "none. Enter it in File → Sync → Account…, or set %3.")
                        .arg(account.user, serverOf(account), QString::fromLatin1(kPasswordVariable)));
  }
  throw SyncError(SyncError::Kind::Local,
                  QCoreApplication::translate("carddav",
                                              "No password for %1 at %2: the system keyring is not "
                                              "available (%3). Set %4 to give the password instead.")
                      .arg(account.user, serverOf(account), finished ? job->errorString() : notAnswering(),
                           QString::fromLatin1(kPasswordVariable)));
}

void storeSyncPassword(const SyncAccount& account, const QString& password) {
  KeyringJob<QKeychain::WritePasswordJob> job;
  job->setKey(keyOf(account));
  job->setTextData(password);
  const bool finished = job.run();
  if (finished && job->error() == QKeychain::NoError) return;
  throw SyncError(SyncError::Kind::Local,
                  QCoreApplication::translate("carddav",
                                              "The password for %1 at %2 could not be kept: the system "
                                              "keyring is not available (%3). Set %4 to give the "
                                              "password instead.")
                      .arg(account.user, serverOf(account), finished ? job->errorString() : notAnswering(),
                           QString::fromLatin1(kPasswordVariable)));
}

void forgetSyncPassword(const SyncAccount& account) {
  KeyringJob<QKeychain::DeletePasswordJob> job;
  job->setKey(keyOf(account));
  // Without a keyring there is nothing to forget.
  job.run();
}

}  // namespace carddav
