// Sync with a CardDAV server of the run's own: what a first sync of many
// cards costs against an import of the same cards, what one changed card
// costs among many against an address book of one, and how much memory the
// first sync takes.

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <memory>
#include <stdexcept>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "data/schemaupgrade.h"
#include "databasegenerator.h"
#include "db/connection.h"
#include "exchange/exporter.h"
#include "exchange/importjob.h"
#include "harness.h"
#include "radicaleserver.h"
#include "residentmemory.h"
#include "sync/syncengine.h"
#include "sync/syncstore.h"

namespace bench {

namespace {

constexpr int kSyncCards = 10000;
constexpr double kSyncBudget = 50.0 * 1024 * 1024;

// Goes to stderr because the memory probe's stdout carries its result. The stream buffers, so
// callers flush after each message.
QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// The first `count` addresses of the large database, one vCard each.
QList<QByteArray> cardsOf(const Context& context, int count) {
  db::Connection c;
  configureConnection(c, context.clientLibrary, context.large, false);
  c.Connect();
  data::upgradeSchema(c);  // as the program opens it: the extras come with each card
  // Ordered by key, so the same addresses come first in every run; a smaller database simply
  // yields fewer cards.
  QList<qint64> ids;
  for (const QVariantList& row :
       c.SelectRows(QStringLiteral("SELECT FIRST %1 ADRESSID FROM ADRESS ORDER BY ADRESSID").arg(count)))
    ids << row.value(0).toLongLong();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // Written to its end, so that what it holds back reaches the buffer.
    exchange::Exporter exporter(c, buffer, exchange::Format::VCard3, ids);
    while (exporter.step(1000)) {
    }
  }
  // A BEGIN:VCARD line starts a new entry and the lines after it are added to the last one.
  // split() took the newline away, so it is put back.
  QList<QByteArray> cards;
  for (const QByteArray& part : buffer.data().split('\n')) {
    if (part.startsWith("BEGIN:VCARD")) cards << QByteArray();
    if (!cards.isEmpty()) cards.last() += part + '\n';
  }
  return cards;
}

// Puts cards straight into the server's storage, as if a phone had sent them
// long ago: uploading 10,000 cards one by one would time the server, not us.
void fillBook(const testsupport::RadicaleServer& server, const QString& book, const QList<QByteArray>& cards) {
  const QString folder =
      QDir(server.storageFolder()).filePath(QStringLiteral("collection-root/%1/%2").arg(server.user(), book));
  // Radicale keeps a book as a folder of card files, and the tag in .Radicale.props marks that
  // folder as an address book. The folder has to exist first, since QFile creates none.
  QDir().mkpath(folder);
  QFile props(folder + QStringLiteral("/.Radicale.props"));
  if (!props.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the book's properties");
  props.write(R"({"D:displayname": "Bench", "tag": "VADDRESSBOOK"})");
  for (qsizetype i = 0; i < cards.size(); ++i) {
    // The file name is the card's name on the server too; incrementalSync asks for card-17.vcf and
    // card-0.vcf by it.
    QFile f(folder + QStringLiteral("/card-%1.vcf").arg(i));
    if (!f.open(QIODevice::WriteOnly) || f.write(cards[i]) != cards[i].size())
      throw std::runtime_error("cannot write a card into the server's storage");
  }
}

QUrl bookUrl(const testsupport::RadicaleServer& server, const QString& book) {
  // Has to name the same user and book as the folder that fillBook writes.
  QUrl url = server.baseUrl();
  url.setPath(QStringLiteral("/%1/%2/").arg(server.user(), book));
  return url;
}

// An empty database of the program's schema with the account set up.
QString emptySyncDatabase(const Context& context, const QString& name, const QUrl& book,
                          const testsupport::RadicaleServer& server) {
  const QString path = QDir(context.workDir).filePath(name);
  QFile::remove(path);
  DatabaseGenerator(context.clientLibrary).generate(path, 0, 0);
  db::Connection c;
  configureConnection(c, context.clientLibrary, path, false);
  c.Connect();
  data::upgradeSchema(c);
  // No password is set here; syncOnce hands it over with each sync.
  carddav::SyncAccount account;
  account.serverUrl = server.baseUrl();
  account.user = server.user();
  account.addressBook = book;
  carddav::saveSyncAccount(c, account);
  return path;
}

QString copyOf(const QString& from, const QString& to) {
  // QFile::copy refuses to overwrite, so an earlier copy goes first. It also takes over the
  // source's permissions, hence the explicit ones below: a sync has to write to the copy.
  QFile::remove(to);
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy a database");
  QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  return to;
}

carddav::SyncReport syncOnce(const Context& context, const QString& database, const QString& password) {
  db::Connection c;
  configureConnection(c, context.clientLibrary, database, false);
  c.Connect();
  carddav::SyncOptions options;
  options.password = password;
  options.timeoutMs = 600000;  // the untimed first look of a cold server
  if (qEnvironmentVariableIsSet("BRISVANE_BENCH_BATCH")) options.batch = qEnvironmentVariableIntValue("BRISVANE_BENCH_BATCH");
  if (qEnvironmentVariableIsSet("BRISVANE_BENCH_TRACE")) {
    // The callback runs after this block has ended, so it shares ownership of the timer instead of
    // referring to a local one.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    options.progress = [timer](const QString& what, int done, int total) {
      progress() << timer->elapsed() << " ms " << what << ' ' << done << '/' << total << '\n';
      progress().flush();
    };
  }
  return carddav::runSync(c, options);
}

// What the measurements share. emptyDatabase is a template that is only ever copied, because a
// database that has synced once would no longer receive every card. The server lives as long as
// the fixture does.
struct SyncFixture {
  testsupport::RadicaleServer server;
  QString emptyDatabase;
  QString cardsFile;
  int cards = 0;  // fewer than 10,000 where the database has fewer
};

std::unique_ptr<SyncFixture> fixture(const Context& context, int count) {
  auto f = std::make_unique<SyncFixture>();
  const QList<QByteArray> cards = cardsOf(context, count);
  // The number really exported, not the one asked for; firstSync checks both sides against it.
  f->cards = int(cards.size());
  fillBook(f->server, QStringLiteral("bench"), cards);
  f->cardsFile = QDir(context.workDir).filePath(QStringLiteral("sync-cards.vcf"));
  QFile file(f->cardsFile);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the cards file");
  for (const QByteArray& card : cards) file.write(card);
  f->emptyDatabase =
      emptySyncDatabase(context, QStringLiteral("sync-empty.fdb"), bookUrl(f->server, QStringLiteral("bench")),
                        f->server);
  // Radicale reads, indexes and caches the cards the first time a sync asks
  // for them; the figures time the sync, not the server's first look at its
  // files, so one sync goes first, untimed.
  const QString warm = copyOf(f->emptyDatabase, QDir(context.workDir).filePath(QStringLiteral("sync-warm.fdb")));
  syncOnce(context, warm, f->server.password());
  QFile::remove(warm);
  return f;
}

}  // namespace

