#include "sync/httpclient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace carddav {

namespace {

// The server as the user knows it, for messages: host and port, never the
// user name or password a typed URL may carry.
QString serverOf(const QUrl& url) { return url.adjusted(QUrl::RemoveUserInfo).authority(); }

QString shown(const QUrl& url) { return url.toDisplayString(QUrl::RemoveUserInfo); }

bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback() &&
         (address == QHostAddress(QHostAddress::LocalHost) ||
          address == QHostAddress(QHostAddress::LocalHostIPv6));
}

// The password travels in every request, so it goes encrypted, except to
// this computer itself, where nobody listens on the wire.
void checkScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https") && !url.host().isEmpty()) return;
  if (scheme == QLatin1String("http") && isLoopback(url)) return;
  throw SyncError(SyncError::Kind::Protocol,
                  QCoreApplication::translate(
                      "HttpClient",
                      "%1 cannot be used: the password must travel encrypted, so the address must begin "
                      "with https:// (plain http:// is accepted for this computer only).")
                      .arg(shown(url)));
}

bool sameHost(const QUrl& a, const QUrl& b) { return a.host().compare(b.host(), Qt::CaseInsensitive) == 0; }

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why a request was broken off by us rather than ended by the network.
enum class Abort { None, TooLarge, Cancelled, Timeout, Certificate };

}  // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

HttpClient::HttpClient(QString user, QString password, Options options)
    : m_user(std::move(user)), m_password(std::move(password)), m_options(std::move(options)) {}

HttpClient::HttpClient(QString user, QString password)
    : HttpClient(std::move(user), std::move(password), Options{}) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::request(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                 const QList<QPair<QByteArray, QByteArray>>& headers) {
  // Credentials in the typed URL would travel beside ours and show in
  // messages: they are dropped.
  const QUrl origin = url.adjusted(QUrl::RemoveUserInfo);
  QUrl current = origin;
  QByteArray currentMethod = method;
  QByteArray currentBody = body;
  for (int hop = 0;; ++hop) {
    checkScheme(current);
    HttpResponse response = send(currentMethod, current, currentBody, headers, sameHost(current, origin));
    if (isRedirect(response.status)) {
      const QByteArray location = response.header("location");
      if (location.isEmpty()) return response;
      if (hop >= m_options.maxRedirects)
        throw SyncError(
            SyncError::Kind::Protocol,
            QCoreApplication::translate("HttpClient", "The server %1 redirected more than %2 times.")
                .arg(serverOf(origin))
                .arg(m_options.maxRedirects));
      const QUrl next = current.resolved(QUrl::fromEncoded(location)).adjusted(QUrl::RemoveUserInfo);
      const QString nextScheme = next.scheme().toLower();
      if (!next.isValid() || (nextScheme != QLatin1String("https") && nextScheme != QLatin1String("http")))
        throw SyncError(SyncError::Kind::Protocol,
                        QCoreApplication::translate(
                            "HttpClient", "The server %1 redirected to an address that cannot be used: %2")
                            .arg(serverOf(current), QString::fromLatin1(location.left(200))));
      if (current.scheme().toLower() == QLatin1String("https") && nextScheme != QLatin1String("https"))
        throw SyncError(SyncError::Kind::Protocol,
                        QCoreApplication::translate(
                            "HttpClient",
                            "The server %1 redirected from an encrypted address to an unencrypted one (%2).")
                            .arg(serverOf(current), shown(next)));
      if (response.status == 303) {
        currentMethod = "GET";
        currentBody.clear();
      }
      current = next;
      continue;
    }
    // A 403 that carries a WebDAV error body names a precondition (an
    // expired sync token, say): the caller reads it. Any other is a refusal
    // of the account.
    const bool davError = response.status == 403 && response.header("content-type").contains("xml");
    if (response.status == 401 || (response.status == 403 && !davError))
      throw SyncError(
          SyncError::Kind::Login,
          QCoreApplication::translate("HttpClient", "The server %1 refused the user name or password.")
              .arg(serverOf(current)));
    return response;
  }
}

