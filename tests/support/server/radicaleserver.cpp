/*
 * Runs a private Radicale server for tests and gives them a small CardDAV client that reads and
 * changes an address book on it. The RadicaleServer constructor writes users, configuration and,
 * as asked, a certificate and an address book before start() launches the process and waits for
 * its port. stop() and start() can then alternate on the same port and storage. CardDavPeer passes
 * its requests through send(), which blocks until the answer is there and throws when no HTTP
 * status arrives; judging the status is left to the calling method.
 */
#include "radicaleserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>
#include <stdexcept>

namespace testsupport {

namespace {

[[noreturn]] void fail(const QString& why) { throw std::runtime_error(why.toStdString()); }

QString radicaleBinary() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("radicale"));
  // The fixed path covers a run whose PATH does not include /usr/bin.
  if (found.isEmpty() && QFileInfo(QStringLiteral("/usr/bin/radicale")).isExecutable())
    found = QStringLiteral("/usr/bin/radicale");
  return found;
}

// A port nobody listens on now: the system picks it for a server bound to
// port 0, which is then let go for Radicale.
int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) fail(QStringLiteral("No free port on 127.0.0.1."));
  const int port = probe.serverPort();
  probe.close();
  return port;
}

bool listening(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  // Waits half a second at most; the connection is dropped when the socket goes out of scope.
  return socket.waitForConnected(500);
}

void writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
    fail(QStringLiteral("Cannot write %1.").arg(path));
}

// Returns standard output and standard error as one text. A missing openssl ends in fail() as
// well, because waitForFinished() returns false for a process that did not start.
QByteArray runOpenssl(const QStringList& arguments) {
  QProcess openssl;
  openssl.setProcessChannelMode(QProcess::MergedChannels);
  openssl.start(QStringLiteral("openssl"), arguments);
  if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0)
    fail(QStringLiteral("openssl failed: %1").arg(QString::fromLocal8Bit(openssl.readAll())));
  return openssl.readAll();
}

}  // namespace

TestCertificate makeTestCertificate(const QString& folder) {
  const QDir root(folder);
  TestCertificate made{
      root.filePath(QStringLiteral("cert.pem")), root.filePath(QStringLiteral("key.pem")), {}};
  runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
              QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
              QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
              QStringLiteral("-keyout"), made.keyPath, QStringLiteral("-out"), made.certificatePath});
  // openssl prints "sha256 Fingerprint=AB:CD:..." (the prefix's case varies
  // between versions): the part after '=' is the form the client shows.
  const QByteArray line =
      runOpenssl({QStringLiteral("x509"), QStringLiteral("-in"), made.certificatePath,
                  QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256")})
          .trimmed();
  const qsizetype equals = line.indexOf('=');
  if (equals < 0) fail(QStringLiteral("No fingerprint from openssl: %1").arg(QString::fromLatin1(line)));
  // For "sha256 Fingerprint=AB:CD" the sign is at index 18, so the text from index 19, "AB:CD", is
  // kept.
  made.sha256 = QString::fromLatin1(line.mid(equals + 1)).toUpper();
  return made;
}

bool RadicaleServer::available() { return !radicaleBinary().isEmpty(); }

RadicaleServer::RadicaleServer(const Options& options)
    : m_root(std::make_unique<QTemporaryDir>()), m_options(options) {
  if (!available()) fail(QStringLiteral("Radicale is not installed."));
  if (!m_root->isValid()) fail(QStringLiteral("No temporary folder for Radicale."));
  const QDir root(m_root->path());
  m_port = freePort();
  // Hex digits only, so the password cannot contain the colon that separates it from the name in
  // the users file.
  m_password = QUuid::createUuid().toString(QUuid::Id128).left(24);
  // One "name:password" line in plain text, which has to agree with htpasswd_encryption = plain in
  // the configuration below.
  writeFile(root.filePath(QStringLiteral("users")),
            (user() + QLatin1Char(':') + m_password + QLatin1Char('\n')).toUtf8());

  // Fills the %2 of the configuration. Each variant ends in a newline, so that [auth] begins on a
  // line of its own.
  QString tls = QStringLiteral("ssl = False\n");
  if (options.tls) {
    const TestCertificate certificate = makeTestCertificate(root.path());
    m_fingerprint = certificate.sha256;
    tls = QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n")
              .arg(certificate.certificatePath, certificate.keyPath);
  }

  const QString storage = storageFolder();
  // The port is filled in first; the three-argument arg() then replaces %2 to %4 in one pass, so a
  // percent sign in one of the paths is not taken for a marker.
  writeFile(root.filePath(QStringLiteral("config")),
            QStringLiteral("[server]\n"
                           "hosts = 127.0.0.1:%1\n"
                           "%2"
                           "[auth]\n"
                           "type = htpasswd\n"
                           "htpasswd_filename = %3\n"
                           "htpasswd_encryption = plain\n"
                           // A wrong password is answered at once: the tests try one on purpose.
                           "delay = 0\n"
                           "[rights]\n"
                           "type = owner_only\n"
                           "[storage]\n"
                           "filesystem_folder = %4\n"
                           "[web]\n"
                           "type = none\n"
                           "[logging]\n"
                           "level = error\n"
                           "mask_passwords = True\n")
                .arg(m_port)
                .arg(tls, root.filePath(QStringLiteral("users")), storage)
                .toUtf8());

  if (options.createAddressBook) {
    // Radicale's storage keeps a collection as a folder below collection-root and the user's name,
    // with its properties in .Radicale.props; the tag makes it an address book. "contacts" has to
    // match addressBookUrl(), and the folder is made before the server starts.
    const QString book = QDir(storage).filePath(QStringLiteral("collection-root/%1/contacts").arg(user()));
    if (!QDir().mkpath(book)) fail(QStringLiteral("Cannot make %1.").arg(book));
    writeFile(QDir(book).filePath(QStringLiteral(".Radicale.props")),
              QByteArrayLiteral(R"({"D:displayname": "Contacts", "tag": "VADDRESSBOOK"})"));
  }
  start();
}

RadicaleServer::~RadicaleServer() { stop(); }

QUrl RadicaleServer::baseUrl() const {
  return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                  .arg(m_options.tls ? QStringLiteral("https") : QStringLiteral("http"))
                  .arg(m_port));
}

