#pragma once

#include <QString>
#include <stdexcept>

namespace carddav {

// Why a sync, or one step of it, could not go on. The message names what
// failed (the server, the URL, the address) in words a user can act on; it
// never holds the password.
class SyncError : public std::runtime_error {
 public:
  enum class Kind {
    Offline,      // no network, the host unknown or not answering
    Refused,      // the server answered, but with an error status
    Login,        // 401/403: user name or password wrong
    Certificate,  // the server's certificate is not trusted (fingerprint())
    Protocol,     // an answer that is no CardDAV, malformed XML, a bad href
    TooLarge,     // an answer beyond its limit
    Cancelled,    // the user or the caller stopped it
    Local         // the database or the keyring
  };
  SyncError(Kind kind, const QString& message, QString fingerprint = {})
      : std::runtime_error(message.toStdString()), m_kind(kind), m_fingerprint(std::move(fingerprint)) {}
  Kind kind() const { return m_kind; }
  QString message() const { return QString::fromStdString(what()); }
  // SHA-256 of the certificate the server showed, as colon-separated hex
  // (Kind::Certificate only), for the user to compare and accept.
  const QString& fingerprint() const { return m_fingerprint; }

 private:
  Kind m_kind;
  QString m_fingerprint;
};

}  // namespace carddav