HttpResponse HttpClient::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                              const QList<QPair<QByteArray, QByteArray>>& headers, bool withCredentials) {
  if (m_cancel && m_cancel->load())
    throw SyncError(SyncError::Kind::Cancelled,
                    QCoreApplication::translate("HttpClient", "The sync was cancelled."));
  // Made on first use, so that it lives on the thread that sends.
  if (!m_network) m_network = std::make_unique<QNetworkAccessManager>();

  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // Without this Qt would ask for gzip and inflate it out of sight of the
  // size limit.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setRawHeader("User-Agent", "Brisvane");
  // Sent by us on every request, so that no round trip through a 401 is
  // needed, and only to the host the user named: a redirect elsewhere gets no
  // password.
  if (withCredentials)
    request.setRawHeader("Authorization",
                         "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64());
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);

  ++m_requests;
  std::unique_ptr<QNetworkReply> reply(m_network->sendCustomRequest(request, method, body));
  // Qt stops reading the socket when this much waits unread: the answer
  // arrives no faster than it is taken and checked below.
  reply->setReadBufferSize(256 * 1024);

  QEventLoop loop;
  QByteArray received;
  Abort abort = Abort::None;
  QString fingerprint;
  QStringList certificateErrors;
  const qint64 limit = m_options.maxBodyBytes;
  auto stop = [&](Abort why) {
    if (abort == Abort::None) abort = why;
    reply->abort();
  };

  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(m_options.timeoutMs);
  QObject::connect(&idle, &QTimer::timeout, &loop, [&] { stop(Abort::Timeout); });
  QTimer cancelPoll;
  cancelPoll.setInterval(50);
  QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
    if (m_cancel && m_cancel->load()) stop(Abort::Cancelled);
  });

  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    idle.start();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limit) stop(Abort::TooLarge);
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    idle.start();
    while (abort == Abort::None && reply->bytesAvailable() > 0) {
      const qint64 room = limit - received.size();
      if (room < 0 || (room == 0 && reply->bytesAvailable() > 0)) {
        stop(Abort::TooLarge);
        break;
      }
      // Read at most one byte past the limit: enough to know it is passed.
      received.append(reply->read(std::min<qint64>(reply->bytesAvailable(), room + 1)));
      if (received.size() > limit) stop(Abort::TooLarge);
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&] { idle.start(); });
  QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
    const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
    fingerprint = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    if (!m_options.pinnedSha256.isEmpty() && !certificate.isNull() &&
        fingerprint.compare(m_options.pinnedSha256.trimmed(), Qt::CaseInsensitive) == 0) {
      reply->ignoreSslErrors(errors);
      return;
    }
    for (const QSslError& error : errors) certificateErrors.append(error.errorString());
    stop(Abort::Certificate);
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

  if (!reply->isFinished()) {
    idle.start();
    cancelPoll.start();
    QElapsedTimer waited;
    waited.start();
    loop.exec();
    m_waitedNs += waited.nsecsElapsed();
  }
  idle.stop();
  cancelPoll.stop();
  // Whatever came after the last readyRead, still within the limit.
  if (abort == Abort::None && reply->bytesAvailable() > 0) {
    received.append(reply->read(std::max<qint64>(0, limit - received.size() + 1)));
    if (received.size() > limit) abort = Abort::TooLarge;
  }

  switch (abort) {
    case Abort::TooLarge:
      throw SyncError(
          SyncError::Kind::TooLarge,
          QCoreApplication::translate(
              "HttpClient", "The answer from %1 is larger than %2 bytes and was not read to its end.")
              .arg(shown(url))
              .arg(limit));
    case Abort::Cancelled:
      throw SyncError(SyncError::Kind::Cancelled,
                      QCoreApplication::translate("HttpClient", "The sync was cancelled."));
    case Abort::Timeout:
      throw SyncError(SyncError::Kind::Offline,
                      QCoreApplication::translate(
                          "HttpClient", "The server %1 cannot be reached: it did not answer for %2 seconds.")
                          .arg(serverOf(url))
                          .arg(m_options.timeoutMs / 1000.0));
    case Abort::Certificate:
      throw SyncError(
          SyncError::Kind::Certificate,
          QCoreApplication::translate(
              "HttpClient",
              "The server %1 showed a certificate that is not trusted (%2). Its SHA-256 fingerprint is %3.")
              .arg(serverOf(url), certificateErrors.join(QStringLiteral("; ")), fingerprint),
          fingerprint);
    case Abort::None:
      break;
  }

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  // Errors below 200 are the connection's (refused, reset, closed early, TLS,
  // proxy): the answer, if any began, is incomplete.
  if (status == 0 || (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
    if (error == QNetworkReply::SslHandshakeFailedError && !fingerprint.isEmpty())
      throw SyncError(
          SyncError::Kind::Certificate,
          QCoreApplication::translate(
              "HttpClient",
              "The server %1 showed a certificate that is not trusted. Its SHA-256 fingerprint is %2.")
              .arg(serverOf(url), fingerprint),
          fingerprint);
    throw SyncError(SyncError::Kind::Offline,
                    QCoreApplication::translate("HttpClient", "The server %1 cannot be reached: %2")
                        .arg(serverOf(url), reply->errorString()));
  }
  // A connection closed early can end the reply without an error: the
  // length the server announced tells.
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  if (method != "HEAD" && announced.isValid() && received.size() < announced.toLongLong())
    throw SyncError(
        SyncError::Kind::Offline,
        QCoreApplication::translate(
            "HttpClient", "The server %1 cannot be reached: the answer broke off after %2 of %3 bytes.")
            .arg(serverOf(url))
            .arg(received.size())
            .arg(announced.toLongLong()));
  if (error == QNetworkReply::ProtocolFailure)
    throw SyncError(SyncError::Kind::Protocol,
                    QCoreApplication::translate("HttpClient", "The server %1 sent a malformed answer: %2")
                        .arg(serverOf(url), reply->errorString()));

  HttpResponse response;
  response.status = status;
  response.url = url;
  for (const auto& [name, value] : reply->rawHeaderPairs()) response.headers.append({name.toLower(), value});
  response.body = std::move(received);
  return response;
}

}  // namespace carddav
