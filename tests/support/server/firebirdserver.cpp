/*
 * Runs a private Firebird server for tests on 127.0.0.1. The constructor builds a root folder with
 * linked engine files, a configuration and a security database, then calls launch(), which returns
 * once the port accepts connections. Environment, port and root stay in members, so
 * killAndRestart() can launch the same setup again. Setup failures are thrown as
 * std::runtime_error.
 */
#include "firebirdserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>
#include <stdexcept>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#endif

#ifndef BRISVANE_ISQL
#define BRISVANE_ISQL ""
#endif

namespace testsupport {

namespace {

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

#ifndef _WIN32
// Address and port are stored in network byte order: port 3050 is 0x0BEA and has to lie in memory
// as 0B EA. Port 0 leaves the choice to bind().
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

// A port nobody listens on now: the system picks it for a socket bound to
// port 0, which is then let go for the server.
int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) fail(QStringLiteral("No socket for finding a free port."));
  sockaddr_in address = loopback(0);
  socklen_t length = sizeof address;
  // getsockname overwrites the address with the port the system chose; until then its port field
  // is still 0.
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(s);
  if (!ok) fail(QStringLiteral("No free port on 127.0.0.1."));
  return ntohs(address.sin_port);
}

// Makes a real connection and drops it at once; only a completed connect counts as listening.
bool listening(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address = loopback(port);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(s);
  return ok;
}
#else
int freePort() { fail(QStringLiteral("The test server runs on Linux only.")); }
bool listening(int) { return false; }
#endif

void writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
    fail(QStringLiteral("Cannot write %1.").arg(path));
}

}  // namespace

QString FirebirdServer::binary() {
#ifdef BRISVANE_FIREBIRD_SERVER
  return QStringLiteral(BRISVANE_FIREBIRD_SERVER);
#else
  return {};
#endif
}

FirebirdServer::FirebirdServer(const Options& options) : m_root(std::make_unique<QTemporaryDir>()) {
  if (binary().isEmpty())
    fail(QStringLiteral("No Firebird server binary was found when the build was configured."));
  if (!m_root->isValid()) fail(QStringLiteral("No temporary folder for the server."));
  const QDir root(m_root->path());
  for (const char* sub : {"lock", "data"}) root.mkpath(QString::fromLatin1(sub));
  // Engine, plugins, messages and character sets are those of the client
  // folder the build uses; configuration and users are the server's own.
  const QDir client(QStringLiteral(BRISVANE_SERVER_CLIENT_DIR));
  // The links point at the resolved targets, so they do not depend on further links inside the
  // client folder.
  for (const char* shared : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
    const QString name = QString::fromLatin1(shared);
    if (!QFile::link(QFileInfo(client.filePath(name)).canonicalFilePath(), root.filePath(name)))
      fail(QStringLiteral("Cannot link %1 into the server's root.").arg(name));
  }
  m_port = freePort();
  // Id128 gives 32 hex digits without braces or hyphens; the first 20 can therefore stand in the
  // SQL script below without escaping.
  m_password = QUuid::createUuid().toString(QUuid::Id128).left(20);
  const QString security = root.filePath(QStringLiteral("security3.fdb"));
  // The caller's lines come last and are appended unchanged; the newline after UserManager lets
  // them begin on a line of their own.
  writeFile(root.filePath(QStringLiteral("firebird.conf")),
            QStringLiteral("ServerMode = %1\n"
                           "RemoteBindAddress = 127.0.0.1\n"
                           "RemoteServicePort = %2\n"
                           "SecurityDatabase = %3\n"
                           "AuthServer = Srp\n"
                           "UserManager = Srp\n")
                    .arg(options.superClassic ? QStringLiteral("SuperClassic") : QStringLiteral("Super"))
                    .arg(m_port)
                    .arg(security)
                    .toUtf8() +
                options.configuration);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Names this root as the Firebird root for isql and the server alike, so both read the
  // firebird.conf just written and use the same security database.
  environment.insert(QStringLiteral("FIREBIRD"), root.path());
  environment.insert(QStringLiteral("FIREBIRD_LOCK"), options.lockFolder.isEmpty()
                                                          ? root.filePath(QStringLiteral("lock"))
                                                          : options.lockFolder);
  // Credentials inherited from the calling environment would otherwise be picked up as the default
  // login.
  environment.remove(QStringLiteral("ISC_USER"));
  environment.remove(QStringLiteral("ISC_PASSWORD"));

  // The security database and its one user, made by the embedded engine
  // under this root's configuration; the password goes on standard input.
  QProcess isql;
  isql.setProcessEnvironment(environment);
  isql.start(QStringLiteral(BRISVANE_ISQL), {QStringLiteral("-q")});
  if (!isql.waitForStarted(10000)) fail(QStringLiteral("isql-fb does not start."));
  QString quotedPath = security;
  // Doubling the quote keeps the path inside its SQL literal: /tmp/o'k becomes /tmp/o''k.
  quotedPath.replace(QLatin1Char('\''), QStringLiteral("''"));
  // SET BAIL ON makes isql stop at the first failing statement and return a nonzero exit code,
  // which the check below relies on. Both markers are filled in one pass, so a "%2" within the
  // path would not be replaced by the password.
  isql.write(QStringLiteral("SET BAIL ON;\nCREATE DATABASE '%1' USER SYSDBA;\n"
                            "CREATE USER SYSDBA PASSWORD '%2' USING PLUGIN Srp;\nCOMMIT;\nQUIT;\n")
                 .arg(quotedPath, m_password)
                 .toUtf8());
  isql.closeWriteChannel();
  if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
    fail(QStringLiteral("The server's security database cannot be made: %1")
             .arg(QString::fromLocal8Bit(isql.readAllStandardError())));

  m_environment = environment;
  launch();
}

void FirebirdServer::launch() {
  m_process.setProcessEnvironment(m_environment);
  m_process.setWorkingDirectory(m_root->path());
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start(binary(), {});
  if (!m_process.waitForStarted(10000)) fail(QStringLiteral("The Firebird server does not start."));
  const QDeadlineTimer deadline(30000);
  // A started process does not accept connections yet, so the port is tried every 50 ms until the
  // 30 second deadline.
  while (!listening(m_port)) {
    if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
      const QString output = QString::fromLocal8Bit(m_process.readAll());
      // When the constructor called launch(), the exception below means that the destructor never
      // runs, so the process is ended first.
      stop();
      fail(QStringLiteral("The Firebird server does not listen on port %1: %2").arg(m_port).arg(output));
    }
    QThread::msleep(50);
  }
}

void FirebirdServer::killAndRestart() {
#ifndef _WIN32
  if (m_process.state() != QProcess::NotRunning) {
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    // QProcess refuses to start again until it has noticed the end of the old process, so launch()
    // depends on this wait.
    m_process.waitForFinished(15000);
  }
#else
  m_process.kill();
  m_process.waitForFinished(15000);
#endif
  // The port may linger for a moment after the server is gone.
  const QDeadlineTimer deadline(30000);
  while (listening(m_port) && !deadline.hasExpired()) QThread::msleep(50);
  launch();
}

FirebirdServer::~FirebirdServer() { stop(); }

QString FirebirdServer::dataFolder() const { return QDir(m_root->path()).filePath(QStringLiteral("data")); }

QString FirebirdServer::databaseName(const QString& file) const {
  return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(QDir(dataFolder()).filePath(file));
}

// Waits at most about 20 seconds, 15 after the request and 5 after the kill. With no process
// running it returns at once, so the destructor may follow an explicit stop().
void FirebirdServer::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  if (!m_process.waitForFinished(15000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

}  // namespace testsupport
