/*
 * Tests the CardDAV client, its HTTP layer and its XML parser from two sides: against a running
 * Radicale, where CardDavPeer makes and checks changes independently, and against HostileServer,
 * which sends prepared answers. init() runs before each case and decides by the test function's
 * name whether Radicale is needed; if so, the case begins with an empty book. One Radicale is
 * shared and started at first use, while certificate() starts its own with TLS. Expected failures
 * go through errorOf(), so a case can check the kind and the text of a SyncError.
 */
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>
#include <functional>
#include <optional>

#include "radicaleserver.h"
#include "sync/carddavclient.h"
#include "sync/davxml.h"
#include "sync/httpclient.h"
#include "sync/syncerror.h"

using carddav::CardDavClient;
using carddav::HttpClient;
using carddav::RemoteCard;
using carddav::SyncError;
using testsupport::CardDavPeer;
using testsupport::RadicaleServer;

// Lets SyncError::Kind be a column of the data tables below, which QFETCH reads back through the
// meta-type system.
Q_DECLARE_METATYPE(SyncError::Kind)

namespace {

// A small vCard 3.0 with CRLF line ends. The family name fills both places of %2: card("a",
// "Berg") has the lines N:Berg;Anna;;; and FN:Anna Berg.
QByteArray card(const QString& uid, const QString& family) {
  return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%2;Anna;;;\r\nFN:Anna %2\r\nEND:VCARD\r\n")
      .arg(uid, family)
      .toUtf8();
}

// Returns a copy of the SyncError, so it can be examined after the catch, or nothing when the step
// ended normally. Exceptions of another type pass through and fail the test.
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
  // Plain joining is enough for names that need no percent-encoding; listCards() uses names such
  // as `d e` and asks the client's hrefOf() instead.
  return server.addressBookUrl().path() + name;
}

// A server that answers each request with what the case tells it, for what a
// real server would not do. It lives on the test's thread: the client's wait
// runs its events.
class HostileServer : public QObject {
 public:
  using Answer = std::function<void(QTcpSocket*)>;
  // With a TLS configuration it speaks https, with that certificate.
  explicit HostileServer(Answer answer, const std::optional<QSslConfiguration>& tls = std::nullopt)
      : m_answer(std::move(answer)) {
    // QSslServer is a QTcpServer, so everything after this choice is the same for http and https.
    if (tls) {
      auto server = std::make_unique<QSslServer>();
      server->setSslConfiguration(*tls);
      m_server = std::move(server);
    } else {
      m_server = std::make_unique<QTcpServer>();
    }
    // Port 0 takes a free port, which url() reads back from the server.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) qFatal("no port for the hostile server");
    m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
    // Emitted once a connection can be taken: for TLS, after the handshake.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
      // One signal may stand for several waiting connections, so they are taken until none is
      // left.
      while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // One buffer for each connection, held by the lambda below: a request may arrive in
        // pieces, and several may arrive in one read.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          // Each whole request (headers and the body its length names) is
          // answered once.
          for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            // Without a Content-Length line the request has no body. The names are compared in
            // lower case because HTTP header names ignore case, and 15 is the length of
            // "content-length:". With the head ending at 120 and a length of 30, the request is
            // whole at 120 + 4 + 30 = 154 bytes.
            qsizetype length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n'))
              if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length) return;
            // Stored and taken out of the buffer before the answer is given, so lastRequest()
            // already holds the request being answered and the loop goes on with the next one.
            m_lastRequest = buffer->left(end + 4 + length);
            buffer->remove(0, end + 4 + length);
            m_answer(socket);
          }
        });
        // The server object lives as long as the case, so closed sockets are freed here;
        // deleteLater() waits until their signal handlers have returned.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url(const QString& path = QStringLiteral("/anna/contacts/"),
           const QString& host = QStringLiteral("127.0.0.1")) const {
    return QUrl(QStringLiteral("%1://%2:%3%4").arg(m_scheme, host).arg(m_server->serverPort()).arg(path));
  }
  // The last request's head and body, as they came.
  const QByteArray& lastRequest() const { return m_lastRequest; }

 private:
  std::unique_ptr<QTcpServer> m_server;
  QString m_scheme;
  QByteArray m_lastRequest;
  Answer m_answer;
};

// How the hostile server goes on after its answer.
enum Mode { Open, Close, Endless };

