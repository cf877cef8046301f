// The program as a user meets it, on the large database against the demo
// database the program makes on its first start: the start until the first
// screen shows data, a post of the last address, a post of one of its
// contacts, a new address, one step from address to address, and the memory
// the contacts take at their peak.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "addressbook.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "widgets/dbgrid.h"
#include "platform/errorbox.h"
#include "db/field.h"
#include "harness.h"
#include "platform/messagesink.h"
#include "app/programstart.h"
#include "db/query.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "rawfetch.h"
#include "residentmemory.h"
#include "timedprobe.h"

namespace bench {

namespace {

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// Repeats `action` at least three times and until a third of a second has
// passed (at most 10,000 times); returns the mean seconds of one. The same rule on
// both sides of a ratio keeps it fair while a fast action is not judged by
// one timer reading.
double meanSeconds(const std::function<void(int)>& action) {
  QElapsedTimer timer;
  timer.start();
  int n = 0;
  while (n < 3 || (timer.nsecsElapsed() < 333'000'000 && n < 10'000)) action(n++);
  return static_cast<double>(timer.nsecsElapsed()) / 1e9 / n;
}

// The data module over `database` with both datasets open, as the window's
// creation leaves them.
struct OpenBook {
  OpenBook(const Context& context, const QString& database) : book(context.clientDir, database) {
    book.addresses().Open();
    book.contacts().Open();
  }
  AddressBook book;
};

void expect(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// Edits ADRESSLINE2 of the last address (reached by Last, not timed) and posts;
// the data module's refresh after the post is part of it.
double postLastAddress(const Context& context, const QString& database) {
  OpenBook open(context, database);
  db::Query& q = open.book.addresses();
  TQuorinBRDataModule& m = open.book.module();
  q.Last();
  const qint64 key = m.ZQuery1ADRESSID->AsLargeInt();
  const QVariant original = m.ZQuery1ADRESSLINE2->Value();
  const double seconds = meanSeconds([&](int i) {
    q.Edit();
    m.ZQuery1ADRESSLINE2->setValue(i % 2 ? QStringLiteral("Hinterhaus")
                                         : QStringLiteral("Gartenhaus, 2. OG"));
    q.Post();
  });
  expect(m.ZQuery1ADRESSID->AsLargeInt() == key, "The post of the last address lost its row.");
  q.Edit();
  m.ZQuery1ADRESSLINE2->setValue(original);
  q.Post();
  return seconds;
}

// Edits CONTENT2 of the first contact of the last address and posts.
double postContactOfLastAddress(const Context& context, const QString& database) {
  OpenBook open(context, database);
  TQuorinBRDataModule& m = open.book.module();
  open.book.addresses().Last();
  db::Query& contacts = open.book.contacts();
  // An address without contacts (some of the demo's) first gets one, as a
  // user would add it; it goes again afterwards.
  const bool added = contacts.IsEmpty();
  if (added) {
    contacts.Insert();
    m.ZQuery2TITLE->setValue(QStringLiteral("Email"));
    m.ZQuery2CONTENT1->setValue(QStringLiteral("jörg.neumann@example.de"));
    contacts.Post();
  }
  contacts.First();
  expect(!contacts.IsEmpty(), "The last address has no contact to edit.");
  const qint64 key = m.ZQuery2CONTACTID->AsLargeInt();
  const QVariant original = m.ZQuery2CONTENT2->Value();
  const double seconds = meanSeconds([&](int i) {
    contacts.Edit();
    m.ZQuery2CONTENT2->setValue(i % 2 ? QStringLiteral("privat") : QStringLiteral("dienstlich"));
    contacts.Post();
  });
  expect(m.ZQuery2CONTACTID->AsLargeInt() == key, "The post of a contact lost its row.");
  if (added) {
    open.book.connection().ExecuteDirect(QStringLiteral("DELETE FROM CONTACT WHERE CONTACTID = ?"), {key});
  } else {
    contacts.Edit();
    m.ZQuery2CONTENT2->setValue(original);
    contacts.Post();
  }
  return seconds;
}

// Inserts an address at the first row, as the navigator's Insert there does,
// and posts; the new row must be current with the key its trigger drew. The
// new addresses are removed afterwards, so the database stays as generated.
double insertAddress(const Context& context, const QString& database) {
  OpenBook open(context, database);
  db::Query& q = open.book.addresses();
  TQuorinBRDataModule& m = open.book.module();
  QVariantList keys;
  const double seconds = meanSeconds([&](int i) {
    q.Insert();
    m.ZQuery1FORENAME->setValue(QStringLiteral("Jörg"));
    m.ZQuery1SURNAME->setValue(QStringLiteral("Neumann %1").arg(i));
    q.Post();
    keys.append(m.ZQuery1ADRESSID->Value());
  });
  for (int i = 0; i < keys.size(); ++i) {
    const QVariantList stored =
        open.book.connection()
            .SelectRows(QStringLiteral("SELECT SURNAME FROM ADRESS WHERE ADRESSID = ?"), {keys[i]})
            .value(0);
    expect(!keys[i].isNull() && stored.value(0).toString() == QStringLiteral("Neumann %1").arg(i),
           "A new address was not current with its key after the post.");
  }
  for (const QVariant& key : keys) {
    open.book.connection().ExecuteDirect(QStringLiteral("DELETE FROM ADRESS WHERE ADRESSID = ?"), {key});
  }
  return seconds;
}

// Steps from the first address on, reading the values of every contact the
// new address shows; returns seconds per step.
double masterStep(const Context& context, const QString& database) {
  OpenBook open(context, database);
  db::Query& addresses = open.book.addresses();
  db::Query& contacts = open.book.contacts();
  TQuorinBRDataModule& m = open.book.module();
  const int content = m.ZQuery2CONTENT1->Index();
  const int owner = m.ZQuery2ADRESSID->Index();
  qint64 shown = 0;
  const double seconds = meanSeconds([&](int) {
    addresses.Next();
    if (addresses.Eof()) addresses.First();
    const QVariant key = m.ZQuery1ADRESSID->Value();
    for (int row = 0; row < contacts.RowCount(); ++row) {
      expect(contacts.FieldValueAt(row, owner) == key, "A step showed another address's contacts.");
      shown += contacts.FieldValueAt(row, content).isNull() ? 0 : 1;
    }
  });
  expect(shown > 0, "No contact was shown while stepping.");
  return seconds;
}

// The whole program's start in a process of its own, over a fresh application
// folder that links the database.
double launch(const Context& context, const QString& database) {
  QTemporaryDir folder;
  expect(folder.isValid(), "No temporary folder.");
  layOutApplicationFolder(folder.path(), context.clientDir, database);
  QByteArray rows;
  const double seconds =
      timedProbe(context, {QStringLiteral("--probe"), QStringLiteral("launch"), folder.path()}, &rows);
  expect(rows.trimmed().toInt() > 0, "The started program showed no address.");
  return seconds;
}

struct PeakResult {
  double rows = 0;
  double growth = 0;
};

PeakResult peakProbe(const Context& context, const QString& database) {
  QByteArray out;
  timedProbe(context, {QStringLiteral("--probe"), QStringLiteral("memory-peak"), database}, &out);
  const QStringList parts = QString::fromUtf8(out).simplified().split(QLatin1Char(' '));
  expect(parts.size() == 2, "The peak memory probe printed no result.");
  return {parts[0].toDouble(), parts[1].toDouble()};
}

// Errors of a probe must not wait for a user.
class ExitingErrorBox : public platform::ErrorBoxSink {
 public:
  platform::ErrorBoxAnswer showErrorBox(const QString& text) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::exit(3);
  }
};

class SilentMessages : public platform::MessageSink {
 public:
  void showMessage(const QString&) override {}
};

// The program's start sequence until the window shows addresses and the event
// loop has nothing left to do; prints the address rows shown.
int launchProbe(const QString& folder) {
  ExitingErrorBox errors;
  platform::setErrorBoxSink(&errors);
  SilentMessages messages;
  platform::setMessageSink(&messages);
  int shown = 0;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&shown] {
    if (shown || !BVFormMain || !BVFormMain->isVisible()) return;
    shown = BVFormMain->DBGrid1->model()->rowCount();
    if (shown) QCoreApplication::exit(0);
  });
  const int status = RunProgram(folder);
  QTextStream(stdout) << shown << '\n';
  return status;
}

}  // namespace

void runLaunch(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("program start to first screen with data, large"),
                              QStringLiteral("demo"), Unit::Seconds, {Goal::AtMost, 1.5});
  launch(context, context.large);  // the file into the system's cache
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const auto [large, demo] = Harness::interleaved(
        rep, [&] { return launch(context, context.large); }, [&] { return launch(context, context.demo); });
    harness.record(row, large, demo);
    progress() << QStringLiteral("program start %1: large %2 s, demo %3 s").arg(rep + 1).arg(large).arg(demo)
               << Qt::endl;
  }
}

