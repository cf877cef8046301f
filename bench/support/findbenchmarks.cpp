// Find and sort as the window runs them: a "starts with" search to its first
// screen, the first screen sorted by SURNAME, a slow "contains" search that the
// next keystroke cancels, and how the event loop fares while such a search
// runs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "addressbook.h"
#include "data/addressfilter.h"
#include "benchmarks.h"
#include "harness.h"
#include "db/offthreadrunner.h"
#include "data/phoneindex.h"
#include "db/query.h"
#include "data/quorinbrmaindata.h"

namespace bench {

namespace {

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// A text no address holds: a "contains" search for it reads the whole table.
const QString kNowhere = QStringLiteral("qxqz");

double meanSeconds(const std::function<void(int)>& action) {
  QElapsedTimer timer;
  timer.start();
  int n = 0;
  while (n < 3 || (timer.nsecsElapsed() < 333'000'000 && n < 10'000)) action(n++);
  return static_cast<double>(timer.nsecsElapsed()) / 1e9 / n;
}

struct FindBook {
  FindBook(const Context& context, const QString& database) : book(context.clientDir, database) {
    book.addresses().Open();
    book.contacts().Open();
    runner = std::make_unique<db::OffThreadRunner>(book.connection());
    book.addresses().setRefreshRunner([this](const std::function<void()>& work) { runner->run(work); });
  }
  ~FindBook() { book.addresses().setRefreshRunner({}); }
  AddressBook book;
  std::unique_ptr<db::OffThreadRunner> runner;
};

// Reads the values of the first rows up to a screen of 50, as the grid does.
void readFirstScreen(db::Query& q) {
  for (int row = 0; row < 50; ++row) {
    if (row >= q.RowCount() && q.CanFetchMore()) q.FetchMore(50 - row);
    if (row >= q.RowCount()) break;
    for (int f = 0; f < q.FieldCount(); ++f) q.FieldValueAt(row, f);
  }
}

void apply(db::Query& q, const QString& text, data::MatchMode mode, const QString& order) {
  data::applyAddressFilter(
      q,
      data::addressFilter(text, mode, order.isEmpty() ? data::FoundOrder::ByMatch : data::FoundOrder::Chosen,
                          *q.Connection()));
  q.setOrder(order);
  q.Requery();
}

// One keystroke of a "starts with" search: the search for the text so far,
// alternating between two texts so that each is a new search.
double startsWithSearch(const Context& context, const QString& database) {
  FindBook f(context, database);
  db::Query& q = f.book.addresses();
  return meanSeconds([&](int i) {
    apply(q, i % 2 ? QStringLiteral("mül") : QStringLiteral("müll"), data::MatchMode::StartsWith, {});
    readFirstScreen(q);
    if (q.RowCount() == 0) throw std::runtime_error("The search found no Müller.");
  });
}

// One keystroke of a several-word search ("anna beck", "anna becke" in
// turn), or of a phone number written nationally, each word or the number
// matched as the window matches them. The phone index is brought up to date
// first, untimed, as the window does before its first number.
double wordsSearch(const Context& context, const QString& database, bool phone) {
  FindBook f(context, database);
  db::Query& q = f.book.addresses();
  if (phone) data::catchUpPhoneIndex(f.book.connection());
  const QString a = phone ? QStringLiteral("0151 3") : QStringLiteral("anna beck");
  const QString b = phone ? QStringLiteral("0151 33") : QStringLiteral("anna becke");
  return meanSeconds([&](int i) {
    apply(q, i % 2 ? a : b, data::MatchMode::StartsWith, {});
    readFirstScreen(q);
    if (q.RowCount() == 0) throw std::runtime_error("The search found nobody.");
  });
}

double firstScreen(const Context& context, const QString& database, bool sorted) {
  FindBook f(context, database);
  db::Query& q = f.book.addresses();
  const QString order =
      sorted ? data::linguisticOrder(QStringLiteral("SURNAME"), true, Qt::AscendingOrder) : QString();
  return meanSeconds([&](int) {
    apply(q, {}, data::MatchMode::StartsWith, order);
    readFirstScreen(q);
  });
}

// The seconds from the cancel (the next keystroke) until the cancelled search
// has given the window back, so the next search can start.
double cancelledSearch(const Context& context, const QString& database) {
  FindBook f(context, database);
  db::Query& q = f.book.addresses();
  data::applyAddressFilter(q, data::addressFilter(kNowhere, data::MatchMode::Contains));
  double total = 0;
  const int n = 5;
  for (int i = 0; i < n; ++i) {
    QElapsedTimer sinceCancel;
    QTimer::singleShot(30, f.runner.get(), [&] {
      sinceCancel.start();
      f.runner->cancel();
    });
    bool cancelled = false;
    try {
      q.Requery();
    } catch (const db::OperationCancelled&) {
      cancelled = true;
    }
    // On a small table the search may end before the cancel: nothing to wait for.
    if (cancelled) total += static_cast<double>(sinceCancel.nsecsElapsed()) / 1e9;
    QCoreApplication::processEvents();
  }
  return total / n;
}

double eventLoopRoundTrip() {
  return meanSeconds([](int) {
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  });
}

// The longest gap between two ticks of a 5 ms timer for `seconds`, with a long
// "contains" search running meanwhile or not.
double longestTickGap(const Context& context, const QString& database, bool searching, double seconds) {
  FindBook f(context, database);
  db::Query& q = f.book.addresses();
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  clock.start();
  tick.start();
  QElapsedTimer running;
  running.start();
  while (running.nsecsElapsed() < static_cast<qint64>(seconds * 1e9)) {
    if (searching) {
      data::applyAddressFilter(q, data::addressFilter(kNowhere, data::MatchMode::Contains));
      QTimer::singleShot(static_cast<int>(seconds * 1000), f.runner.get(), [&] { f.runner->cancel(); });
      try {
        q.Requery();
      } catch (const db::OperationCancelled&) {
      }
    } else {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  return static_cast<double>(longest) / 1e9;
}

}  // namespace

void runFindAndSort(const QString& name, const Context& context, Harness& harness) {
  if (name == QLatin1String("find")) {
    const int row = harness.add(QStringLiteral("\"starts with\" keystroke to first screen, large"),
                                QStringLiteral("demo"), Unit::Seconds, {Goal::AtMost, 1.5});
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      const auto [large, demo] = Harness::interleaved(
          rep, [&] { return startsWithSearch(context, context.large); },
          [&] { return startsWithSearch(context, context.demo); });
      harness.record(row, large, demo);
      progress()
          << QStringLiteral("find %1: large %2 ms, demo %3 ms").arg(rep + 1).arg(large * 1e3).arg(demo * 1e3)
          << Qt::endl;
    }
  } else if (name == QLatin1String("find-words") || name == QLatin1String("find-phone")) {
    const bool phone = name == QLatin1String("find-phone");
    const int row =
        harness.add(phone ? QStringLiteral("phone number keystroke (\"0151 3\") to first screen, large")
                          : QStringLiteral("two-word keystroke (\"anna beck\") to first screen, large"),
                    QStringLiteral("demo"), Unit::Seconds, {Goal::AtMost, 1.5});
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      const auto [large, demo] = Harness::interleaved(
          rep, [&] { return wordsSearch(context, context.large, phone); },
          [&] { return wordsSearch(context, context.demo, phone); });
      harness.record(row, large, demo);
      progress() << QStringLiteral("%1 %2: large %3 ms, demo %4 ms")
                        .arg(name)
                        .arg(rep + 1)
                        .arg(large * 1e3)
                        .arg(demo * 1e3)
                 << Qt::endl;
    }
  } else if (name == QLatin1String("sort")) {
    const int row = harness.add(QStringLiteral("first screen sorted by SURNAME, large"),
                                QStringLiteral("unsorted, large"), Unit::Seconds, {Goal::AtMost, 2.0});
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      const auto [sorted, unsorted] = Harness::interleaved(
          rep, [&] { return firstScreen(context, context.large, true); },
          [&] { return firstScreen(context, context.large, false); });
      harness.record(row, sorted, unsorted);
      progress() << QStringLiteral("sort %1: sorted %2 ms, unsorted %3 ms")
                        .arg(rep + 1)
                        .arg(sorted * 1e3)
                        .arg(unsorted * 1e3)
                 << Qt::endl;
    }
  } else if (name == QLatin1String("cancel")) {
    // The goal is absolute (50 ms); the round trip is printed beside it.
    const int row = harness.add(QStringLiteral("\"contains\" search cancelled by the next keystroke, large"),
                                QStringLiteral("budget of 50 ms"), Unit::Seconds, {Goal::AtMost, 1.0});
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      const double cancel = cancelledSearch(context, context.large);
      harness.record(row, cancel, 0.050);
      progress() << QStringLiteral("cancel %1: %2 ms (one event-loop round trip on the demo: %3 us)")
                        .arg(rep + 1)
                        .arg(cancel * 1e3)
                        .arg(eventLoopRoundTrip() * 1e6)
                 << Qt::endl;
    }
  } else if (name == QLatin1String("latency")) {
    const int row = harness.add(QStringLiteral("longest timer gap while a \"contains\" search runs, large"),
                                QStringLiteral("no search"), Unit::Seconds, {Goal::AtMost, 3.0});
    for (int rep = 0; rep < harness.repetitions(); ++rep) {
      const auto [busy, idle] = Harness::interleaved(
          rep, [&] { return longestTickGap(context, context.large, true, 0.5); },
          [&] { return longestTickGap(context, context.large, false, 0.5); });
      harness.record(row, busy, idle);
      progress() << QStringLiteral("latency %1: searching %2 ms, idle %3 ms")
                        .arg(rep + 1)
                        .arg(busy * 1e3)
                        .arg(idle * 1e3)
                 << Qt::endl;
    }
  } else {
    throw std::invalid_argument("No find benchmark " + name.toStdString());
  }
}

}  // namespace bench
