#include <QtTest>

#include "radicaleserver.h"

using testsupport::CardDavPeer;
using testsupport::RadicaleServer;

namespace {

QByteArray card(const QString& uid, const QString& family) {
  return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%2;Anna;;;\r\nFN:Anna %2\r\nEND:VCARD\r\n")
      .arg(uid, family)
      .toUtf8();
}

}  // namespace

class TestCardDavClient : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    if (!RadicaleServer::available()) QSKIP("Radicale is not installed");
  }

  // The test server and the second client: what the other tests stand on.
  void peerRoundTrip() {
    RadicaleServer server;
    CardDavPeer peer(server.addressBookUrl(), server.user(), server.password());
    QVERIFY(peer.names().isEmpty());
    QVERIFY(!peer.put(QStringLiteral("a.vcf"), card(QStringLiteral("a"), QStringLiteral("Berg"))).isEmpty());
    QCOMPARE(peer.names(), QStringList{QStringLiteral("a.vcf")});
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    server.stop();
    server.start();
    QVERIFY(peer.get(QStringLiteral("a.vcf")).contains("N:Berg;Anna"));
    peer.remove(QStringLiteral("a.vcf"));
    QVERIFY(peer.get(QStringLiteral("a.vcf")).isEmpty());
    QVERIFY(peer.names().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