void runUserAction(const QString& name, const Context& context, Harness& harness) {
  struct Action {
    QString name, figure;
    double goal;
    double (*measure)(const Context&, const QString&);
  };
  const Action actions[] = {
      {QStringLiteral("post-last"), QStringLiteral("post an edit of the last address after Last, large"), 3.0,
       postLastAddress},
      {QStringLiteral("post-contact"), QStringLiteral("post an edit of a contact of the last address, large"),
       3.0, postContactOfLastAddress},
      {QStringLiteral("insert"), QStringLiteral("insert an address and post, large"), 3.0, insertAddress},
      {QStringLiteral("step"), QStringLiteral("one address step, its contacts shown, large"), 2.0,
       masterStep},
  };
  const auto a =
      std::find_if(std::begin(actions), std::end(actions), [&](const Action& x) { return x.name == name; });
  if (a == std::end(actions)) throw std::invalid_argument("No user action " + name.toStdString());
  const int row = harness.add(a->figure, QStringLiteral("demo"), Unit::Seconds, {Goal::AtMost, a->goal});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const auto [large, demo] = Harness::interleaved(
        rep, [&] { return a->measure(context, context.large); },
        [&] { return a->measure(context, context.demo); });
    harness.record(row, large, demo);
    progress() << QStringLiteral("%1 %2: large %3 ms, demo %4 ms")
                      .arg(name)
                      .arg(rep + 1)
                      .arg(large * 1e3)
                      .arg(demo * 1e3)
               << Qt::endl;
  }
}