// Wraps `inner` in a complete 207 answer. The length is taken from the finished body, so the
// client knows where it ends while the connection stays open. `prolog` goes between the XML
// declaration and the root element, the place XML allows for a document type.
QByteArray multistatus(const QByteArray& inner, const QByteArray& prolog = {}) {
  const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + prolog +
                          "<d:multistatus xmlns:d=\"DAV:\">" + inner + "</d:multistatus>";
  return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One response with the ETag "1" and status 200. The href goes in unescaped, so a case can pass an
// entity reference or an encoded path.
QByteArray member(const QByteArray& href) {
  return "<d:response><d:href>" + href +
         "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag></d:prop>"
         "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

}  // namespace

class TestCardDavClient : public QObject {
  Q_OBJECT

  std::unique_ptr<RadicaleServer> m_server;

  // Started at the first call, so a run of just the cases with prepared answers starts no
  // Radicale.
  RadicaleServer& server() {
    if (!m_server) m_server = std::make_unique<RadicaleServer>();
    return *m_server;
  }

  // A fresh, empty book for each case: the server is started once.
  void emptyBook() {
    // The peer does the clearing, so a fault in the client under test cannot spoil the starting
    // state.
    CardDavPeer peer = this->peer();
    for (const QString& name : peer.names()) peer.remove(name);
  }

  CardDavPeer peer() { return CardDavPeer(server().addressBookUrl(), server().user(), server().password()); }

 private slots:
  // Qt Test calls this before each test function and before each row of its data. A QSKIP here
  // skips the case.
  void init() {
    // The hostile server, the parser and the address check need no Radicale.
    const QByteArray function = QTest::currentTestFunction();
    // The match is by prefix: a new test that does without Radicale needs a name starting with one
    // of these, or it is skipped where Radicale is not installed.
    for (const char* own : {"hostile", "parse", "plainHttp"})
      if (function.startsWith(own)) return;
    if (!RadicaleServer::available()) QSKIP("Radicale is not installed");
    emptyBook();
  }

  // Runs once after the last case. Where no case started the server the pointer is null and
  // reset() does nothing.
  void cleanupTestCase() { m_server.reset(); }

  // The test server and the second client: what the other tests stand on.
  void peerRoundTrip() {
    CardDavPeer peer = this->peer();
    QVERIFY(!peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg"))).isEmpty());
    QCOMPARE(peer.names(), QStringList{QStringLiteral("a.vcf")});
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    // The restart keeps port, storage and user, so the same peer object still reaches the book and
    // the card must have survived on disk.
    server().stop();
    server().start();
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    peer.remove(QStringLiteral("a.vcf"));
    QVERIFY(peer.get(QStringLiteral("a.vcf")).isEmpty());
    QVERIFY(peer.names().isEmpty());
  }

  // Places a user might enter as the address; from each of them the one book of the test has to be
  // found.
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
    // Replaces just the path, so scheme, host and port stay. The row without slash leaves the path
    // empty.
    url.setPath(start);
    const QList<carddav::AddressBookInfo> books = client.discover(url);
    QCOMPARE(books.size(), 1);
    // The address comes back in one form with its trailing slash, even for the row that started
    // without it.
    QCOMPARE(books.first().url, server().addressBookUrl());
    QCOMPARE(books.first().displayName, QStringLiteral("Contacts"));
    QVERIFY(books.first().syncCollection);
    // Asking the found address directly must give the same name as the search did.
    QCOMPARE(client.addressBook(books.first().url).displayName, QStringLiteral("Contacts"));
  }

  void notAnAddressBook() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    // /anna/ is the user's own collection: it exists and answers, but it is not an address book,
    // so the client must refuse it instead of returning an empty description.
    const auto error =
        errorOf([&] { client.addressBook(server().baseUrl().resolved(QUrl(QStringLiteral("anna/")))); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Protocol);
  }

  // From nothing, then the changes a phone makes, each seen once.
  void changesSince() {
    HttpClient http(server().user(), server().password());
    CardDavClient client(http);
    const QUrl book = server().addressBookUrl();
    CardDavPeer peer = this->peer();

    // An empty token asks for the whole book. The result is marked complete, has no cards because
    // init() emptied the book, and brings the token that the next call starts from.
    auto first = client.changesSince(book, {});
    QVERIFY(first);
    QVERIFY(first->complete);
    QVERIFY(first->changed.isEmpty());
    QVERIFY(!first->token.isEmpty());

    // Maps from href to ETag, so the comparison does not depend on the order in which the server
    // lists the cards. The expected ETags are those the peer got from its own puts.
    QMap<QString, QByteArray> etags;
    for (const char* name : {"a", "b", "c"})
      etags[hrefIn(server(), QLatin1String(name) + QLatin1String(".vcf"))] = peer.put(
          QLatin1String(name) + QLatin1String(".vcf"), card(QLatin1String(name), QStringLiteral("Berg")));
    auto added = client.changesSince(book, first->token);
    QVERIFY(added);
    // Starting from a known token the result is a difference and not the whole book.
    QVERIFY(!added->complete);
    QVERIFY(added->removed.isEmpty());
    QMap<QString, QByteArray> seen;
    for (const RemoteCard& card : added->changed) seen[card.href] = card.etag;
    QCOMPARE(seen, etags);

    // One edit and one removal since the last token. The edited card must appear with its new
    // ETag, the removed one under `removed`, and c.vcf, which was not touched, in neither list.
    const QByteArray edited =
        peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Brook")));
    peer.remove(QStringLiteral("b.vcf"));
    auto next = client.changesSince(book, added->token);
    QVERIFY(next);
    QCOMPARE(next->changed.size(), 1);
    QCOMPARE(next->changed.first().href, hrefIn(server(), QStringLiteral("a.vcf")));
    QCOMPARE(next->changed.first().etag, edited);
    QCOMPARE(next->removed, QStringList{hrefIn(server(), QStringLiteral("b.vcf"))});

    // Nothing changed: one request tells.
    const int before = http.requestCount();
    auto quiet = client.changesSince(book, next->token);
    QCOMPARE(http.requestCount() - before, 1);
    QVERIFY(quiet);
    QVERIFY(quiet->changed.isEmpty() && quiet->removed.isEmpty());
    QCOMPARE(quiet->token, next->token);
  }

  // Two tokens the server cannot continue from: one in the shape of a Radicale token, with 64
  // characters at its end, and one with no such shape.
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
    // The client has to start over by itself: no error reaches the caller, and `complete` says
    // that the two cards are the whole book and not a difference. The new token must differ from
    // the refused one, or the next call would fail the same way.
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
    // `@` and a space may be written in an href in more than one way. The keys come from the
    // client's hrefOf(), so the comparison below shows that it agrees with the form listCards()
    // returns.
    for (const char* name : {"a", "b@c", "d e"})
      etags[client.hrefOf(server().addressBookUrl(), QLatin1String(name) + QLatin1String(".vcf"))] = peer.put(
          QLatin1String(name) + QLatin1String(".vcf"), card(QLatin1String(name), QStringLiteral("Berg")));
    QMap<QString, QByteArray> listed;
    for (const RemoteCard& card : client.listCards(server().addressBookUrl())) {
      // A listing carries ETags alone; the texts are what fetchCards() is for.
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
    // A sixth href that names no card. The batches are then 2 + 2 + 2, so the count of three
    // requests holds and five cards come back without an error for the missing one.
    hrefs.append(hrefIn(server(), QStringLiteral("gone.vcf")));
    const int before = http.requestCount();
    const QList<RemoteCard> cards = client.fetchCards(server().addressBookUrl(), hrefs, 2);
    QCOMPARE(http.requestCount() - before, 3);
    QCOMPARE(cards.size(), 5);
    for (const RemoteCard& card : cards) {
      // The part after the last slash is the name the peer knows the card by.
      const QString name = card.href.section(QLatin1Char('/'), -1);
      // The text that came inside XML must equal, byte for byte, what a plain GET returns. The
      // next check makes sure that CRLF line ends came through.
      QCOMPARE(card.cardData, peer.get(name));
      QVERIFY(card.cardData.contains("\r\nN:Family"));
      QVERIFY(!card.etag.isEmpty());
    }
  }

  // An empty ETag means "create": it is accepted when there is no such card and refused when there
  // is one. Any other ETag has to match the card on the server.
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
    // The quotes belong to the value, as an HTTP entity tag is a quoted string.
    const QByteArray condition = etag == QLatin1String("current") ? current
                                 : etag == QLatin1String("stale") ? QByteArray("\"stale\"")
                                                                  : QByteArray();
    const QByteArray ours = card(QStringLiteral("a"), QStringLiteral("Ours"));
    const carddav::PutResult result =
        client.putCard(server().addressBookUrl(), QStringLiteral("a.vcf"), ours, condition);
    // A refused condition is an ordinary result, not a SyncError, and the peer's card must be
    // unchanged afterwards.
    QCOMPARE(result.preconditionFailed, !stored);
    const QByteArray now = peer.get(QStringLiteral("a.vcf"));
    QVERIFY(now.contains(stored ? "N:Ours;" : "N:Theirs;"));
    // The ETag returned by the put has to equal the listed one; otherwise the client's own change
    // would look like a foreign one at the next comparison.
    if (stored) {
      QVERIFY(!result.etag.isEmpty());
      const QList<RemoteCard> listed = client.listCards(server().addressBookUrl());
      QCOMPARE(listed.size(), 1);
      QCOMPARE(listed.first().etag, result.etag);
    }
  }

  // A card that is already gone counts as deleted, since the wanted state is reached; a card with
  // another ETag stays and gives false.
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
    // Stays in place for the row without a card too, so that row sends an ETag that matches
    // nothing.
    QByteArray etag = "\"stale\"";
    if (exists) {
      const QByteArray current =
          peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg")));
      if (currentEtag) etag = current;
    }
    QCOMPARE(client.deleteCard(server().addressBookUrl(), QStringLiteral("a.vcf"), etag), deleted);
    // The book holds one card at most, so it is empty exactly when the deletion is reported as
    // done.
    QCOMPARE(peer.names().isEmpty(), deleted);
  }

  void wrongPassword() {
    // Built from the real password, so it is sure to differ from it.
    const QString wrong = QStringLiteral("not-") + server().password();
    HttpClient http(server().user(), wrong);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(server().addressBookUrl()); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Login);
    // The message has to name the host that refused the login but must not repeat the password
    // that was tried.
    QVERIFY(error->message().contains(QStringLiteral("127.0.0.1")));
    QVERIFY(!error->message().contains(wrong));
  }

  // A self-signed certificate is accepted by its pinned fingerprint alone; with no pin or another
  // one the connection has to fail.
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
    // Each row starts a server of its own, because the shared one speaks plain http.
    RadicaleServer tls(options);
    HttpClient::Options httpOptions;
    if (pin == QLatin1String("right")) httpOptions.pinnedSha256 = tls.certificateSha256();
    // 31 times "AB:" and a last "AB" make 32 pairs, the length of a SHA-256 in the same notation,
    // so the pin fails by its value and not by its form.
    if (pin == QLatin1String("wrong"))
      httpOptions.pinnedSha256 = QStringLiteral("AB:").repeated(31) + QStringLiteral("AB");
    HttpClient http(tls.user(), tls.password(), httpOptions);
    CardDavClient client(http);
    // A failing QCOMPARE returns from the lambda alone, but the case is still marked as failed.
    // value(0) gives a default entry for an empty list, so the comparison fails instead of reading
    // past the end.
    const auto error =
        errorOf([&] { QCOMPARE(client.discover(tls.baseUrl()).value(0).url, tls.addressBookUrl()); });
    if (pin == QLatin1String("right")) {
      QVERIFY2(!error, error ? error->what() : "");
      return;
    }
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Certificate);
    // The error carries the fingerprint the server showed, not the pinned one, as a field and in
    // the message.
    QCOMPARE(error->fingerprint(), tls.certificateSha256());
    QVERIFY(error->message().contains(tls.certificateSha256()));
  }

  // Plain http only to this computer: elsewhere the request is not sent at
  // all; to a loopback address it is (and finds nobody on port 1).
  void plainHttp_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<SyncError::Kind>("kind");
    QTest::newRow("another address") << QStringLiteral("http://192.0.2.1/dav/") << SyncError::Kind::Protocol;
    QTest::newRow("a host name") << QStringLiteral("http://example.invalid/dav/")
                                 << SyncError::Kind::Protocol;
    QTest::newRow("127.0.0.2") << QStringLiteral("http://127.0.0.2:1/dav/") << SyncError::Kind::Protocol;
    QTest::newRow("no web address") << QStringLiteral("ftp://127.0.0.1/dav/") << SyncError::Kind::Protocol;
    QTest::newRow("127.0.0.1") << QStringLiteral("http://127.0.0.1:1/dav/") << SyncError::Kind::Offline;
    QTest::newRow("localhost") << QStringLiteral("http://localhost:1/dav/") << SyncError::Kind::Offline;
    QTest::newRow("::1") << QStringLiteral("http://[::1]:1/dav/") << SyncError::Kind::Offline;
  }
  void plainHttp() {
    QFETCH(QString, url);
    QFETCH(SyncError::Kind, kind);
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    // The error kind tells the two outcomes apart: Protocol when the address itself is refused,
    // Offline when the connection was tried and found nobody.
    const auto error = errorOf([&] { http.request("GET", QUrl(url)); });
    QVERIFY(error);
    // Compared by hand instead of with QCOMPARE, so a failure prints the text of the error.
    QVERIFY2(error->kind() == kind, error->what());
    // The counter proves that a refused address led to no request: 0 there, 1 for an address that
    // was tried.
    QCOMPARE(http.requestCount(), kind == SyncError::Kind::Offline ? 1 : 0);
    if (kind == SyncError::Kind::Protocol)
      QVERIFY2(error->message().contains(QStringLiteral("https://")), error->what());
  }

  // What other servers write, read the same: prefixes of their own, the
  // default namespace, a status for several hrefs, a property refused
  // beside one given, line ends escaped or not.
  void parseMultistatus_data() {
    // `status` is the status of the response itself; it is 0 in the rows where just the propstat
    // elements carry one.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("hrefs");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("card");
    // &#13; is a character reference, so the CR survives the XML rules for line ends. The text has
    // CRLF already and must not get a second CR.
    QTest::newRow("default namespace")
        << QByteArray(
               "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><response>"
               "<href>/b/a.vcf</href><propstat><prop><getetag>\"e\"</getetag>"
               "<C:address-data>BEGIN:VCARD&#13;\nEND:VCARD&#13;\n</C:address-data></prop>"
               "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>")
        << QStringList{QStringLiteral("/b/a.vcf")} << 0 << QByteArray("\"e\"")
        << QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n");
    // Here the lines end in a bare LF and have to come out as CRLF. Inside CDATA the characters
    // <&> are plain text and stay as they are. No ETag is given, so an empty one is expected.
    QTest::newRow("bare line ends, CDATA")
        << QByteArray(
               "<x:multistatus xmlns:x=\"DAV:\"><x:response><x:href>/b/a.vcf</x:href><x:propstat><x:prop>"
               "<y:address-data "
               "xmlns:y=\"urn:ietf:params:xml:ns:carddav\"><![CDATA[BEGIN:VCARD\nN:<&>\nEND:VCARD\n]]>"
               "</y:address-data></x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>"
               "</x:multistatus>")
        << QStringList{QStringLiteral("/b/a.vcf")} << 0 << QByteArray()
        << QByteArray("BEGIN:VCARD\r\nN:<&>\r\nEND:VCARD\r\n");
    // One response element with two hrefs has to become two entries, both with status 404.
    QTest::newRow("one status, two hrefs")
        << QByteArray(
               "<d:multistatus "
               "xmlns:d=\"DAV:\"><d:response><d:href>/b/a.vcf</d:href><d:href>/b/c.vcf</d:href>"
               "<d:status>HTTP/1.1 404 Not Found</d:status></d:response></d:multistatus>")
        << QStringList{QStringLiteral("/b/a.vcf"), QStringLiteral("/b/c.vcf")} << 404 << QByteArray()
        << QByteArray();
    // The ETag stands in a propstat with status 200 and is kept. The card text stands in one with
    // 404, so its `x` must be dropped, and the response's own status stays 0.
    QTest::newRow("refused property ignored")
        << QByteArray(
               "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/b/a.vcf</d:href>"
               "<d:propstat><d:prop><d:getetag>\"e\"</d:getetag></d:prop><d:status>HTTP/1.1 200 "
               "OK</d:status></d:propstat>"
               "<d:propstat><d:prop><c:address-data "
               "xmlns:c=\"urn:ietf:params:xml:ns:carddav\">x</c:address-data></d:prop>"
               "<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response></d:multistatus>")
        << QStringList{QStringLiteral("/b/a.vcf")} << 0 << QByteArray("\"e\"") << QByteArray();
  }
  void parseMultistatus() {
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, hrefs);
    QFETCH(int, status);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, card);
    // The URL is the collection the answer belongs to; the hrefs in the rows lie below its path
    // /b/.
    const carddav::davxml::Multistatus parsed =
        carddav::davxml::parseMultistatus(xml, QUrl(QStringLiteral("https://h/b/")));
    QStringList seen;
    for (const carddav::davxml::Response& response : parsed.responses) {
      seen.append(response.href);
      QCOMPARE(response.status, status);
      QCOMPARE(response.etag, etag);
      // With value_or() a missing card text and an empty one compare as equal, which is how the
      // rows without a card expect it.
      QCOMPARE(response.addressData.value_or(QByteArray()), card);
    }
    QCOMPARE(seen, hrefs);
  }

  // Beyond the bounds the parser keeps, the answer is refused.
  void parseMultistatusBounded_data() {
    // `says` is a piece of the expected message. As each row ends in the same kind of error, the
    // text shows which bound was met.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("says");
    // Opens a response and leaves it open, so a row can put its own content in before `close`.
    const QByteArray open = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/b/a.vcf</d:href>";
    const QByteArray close = "</d:response></d:multistatus>";
    // 100 levels, but no more than 103 elements with the three around them. That is below the
    // limit of 1000 set in the test, so the depth is what has to be refused.
    QTest::newRow("nested deeply") << open + QByteArray("<d:x>").repeated(100) +
                                          QByteArray("</d:x>").repeated(100) + close
                                   << QStringLiteral("nested");
    // 2000 elements side by side: the depth stays small, and the count passes the limit of 1000.
    QTest::newRow("many elements") << open + QByteArray("<d:x/>").repeated(2000) + close
                                   << QStringLiteral("too many");
    // Three elements with one text of 20000 characters, so neither depth nor count can be the
    // reason.
    QTest::newRow("long href") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>" +
                                             QByteArray(20000, 'a') + "</d:href>" + close)
                               << QStringLiteral("longer");
    QTest::newRow("undeclared entity") << open + "<d:x>&x;</d:x>" + close << QStringLiteral("cannot be read");
    QTest::newRow("not WebDAV") << QByteArray("<html><body>login</body></html>")
                                << QStringLiteral("multistatus");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("cannot be read");
  }
  void parseMultistatusBounded() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, says);
    carddav::davxml::Limits limits;
    // Lowered so that 2000 elements are enough for the row above; the other limits keep their
    // defaults.
    limits.maxElements = 1000;
    const auto error = errorOf(
        [&] { carddav::davxml::parseMultistatus(xml, QUrl(QStringLiteral("https://h/b/")), limits); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Protocol);
    QVERIFY2(error->message().contains(says), error->what());
  }

  // What a real server does not do: a hostile or broken one, in the test.
  void hostile_data() {
    // Each row gives the raw bytes sent for a request, what the server does afterwards, and the
    // kind and a piece of the message of the expected error. The number 100000 in the messages is
    // the body limit set in hostile().
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("mode");  // Open, Close or Endless
    QTest::addColumn<SyncError::Kind>("kind");
    QTest::addColumn<QString>("says");
    // Without a Content-Length the body lasts until the connection ends, so the client has to
    // count the bytes as they arrive.
    QTest::newRow("endless body") << QByteArray(
                                         "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n\r\n")
                                  << int(Endless) << SyncError::Kind::TooLarge << QStringLiteral("100000");
    // Headers count as one step: the timeout bounds what a server that never
    // ends them can send.
    QTest::newRow("endless headers") << QByteArray(
                                            "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n")
                                     << int(Endless) << SyncError::Kind::Offline
                                     << QStringLiteral("did not answer");
    // One byte of the body is sent and the connection stays open, so the refusal has to come from
    // the announced length; waiting for the bytes would end in a timeout instead.
    QTest::newRow("length beyond the limit")
        << QByteArray("HTTP/1.1 207 Multi-Status\r\nContent-Length: 99999999999\r\n\r\n<") << int(Open)
        << SyncError::Kind::TooLarge << QStringLiteral("100000");
    // Nested entities: &b; stands for ten times &a;, which is ten characters, so 100 in all. The
    // client is expected to refuse the document type itself, before any expansion matters.
    QTest::newRow("entities") << multistatus(member("&b;"),
                                             "<!DOCTYPE d:multistatus [<!ENTITY a \"aaaaaaaaaa\">"
                                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>")
                              << int(Open) << SyncError::Kind::Protocol << QStringLiteral("document type");
    // This row and the next three name cards outside the collection that was asked for: by another
    // path, by `..`, by `..` in percent-encoding and by another host.
    QTest::newRow("href on another path") << multistatus(member("/anna/other/a.vcf")) << int(Open)
                                          << SyncError::Kind::Protocol << QStringLiteral("/anna/other/a.vcf");
    QTest::newRow("href climbing up") << multistatus(member("/anna/contacts/../other/a.vcf")) << int(Open)
                                      << SyncError::Kind::Protocol << QStringLiteral("..");
    // %2e%2e decodes to `..`, so a check for the literal dots would let it pass.
    QTest::newRow("href climbing up, encoded")
        << multistatus(member("/anna/contacts/%2e%2e/other/a.vcf")) << int(Open) << SyncError::Kind::Protocol
        << QStringLiteral("a.vcf");
    QTest::newRow("href on another host")
        << multistatus(member("http://192.0.2.1/anna/contacts/a.vcf")) << int(Open)
        << SyncError::Kind::Protocol << QStringLiteral("192.0.2.1");
    QTest::newRow("no XML") << multistatus("<d:response><d:href>a</d:href>") << int(Open)
                            << SyncError::Kind::Protocol << QStringLiteral("cannot be read");
    // 5000 bytes are announced, three are sent, and then the connection closes. The part received
    // must not be taken for an answer.
    QTest::newRow("body cut short") << QByteArray(
                                           "HTTP/1.1 207 Multi-Status\r\nContent-Length: 5000\r\n\r\n<d:")
                                    << int(Close) << SyncError::Kind::Offline
                                    << QStringLiteral("cannot be reached");
    // For an empty answer the server writes nothing and keeps the connection open, so the client's
    // own timeout has to end the wait.
    QTest::newRow("never answers") << QByteArray() << int(Open) << SyncError::Kind::Offline
                                   << QStringLiteral("did not answer");
    // The target is the path already asked for, so each redirect leads to the same answer and the
    // client has to stop by a limit of its own.
    QTest::newRow("redirects without end")
        << QByteArray(
               "HTTP/1.1 301 Moved\r\nLocation: /anna/contacts/\r\n"
               "Content-Length: 0\r\n\r\n")
        << int(Open) << SyncError::Kind::Protocol << QStringLiteral("redirected");
    QTest::newRow("redirect to plain http elsewhere")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: http://192.0.2.1/\r\nContent-Length: 0\r\n\r\n")
        << int(Open) << SyncError::Kind::Protocol << QStringLiteral("https://");
    // A 403 without a body counts as a failed login; hostileWithoutSyncCollection() covers a 403
    // that carries a WebDAV error and means something else.
    QTest::newRow("forbidden") << QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                               << int(Open) << SyncError::Kind::Login
                               << QStringLiteral("user name or password");
  }
  void hostile() {
    QFETCH(QByteArray, answer);
    QFETCH(int, mode);
    QFETCH(SyncError::Kind, kind);
    QFETCH(QString, says);
    // Runs on the test's own thread while the client waits. The captured references stay valid
    // because the fetched values are declared before the server.
    HostileServer hostile([&](QTcpSocket* socket) {
      if (answer.isEmpty()) return;
      socket->write(answer);
      // Closes after the pending bytes have been written, so the client does receive the beginning
      // of the answer.
      if (mode == Close) socket->disconnectFromHost();
      if (mode != Endless) return;
      // Refills by 64 KiB whenever less than that is waiting. The stream has no end, yet the
      // amount of unsent data stays small however slowly the client reads.
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        if (socket->bytesToWrite() < 65536) socket->write(QByteArray(65536, 'x'));
      });
    });
    HttpClient::Options options;
    // Small bounds keep the rows quick: the endless body passes 100000 bytes after two blocks, and
    // a silent server costs 300 ms.
    options.maxBodyBytes = 100000;
    options.timeoutMs = 300;
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"), options);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(hostile.url()); });
    QVERIFY(error);
    QVERIFY2(error->kind() == kind, error->what());
    QVERIFY2(error->message().contains(says), error->what());
    // Holds for each row: whatever goes wrong, the password does not appear in the message.
    QVERIFY(!error->message().contains(QStringLiteral("secret")));
    if (kind == SyncError::Kind::TooLarge) QVERIFY(error->message().contains(hostile.url().toString()));
  }

  // The books on another host of the server's (as iCloud keeps them): found
  // there, and asked with the password.
  void hostileHomeOnAnotherHost() {
    // /home/ lists itself as a plain collection and /home/book/ with the addressbook type, so
    // exactly one book is expected from two responses.
    HostileServer books([](QTcpSocket* socket) {
      socket->write(multistatus(
          "<d:response><d:href>/home/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></"
          "d:resourcetype>"
          "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
          "<d:response><d:href>/home/book/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
          "<c:addressbook xmlns:c=\"urn:ietf:params:xml:ns:carddav\"/></d:resourcetype><d:displayname>Private"
          "</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"));
    });
    // Both servers listen on the same address; `localhost` makes this one a different host from
    // the principal's server, which is asked as 127.0.0.1.
    const QByteArray home = books.url(QStringLiteral("/home/"), QStringLiteral("localhost")).toEncoded();
    // Each request gets this same answer, which holds both the principal and the home set, so it
    // does not matter in which steps the client asks for them.
    HostileServer principal([&](QTcpSocket* socket) {
      socket->write(
          multistatus("<d:response><d:href>/</d:href><d:propstat><d:prop><d:current-user-principal>"
                      "<d:href>/p/</d:href></d:current-user-principal><c:addressbook-home-set "
                      "xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:href>" +
                      home +
                      "</d:href></c:addressbook-home-set></d:prop>"
                      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"));
    });
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    CardDavClient client(http);
    const QList<carddav::AddressBookInfo> found = client.discover(principal.url(QStringLiteral("/")));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().url, books.url(QStringLiteral("/home/book/"), QStringLiteral("localhost")));
    QCOMPARE(found.first().displayName, QStringLiteral("Private"));
    // The answer for the book mentions no sync-collection report, so the flag must stay false.
    QVERIFY(!found.first().syncCollection);
    // The recorded request proves that the second host was asked for the home path and was given
    // the login in the Basic scheme.
    QVERIFY(books.lastRequest().startsWith("PROPFIND /home/ "));
    QVERIFY(books.lastRequest().contains("Authorization: Basic " + QByteArray("anna:secret").toBase64()));
  }

  // A server without sync-collection: the caller falls back to listing.
  void hostileWithoutSyncCollection_data() {
    QTest::addColumn<QByteArray>("answer");
    // The body is what sets this 403 apart from a failed login: it names the supported-report
    // condition.
    const QByteArray error =
        "<?xml version=\"1.0\"?><d:error xmlns:d=\"DAV:\"><d:supported-report/></d:error>";
    QTest::newRow("refused with a WebDAV error")
        << QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Type: application/xml\r\nContent-Length: " +
                      QByteArray::number(error.size()) + "\r\n\r\n" + error);
    QTest::newRow("not implemented") << QByteArray(
        "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\n\r\n");
    QTest::newRow("not allowed") << QByteArray(
        "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
  }
  void hostileWithoutSyncCollection() {
    QFETCH(QByteArray, answer);
    HostileServer hostile([&](QTcpSocket* socket) { socket->write(answer); });
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    CardDavClient client(http);
    // An empty result, not an exception, is the sign for the caller; a SyncError thrown here would
    // fail the case.
    QVERIFY(!client.changesSince(hostile.url(), "old"));
  }

  // Changes handed out in parts (507 on the collection): asked for until
  // the last part; a card changed in one part and removed in a later one is
  // removed.
  void hostileChangesInParts() {
    // Part one reports a and b as changed with token t1, and its 507 says that more follows. Part
    // two reports a as gone and c as changed with t2, and has no 507, so the client stops there.
    QList<QByteArray> parts = {
        multistatus(member("/anna/contacts/a.vcf") + member("/anna/contacts/b.vcf") +
                    "<d:response><d:href>/anna/contacts/</d:href><d:status>HTTP/1.1 507 Insufficient Storage"
                    "</d:status></d:response><d:sync-token>t1</d:sync-token>"),
        multistatus("<d:response><d:href>/anna/contacts/a.vcf</d:href><d:status>HTTP/1.1 404 Not Found"
                    "</d:status></d:response>" +
                    member("/anna/contacts/c.vcf") + "<d:sync-token>t2</d:sync-token>")};
    // Each request takes the next part, whatever token it sends. There are two parts, so the
    // client must not ask a third time.
    HostileServer hostile([&](QTcpSocket* socket) { socket->write(parts.takeFirst()); });
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    CardDavClient client(http);
    const auto changes = client.changesSince(hostile.url(), "t0");
    QVERIFY(changes);
    QCOMPARE(http.requestCount(), 2);
    // The token of the last part is the one to go on from; keeping t1 would bring the second part
    // again.
    QCOMPARE(changes->token, QByteArray("t2"));
    QVERIFY(!changes->complete);
    // a.vcf was in `changed` after the first part and must have moved, leaving b and c there.
    QCOMPARE(changes->removed, QStringList{QStringLiteral("/anna/contacts/a.vcf")});
    QStringList changed;
    for (const RemoteCard& card : changes->changed) changed.append(card.href);
    QCOMPARE(changed,
             (QStringList{QStringLiteral("/anna/contacts/b.vcf"), QStringLiteral("/anna/contacts/c.vcf")}));
  }

  // An https server that sends the client on to plain http: the password
  // must not follow.
  void hostileRedirectToPlainHttp() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const testsupport::TestCertificate made = testsupport::makeTestCertificate(folder.path());
    // The server needs the certificate and its key as Qt objects, so both are read back from the
    // files openssl wrote.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(made.certificatePath);
    QCOMPARE(certificates.size(), 1);
    QFile keyFile(made.keyPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.first());
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));

    // Would answer with a success. If the client followed the redirect, the case would not end in
    // the error expected below.
    HostileServer plain(
        [](QTcpSocket* socket) { socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Length: 0\r\n\r\n"); });
    const QByteArray location = plain.url().toEncoded();
    HostileServer hostile(
        [&](QTcpSocket* socket) {
          socket->write("HTTP/1.1 301 Moved\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
        },
        tls);
    HttpClient::Options options;
    // Without the pin the self-signed certificate would end the request before the redirect is
    // seen.
    options.pinnedSha256 = made.sha256;
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"), options);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(hostile.url()); });
    QVERIFY(error);
    QVERIFY2(error->kind() == SyncError::Kind::Protocol, error->what());
    QVERIFY2(error->message().contains(QStringLiteral("unencrypted")), error->what());
    // The one request is the https one; nothing was sent to the plain server.
    QCOMPARE(http.requestCount(), 1);
  }

  // The flag is set while the request waits for an answer that never comes.
  void hostileCancel() {
    // Declared before the client, which keeps a pointer to it, so the flag outlives its user.
    std::atomic_bool cancel = false;
    // Sets the flag when the request has arrived in full and sends nothing back, so the cancelling
    // hits a client that is already waiting.
    HostileServer hostile([&](QTcpSocket*) { cancel = true; });
    HttpClient http(QStringLiteral("anna"), QStringLiteral("secret"));
    http.setCancelFlag(&cancel);
    CardDavClient client(http);
    const auto error = errorOf([&] { client.listCards(hostile.url()); });
    QVERIFY(error);
    QCOMPARE(error->kind(), SyncError::Kind::Cancelled);
    // Once set, nothing more is sent.
    QVERIFY(errorOf([&] { client.listCards(hostile.url()); }));
    // Still 1 after the second call: that one failed before a request was made.
    QCOMPARE(http.requestCount(), 1);
  }
};

// Runs with a QCoreApplication and so without a display; the sockets and the client's wait need
// its event handling.
QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