QUrl RadicaleServer::addressBookUrl() const {
  // The trailing slash matters to CardDavPeer, which resolves card names against this address:
  // "a.vcf" becomes ".../contacts/a.vcf", while without the slash it would replace "contacts".
  return baseUrl().resolved(QUrl(QStringLiteral("%1/contacts/").arg(user())));
}

QString RadicaleServer::storageFolder() const {
  return QDir(m_root->path()).filePath(QStringLiteral("storage"));
}

void RadicaleServer::start() {
  // A second call while the server runs does nothing. After stop() the configuration file is still
  // in place, so the server returns with the same port, users and cards.
  if (m_process.state() != QProcess::NotRunning) return;
  m_process.setWorkingDirectory(m_root->path());
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start(radicaleBinary(),
                  {QStringLiteral("--config"), QDir(m_root->path()).filePath(QStringLiteral("config"))});
  if (!m_process.waitForStarted(10000)) fail(QStringLiteral("Radicale does not start."));
  const QDeadlineTimer deadline(30000);
  while (!listening(m_port)) {
    // Waiting on the process (not sleeping) notices at once when it ends.
    if (m_process.waitForFinished(50) || m_process.state() != QProcess::Running || deadline.hasExpired()) {
      const QString output = QString::fromLocal8Bit(m_process.readAll());
      // A throw while the constructor is running skips the destructor, so the process is ended
      // before fail().
      stop();
      fail(QStringLiteral("Radicale does not listen on port %1: %2").arg(m_port).arg(output));
    }
  }
}

