#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace testsupport {

// A self-signed certificate for 127.0.0.1 made by openssl in `folder`, with
// its SHA-256 as colon-separated upper-case hex (as openssl computes it).
// Throws std::runtime_error when openssl fails.
struct TestCertificate {
  QString certificatePath;
  QString keyPath;
  QString sha256;
};
TestCertificate makeTestCertificate(const QString& folder);

// A CardDAV server of the run's own: Debian's Radicale on 127.0.0.1 and a
// free port, with its configuration, storage and htpasswd user in a
// temporary folder. Stopped by its process id, within a bounded time, when
// this goes.
class RadicaleServer {
 public:
  struct Options {
    // HTTPS with a self-signed certificate made for the run (by openssl).
    bool tls = false;
    // An address book is made for the user at start: /user/contacts/.
    bool createAddressBook = true;
  };

  // Whether radicale is installed; the tests that need it are skipped without.
  static bool available();

  // Starts the server; throws std::runtime_error when it does not come up.
  RadicaleServer() : RadicaleServer(Options{}) {}
  explicit RadicaleServer(const Options& options);
  ~RadicaleServer();
  RadicaleServer(const RadicaleServer&) = delete;
  RadicaleServer& operator=(const RadicaleServer&) = delete;

  int port() const { return m_port; }
  QString user() const { return QStringLiteral("anna"); }
  QString password() const { return m_password; }
  // http(s)://127.0.0.1:port/
  QUrl baseUrl() const;
  // The address book made at start: baseUrl()/anna/contacts/
  QUrl addressBookUrl() const;
  // The certificate's SHA-256 as colon-separated hex (TLS only).
  QString certificateSha256() const { return m_fingerprint; }
  // The folder Radicale stores its collections in.
  QString storageFolder() const;
  qint64 processId() const { return m_process.processId(); }

  // Ends the server (asked first, killed when it does not end in time), and
  // starts it again on the same port, storage and user.
  void stop();
  void start();

 private:
  std::unique_ptr<QTemporaryDir> m_root;
  Options m_options;
  QProcess m_process;
  int m_port = 0;
  QString m_password;
  QString m_fingerprint;
};

// A second client acting on the server the way a phone would, by plain HTTP
// requests of its own (no code shared with the program's client): put, get
// and delete one card, list the cards.
class CardDavPeer {
 public:
  CardDavPeer(QUrl addressBook, QString user, QString password);
  // Returns the new ETag (or empty); throws std::runtime_error on a status >= 300.
  QByteArray put(const QString& name, const QByteArray& card);
  QByteArray get(const QString& name);  // the card's text; empty when gone
  void remove(const QString& name);
  QStringList names();  // the card resources' names in the book

 private:
  QUrl m_book;
  QString m_user;
  QString m_password;
};

}  // namespace testsupport
