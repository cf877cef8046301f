#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A Firebird server of the test's own: the server binary run from a temporary
// root folder with its own firebird.conf (loopback only, a free port) and its
// own security database holding SYSDBA with a password made up for the run.
// It is stopped by its process id, within a bounded time, when this goes.
class FirebirdServer {
 public:
  // The server binary found at configure time; empty when there is none.
  static QString binary();

  // Starts the server; throws std::runtime_error when it does not come up.
  FirebirdServer();
  ~FirebirdServer();
  FirebirdServer(const FirebirdServer&) = delete;
  FirebirdServer& operator=(const FirebirdServer&) = delete;

  int port() const { return m_port; }
  QString user() const { return QStringLiteral("SYSDBA"); }
  QString password() const { return m_password; }
  // A folder the server may keep databases in.
  QString dataFolder() const;
  // How a client names `file` in the data folder: "127.0.0.1/port:path".
  QString databaseName(const QString& file) const;
  // Ends the server: asked first, killed when it does not end in time.
  void stop();

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  QProcess m_process;
  int m_port = 0;
  QString m_password;
};

}  // namespace testsupport
