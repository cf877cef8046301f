#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>
#include <functional>
#include <optional>

#include "radicaleserver.h"
#include "sync/carddavclient.h"
#include "sync/httpclient.h"
#include "sync/syncerror.h"

using carddav::CardDavClient;
using carddav::HttpClient;
using carddav::RemoteCard;
using carddav::SyncError;
using testsupport::CardDavPeer;
using testsupport::RadicaleServer;

Q_DECLARE_METATYPE(SyncError::Kind)

namespace {

QByteArray card(const QString& uid, const QString& family) {
  return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%2;Anna;;;\r\nFN:Anna %2\r\nEND:VCARD\r\n")
      .arg(uid, family)
      .toUtf8();
}

std::optional<SyncError> errorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const SyncError& error) {
    return error;
  }
  return std::nullopt;
}

// The href Radicale gives a card put under `name` in the test's book.
QString hrefIn(const RadicaleServer& server, const QString& name) {
  return server.addressBookUrl().path() + name;
}

// A server that answers each request with what the case tells it, for what a
// real server would not do. It lives on the test's thread: the client's wait
// runs its events.
class HostileServer : public QObject {
 public:
  using Answer = std::function<void(QTcpSocket*)>;
  explicit HostileServer(Answer answer) : m_answer(std::move(answer)) {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) qFatal("no port for the hostile server");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          // Each whole request (headers and the body its length names) is
          // answered once.
          for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            qsizetype length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n'))
              if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length) return;
            buffer->remove(0, end + 4 + length);
            m_answer(socket);
          }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url(const QString& path = QStringLiteral("/anna/contacts/")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
  }

 private:
  QTcpServer m_server;
  Answer m_answer;
};

// How the hostile server goes on after its answer.
enum Mode { Open, Close, Endless };

