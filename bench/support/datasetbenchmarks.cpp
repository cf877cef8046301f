// What a user waits for while working: the first screen of addresses, moving
// from address to address, and a post with its refresh; each on the large
// database against a small one.

#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "datasetmeasures.h"
#include "db/field.h"
#include "harness.h"
#include "db/query.h"

namespace bench {

namespace {

// Times three kinds of work on the address dataset and records each repetition as a pair, the
// large database against a smaller one. The run functions add one row to the harness, then hand
// Harness::interleaved two calls of the same measuring function and record the results in that
// order. The measuring functions each make their own AddressBook, so no cursor or fetched row is
// carried from one measurement to the next. Progress goes to stderr.
QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

}  // namespace

double firstScreen(const Context& context, const QString& database, Closing closing) {
  constexpr int kOpens = 100;
  AddressBook book(context.clientDir, database);
  db::Query& q = book.addresses();
  qint64 cells = 0;
  double total = 0;
  for (int i = 0; i < kOpens; ++i) {
    total += Harness::seconds([&] {
      q.Open();
      for (int row = 0; row < 50 && !q.Eof(); ++row) {
        // Every field of the row is read, so turning stored data into values is part of the time.
        // The count of non-null cells feeds the check after the loop.
        for (int f = 0; f < q.FieldCount(); ++f) cells += q.fieldValue(f).isNull() ? 0 : 1;
        q.Next();
      }
      if (closing == Closing::Timed) q.Close();
    });
    // For Closing::Untimed this is the close that lets the next pass open anew, and it runs after
    // the clock has stopped.
    q.Close();
  }
  if (cells == 0) throw std::runtime_error("The first screen showed nothing.");
  return total / kOpens;
}

namespace {

// Moves the address cursor 10,000 times, reading the contacts each address
// shows (the contact dataset asks the server for them); returns seconds per
// step.
double masterSteps(const Context& context, const QString& database) {
  constexpr int kSteps = 10000;
  AddressBook book(context.clientDir, database);
  db::Query& addresses = book.addresses();
  db::Query& contacts = book.contacts();
  addresses.Open();
  contacts.Open();
  // The addresses stepped over are read beforehand: the step is measured, not
  // the fetch of address rows.
  addresses.MoveBy(kSteps);
  // Back to the first row, so that the steps run over rows already fetched.
  addresses.First();
  qint64 shown = 0;
  const double total = Harness::seconds([&] {
    for (int i = 0; i < kSteps; ++i) {
      addresses.Next();
      // A table with fewer rows than kSteps starts again at its first row, so the division by
      // kSteps holds for any size.
      if (addresses.Eof()) addresses.First();
      const int n = contacts.RowCount();
      for (int row = 0; row < n; ++row) shown += contacts.FieldValueAt(row, 3).toString().size() > 0 ? 1 : 0;
    }
  });
  if (shown == 0) throw std::runtime_error("No contact was shown while stepping.");
  return total / kSteps;
}

}  // namespace

double postAndRefresh(const Context& context, const QString& database) {
  constexpr int kPosts = 20;
  AddressBook book(context.clientDir, database);
  db::Query& q = book.addresses();
  q.Open();
  // Rows count from 0, so 99 is row 100. A table of 43 rows gives 42, its last row.
  q.MoveTo(std::min(99, q.RecordCount() - 1));
  const int row = q.CurrentRow();
  db::Field* line2 = q.FieldByName(QStringLiteral("ADRESSLINE2"));
  const QVariant original = line2->Value();
  const double total = Harness::seconds([&] {
    for (int i = 0; i < kPosts; ++i) {
      q.Edit();
      // The two texts alternate, so each post differs from the one before: i = 0 writes the longer
      // text, i = 1 the shorter.
      line2->setValue(i % 2 ? QStringLiteral("Hinterhaus") : QStringLiteral("Gartenhaus, 2. OG"));
      q.Post();
      if (q.CurrentRow() != row) throw std::runtime_error("The refresh after a post lost the row.");
    }
  });
  // Put back outside the clock, so the next repetition finds the row as it was.
  q.Edit();
  line2->setValue(original);
  q.Post();
  return total / kPosts;
}

void runFirstScreen(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("open + first 50 addresses, large"),
                              QStringLiteral("demo (43 rows)"), Unit::Seconds, {Goal::AtMost, 1.5});
  // The result is dropped: this pass touches the large file once, so that the first repetition
  // does not bear the cold start alone.
  firstScreen(context, context.large, Closing::Timed);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const auto [large, demo] = Harness::interleaved(
        rep, [&] { return firstScreen(context, context.large, Closing::Timed); },
        [&] { return firstScreen(context, context.demo, Closing::Timed); });
    harness.record(row, large, demo);
    // Times are kept in seconds and scaled for printing only, so 0.004 appears as 4 ms.
    progress() << QStringLiteral("first screen %1: large %2 ms, demo %3 ms")
                      .arg(rep + 1)
                      .arg(large * 1e3)
                      .arg(demo * 1e3)
               << Qt::endl;
  }
}

void runMasterStep(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("address step, 2,000,000 contacts"),
                              QStringLiteral("2,000 contacts"), Unit::Seconds, {Goal::AtMost, 2.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const auto [large, small] = Harness::interleaved(
        rep, [&] { return masterSteps(context, context.large); },
        [&] { return masterSteps(context, context.small); });
    harness.record(row, large, small);
    progress() << QStringLiteral("master step %1: large %2 us, small %3 us")
                      .arg(rep + 1)
                      .arg(large * 1e6)
                      .arg(small * 1e6)
               << Qt::endl;
  }
}

void runPostRefresh(const Context& context, Harness& harness) {
  const int row = harness.add(QStringLiteral("post + refresh on row 100, large"), QStringLiteral("demo"),
                              Unit::Seconds, {Goal::AtMost, 3.0});
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    const auto [large, demo] = Harness::interleaved(
        rep, [&] { return postAndRefresh(context, context.large); },
        [&] { return postAndRefresh(context, context.demo); });
    harness.record(row, large, demo);
    progress() << QStringLiteral("post and refresh %1: large %2 ms, demo %3 ms")
                      .arg(rep + 1)
                      .arg(large * 1e3)
                      .arg(demo * 1e3)
               << Qt::endl;
  }
}

}  // namespace bench
