#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "sync/syncengine.h"
#include "sync/syncerror.h"

class QThread;

namespace db {
class Connection;
}

// Runs one sync on a thread of its own, attached to the same database by a
// connection of its own, so the window stays usable while the server is slow.
// Progress and the outcome come back as signals on the thread that started
// it. The sync's local changes are one transaction of that connection: the
// window's own datasets never see half of them.
class SyncRunner : public QObject {
  Q_OBJECT

 public:
  explicit SyncRunner(QObject* parent = nullptr);
  // Cancels a running sync and waits for its thread: the thread must not
  // outlive what it reports to.
  ~SyncRunner() override;

  // Starts a sync attached with the settings of `like`; refused (false) while
  // one runs. The password travels in memory only.
  bool start(const db::Connection& like, const QString& password);
  bool running() const;
  void cancel();
  // Cancels and waits at most `ms`; true when the thread has ended.
  bool cancelAndWait(int ms);

 signals:
  void progress(const QString& what, int done, int total);
  void finished(const carddav::SyncReport& report);
  // The sync did not complete; `kind` tells why. Errors that are no
  // SyncError (the database's) come as SyncError::Kind::Local.
  void failed(carddav::SyncError::Kind kind, const QString& message, const QString& fingerprint);

 private:
  struct Job;
  std::shared_ptr<Job> m_job;
};
