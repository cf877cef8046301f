#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "print/printjob.h"

namespace db {
class Connection;
}

// What the user chose to print and how, kept in the user's settings so that
// the next print starts from the same choices; the command line takes the
// sender's settings from them too.
struct PrintChoices {
  enum class Scope { All, Found, Current };

  Scope scope = Scope::All;
  print::Layout layout = print::Layout::List;
  bool contactsInColumn = false;
  // A preset's name or "custom" for the user's own sheet.
  QString sheet;
  int startLabel = 1;
  QString envelope;
  bool senderLine = false;
  QString sender;
  QString senderCountry;

  // The choices saved last; the defaults on a first run (the first sheet,
  // DL, the sender's country of the system's locale).
  static PrintChoices load();
  void save() const;

  // The sheet `sheet` names: a preset, or the user's own sheet for "custom";
  // the first preset when the name is unknown.
  print::LabelSheet labelSheet() const;
  print::Envelope chosenEnvelope() const;

  // What keeps the chosen sheet from being printed (a custom sheet whose
  // labels overlap or leave the page); empty when nothing does.
  QString problem() const;

  // The job for these choices; `columns` and `title` are the list's.
  print::PrintJob job(const QList<print::ListColumn>& columns, const QString& title) const;

  // Takes a layout as the command line names it ("list", "labels:NAME",
  // "envelope:NAME"); false when it names no layout, sheet or envelope this
  // program knows.
  bool setLayoutName(const QString& name);
  // Every name setLayoutName takes, for the message that lists them.
  static QStringList layoutNames();
};

// The name of the user's own label sheet among the presets' names.
QString customSheetName();

// The list's columns where no grid shows any (the command line): name,
// company, street, post code, city and country, captioned as the address
// grid captions them, by their field names.
QList<print::ListColumn> defaultListColumns();

// The title of the list's page header.
QString listTitle();

// The addresses a find for `text` shows, in the order it shows them, found as
// the find bar's "starts with" finds them; every address in key order for an
// empty text.
QList<qint64> foundAddressIds(db::Connection& connection, const QString& text);