QByteArray multistatus(const QByteArray& inner, const QByteArray& prolog = {}) {
  const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + prolog +
                          "<d:multistatus xmlns:d=\"DAV:\">" + inner + "</d:multistatus>";
  return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray member(const QByteArray& href) {
  return "<d:response><d:href>" + href +
         "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag></d:prop>"
         "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

}  // namespace

class TestCardDavClient : public QObject {
  Q_OBJECT

  std::unique_ptr<RadicaleServer> m_server;

  RadicaleServer& server() {
    if (!m_server) m_server = std::make_unique<RadicaleServer>();
    return *m_server;
  }

  // A fresh, empty book for each case: the server is started once.
  void emptyBook() {
    CardDavPeer peer = this->peer();
    for (const QString& name : peer.names()) peer.remove(name);
  }

  CardDavPeer peer() { return CardDavPeer(server().addressBookUrl(), server().user(), server().password()); }

 private slots:
  void init() {
    if (QByteArray(QTest::currentTestFunction()).startsWith("hostile")) return;
    if (!RadicaleServer::available()) QSKIP("Radicale is not installed");
    emptyBook();
  }

  void cleanupTestCase() { m_server.reset(); }

  // The test server and the second client: what the other tests stand on.
  void peerRoundTrip() {
    CardDavPeer peer = this->peer();
    QVERIFY(!peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg"))).isEmpty());
    QCOMPARE(peer.names(), QStringList{QStringLiteral("a.vcf")});
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    server().stop();
    server().start();
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    peer.remove(QStringLiteral("a.vcf"));
    QVERIFY(peer.get(QStringLiteral("a.vcf")).isEmpty());
    QVERIFY(peer.names().isEmpty());
  }

  void discover_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("server") << QStringLiteral("/");
    QTest::newRow("server without slash") << QString();
    QTest::newRow("principal") << QStringLiteral("/anna/");
    QTest::newRow("the book") << QStringLiteral("/anna/contacts/");
    QTest::newRow("the book without slash") << QStringLiteral("/anna/contacts");
  }
  void discover() {
    QFETCH(QString, start);
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    QUrl url = server().baseUrl();
    url.setPath(start);
    const QList<carddav::AddressBookInfo> books = client.discover(url);
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.first().url, server().addressBookUrl());
    QCOMPARE(books.first().displayName, QStringLiteral("Contacts"));
    QVERIFY(books.first().syncCollection);
    QCOMPARE(client.addressBook(books.first().url).displayName, QStringLiteral("Contacts"));
  }

  void notAnAddressBook() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    const auto error = errorOf([&] { client.addressBook(server().baseUrl().resolved(QUrl(QStringLiteral("anna/")))); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Protocol);
  }

  // From nothing, then the changes a phone makes, each seen once.
  void changesSince() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    const QUrl book = server().addressBookUrl();
    CardDavPeer peer = this->peer();

    auto first = client.changesSince(book, {});
    QVERIFY(first);
    QVERIFY(first->complete);
    QVERIFY(first->changed.isEmpty());
    QVERIFY(!first->token.isEmpty());

    QMap<QString, QByteArray> etags;
    for (const char* name : {"a", "b", "c"})
      etags[hrefIn(server(), QLatin1String(name) + QLatin1String(".vcf"))] =
          peer.put(QLatin1String(name) + QLatin1String(".vcf"), card(QLatin1String(name), QStringLiteral("Berg")));
    auto added = client.changesSince(book, first->token);
    QVERIFY(added);
    QVERIFY(!added->complete);
    QVERIFY(added->removed.isEmpty());
    QMap<QString, QByteArray> seen;
    for (const RemoteCard& card : added->changed) seen[card.href] = card.etag;
    QCOMPARE(seen, etags);

    const QByteArray edited = peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Brook")));
    peer.remove(QStringLiteral("b.vcf"));
    auto next = client.changesSince(book, added->token);
    QVERIFY(next);
    QCOMPARE(next->changed.size(), 1);
    QCOMPARE(next->changed.first().href, hrefIn(server(), QStringLiteral("a.vcf")));
    QCOMPARE(next->changed.first().etag, edited);
    QCOMPARE(next->removed, QStringList{hrefIn(server(), QStringLiteral("b.vcf"))});

    auto quiet = client.changesSince(book, next->token);
    QVERIFY(quiet);
    QVERIFY(quiet->changed.isEmpty() && quiet->removed.isEmpty());
    QCOMPARE(quiet->token, next->token);
  }

  void unknownToken_data() {
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("never given") << QByteArray("http://radicale.org/ns/sync/" + QByteArray(64, 'a'));
    QTest::newRow("malformed") << QByteArray("no token at all");
  }
  void unknownToken() {
    QFETCH(QByteArray, token);
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    CardDavPeer peer = this->peer();
    peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg")));
    peer.put(QStringLiteral("b.vcf"), card(QStringLiteral("b"), QStringLiteral("Berg")));
    auto changes = client.changesSince(server().addressBookUrl(), token);
    QVERIFY(changes);
    QVERIFY(changes->complete);
    QCOMPARE(changes->changed.size(), 2);
    QVERIFY(!changes->token.isEmpty());
    QVERIFY(changes->token != token);
  }

  void listCards() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    CardDavPeer peer = this->peer();
    QMap<QString, QByteArray> etags;
    for (const char* name : {"a", "b@c", "d e"})
      etags[client.hrefOf(server().addressBookUrl(), QLatin1String(name) + QLatin1String(".vcf"))] =
          peer.put(QLatin1String(name) + QLatin1String(".vcf"), card(QLatin1String(name), QStringLiteral("Berg")));
    QMap<QString, QByteArray> listed;
    for (const RemoteCard& card : client.listCards(server().addressBookUrl())) {
      QVERIFY(card.cardData.isEmpty());
      listed[card.href] = card.etag;
    }
    QCOMPARE(listed, etags);
  }

  // Five cards in batches of two: three requests, each text as the server
  // keeps it; a card gone in between is left out.
  void fetchCards() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    CardDavPeer peer = this->peer();
    QStringList hrefs;
    for (int i = 0; i < 5; ++i) {
      const QString name = QStringLiteral("card%1.vcf").arg(i);
      peer.put(name, card(QString::number(i), QStringLiteral("Family%1").arg(i)));
      hrefs.append(hrefIn(server(), name));
    }
    hrefs.append(hrefIn(server(), QStringLiteral("gone.vcf")));
    const int before = http.requestCount();
    const QList<RemoteCard> cards = client.fetchCards(server().addressBookUrl(), hrefs, 2);
    QCOMPARE(http.requestCount() - before, 3);
    QCOMPARE(cards.size(), 5);
    for (const RemoteCard& card : cards) {
      const QString name = card.href.section(QLatin1Char('/'), -1);
      QCOMPARE(card.cardData, peer.get(name));
      QVERIFY(card.cardData.contains("\r\nN:Family"));
      QVERIFY(!card.etag.isEmpty());
    }
  }

  void putCard_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("etag");  // "current", "stale" or empty
    QTest::addColumn<bool>("stored");
    QTest::newRow("new") << false << QString() << true;
    QTest::newRow("new over an existing card") << true << QString() << false;
    QTest::newRow("matching ETag") << true << QStringLiteral("current") << true;
    QTest::newRow("stale ETag") << true << QStringLiteral("stale") << false;
  }
  void putCard() {
    QFETCH(bool, exists);
    QFETCH(QString, etag);
    QFETCH(bool, stored);
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    CardDavPeer peer = this->peer();
    const QByteArray theirs = card(QStringLiteral("a"), QStringLiteral("Theirs"));
    QByteArray current;
    if (exists) current = peer.put(QStringLiteral("a.vcf"), theirs);
    const QByteArray condition = etag == QLatin1String("current") ? current
                                 : etag == QLatin1String("stale") ? QByteArray("\"stale\"")
                                                                  : QByteArray();
    const QByteArray ours = card(QStringLiteral("a"), QStringLiteral("Ours"));
    const carddav::PutResult result =
        client.putCard(server().addressBookUrl(), QStringLiteral("a.vcf"), ours, condition);
    QCOMPARE(result.preconditionFailed, !stored);
    const QByteArray now = peer.get(QStringLiteral("a.vcf"));
    QVERIFY(now.contains(stored ? "N:Ours;" : "N:Theirs;"));
    if (stored) {
      QVERIFY(!result.etag.isEmpty());
      const QList<RemoteCard> listed = client.listCards(server().addressBookUrl());
      QCOMPARE(listed.size(), 1);
      QCOMPARE(listed.first().etag, result.etag);
    }
  }

  void deleteCard_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("currentEtag");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("matching ETag") << true << true << true;
    QTest::newRow("stale ETag") << true << false << false;
    QTest::newRow("already gone") << false << false << true;
  }
  void deleteCard() {
    QFETCH(bool, exists);
    QFETCH(bool, currentEtag);
    QFETCH(bool, deleted);
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    CardDavPeer peer = this->peer();
    QByteArray etag = "\"stale\"";
    if (exists) {
      const QByteArray current = peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg")));
      if (currentEtag) etag = current;
    }
    QCOMPARE(client.deleteCard(server().addressBookUrl(), QStringLiteral("a.vcf"), etag), deleted);
    QCOMPARE(peer.names().isEmpty(), deleted);
  }

  void wrongPassword() {
    const QString wrong = QStringLiteral("not-") + server().password();
    HttpClient http(server().user(), wrong);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(server().addressBookUrl()); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Login);
    QVERIFY(error->message().contains(QStringLiteral("127.0.0.1")));
    QVERIFY(!error->message().contains(wrong));
  }

  void certificate_data() {
    QTest::addColumn<QString>("pin");  // "right", "wrong" or empty
    QTest::newRow("not pinned") << QString();
    QTest::newRow("another certificate pinned") << QStringLiteral("wrong");
    QTest::newRow("pinned") << QStringLiteral("right");
  }
  void certificate() {
    QFETCH(QString, pin);
    RadicaleServer::Options options;
    options.tls = true;
    RadicaleServer tls(options);
    HttpClient::Options httpOptions;
    if (pin == QLatin1String("right")) httpOptions.pinnedSha256 = tls.certificateSha256();
    if (pin == QLatin1String("wrong")) httpOptions.pinnedSha256 = QStringLiteral("AB:").repeated(31) + QStringLiteral("AB");
    HttpClient http(tls.user(), tls.password(), httpOptions);
    CardDavClient client(http);
    const auto error = errorOf([&] {
      QCOMPARE(client.discover(tls.baseUrl()).value(0).url, tls.addressBookUrl());
    });
    if (pin == QLatin1String("right")) {
      QVERIFY2(!error, error ? error->what() : "");
      return;
    }
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Certificate);
    QCOMPARE(error->fingerprint(), tls.certificateSha256());
    QVERIFY(error->message().contains(tls.certificateSha256()));
  }

  void refusedAddress_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("plain http elsewhere") << QStringLiteral("http://192.0.2.1/dav/");
    QTest::newRow("plain http by name") << QStringLiteral("http://example.invalid/dav/");
    QTest::newRow("no web address") << QStringLiteral("ftp://127.0.0.1/dav/");
  }
  void refusedAddress() {
    QFETCH(QString, url);
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    const auto error = errorOf([&] { http.request("GET", QUrl(url)); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Protocol);
    QCOMPARE(http.requestCount(), 0);
  }

  // What a real server does not do: a hostile or broken one, in the test.
  void hostile_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("mode");  // Open, Close or Endless
    QTest::addColumn<SyncError::Kind>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("endless body") << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n\r\n")
                                  << int(Endless) << SyncError::Kind::TooLarge << QStringLiteral("100000");
    QTest::newRow("length beyond the limit")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 99999999999\r\n\r\n<") << int(Open)
        << SyncError::Kind::TooLarge << QStringLiteral("100000");
    QTest::newRow("entities") << multistatus(member("&b;"),
                                             "<!DOCTYPE d:multistatus [<!ENTITY a \"aaaaaaaaaa\">"
                                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>")
                              << int(Open) << SyncError::Kind::Protocol << QStringLiteral("document type");
    QTest::newRow("href on another path") << multistatus(member("/anna/other/a.vcf")) << int(Open)
                                          << SyncError::Kind::Protocol << QStringLiteral("/anna/other/a.vcf");
    QTest::newRow("href climbing up") << multistatus(member("/anna/contacts/../other/a.vcf")) << int(Open)
                                      << SyncError::Kind::Protocol << QStringLiteral("..");
    QTest::newRow("href climbing up, encoded") << multistatus(member("/anna/contacts/%2e%2e/other/a.vcf")) << int(Open)
                                               << SyncError::Kind::Protocol << QStringLiteral("a.vcf");
    QTest::newRow("href on another host") << multistatus(member("http://192.0.2.1/anna/contacts/a.vcf")) << int(Open)
                                          << SyncError::Kind::Protocol << QStringLiteral("192.0.2.1");
    QTest::newRow("no XML") << multistatus("<d:response><d:href>a</d:href>") << int(Open) << SyncError::Kind::Protocol
                            << QStringLiteral("cannot be read");
    QTest::newRow("body cut short") << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 5000\r\n\r\n<d:")
                                    << int(Close) << SyncError::Kind::Offline << QStringLiteral("cannot be reached");
    QTest::newRow("never answers") << QByteArray() << int(Open) << SyncError::Kind::Offline
                                   << QStringLiteral("did not answer");
    QTest::newRow("redirects without end") << QByteArray("HTTP/1.1 301 Moved\r\nLocation: /anna/contacts/\r\n"
                                                         "Content-Length: 0\r\n\r\n")
                                           << int(Open) << SyncError::Kind::Protocol << QStringLiteral("redirected");
    QTest::newRow("redirect to plain http elsewhere")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://192.0.2.1/\r\nContent-Length: 0\r\n\r\n") << int(Open)
        << SyncError::Kind::Protocol << QStringLiteral("https://");
    QTest::newRow("forbidden") << QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n") << int(Open)
                               << SyncError::Kind::Login << QStringLiteral("user name or password");
  }
  void hostile() {
    QFETCH(QByteArray, answer);
    QFETCH(int, mode);
    QFETCH(SyncError::Kind, kind);
    QFETCH(QString, says);
    HostileServer hostile([&](QTcpSocket* socket) {
      if (answer.isEmpty()) return;
      socket->write(answer);
      if (mode == Close) socket->disconnectFromHost();
      if (mode != Endless) return;
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() < 65536) socket->write(QByteArray(65536, 'x'));
      });
    });
    HttpClient::Options options;
    options.maxBodyBytes = 100000;
    options.timeoutMs = 300;
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"), options);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(hostile.url()); });
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    QVERIFY2(error->message().contains(says), error->what());
    QVERIFY(!error->message().contains(QStringLiteral("secret")));
    if (kind == SyncError::Kind::TooLarge) QVERIFY(error->message().contains(hostile.url().toString()));
  }

  // The flag is set while the request waits for an answer that never comes.
  void hostileCancel() {
    std::atomic_bool cancel = false;
    HostileServer hostile([&](QTcpSocket*) { cancel = true; });
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    http.setCancelFlag(&cancel);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(hostile.url()); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Cancelled);
    // Once set, nothing more is sent.
    QVERIFY(errorOf([&] { client.listCards(hostile.url()); }));
    QCOMPARE(http.requestCount(), 1);
  }
};

QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