namespace {

// Times a sync into one empty copy against an import into another and records cards per second.
// The second row takes the waiting off the sync's time; the import talks to no server, so its rate
// is the same in both.
void firstSync(const Context& context, Harness& harness, SyncFixture& fixture) {
  SyncFixture* f = &fixture;
  const int row = harness.add(QStringLiteral("first sync of 10,000 cards into an empty database"),
                              QStringLiteral("--import of the same cards from a file"), Unit::RowsPerSecond,
                              {Goal::AtLeast, 0.3});
  // The same without the time spent waiting for Radicale's answers: what the
  // program itself costs, which is what it can change.
  const int own = harness.add(QStringLiteral("the same, the program's own time (waiting for the server left out)"),
                              QStringLiteral("--import of the same cards from a file"), Unit::RowsPerSecond,
                              {Goal::AtLeast, 0.3});
  const QDir work(context.workDir);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    // Fresh copies each round: a database from the round before already holds the cards, and
    // nothing would be left to receive.
    const QString a = copyOf(f->emptyDatabase, work.filePath(QStringLiteral("sync-a.fdb")));
    const QString b = copyOf(f->emptyDatabase, work.filePath(QStringLiteral("sync-b.fdb")));
    int received = 0;
    int imported = 0;
    double waited = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep,
        [&] {
          return Harness::seconds([&] {
            const carddav::SyncReport report = syncOnce(context, a, f->server.password());
            received = report.received;
            waited = report.waitedSeconds;
          });
        },
        [&] {
          db::Connection c;
          configureConnection(c, context.clientLibrary, b, false);
          c.Connect();
          // Opening the file counts as part of the import; the connection was made before.
          return Harness::seconds([&] {
            const std::unique_ptr<exchange::ImportFile> file = exchange::ImportFile::open(f->cardsFile);
            exchange::ImportJob job(c, *file, exchange::OverlongValues::Skip);
            while (job.step(1000)) {
            }
            imported = job.report().addressesAdded;
          });
        });
    // A rate over missing cards would compare unlike work, so a shortfall on either side ends the
    // run.
    if (received != f->cards || imported != f->cards)
      throw std::runtime_error("The first sync or the import did not take every card.");
    // For example, 10,000 cards in 20 s, 5 s of them waiting, are 500 cards/s here and about 667
    // in the row below.
    harness.record(row, received / figure, imported / reference);
    harness.record(own, received / (figure - waited), imported / reference);
    progress() << "sync " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(work.filePath(QStringLiteral("sync-a.fdb")));
  QFile::remove(work.filePath(QStringLiteral("sync-b.fdb")));
}