// Takes at most about 15 seconds: 10 for an orderly end and 5 after the kill.
void RadicaleServer::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  if (!m_process.waitForFinished(10000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

// ---------------------------------------------------------------------------

namespace {

struct PeerReply {
  int status = 0;
  QByteArray body;
  QByteArray etag;
};

// One request on a manager of its own, waited for in a local event loop.
PeerReply send(const QByteArray& method, const QUrl& url, const QString& user, const QString& password,
               const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& headers) {
  QNetworkAccessManager network;
  QNetworkRequest request(url);
  // Redirects are not followed, so a 3xx status reaches the caller, where a status of 300 or more
  // counts as a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The credentials go out with the first request, without waiting for the server to ask for them.
  request.setRawHeader("Authorization", "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64());
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  QNetworkReply* reply = network.sendCustomRequest(request, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Either the finished signal or this timer ends the loop; isFinished() afterwards tells which of
  // them it was.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  if (!reply->isFinished()) {
    reply->abort();
    delete reply;
    fail(QStringLiteral("%1 %2: no answer").arg(QString::fromLatin1(method), url.toString()));
  }
  PeerReply result;
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  result.etag = reply->rawHeader("ETag");
  // Without an HTTP response, as on a refused connection, the attribute is missing and toInt()
  // gives 0. A 404 has a status, so it is returned to the caller and not thrown here.
  const bool transportError = result.status == 0;
  // Copied now, because the reply is deleted before the message is built.
  const QString error = reply->errorString();
  delete reply;
  if (transportError)
    fail(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(method), url.toString(), error));
  return result;
}

}  // namespace

CardDavPeer::CardDavPeer(QUrl addressBook, QString user, QString password)
    : m_book(std::move(addressBook)), m_user(std::move(user)), m_password(std::move(password)) {}

// Creates the card or replaces the one of that name. No If-Match header is sent, so the write does
// not depend on the version the server holds. The returned ETag is empty when the server sends
// none.
QByteArray CardDavPeer::put(const QString& name, const QByteArray& card) {
  const QUrl url = m_book.resolved(QUrl(name));
  const PeerReply reply =
      send("PUT", url, m_user, m_password, card, {{"Content-Type", "text/vcard; charset=utf-8"}});
  if (reply.status >= 300) fail(QStringLiteral("PUT %1: status %2").arg(url.toString()).arg(reply.status));
  return reply.etag;
}

QByteArray CardDavPeer::get(const QString& name) {
  const QUrl url = m_book.resolved(QUrl(name));
  const PeerReply reply = send("GET", url, m_user, m_password, {}, {});
  // A card that does not exist gives an empty result and no exception, so a test can check that it
  // is gone.
  if (reply.status == 404) return {};
  if (reply.status >= 300) fail(QStringLiteral("GET %1: status %2").arg(url.toString()).arg(reply.status));
  return reply.body;
}

void CardDavPeer::remove(const QString& name) {
  const QUrl url = m_book.resolved(QUrl(name));
  const PeerReply reply = send("DELETE", url, m_user, m_password, {}, {});
  // 404 is accepted, so removing a card that is already gone is no error.
  if (reply.status >= 300 && reply.status != 404)
    fail(QStringLiteral("DELETE %1: status %2").arg(url.toString()).arg(reply.status));
}

QStringList CardDavPeer::names() {
  // Depth 1 asks for the book and its direct members. resourcetype is requested only to keep the
  // answer small; the loop below reads nothing but the hrefs.
  const PeerReply reply =
      send("PROPFIND", m_book, m_user, m_password,
           QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)"
                             R"(<propfind xmlns="DAV:"><prop><resourcetype/></prop></propfind>)"),
           {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}});
  // 207 Multi-Status is the answer that carries a listing; even a plain 200 is refused.
  if (reply.status != 207)
    fail(QStringLiteral("PROPFIND %1: status %2").arg(m_book.toString()).arg(reply.status));
  // Every href in the listing but the book's own; each name is its last path
  // segment, decoded.
  QStringList names;
  QXmlStreamReader xml(reply.body);
  const QString bookPath = m_book.path();
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.namespaceUri() != QLatin1String("DAV:") || xml.name() != QLatin1String("href")) continue;
    // Resolving against the book turns a full address and a bare path into the same form, and
    // path() decodes it: "/u/contacts/a%20b.vcf" yields the name "a b.vcf".
    const QString path = QUrl(m_book.resolved(QUrl(xml.readElementText().trimmed()))).path();
    // A path ending in a slash is a collection, not a card; without this test its last segment
    // would add an empty name.
    if (path == bookPath || path.endsWith(QLatin1Char('/'))) continue;
    names.append(path.section(QLatin1Char('/'), -1));
  }
  if (xml.hasError()) fail(QStringLiteral("PROPFIND %1: %2").arg(m_book.toString(), xml.errorString()));
  // Sorted, so that the result does not depend on the order in which the server lists the cards.
  names.sort();
  return names;
}

}  // namespace testsupport