void runPeakMemory(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("peak resident growth, open and read all contacts, large"),
                              QStringLiteral("payload"), Unit::BytesPerRow, {Goal::AtMost, 1.3});
  Payload payload;
  {
    AddressBook book(context.clientDir, context.large);
    payload = payloadOf(book.connection(), QStringLiteral("SELECT * FROM CONTACT"));
  }
  const double payloadPerRow = static_cast<double>(payload.bytes) / static_cast<double>(payload.rows);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const PeakResult peak = peakProbe(context, context.large);
    expect(peak.rows == static_cast<double>(payload.rows), "The contact dataset missed contacts.");
    harness.record(row, peak.growth / peak.rows, payloadPerRow);
    progress() << QStringLiteral("peak memory %1: %2 B/row, payload %3 B/row")
                      .arg(rep + 1)
                      .arg(peak.growth / peak.rows, 0, 'f', 1)
                      .arg(payloadPerRow, 0, 'f', 1)
               << Qt::endl;
  }
}

int runProgramProbe(const QString& kind, const QString& argument, const Context& context) {
  if (kind == QLatin1String("launch")) return launchProbe(argument);
  if (kind == QLatin1String("first-start")) return firstStartProbe(argument);
  if (kind == QLatin1String("memory-peak")) {
    AddressBook book(context.clientDir, argument);
    book.addresses().Open();
    // Linked, the dataset reads one address's contacts; unlinked, all of them.
    book.contacts().setMasterSource(nullptr);
    const qint64 before = residentBytes();
    resetPeakResident();
    book.contacts().Open();
    book.contacts().Last();
    const qint64 peak = peakResidentBytes();
    expect(before > 0 && peak > 0, "This system reports no resident memory.");
    QTextStream(stdout) << book.contacts().RowsFetched() << ' ' << (peak - before) << '\n';
    return 0;
  }
  return -1;
}

}  // namespace bench
