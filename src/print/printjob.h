#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "print/envelope.h"
#include "print/labelsheet.h"

namespace print {

enum class Layout { List, Labels, Envelope };

// A column of the address grid as it is shown: its field, its caption, and
// its share of the grid's width.
struct ListColumn {
  QString field;  // ADRESS column name, e.g. "CITY"
  QString caption;
  double width = 1;
};

// Everything that decides how addresses are printed.
struct PrintJob {
  Layout layout = Layout::List;

  // List: the grid's visible columns in their order; the contacts either
  // below each address or in a last column of their own.
  QList<ListColumn> columns;
  bool contactsInColumn = false;
  QString title;  // the page header, with `date`
  QDate date;

  // Labels: the sheet and the label to start at on the first sheet (1-based,
  // row by row), for a sheet already partly used.
  LabelSheet sheet;
  int startLabel = 1;

  // Envelopes: the format and, when `senderLine` is set, the sender's line.
  Envelope envelope;
  bool senderLine = false;
  QString sender;

  // The sender's country: an address in it shows no country line.
  QString senderCountry;
};

}  // namespace print
