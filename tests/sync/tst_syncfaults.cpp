/*
 * Starts the real program as separate processes, disturbs its syncs by killing, overlapping or
 * disconnecting them, and checks that the database and the server agree afterwards. Tests first
 * create their server, then set up the account through the program, and read the results from exit
 * codes, output, SQL queries and the card files in Radicale's storage. The larger tests fill both
 * sides with hundreds of entries, so a sync lasts long enough to be interrupted, and compare the
 * sides as lists of surname and city. A final sync that reports four zeros shows that nothing was
 * left half done.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "appfolder.h"
#include "datamodulestart.h"
#include "db/connection.h"
#include "exchangefiles.h"
#include "radicaleserver.h"
#include "sync/syncstore.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// How long one run of the program may take before it counts as hanging; far
// beyond what a sync of these few hundred cards needs.
constexpr int kRunBound = 180000;

// After a full sync each side holds 300 + 100 = 400 entries. The numbers are tied to other places:
// names are padded to three digits, and the test of local deletes counts on 200 names from
// Local100 to Local299.
constexpr int kLocalAddresses = 300;
constexpr int kServerCards = 100;

struct Run {
  int exitCode = -1;  // -1: crashed, killed or still running at the bound
  QString out;
  // Holds "(hangs)" in place of the program's own text when the run was ended at the bound.
  QString err;
};

// The city is Bonn while the local addresses have Köln, so a search for Köln in the storage counts
// just the cards that a sync has sent.
QByteArray card(const QString& uid, const QString& surname) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nFN:" + surname.toUtf8() +
         "\r\nN:" + surname.toUtf8() + ";;;;\r\nADR;TYPE=WORK:;;;Bonn;;;\r\nEND:VCARD\r\n";
}

// The counts of a run's report line (received, sent, deleted, conflicts),
// whatever the words around them; empty when there is no such line.
QList<int> counts(const QString& out) {
  // Anchored at the start of the output and closed by a full stop and a newline, so a line cut
  // short does not match. "5 received, 3 sent, 0 deleted, 1 conflicts." with its newline gives 5,
  // 3, 0, 1. The words between may not contain digits.
  static const QRegularExpression line(u"^(\\d+) \\D+, (\\d+) \\D+, (\\d+) \\D+, (\\d+) \\D+\\.\n"_s);
  const QRegularExpressionMatch m = line.match(out);
  if (!m.hasMatch()) return {};
  return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

// Takes its list by value, so the caller's own order stays untouched.
QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

// A set drops repeats, so equal sizes mean there were none; an empty list passes.
bool unique(const QStringList& list) { return QSet<QString>(list.cbegin(), list.cend()).size() == list.size(); }

}  // namespace

// The sync broken off, run twice at once, offline, or against a server whose
// certificate no authority vouches for, by the real program as a script runs
// it, against a real Radicale: whatever happened, the next sync leaves the
// database and the server holding the same addresses, each once.
class TestSyncFaults : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void killedMidSyncConverges_data();
  void killedMidSyncConverges();
  void twoSyncsAtOnce();
  void whileASyncRuns_data();
  void whileASyncRuns();
  void selfSignedServer();
  void offlineKeepsLocalEdits();

 private:
  // Returns without waiting, which lets a test kill the program or start a second one. The caller
  // must keep the pointer, since destroying a QProcess kills a process still running.
  std::unique_ptr<QProcess> start(const QStringList& arguments) const;
  static Run finish(QProcess& process);
  Run run(const QStringList& arguments) const;
  std::unique_ptr<db::Connection> open() const;
  void fillBothSides();
  QString bookFolder() const;
  int cardsHolding(const QByteArray& text) const;
  QStringList localAddresses() const;
  QJsonArray serverCards() const;
  QString convergence(int expected = kLocalAddresses + kServerCards) const;

  QTemporaryDir m_templates;
  QString m_empty;
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_database;
  // Made by the tests and not by init(), because one of them needs a server with TLS. start() and
  // the helpers that read the storage need it to be set.
  std::unique_ptr<testsupport::RadicaleServer> m_server;
};

// Opens a new connection on each call. Used as a temporary, it is closed again at the end of the
// statement, so the test does not hold the database while the program works on it.
std::unique_ptr<db::Connection> TestSyncFaults::open() const {
  auto c = std::make_unique<db::Connection>();
  testsupport::configure(*c, m_database, false);
  c->Connect();
  return c;
}

void TestSyncFaults::initTestCase() {
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_empty = testsupport::emptyDatabase(m_templates.path());
}

void TestSyncFaults::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  m_database = m_dir->filePath(u"db.fdb"_s);
  testsupport::copyDatabase(m_empty, m_database);
}

void TestSyncFaults::cleanup() {
  m_server.reset();
  m_dir.reset();
}

std::unique_ptr<QProcess> TestSyncFaults::start(const QStringList& arguments) const {
  // The password travels in the environment and so stays out of the argument list. It is taken
  // from m_server, which must exist by now.
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"BRISVANE_SYNC_PASSWORD"_s, m_server->password());
  // No keyring to ask: the session bus is out of reach.
  env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent"_s);
  p->setProcessEnvironment(env);
  p->start(QStringLiteral(BRISVANE_EXECUTABLE), QStringList{u"--database"_s, m_database} + arguments);
  return p;
}

Run TestSyncFaults::finish(QProcess& process) {
  // After the kill the process is waited for once more, so it is gone before the test goes on with
  // the database.
  if (!process.waitForFinished(kRunBound)) {
    process.kill();
    process.waitForFinished();
    return {-1, QString::fromUtf8(process.readAllStandardOutput()), u"(hangs)"_s};
  }
  // An exit code has a meaning only after a normal exit; a crash is turned into -1, which no test
  // accepts as an ordinary failure.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

Run TestSyncFaults::run(const QStringList& arguments) const {
  const std::unique_ptr<QProcess> p = start(arguments);
  return finish(*p);
}

// Local and server addresses enough for a sync that takes a while, all new
// to the other side, and the account set up.
void TestSyncFaults::fillBothSides() {
  // The loop runs inside Firebird as one statement instead of 300 separate inserts. LPAD turns 7
  // into "007", so the names run from Local000 to Local299, and a prefix such as Local1 picks
  // exactly the hundred from Local100 to Local199.
  open()->ExecuteDirect(
      u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
      "INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES ('Anna', 'Local' || LPAD(:I, 3, '0'), 'Köln'); "
      "I = I + 1; END END"_s.arg(kLocalAddresses));
  testsupport::CardDavPeer peer(m_server->addressBookUrl(), m_server->user(), m_server->password());
  for (int i = 0; i < kServerCards; ++i) {
    const QString n = QString::number(i).rightJustified(3, u'0');
    peer.put(u"server-%1.vcf"_s.arg(n), card(u"server-%1"_s.arg(n), u"Server"_s + n));
  }
  const Run setup =
      run({u"--sync-setup"_s, m_server->addressBookUrl().toString(), u"--sync-user"_s, m_server->user()});
  // A failure here returns from this helper alone, so its callers ask QTest::currentTestFailed()
  // before they go on.
  QVERIFY2(setup.exitCode == 0, qPrintable(setup.err));
}

QString TestSyncFaults::bookFolder() const {
  // Radicale's file storage keeps a collection as a folder below collection-root and the user's
  // name, with a file for each card. Looking there shows the server's state without sending it a
  // request.
  return QDir(m_server->storageFolder()).filePath(u"collection-root/%1/contacts"_s.arg(m_server->user()));
}

// The cards in the server's storage whose text holds `text`.
int TestSyncFaults::cardsHolding(const QByteArray& text) const {
  // Counts files and not occurrences, so a card with the text in both N and FN counts once. A file
  // that vanishes between the listing and the opening, as can happen while a sync deletes cards,
  // is passed over.
  int found = 0;
  const QDir book(bookFolder());
  for (const QString& name : book.entryList({u"*.vcf"_s}, QDir::Files)) {
    QFile f(book.filePath(name));
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) ++found;
  }
  return found;
}

// Each address as surname and city.
QStringList TestSyncFaults::localAddresses() const {
  QStringList names;
  for (const QVariantList& row : open()->SelectRows(u"SELECT SURNAME, CITY FROM ADRESS"_s))
    names << row.value(0).toString() + u'|' + row.value(1).toString();
  return names;
}

// The server's cards as the storage holds them, read by vobject.
QJsonArray TestSyncFaults::serverCards() const {
  // The cards are joined into one text and read by a single run of the script. With no cards the
  // result is empty and Python is not started.
  QByteArray all;
  const QDir book(bookFolder());
  for (const QString& name : book.entryList({u"*.vcf"_s}, QDir::Files)) {
    QFile f(book.filePath(name));
    if (f.open(QIODevice::ReadOnly)) all += f.readAll();
  }
  if (all.isEmpty()) return {};
  return testsupport::readWithPython(u"readvcards.py"_s, all, m_dir->path());
}

// Empty when both sides hold the same addresses, each once; else what differs.
QString TestSyncFaults::convergence(int expected) const {
  // Both sides are reduced to the same form, such as "Local007|Köln". On the server the surname is
  // the first part of N and the city the part of ADR at index 3.
  const QStringList local = localAddresses();
  QStringList server;
  QStringList uids;
  for (const QJsonValue& c : serverCards()) {
    server << c[u"n"_s][0].toString() + u'|' + c[u"adr"_s][3].toString();
    uids << c[u"uid"_s].toString();
  }
  if (local.size() != expected || !unique(local))
    return u"%1 addresses here (%2 distinct), not %3"_s.arg(local.size())
        .arg(QSet<QString>(local.cbegin(), local.cend()).size())
        .arg(expected);
  // UIDs are checked beside the names, as two cards that share a UID would stand for the same
  // contact twice.
  if (server.size() != expected || !unique(server) || !unique(uids))
    return u"%1 cards on the server (%2 distinct names, %3 distinct UIDs), not %4"_s.arg(server.size())
        .arg(QSet<QString>(server.cbegin(), server.cend()).size())
        .arg(QSet<QString>(uids.cbegin(), uids.cend()).size())
        .arg(expected);
  // The database and the storage list their entries in different orders, so both are sorted first.
  // Sizes and repeats have been ruled out above, so a difference here lies in a name or a city.
  if (sorted(local) != sorted(server)) return u"the addresses here and on the server differ"_s;
  return {};
}

void TestSyncFaults::killedMidSyncConverges_data() {
  QTest::addColumn<QString>("change");     // made here after a first sync; none: the first sync is killed
  QTest::addColumn<QByteArray>("marker");  // cards holding it change in number as the sync goes
  QTest::addColumn<int>("markedAtEnd");
  QTest::addColumn<int>("addresses");  // on each side at the end
  // No card holds Köln before the sync and 300 do after it.
  QTest::newRow("first sync") << QString() << "Köln"_ba << kLocalAddresses << kLocalAddresses + kServerCards;
  // Aachen also goes from 0 to 300, but here the cards exist already and are changed, not added,
  // so the total stays at 400.
  QTest::newRow("local edits") << u"UPDATE ADRESS SET CITY = 'Aachen' WHERE SURNAME STARTING WITH 'Local'"_s
                               << "Aachen"_ba << kLocalAddresses << kLocalAddresses + kServerCards;
  // The marker falls instead of rising: the 200 names beginning with Local1 or Local2 go, so cards
  // with "Local" drop from 300 to 100 and each side ends with 400 - 200 = 200.
  QTest::newRow("local deletes")
      << u"DELETE FROM ADRESS WHERE SURNAME STARTING WITH 'Local1' OR SURNAME STARTING WITH 'Local2'"_s
      << "Local"_ba << kLocalAddresses - 200 << kLocalAddresses + kServerCards - 200;
}

void TestSyncFaults::killedMidSyncConverges() {
  QFETCH(QString, change);
  QFETCH(QByteArray, marker);
  QFETCH(int, markedAtEnd);
  QFETCH(int, addresses);
  m_server = std::make_unique<testsupport::RadicaleServer>();
  fillBothSides();
  if (QTest::currentTestFailed()) return;
  // For a row with a change, a complete sync comes first, so that the one killed later carries
  // edits or deletes and not the first exchange.
  if (!change.isEmpty()) {
    const Run r = run({u"--sync"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    open()->ExecuteDirect(change);
  }

  // Killed once the server has taken some of what the sync sends, but not all.
  const int before = cardsHolding(marker);
  const std::unique_ptr<QProcess> first = start({u"--sync"_s});
  // Looks at the storage about every 10 milliseconds and stops once ten cards differ from the
  // start. The absolute value serves both directions: from 0 up to 10, or from 300 down to 290.
  while (!first->waitForFinished(10)) {
    if (std::abs(cardsHolding(marker) - before) >= 10) break;
  }
  // If the loop ended because the program had finished, there was no interruption to test, and the
  // case must fail instead of passing for nothing.
  QVERIFY2(first->state() == QProcess::Running, "the sync ended before it could be killed");
  first->kill();
  QVERIFY(first->waitForFinished(kRunBound));
  // Counted again after the process is dead, since more cards may have arrived before the kill
  // took effect. The number must lie strictly between start and end to prove a sync broken off
  // midway.
  const int held = cardsHolding(marker);
  QVERIFY2(held != before && held != markedAtEnd, qPrintable(QString::number(held)));

  const Run second = run({u"--sync"_s});
  QVERIFY2(second.exitCode == 0, qPrintable(second.err));
  const QString differs = convergence(addresses);
  QVERIFY2(differs.isEmpty(), qPrintable(differs));
  QCOMPARE(cardsHolding(marker), markedAtEnd);
  const Run third = run({u"--sync"_s});
  QVERIFY2(third.exitCode == 0, qPrintable(third.err));
  // Agreement alone is not enough: a third sync that still moved something would show that the
  // second had left its records out of step.
  QCOMPARE(counts(third.out), (QList<int>{0, 0, 0, 0}));
}

void TestSyncFaults::twoSyncsAtOnce() {
  m_server = std::make_unique<testsupport::RadicaleServer>();
  fillBothSides();
  if (QTest::currentTestFailed()) return;

  // Both are started before either is waited for, so that their runs overlap.
  const std::unique_ptr<QProcess> a = start({u"--sync"_s});
  const std::unique_ptr<QProcess> b = start({u"--sync"_s});
  int done = 0;
  for (const Run& r : {finish(*a), finish(*b)}) {
    // Success and an orderly refusal are both accepted, since it is open which process comes
    // first. A crash or a hang gives -1 and fails.
    QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
    if (r.exitCode == 0) {
      ++done;
      continue;
    }
    // The one that came second says why in one line, and stopped before it
    // sent anything.
    QVERIFY2(r.err.startsWith(u"brisvane: Another sync"_s) && r.err.count(u'\n') == 1, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.contains(m_server->password()));
  }
  // Both may succeed when the second begins after the first is done, but two refusals would mean
  // that they had blocked each other.
  QVERIFY(done >= 1);

  const Run after = run({u"--sync"_s});
  QVERIFY2(after.exitCode == 0, qPrintable(after.err));
  const QString differs = convergence();
  QVERIFY2(differs.isEmpty(), qPrintable(differs));
  // The sync before this one may still have had something to do, so the demand for four zeros is
  // made of this run.
  const Run again = run({u"--sync"_s});
  QCOMPARE(counts(again.out), (QList<int>{0, 0, 0, 0}));
}

// A sync holding the database (as the window's would, here one begun by the
// test): a second sync and a change of the account both stop at once, saying
// why, and leave everything as it was.
void TestSyncFaults::whileASyncRuns_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("says");
  QTest::newRow("sync") << QStringList{u"--sync"_s} << u"Another sync of this address book is running"_s;
  // BOOK holds the place of the server's address, which is not known while the rows are built
  // because the test has yet to start its server.
  QTest::newRow("setup") << QStringList{u"--sync-setup"_s, u"BOOK"_s, u"--sync-user"_s, u"anna"_s}
                         << u"A sync of this address book is running"_s;
}

void TestSyncFaults::whileASyncRuns() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, says);
  m_server = std::make_unique<testsupport::RadicaleServer>();
  open()->ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES ('Erika', 'Mustermann', 'Köln')"_s);
  QCOMPARE(run({u"--sync-setup"_s, m_server->addressBookUrl().toString(), u"--sync-user"_s, m_server->user()})
               .exitCode,
           0);
  arguments.replaceInStrings(u"BOOK"_s, m_server->addressBookUrl().toString());
  {
    const std::unique_ptr<db::Connection> holder = open();
    // Constructing the store is what marks the database as being synced, and the mark lasts as
    // long as the object. It is declared after its connection and so is destroyed before it, at
    // the end of this block.
    carddav::SyncStore running(*holder);
    const Run r = run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(u"brisvane: "_s + says) && r.err.count(u'\n') == 1, qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
  }
  // Neither refused command may have sent the address. The sync that follows sends exactly one,
  // which also shows that the account is still in working order and the mark is gone.
  QCOMPARE(cardsHolding("Mustermann"), 0);
  const Run after = run({u"--sync"_s});
  QVERIFY2(after.exitCode == 0, qPrintable(after.err));
  QCOMPARE(counts(after.out), (QList<int>{0, 1, 0, 0}));
}

void TestSyncFaults::selfSignedServer() {
  testsupport::RadicaleServer::Options tls;
  tls.tls = true;
  m_server = std::make_unique<testsupport::RadicaleServer>(tls);
  open()->ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES ('Erika', 'Mustermann', 'Köln')"_s);
  const QStringList setup{u"--sync-setup"_s, m_server->addressBookUrl().toString(), u"--sync-user"_s,
                          m_server->user()};
  const QString fingerprint = m_server->certificateSha256();

  // The refusal has to name the certificate's fingerprint along with the option that accepts it,
  // so the user can compare it and repeat the command.
  const Run refused = run(setup);
  QCOMPARE(refused.exitCode, 1);
  QVERIFY2(refused.err.contains(fingerprint) && refused.err.contains(u"--sync-trust "_s + fingerprint),
           qPrintable(refused.err));
  // A refused setup leaves no account behind.
  QVERIFY(open()->SelectRows(u"SELECT 1 FROM SYNC_ACCOUNT"_s).isEmpty());

  QString wrong = fingerprint;
  // Changes the first two characters to "00", or to "11" when they are "00" already, so the result
  // differs from the real fingerprint in either case.
  wrong.replace(0, 2, fingerprint.startsWith(u"00"_s) ? u"11"_s : u"00"_s);
  const Run wrongTrust = run(setup + QStringList{u"--sync-trust"_s, wrong});
  QCOMPARE(wrongTrust.exitCode, 1);
  // The message must show the fingerprint the server really has, not just the one that was passed
  // in.
  QVERIFY2(wrongTrust.err.contains(fingerprint), qPrintable(wrongTrust.err));
  QVERIFY(open()->SelectRows(u"SELECT 1 FROM SYNC_ACCOUNT"_s).isEmpty());

  const Run trusted = run(setup + QStringList{u"--sync-trust"_s, fingerprint});
  QVERIFY2(trusted.exitCode == 0, qPrintable(trusted.err));
  // Runs without --sync-trust, so the decision made at setup must have been stored with the
  // account.
  const Run sync = run({u"--sync"_s});
  QVERIFY2(sync.exitCode == 0, qPrintable(sync.err));
  QCOMPARE(counts(sync.out), (QList<int>{0, 1, 0, 0}));
  const QJsonArray cards = serverCards();
  QCOMPARE(cards.size(), 1);
  QCOMPARE(cards[0][u"n"_s][0].toString(), u"Mustermann"_s);
}

void TestSyncFaults::offlineKeepsLocalEdits() {
  m_server = std::make_unique<testsupport::RadicaleServer>();
  open()->ExecuteDirect(u"INSERT INTO ADRESS (FORENAME, SURNAME, CITY) VALUES ('Erika', 'Mustermann', 'Köln')"_s);
  QCOMPARE(run({u"--sync-setup"_s, m_server->addressBookUrl().toString(), u"--sync-user"_s, m_server->user()})
               .exitCode,
           0);
  QCOMPARE(run({u"--sync"_s}).exitCode, 0);
  // Needs no WHERE, since the database holds a single address.
  open()->ExecuteDirect(u"UPDATE ADRESS SET SURNAME = 'Musterfrau'"_s);

  m_server->stop();
  const Run offline = run({u"--sync"_s});
  QCOMPARE(offline.exitCode, 1);
  QVERIFY2(offline.err.contains(u"cannot be reached"_s), qPrintable(offline.err));
  QVERIFY(offline.out.isEmpty());
  // Changes waiting to be sent are kept in SYNC_CHANGE. A failed sync must leave them there, or
  // the edit would never reach the server.
  QVERIFY(!open()->SelectRows(u"SELECT 1 FROM SYNC_CHANGE"_s).isEmpty());

  m_server->start();
  const Run back = run({u"--sync"_s});
  QVERIFY2(back.exitCode == 0, qPrintable(back.err));
  // Exactly one card is sent, the waiting edit. The storage must then hold a single card with the
  // new surname, which shows that the existing card was updated and no second one was added.
  QCOMPARE(counts(back.out), (QList<int>{0, 1, 0, 0}));
  const QJsonArray cards = serverCards();
  QCOMPARE(cards.size(), 1);
  QCOMPARE(cards[0][u"n"_s][0].toString(), u"Musterfrau"_s);
}

// As the program under test runs in processes of its own, a main() without a graphical application
// is enough here.
QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_syncfaults.moc"
