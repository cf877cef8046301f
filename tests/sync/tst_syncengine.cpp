/*
 * Runs the card sync in-process against a live Radicale server and checks what ends up in the
 * Firebird database and on the server. A typical test adds addresses, syncs once so that both
 * sides agree, changes one side or both, syncs again, and then compares the report's counts, the
 * ADRESS rows and the server's cards. The peer talks to the server past the sync engine, so it
 * serves both as the second client and as an independent witness. Database, server and peer are
 * made anew for each test and data row. A card's name can be looked up only after a sync has
 * recorded it in SYNC_CARD.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "exchangefiles.h"
#include "radicaleserver.h"
#include "sync/cardtext.h"
#include "sync/syncengine.h"
#include "sync/syncerror.h"
#include "sync/syncstore.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;
using carddav::SyncError;

namespace {

// A card as a phone writes it: vCard 3.0, CRLF, its own UID.
QByteArray phoneCard(const QString& uid, const QString& surname, const QString& forename,
                     const QByteArray& more = {}) {
  // The text in `more` goes in verbatim just before END:VCARD, so it must be made of whole lines
  // that end in CRLF. Names are not escaped either: a semicolon in a surname would shift the parts
  // of N. Schulz and Petra give "FN:Petra Schulz" and "N:Schulz;Petra;;;".
  QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//Test//EN\r\nUID:" + uid.toUtf8() +
                    "\r\nFN:" + (forename + u' ' + surname).toUtf8() + "\r\nN:" + surname.toUtf8() + ";" +
                    forename.toUtf8() + ";;;\r\n" + more + "END:VCARD\r\n";
  return card;
}

// A card whose properties the address book has no place for, besides those
// it has: nothing of it may change but the line of what the user edited.
const QByteArray kRichCard =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Phone//Test//EN\r\n"
    "UID:rich-1\r\n"
    "FN:Jana Novak\r\n"
    "N:Novak;Jana;;;\r\n"
    "ORG:Novak Werke;Einkauf\r\n"
    "TEL;TYPE=CELL:+49 170 1234567\r\n"
    "TEL;TYPE=WORK,FAX:+49 30 7654321\r\n"
    "item1.EMAIL;TYPE=INTERNET:jana@example.org\r\n"
    "item1.X-ABLabel:Privat\r\n"
    "ADR;TYPE=HOME:;;Gartenweg 3;Potsdam;Brandenburg;14467;Deutschland\r\n"
    "ADR;TYPE=WORK:;;Werkstra\xc3\x9f" "e 9;Berlin;;10115;Deutschland\r\n"
    "BDAY:1984-02-29\r\n"
    "NOTE:Trifft man am besten morgens\\, vor neun.\r\n"
    "CATEGORIES:Familie,Verein\r\n"
    "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4\r\n"
    " 2mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\r\n"
    "X-SOCIALPROFILE;TYPE=mastodon:https://example.social/@jana\r\n"
    "X-PHONE-APP-COLOR:#ff8800\r\n"
    "END:VCARD\r\n";

// Every property of the card but REV (and N and FN, without `names`), as
// vobject reads them.
QStringList properties(const QJsonArray& card, bool names) {
  // A property is a JSON array with its name at index 1. The whole array is kept as compact JSON,
  // so a changed parameter or value shows up as well as a lost property. The order is kept too,
  // and lists compared with each other must agree in it.
  QStringList out;
  for (const QJsonValue& p : card) {
    const QString name = p.toArray()[1].toString();
    if (name == u"REV"_s || (!names && (name == u"N"_s || name == u"FN"_s))) continue;
    out << QString::fromUtf8(QJsonDocument(p.toArray()).toJson(QJsonDocument::Compact));
  }
  return out;
}

// The rich card after a local edit of its surname: every property of it is
// still there, unchanged, but the name.
void checkOnlyTheNameChanged(const QByteArray& after) {
  // Both cards go through the same script, so differences of mere spelling, such as folded lines,
  // drop out before the comparison. A failed check returns from this helper but not from the test
  // that called it, which is why callers have it as their last step.
  QTemporaryDir dir;
  const QJsonArray a = testsupport::readWithPython(u"cardproperties.py"_s, kRichCard, dir.path());
  const QJsonArray b = testsupport::readWithPython(u"cardproperties.py"_s, after, dir.path());
  // Checked before b[0] is used: an empty or split result must fail here and not at the index.
  QCOMPARE(b.size(), 1);
  QCOMPARE(properties(b[0].toArray(), false), properties(a[0].toArray(), false));
  QVERIFY2(properties(b[0].toArray(), true).join(u'\n').contains(u"Novak-Berg"_s), after.constData());
}

// The number of requests is left out on purpose, as a sync that moves nothing still has to ask the
// server whether anything changed.
bool nothingMoved(const carddav::SyncReport& r) {
  return r.received == 0 && r.sent == 0 && r.deleted == 0 && r.conflicts == 0;
}

}  // namespace

// The sync against a real Radicale, with a second client changing the server
// in between the way a phone would.
class TestSyncEngine : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls these slots by name: initTestCase once before the tests, init and cleanup around
  // each test function and each of its data rows. A slot ending in _data supplies the rows for the
  // test of the same name.
  void initTestCase();
  void init();
  void cleanup();

  void setUpFindsTheAddressBook();
  void firstSyncGoesBothWays();
  void editsTravel_data();
  void editsTravel();
  void differentFieldsAreMerged();
  void sameFieldIsAConflictAndNothingIsLost();
  void deletesTravel_data();
  void deletesTravel();
  void deleteAgainstEditKeepsTheEdit_data();
  void deleteAgainstEditKeepsTheEdit();
  void unknownPropertiesSurviveALocalEdit();
  void aRoundTripThroughAnotherClientLosesNoProperty();
  void aLostRaceIsMergedNotOverwritten();
  void aSyncCutOffChangesNothingAndTheNextConverges();
  void wrongPasswordChangesNothing();
  void incrementalSyncCostsFewRequests();

 private:
  std::unique_ptr<db::Connection> open(const QString& path);
  // Throws SyncError when the sync fails, which the tests of failure catch.
  carddav::SyncReport sync(const carddav::SyncProgress& progress = {});
  qint64 addAddress(const QString& forename, const QString& surname, const QString& city = {});
  QString value(qint64 id, const QString& column);
  // Gives 0 when no address has the surname.
  qint64 idOf(const QString& surname);
  int addressCount();
  // The peer's name of the card the sync made for an address.
  QString cardOf(qint64 id);

  // Lives as long as the test object, because the template database inside it is copied again for
  // each test.
  QTemporaryDir m_templates;
  QString m_empty;
  // The members from here on belong to a single test. They are declared in the order they depend
  // on each other, so destruction in reverse closes the database and the peer before the server
  // and the folder go, just as cleanup() does.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<testsupport::RadicaleServer> m_server;
  std::unique_ptr<testsupport::CardDavPeer> m_peer;
  std::unique_ptr<db::Connection> m_db;
};

std::unique_ptr<db::Connection> TestSyncEngine::open(const QString& path) {
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, path, false);
  c->Connect();
  return c;
}

void TestSyncEngine::initTestCase() {
  // A skip in initTestCase skips all tests of the class, so a machine without Radicale reports no
  // failures.
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  // Firebird's client can take a password from this variable. It is cleared before the client is
  // loaded, so that a value from the developer's shell has no part in the test.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  // The empty database is built once and then copied as a file, which spares each test from
  // creating its own.
  m_empty = testsupport::emptyDatabase(m_templates.path());
}

void TestSyncEngine::init() {
  // The order matters: the folder must exist before the database is copied into it, and the server
  // must exist before the peer and the account can ask for its address and user.
  m_dir = std::make_unique<QTemporaryDir>();
  const QString path = m_dir->filePath(u"db.fdb"_s);
  testsupport::copyDatabase(m_empty, path);
  m_db = open(path);
  m_server = std::make_unique<testsupport::RadicaleServer>();
  m_peer = std::make_unique<testsupport::CardDavPeer>(m_server->addressBookUrl(), m_server->user(),
                                                       m_server->password());
  // The account is written straight to the database, so the tests do not depend on the search for
  // an address book, which has a test of its own. No password is stored with it; sync() hands that
  // over on each run.
  carddav::SyncAccount account;
  account.serverUrl = m_server->baseUrl();
  account.user = m_server->user();
  account.addressBook = m_server->addressBookUrl();
  carddav::saveSyncAccount(*m_db, account);
}

void TestSyncEngine::cleanup() {
  // The connection is closed before the folder goes, since QTemporaryDir deletes its contents, the
  // open database file included, when it is destroyed.
  m_db.reset();
  m_peer.reset();
  m_server.reset();
  m_dir.reset();
}

carddav::SyncReport TestSyncEngine::sync(const carddav::SyncProgress& progress) {
  // The password is asked of the server anew for each call, as the saved account does not hold it.
  carddav::SyncOptions options;
  options.password = m_server->password();
  options.progress = progress;
  return carddav::runSync(*m_db, options);
}

qint64 TestSyncEngine::addAddress(const QString& forename, const QString& surname, const QString& city) {
  m_db->ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES (?, ?, ?)"_s,
                      {forename, surname, city});
  // The insert returns no id, so it is looked up by surname. With several rows of that surname the
  // highest id is taken, so tests that need a particular address give it a surname of its own.
  return idOf(surname);
}

// QList::value() yields a default for a missing index, so an address that is gone reads as an
// empty string, like a NULL column. A comparison then fails normally instead of stopping the
// program at a bad index.
QString TestSyncEngine::value(qint64 id, const QString& column) {
  // The column name comes from the test itself, never from outside.
  return m_db->SelectRows(u"SELECT "_s + column + u" FROM ADRESS WHERE ADRESSID = ?"_s, {id})
      .value(0)
      .value(0)
      .toString();
}

qint64 TestSyncEngine::idOf(const QString& surname) {
  // MAX over no rows still returns one row, holding NULL. That is why the null test is needed
  // beside the test for an empty result.
  const auto rows = m_db->SelectRows(u"SELECT MAX(ADRESSID) FROM ADRESS WHERE SURNAME = ?"_s, {surname});
  return rows.isEmpty() || rows[0][0].isNull() ? 0 : rows[0][0].toLongLong();
}

int TestSyncEngine::addressCount() {
  return m_db->SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt();
}

QString TestSyncEngine::cardOf(qint64 id) {
  // Filled in by a sync: before the first one, or after the address's row has left SYNC_CARD, the
  // result is empty.
  const QString href =
      m_db->SelectRows(u"SELECT HREF FROM SYNC_CARD WHERE ADRESSID = ?"_s, {id}).value(0).value(0).toString();
  // The part after the last slash is what the peer calls the card: "/anna/contacts/x.vcf" becomes
  // "x.vcf".
  return href.section(u'/', -1);
}

void TestSyncEngine::setUpFindsTheAddressBook() {
  // init() has already saved an account; it is removed so that the check at the end can be met
  // only by what setUpSync stores.
  carddav::removeSyncAccount(*m_db);
  // Given the server's base address and not that of the address book, so the setup has to find the
  // book by itself.
  const carddav::SyncAccount account = carddav::setUpSync(*m_db, m_server->baseUrl(), m_server->user(),
                                                           m_server->password());
  // Comparing the paths alone leaves out differences in how the host part is written.
  QCOMPARE(account.addressBook.path(), m_server->addressBookUrl().path());
  QVERIFY(carddav::readSyncAccount(*m_db).has_value());
}

void TestSyncEngine::firstSyncGoesBothWays() {
  // Two addresses here and one on the server, with nothing in common: the sync must receive 1 and
  // send 2, leaving 3 on each side.
  addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  addAddress(u"Max"_s, u"Meier"_s);
  m_peer->put(u"phone-1.vcf"_s, phoneCard(u"phone-1"_s, u"Schulz"_s, u"Petra"_s, "TEL;TYPE=CELL:0170 99\r\n"));

  const carddav::SyncReport first = sync();
  QCOMPARE(first.received, 1);
  QCOMPARE(first.sent, 2);
  QCOMPARE(addressCount(), 3);
  QCOMPARE(value(idOf(u"Schulz"_s), u"FORENAME"_s), u"Petra"_s);
  // The phone number is kept in a row of CONTACT and not in ADRESS, so this also shows that the
  // card's dependent rows were written.
  QCOMPARE(m_db->SelectRows(u"SELECT CONTENT1 FROM CONTACT WHERE ADRESSID = ?"_s, {idOf(u"Schulz"_s)})
               .value(0)
               .value(0)
               .toString(),
           u"0170 99"_s);
  QCOMPARE(m_peer->names().size(), 3);
  QVERIFY(QString::fromUtf8(m_peer->get(cardOf(idOf(u"Mustermann"_s)))).contains(u"Köln"_s));

  // Nothing changed: nothing moves.
  QVERIFY(nothingMoved(sync()));
  QCOMPARE(addressCount(), 3);
  QCOMPARE(m_peer->names().size(), 3);
}

void TestSyncEngine::editsTravel_data() {
  QTest::addColumn<bool>("local");
  QTest::newRow("local edit goes up") << true;
  QTest::newRow("server edit comes down") << false;
}

void TestSyncEngine::editsTravel() {
  QFETCH(bool, local);
  // The sync below makes Köln the state both sides know; without it the change that follows would
  // be part of a first sync and not an edit.
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  sync();
  const QString name = cardOf(id);
  // An empty name means that the sync recorded no card for the address, and the steps on the peer
  // below would then have no target.
  QVERIFY(!name.isEmpty());
  if (local) {
    m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Bonn"_s, id});
  } else {
    // The card is fetched and written back with one word replaced, so whatever else the engine
    // wrote stays as it was and the city is the sole edit.
    QByteArray card = m_peer->get(name);
    card.replace("Köln", "Bonn");
    m_peer->put(name, card);
  }
  const carddav::SyncReport report = sync();
  // The counter of the edit's own direction must be 1 and the other 0. A local edit that came back
  // as received would fail here even though both sides hold Bonn.
  QCOMPARE(local ? report.sent : report.received, 1);
  QCOMPARE(local ? report.received : report.sent, 0);
  QCOMPARE(value(id, u"CITY"_s), u"Bonn"_s);
  QVERIFY(QString::fromUtf8(m_peer->get(name)).contains(u"Bonn"_s));
  QVERIFY(!QString::fromUtf8(m_peer->get(name)).contains(u"Köln"_s));
}

void TestSyncEngine::differentFieldsAreMerged() {
  // A three-way merge: from Erika in Köln, this side changes the city to Bonn and the server the
  // forename to Erica. Both changes touch the same card but different fields, so both must hold
  // Erica in Bonn without a conflict.
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  sync();
  const QString name = cardOf(id);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Bonn"_s, id});
  QByteArray card = m_peer->get(name);
  // The semicolon makes this match the N line and not FN, where the names are joined by a space.
  // The forename is therefore expected to follow N.
  card.replace("Mustermann;Erika", "Mustermann;Erica");
  m_peer->put(name, card);

  const carddav::SyncReport report = sync();
  QCOMPARE(report.conflicts, 0);
  QCOMPARE(value(id, u"CITY"_s), u"Bonn"_s);
  QCOMPARE(value(id, u"FORENAME"_s), u"Erica"_s);
  // Reading the card back into a record compares the fields themselves, whatever the spelling and
  // order of the card's lines.
  const exchange::AddressRecord server = carddav::recordOfCard(m_peer->get(name));
  QCOMPARE(server.text(exchange::Column::City), u"Bonn"_s);
  QCOMPARE(server.text(exchange::Column::Forename), u"Erica"_s);
}

void TestSyncEngine::sameFieldIsAConflictAndNothingIsLost() {
  // Köln is the common state, then Bonn is set here and Aachen on the server. One field with two
  // new values cannot be merged, so one value has to give way and be kept elsewhere.
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  sync();
  const QString name = cardOf(id);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Bonn"_s, id});
  QByteArray card = m_peer->get(name);
  card.replace("Köln", "Aachen");
  m_peer->put(name, card);

  const carddav::SyncReport report = sync();
  QCOMPARE(report.conflicts, 1);
  // The size is checked before the first line is used. That line must name both values, so that
  // the user can see what was replaced.
  QCOMPARE(report.conflictLines.size(), 1);
  QVERIFY2(report.conflictLines[0].contains(u"Bonn"_s) && report.conflictLines[0].contains(u"Aachen"_s),
           qPrintable(report.conflictLines[0]));
  // The server's value holds on both sides; the local one waits in the log.
  QCOMPARE(value(id, u"CITY"_s), u"Aachen"_s);
  QVERIFY(QString::fromUtf8(m_peer->get(name)).contains(u"Aachen"_s));
  const QList<carddav::LoggedConflict> logged = carddav::loggedConflicts(*m_db);
  QCOMPARE(logged.size(), 1);
  QCOMPARE(logged[0].conflict.local, u"Bonn"_s);
  QCOMPARE(logged[0].conflict.server, u"Aachen"_s);

  // The user takes the local value back; the next sync sends it.
  carddav::keepLocalValue(*m_db, logged[0].id);
  QCOMPARE(value(id, u"CITY"_s), u"Bonn"_s);
  // Taking the value back also closes the entry, so the same conflict is not offered twice.
  QVERIFY(carddav::loggedConflicts(*m_db).isEmpty());
  QCOMPARE(sync().sent, 1);
  QVERIFY(QString::fromUtf8(m_peer->get(name)).contains(u"Bonn"_s));
}

void TestSyncEngine::deletesTravel_data() {
  QTest::addColumn<bool>("local");
  QTest::newRow("deleted here") << true;
  QTest::newRow("deleted on the server") << false;
}

void TestSyncEngine::deletesTravel() {
  QFETCH(bool, local);
  // A second address is left alone, so the counts of 1 below show that the deletion took its own
  // target and nothing else.
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  addAddress(u"Max"_s, u"Meier"_s);
  sync();
  // Read while the SYNC_CARD row is still there; after the deletion has been synced it can no
  // longer be found by the address.
  const QString name = cardOf(id);
  if (local)
    m_db->ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s, {id});
  else
    m_peer->remove(name);
  const carddav::SyncReport report = sync();
  QCOMPARE(report.deleted, 1);
  QCOMPARE(addressCount(), 1);
  QCOMPARE(m_peer->names().size(), 1);
  QVERIFY(m_peer->get(name).isEmpty());
  // The record of the pair must go with the address and the card. The idle sync after it shows
  // that no trace is left that would move something again.
  QCOMPARE(m_db->SelectRows(u"SELECT COUNT(*) FROM SYNC_CARD"_s).value(0).value(0).toInt(), 1);
  QVERIFY(nothingMoved(sync()));
}

void TestSyncEngine::deleteAgainstEditKeepsTheEdit_data() {
  QTest::addColumn<bool>("deletedHere");
  QTest::newRow("deleted here, edited on the server") << true;
  QTest::newRow("deleted on the server, edited here") << false;
}

void TestSyncEngine::deleteAgainstEditKeepsTheEdit() {
  QFETCH(bool, deletedHere);
  // Whichever side deletes, the other changes Köln to Bonn. The edit wins, so one address and one
  // card with Bonn must remain in both rows of data.
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  sync();
  const QString name = cardOf(id);
  if (deletedHere) {
    m_db->ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s, {id});
    QByteArray card = m_peer->get(name);
    card.replace("Köln", "Bonn");
    m_peer->put(name, card);
  } else {
    m_peer->remove(name);
    m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Bonn"_s, id});
  }
  sync();
  QCOMPARE(addressCount(), 1);
  // The id is looked up again because the address may have come back as a new row, in which case
  // the old id finds nothing.
  const qint64 now = idOf(u"Mustermann"_s);
  QCOMPARE(value(now, u"CITY"_s), u"Bonn"_s);
  QCOMPARE(m_peer->names().size(), 1);
  // The peer is asked for whatever card there is, since a card that was deleted and sent again
  // need not have its former name.
  QVERIFY(QString::fromUtf8(m_peer->get(m_peer->names().first())).contains(u"Bonn"_s));
  QVERIFY(nothingMoved(sync()));
}

void TestSyncEngine::unknownPropertiesSurviveALocalEdit() {
  m_peer->put(u"rich-1.vcf"_s, kRichCard);
  QCOMPARE(sync().received, 1);
  const qint64 id = idOf(u"Novak"_s);
  // Without this check a missing address would give id 0, and the update below would change no
  // row.
  QVERIFY(id > 0);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET SURNAME = ? WHERE ADRESSID = ?"_s, {u"Novak-Berg"_s, id});
  QCOMPARE(sync().sent, 1);

  // The server keeps cards in its own spelling (Radicale sorts and unfolds
  // them), so they are compared property by property, by vobject.
  checkOnlyTheNameChanged(m_peer->get(u"rich-1.vcf"_s));
}

// vdirsyncer, another CardDAV client, keeps the address book in a folder of
// card files, as a phone keeps it in its own store.
void TestSyncEngine::aRoundTripThroughAnotherClientLosesNoProperty() {
  const QString vdirsyncer = u"/usr/bin/vdirsyncer"_s;
  // A skip here leaves out this test alone; the others need no vdirsyncer.
  if (!QFile::exists(vdirsyncer)) QSKIP("vdirsyncer is not installed");
  const QString folder = m_dir->filePath(u"phone"_s);
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(QDir().mkpath(m_dir->filePath(u"status"_s)));
  const QString config = m_dir->filePath(u"vdirsyncer.conf"_s);
  {
    // The inner block closes the file, which flushes it to disk before vdirsyncer reads it.
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The four values are put in by a single arg() call, so a percent sign within one of them is
    // not taken for a place marker. The password is not written to the file: vdirsyncer fetches it
    // by running printenv on a variable set for its process. If both sides changed, the server's
    // card wins.
    f.write(u"[general]\nstatus_path = \"%1/\"\n\n[pair book]\na = \"server\"\nb = \"phone\"\n"
            "collections = null\nconflict_resolution = \"a wins\"\n\n[storage server]\ntype = \"carddav\"\n"
            "url = \"%2\"\nusername = \"%3\"\npassword.fetch = [\"command\", \"printenv\", "
            "\"VDIRSYNCER_TEST_PASSWORD\"]\n\n[storage phone]\ntype = \"filesystem\"\npath = \"%4/\"\n"
            "fileext = \".vcf\"\n"_s.arg(m_dir->filePath(u"status"_s), m_server->addressBookUrl().toString(),
                                        m_server->user(), folder)
                .toUtf8());
  }
  const auto runVdirsyncer = [&](const QString& command) {
    // A failed check in this lambda leaves the lambda and not the test, which goes on to its next
    // step with the failure already recorded.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VDIRSYNCER_TEST_PASSWORD"_s, m_server->password());
    p.setProcessEnvironment(env);
    p.start(vdirsyncer, {u"-c"_s, config, command});
    // Answers are supplied in advance and the channel is closed, so a further question meets the
    // end of input instead of waiting for a person.
    p.write("y\ny\n");
    p.closeWriteChannel();
    QVERIFY2(p.waitForFinished(60000) && p.exitCode() == 0, p.readAllStandardError().constData());
  };
  const QString phoneCardFile = folder + u"/rich-1.vcf"_s;
  {
    QFile f(phoneCardFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kRichCard);
  }
  // vdirsyncer has to discover the collections of a pair before it can sync them. The sync after
  // it carries the card from the folder to the server.
  runVdirsyncer(u"discover"_s);
  runVdirsyncer(u"sync"_s);
  QCOMPARE(sync().received, 1);
  const qint64 id = idOf(u"Novak"_s);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET SURNAME = ? WHERE ADRESSID = ?"_s, {u"Novak-Berg"_s, id});
  QCOMPARE(sync().sent, 1);
  // The second run brings the edited card back to the folder, so the card has passed through both
  // clients in both directions.
  runVdirsyncer(u"sync"_s);

  QFile phoneFile(phoneCardFile);
  QVERIFY(phoneFile.open(QIODevice::ReadOnly));
  checkOnlyTheNameChanged(phoneFile.readAll());
}

void TestSyncEngine::aLostRaceIsMergedNotOverwritten() {
  const qint64 id = addAddress(u"Erika"_s, u"Mustermann"_s, u"Köln"_s);
  sync();
  const QString name = cardOf(id);
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE ADRESSID = ?"_s, {u"Bonn"_s, id});
  // Another client writes the card after this sync looked at the server and
  // before it sends: its write must survive, merged with ours.
  bool raced = false;
  // The callback runs within the sync, so at the first message about sending the peer can write
  // its own version. The engine's view of the card is then out of date, and it has to merge Erica
  // with Bonn instead of writing over it.
  const carddav::SyncReport report = sync([&](const QString& what, int, int) {
    // Tied to the wording of the progress text: if "Sending" no longer occurs in it, `raced` stays
    // false and the test fails below.
    if (raced || !what.contains(u"Sending"_s)) return;
    const QByteArray card = m_peer->get(name);
    // Leaves `raced` unset, so the write is tried again at the next message about sending.
    if (card.isEmpty()) return;
    QByteArray changed = card;
    changed.replace("Mustermann;Erika", "Mustermann;Erica");
    m_peer->put(name, changed);
    raced = true;
  });
  // Shows that the other client really wrote during the sync, so a failure below is one of merging
  // and not of timing.
  QVERIFY(raced);
  QCOMPARE(report.conflicts, 0);
  const exchange::AddressRecord server = carddav::recordOfCard(m_peer->get(name));
  QCOMPARE(server.text(exchange::Column::City), u"Bonn"_s);
  QCOMPARE(server.text(exchange::Column::Forename), u"Erica"_s);
  QCOMPARE(value(id, u"FORENAME"_s), u"Erica"_s);
}

void TestSyncEngine::aSyncCutOffChangesNothingAndTheNextConverges() {
  // Five addresses here and one card on the server, so a complete sync leaves six on each side.
  for (int i = 0; i < 5; ++i) addAddress(u"Vorname"_s, u"Name%1"_s.arg(i));
  m_peer->put(u"phone-1.vcf"_s, phoneCard(u"phone-1"_s, u"Schulz"_s, u"Petra"_s));
  // The server goes away while the sync sends.
  int sending = 0;
  try {
    sync([&](const QString& what, int, int) {
      // The count rises only for messages about sending, and the server stops at the third, when
      // the sync is in the midst of its sending.
      if (what.contains(u"Sending"_s) && ++sending == 3) m_server->stop();
    });
    QFAIL("the sync went through although the server had stopped");
  } catch (const SyncError& e) {
    // Kind::Offline sets a lost server apart from a refused login, which has a kind of its own.
    QCOMPARE(e.kind(), SyncError::Kind::Offline);
  }
  // Nothing of it is applied here: the card from the server is not in yet.
  QCOMPARE(addressCount(), 5);
  // Cards may have reached the server without being recorded here. The next sync must recognise
  // them: sent once more as new ones they would bring the total above six.
  QCOMPARE(m_db->SelectRows(u"SELECT COUNT(*) FROM SYNC_CARD"_s).value(0).value(0).toInt(), 0);

  // The server has to return at the same address and with its cards, as the peer and the saved
  // account still use the old address and phone-1 is among the six expected.
  m_server->start();
  sync();
  QCOMPARE(addressCount(), 6);
  QCOMPARE(m_peer->names().size(), 6);
  QVERIFY(nothingMoved(sync()));
}

void TestSyncEngine::wrongPasswordChangesNothing() {
  addAddress(u"Erika"_s, u"Mustermann"_s);
  // Options are built by hand because sync() would supply the right password.
  carddav::SyncOptions options;
  options.password = u"not the password"_s;
  try {
    carddav::runSync(*m_db, options);
    QFAIL("a wrong password was taken");
  } catch (const SyncError& e) {
    QCOMPARE(e.kind(), SyncError::Kind::Login);
    // The message may be shown or logged, so it must not repeat the password that was tried.
    QVERIFY(!e.message().contains(u"not the password"_s));
  }
  QVERIFY(m_peer->names().isEmpty());
  QCOMPARE(m_db->SelectRows(u"SELECT COUNT(*) FROM SYNC_CARD"_s).value(0).value(0).toInt(), 0);
}

void TestSyncEngine::incrementalSyncCostsFewRequests() {
  // Thirty addresses make the limits below telling: one request per card would go far beyond them.
  for (int i = 0; i < 30; ++i) addAddress(u"Vorname"_s, u"Name%1"_s.arg(i));
  sync();
  QCOMPARE(sync().requests, 1);  // one sync-collection that lists nothing
  const QString name = cardOf(idOf(u"Name7"_s));
  QByteArray card = m_peer->get(name);
  // The name is replaced wherever it occurs in the card, so N and FN stay in agreement.
  card.replace("Name7", "Name7b");
  m_peer->put(name, card);
  const carddav::SyncReport down = sync();
  QCOMPARE(down.received, 1);
  // The bound is an upper limit and not an exact count: what matters is that the cost follows the
  // one changed card and not the size of the book.
  QVERIFY2(down.requests <= 3, qPrintable(QString::number(down.requests)));
  m_db->ExecuteDirect(u"UPDATE ADRESS SET CITY = ? WHERE SURNAME = ?"_s, {u"Bonn"_s, u"Name8"_s});
  const carddav::SyncReport up = sync();
  QCOMPARE(up.sent, 1);
  QVERIFY2(up.requests <= 3, qPrintable(QString::number(up.requests)));
}

// Builds a main() with a QCoreApplication, so the tests need no display. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSyncEngine)
#include "tst_syncengine.moc"
