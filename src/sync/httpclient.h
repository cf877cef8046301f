#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "sync/syncerror.h"

class QNetworkAccessManager;

namespace carddav {

struct HttpResponse {
  int status = 0;
  QUrl url;                                      // the URL that answered, after redirects
  QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;

  // The value of a header (name in lower case); empty when absent.
  QByteArray header(const QByteArray& name) const;
};

// HTTP as CardDAV needs it, one request at a time, each waited for (the
// caller runs on a thread with an event loop, or none: the wait runs its own).
// Basic authentication on every request. HTTPS with the certificate checked
// against the system's trust, or against one pinned SHA-256 fingerprint the
// user accepted; plain http:// only to 127.0.0.1, ::1 or localhost. An answer
// is read as it comes and refused past its limit, so a hostile server cannot
// fill the memory; a server that stops answering is given up after the
// timeout. Failures throw SyncError naming the URL. Used, and let go, on one
// thread (its network manager is made on the first request's thread).
class HttpClient {
 public:
  struct Options {
    qint64 maxBodyBytes = 64LL * 1024 * 1024;
    int timeoutMs = 60000;  // without any byte arriving
    int maxRedirects = 5;
    // Colon-separated hex SHA-256 of the certificate to accept besides the
    // system's trust; empty: the system's trust only.
    QString pinnedSha256;
  };

  HttpClient(QString user, QString password, Options options);
  HttpClient(QString user, QString password);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Any status the server answers is returned (the caller decides what 404,
  // 412 or 207 mean), except 401/403 (SyncError::Login) and redirects (followed,
  // same scheme or http→https only; the password goes only to the host of
  // `url`). A 403 with an XML body is a WebDAV precondition (an expired sync
  // token) and is returned. Throws on network, certificate, size, timeout and
  // cancel.
  HttpResponse request(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                       const QList<QPair<QByteArray, QByteArray>>& headers = {});

  // Checked while waiting; once it is set, the request is aborted and
  // request() throws SyncError::Cancelled.
  void setCancelFlag(const std::atomic_bool* cancel) { m_cancel = cancel; }
  // Requests sent so far (redirects count), for the report and the bench.
  int requestCount() const { return m_requests; }
  // Nanoseconds spent waiting for the server's answers so far, so that what
  // a sync costs the program can be told from what it costs the server.
  qint64 waitedNs() const { return m_waitedNs; }

 private:
  // One request without following redirects.
  HttpResponse send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                    const QList<QPair<QByteArray, QByteArray>>& headers, bool withCredentials);

  QString m_user;
  QString m_password;
  Options m_options;
  const std::atomic_bool* m_cancel = nullptr;
  int m_requests = 0;
  qint64 m_waitedNs = 0;
  std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace carddav
