// The address grid scrolled from the first row to the last on the large
// database, against reading the same rows without a grid.

#include <QApplication>
#include <QScrollBar>
#include <QTextStream>
#include <stdexcept>

#include "addressbook.h"
#include "benchmarks.h"
#include "widgets/dbgrid.h"
#include "harness.h"
#include "db/query.h"
#include "data/quorinbrmaindata.h"

namespace bench {

namespace {

QTextStream& progress() {
  static QTextStream err(stderr);
  return err;
}

// The main window's address columns.
const QStringList kAddressColumns = {QStringLiteral("TITLE=80"),    QStringLiteral("FORENAME=88"),
                                     QStringLiteral("SURNAME=128"), QStringLiteral("ADRESSLINE1=112"),
                                     QStringLiteral("POSTCODE=80"), QStringLiteral("CITY=112"),
                                     QStringLiteral("COUNTRY=112")};

enum class Way {
  LastButton,  // the navigator's Last: the dataset moves, the grid follows
  ScrollBar,   // the scroll bar held at its end, as a user dragging it down
};

// Opens the address dataset under a shown grid and goes from its first row to
// its last, until the last row is drawn.
double scrollToLastRow(AddressBook& book, Way way, qint64& rows) {
  widgets::DBGrid grid;
  grid.setColumnList(kAddressColumns);
  grid.setDataSource(book.module().DataSource1);
  grid.resize(900, 420);
  grid.show();
  QApplication::processEvents();
  db::Query& q = book.addresses();
  const double seconds = Harness::seconds([&] {
    q.Open();
    QApplication::processEvents();
    QScrollBar* bar = grid.verticalScrollBar();
    if (way == Way::LastButton) {
      q.Last();
      QApplication::processEvents();
    } else {
      while (q.CanFetchMore()) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
      }
    }
    bar->setValue(bar->maximum());
    grid.repaint();
  });
  rows = q.RowCount();
  q.Close();
  return seconds;
}

}  // namespace

void runGrid(const Context& context, Harness& harness) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    throw std::logic_error("The grid benchmark needs a QApplication.");
  }
  const int byButton = harness.add(QStringLiteral("grid first to last address, Last button"),
                                   QStringLiteral("full fetch alone"), Unit::Seconds, {Goal::AtMost, 1.3});
  const int byBar = harness.add(QStringLiteral("grid first to last address, scroll bar"),
                                QStringLiteral("full fetch alone"), Unit::Seconds, {Goal::AtMost, 1.3});
  AddressBook book(context.clientDir, context.large);
  for (int rep = 0; rep < harness.repetitions(); ++rep) {
    qint64 rows = 0;
    qint64 scrolledRows = 0;
    qint64 fetched = 0;
    const auto fetchAlone = [&] {
      db::Query& q = book.addresses();
      const double seconds = Harness::seconds([&] {
        q.Open();
        q.Last();
        fetched = q.RecordCount();
      });
      q.Close();
      return seconds;
    };
    // The reference first in odd repetitions, last in even ones.
    const double aloneFirst = rep % 2 ? fetchAlone() : 0;
    const double button = scrollToLastRow(book, Way::LastButton, rows);
    const double bar = scrollToLastRow(book, Way::ScrollBar, scrolledRows);
    const double alone = rep % 2 ? aloneFirst : fetchAlone();
    if (rows != fetched || scrolledRows != fetched)
      throw std::runtime_error("The grid did not reach the last row.");
    harness.record(byButton, button, alone);
    harness.record(byBar, bar, alone);
    progress() << QStringLiteral("grid %1: Last button %2 s, scroll bar %3 s, fetch alone %4 s")
                      .arg(rep + 1)
                      .arg(button)
                      .arg(bar)
                      .arg(alone)
               << Qt::endl;
  }
}

}  // namespace bench