// Shows whether the cost of one changed card grows with the size of the address book. Unlike in
// firstSync, both databases are kept through the repetitions, since each round needs one that is
// up to date apart from that single change.
void incrementalSync(const Context& context, Harness& harness, SyncFixture& fixture) {
  SyncFixture* f = &fixture;
  const int row = harness.add(QStringLiteral("incremental sync, 1 card changed among 10,000"),
                              QStringLiteral("sync of a 1-card address book, 1 card changed"), Unit::Seconds,
                              {Goal::AtMost, 2.0});
  const int own = harness.add(QStringLiteral("the same, the program's own time (waiting for the server left out)"),
                              QStringLiteral("the same for the 1-card address book"), Unit::Seconds,
                              {Goal::AtMost, 2.0});
  const int requests = harness.add(QStringLiteral("HTTP requests of that incremental sync"),
                                   QStringLiteral("3 requests"), Unit::Count, {Goal::AtMost, 1.0});
  const QList<QByteArray> one = cardsOf(context, 1);
  fillBook(f->server, QStringLiteral("one"), one);
  const QDir work(context.workDir);
  const QString large = copyOf(f->emptyDatabase, work.filePath(QStringLiteral("sync-large.fdb")));
  const QString small = emptySyncDatabase(context, QStringLiteral("sync-one.fdb"),
                                          bookUrl(f->server, QStringLiteral("one")), f->server);
  // Untimed first syncs: without them the first round would fetch the whole book instead of one
  // card.
  syncOnce(context, large, f->server.password());
  syncOnce(context, small, f->server.password());
  testsupport::CardDavPeer largePeer(bookUrl(f->server, QStringLiteral("bench")), f->server.user(),
                                     f->server.password());
  testsupport::CardDavPeer smallPeer(bookUrl(f->server, QStringLiteral("one")), f->server.user(),
                                     f->server.password());
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    // Another client changes one card before each sync.
    const auto change = [rep](testsupport::CardDavPeer& peer, const QString& name) {
      QByteArray card = peer.get(name);
      // The new note goes in before the old one comes out, as removing text first would leave
      // `end` pointing too far. In round 2 the card briefly holds "changed 1" and "changed 2",
      // then only the latter, so it does not grow from round to round.
      const qsizetype end = card.indexOf("END:VCARD");
      card.insert(end, "NOTE:changed " + QByteArray::number(rep) + "\r\n");
      if (rep > 0) card.replace("NOTE:changed " + QByteArray::number(rep - 1) + "\r\n", "");
      peer.put(name, card);
    };
    int sent = 0;
    double largeWaited = 0;
    double smallWaited = 0;
    const auto [figure, reference] = Harness::interleaved(
        rep,
        [&] {
          // Outside the timer, so the other client's work is not counted. The name needs a book of
          // at least 18 cards, as fillBook numbers from 0.
          change(largePeer, QStringLiteral("card-17.vcf"));
          carddav::SyncReport report;
          const double s = Harness::seconds([&] { report = syncOnce(context, large, f->server.password()); });
          sent = report.requests;
          largeWaited = report.waitedSeconds;
          return s;
        },
        [&] {
          change(smallPeer, QStringLiteral("card-0.vcf"));
          carddav::SyncReport report;
          const double s = Harness::seconds([&] { report = syncOnce(context, small, f->server.password()); });
          smallWaited = report.waitedSeconds;
          return s;
        });
    harness.record(row, figure, reference);
    harness.record(own, figure - largeWaited, reference - smallWaited);
    // The reference is the fixed number 3, so four requests would come to 1.33 against a goal of
    // at most 1.0.
    harness.record(requests, sent, 3);
    progress() << "sync incremental " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(large);
  QFile::remove(small);
}

