#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A Firebird server of the run's own: the server binary run from a temporary
// root folder with its own firebird.conf (loopback only, a free port) and its
// own security database holding SYSDBA with a password made up for the run.
// It is stopped by its process id, within a bounded time, when this goes.
class FirebirdServer {
 public:
  struct Options {
    // Super keeps a database to the server alone. SuperClassic lets embedded
    // engines of other processes open the same file at the same time, which
    // they may only do through one lock folder: `lockFolder`, the caller's
    // FIREBIRD_LOCK (empty: a folder of the server's own).
    bool superClassic = false;
    QString lockFolder;
    // Further lines of the server's firebird.conf, e.g. "TcpRemoteBufferSize = 32767\n".
    QByteArray configuration;
  };

  // The server binary found at configure time; empty when there is none.
  static QString binary();

  // Starts the server; throws std::runtime_error when it does not come up.
  FirebirdServer() : FirebirdServer(Options{}) {}
  explicit FirebirdServer(const Options& options);
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  int port() const { return m_port; }
  QString user() const { return QStringLiteral("SYSDBA"); }
  QString password() const { return m_password; }
  // A folder the server may keep databases in.
  QString dataFolder() const;
  // How a client names `file` in the data folder, or the file at an absolute
  // path: "127.0.0.1/port:path".
  QString databaseName(const QString& file) const;
  qint64 processId() const { return m_process.processId(); }
  // Ends the server: asked first, killed when it does not end in time.
  void stop();
  // Kills the server by its process id, with no chance to finish anything,
  // and starts it again on the same port, folders and users.
  void killAndRestart();

 private:
  void launch();

  std::unique_ptr<QTemporaryDir> m_root;
  QProcessEnvironment m_environment;
  QProcess m_process;
  int m_port = 0;
  QString m_password;
};

}  // namespace testsupport