// Runs each sync in a child process, because this one has already run other syncs and memory kept
// from them could hide the growth. The child is started with --probe and prints one number, the
// growth in bytes.
void syncMemory(const Context& context, Harness& harness, SyncFixture& fixture) {
  SyncFixture* f = &fixture;
  const int row = harness.add(QStringLiteral("first sync of 10,000 cards: peak resident growth"),
                              QStringLiteral("budget: 50 MiB"), Unit::Bytes, {Goal::AtMost, 1.0});
  const QString database = QDir(context.workDir).filePath(QStringLiteral("sync-memory.fdb"));
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    copyOf(f->emptyDatabase, database);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRISVANE_SYNC_PASSWORD"), f->server.password());
    p.setProcessEnvironment(env);
    // Messages pass straight through to our stderr, which leaves the child's stdout to the number
    // alone.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(context.self, {QStringLiteral("--probe"), QStringLiteral("sync-memory"), database});
    // -1 waits without a limit; a child that did not start, crashed or returned non-zero ends the
    // run.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      throw std::runtime_error("The probe sync-memory failed.");
    harness.record(row, QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(), kSyncBudget);
    progress() << "sync memory " << rep + 1 << '/' << harness.repetitions() << '\n';
    progress().flush();
  }
  QFile::remove(database);
}

}  // namespace

// Checks for Radicale before anything is built, then runs the measurements on one fixture. The
// notes incrementalSync leaves on the server add no card, so a later first sync still receives the
// same number.
void runSync(const Context& context, Harness& harness, bool memory, int cards) {
  if (!testsupport::RadicaleServer::available()) throw std::runtime_error("Radicale is not installed.");
  const std::unique_ptr<SyncFixture> f = fixture(context, cards);
  firstSync(context, harness, *f);
  incrementalSync(context, harness, *f);
  if (memory) syncMemory(context, harness, *f);
}

// The child's side of syncMemory. The peak is reset only after connecting, so the connection's own
// memory is in the starting figure and not in the growth. From 40 MiB to a peak of 70 MiB it
// prints 31457280.
int syncMemoryProbe(const QString& database, const Context& context) {
  db::Connection c;
  configureConnection(c, context.clientLibrary, database, false);
  c.Connect();
  carddav::SyncOptions options;
  options.password = qEnvironmentVariable("BRISVANE_SYNC_PASSWORD");
  resetPeakResident();
  const qint64 before = peakResidentBytes();
  const carddav::SyncReport report = carddav::runSync(c, options);
  const qint64 peak = peakResidentBytes();
  // A sync that received nothing would look cheap, so it fails instead of printing a figure.
  if (report.received < 1) return 1;
  QTextStream(stdout) << (peak - before) << '\n';
  return 0;
}

}  // namespace bench
