/*
 * Moves the user's print choices between the settings, the options and the print code. Loading
 * replaces a sheet or envelope name that is no longer known, and the lookups made for a job fall
 * back in the same way, so a name set by other means still leads to a sheet or an envelope. Layout
 * names from the command line change the same struct, as a kind and a detail parted by a colon.
 * The address search runs the find's own query and returns the keys in the order it gives them.
 */
#include "app/printchoices.h"

#include <QCoreApplication>
#include <QSettings>

#include "db/connection.h"
#include "data/addressfilter.h"
#include "data/phoneindex.h"
#include "exchange/addressrecord.h"
#include "print/envelope.h"
#include "print/labelsheet.h"
#include "print/postaladdress.h"
#include "print/printdocument.h"

using namespace Qt::StringLiterals;

namespace {

// Names as the settings keep them, so that a translated program reads what
// another language wrote.
QString scopeName(PrintChoices::Scope scope) {
  // All shares the return after the switch, and load() likewise reads any word it does not know as
  // All.
  switch (scope) {
    case PrintChoices::Scope::Found:
      return u"found"_s;
    case PrintChoices::Scope::Current:
      return u"current"_s;
    case PrintChoices::Scope::All:
      break;
  }
  return u"all"_s;
}

// These words must stay the ones load() compares with; a word changed only here would be read back
// as the list.
QString layoutName(print::Layout layout) {
  switch (layout) {
    case print::Layout::Labels:
      return u"labels"_s;
    case print::Layout::Envelope:
      return u"envelope"_s;
    case print::Layout::List:
      break;
  }
  return u"list"_s;
}

}  // namespace

PrintChoices PrintChoices::load() {
  QSettings settings;
  settings.beginGroup(u"print"_s);
  PrintChoices c;
  const QString scope = settings.value(u"scope"_s).toString();
  c.scope = scope == u"found"_s ? Scope::Found : scope == u"current"_s ? Scope::Current : Scope::All;
  const QString layout = settings.value(u"layout"_s).toString();
  c.layout = layout == u"labels"_s     ? print::Layout::Labels
             : layout == u"envelope"_s ? print::Layout::Envelope
                                       : print::Layout::List;
  c.contactsInColumn = settings.value(u"contactsInColumn"_s, false).toBool();
  c.sheet = settings.value(u"sheet"_s).toString();
  // "custom" is kept without a lookup; any other name that finds no sheet becomes the first
  // preset.
  if (c.sheet != customSheetName() && !print::findLabelSheet(c.sheet, print::customLabelSheet())) {
    const QList<print::LabelSheet> presets = print::labelPresets();
    c.sheet = presets.isEmpty() ? customSheetName() : presets.first().name;
  }
  // Text that is no number converts to 0, so it starts at 1 like a negative value. The upper bound
  // waits for job(), which knows the sheet.
  c.startLabel = std::max(1, settings.value(u"startLabel"_s, 1).toInt());
  c.envelope = settings.value(u"envelope"_s).toString();
  if (!print::findEnvelope(c.envelope)) {
    const QList<print::Envelope> all = print::envelopes();
    c.envelope = all.isEmpty() ? QString() : all.first().name;
  }
  c.senderLine = settings.value(u"senderLine"_s, false).toBool();
  c.sender = settings.value(u"sender"_s).toString();
  // The default counts only while the key is absent. Once save() has run, the stored country wins,
  // even when it is empty.
  c.senderCountry = settings.value(u"senderCountry"_s, print::defaultSenderCountry()).toString();
  return c;
}

void PrintChoices::save() const {
  QSettings settings;
  settings.beginGroup(u"print"_s);
  settings.setValue(u"scope"_s, scopeName(scope));
  settings.setValue(u"layout"_s, layoutName(layout));
  settings.setValue(u"contactsInColumn"_s, contactsInColumn);
  settings.setValue(u"sheet"_s, sheet);
  settings.setValue(u"startLabel"_s, startLabel);
  settings.setValue(u"envelope"_s, envelope);
  settings.setValue(u"senderLine"_s, senderLine);
  settings.setValue(u"sender"_s, sender);
  settings.setValue(u"senderCountry"_s, senderCountry);
}

print::LabelSheet PrintChoices::labelSheet() const {
  const print::LabelSheet custom = print::customLabelSheet();
  if (const auto found = print::findLabelSheet(sheet, custom)) return *found;
  const QList<print::LabelSheet> presets = print::labelPresets();
  return presets.isEmpty() ? custom : presets.first();
}

print::Envelope PrintChoices::chosenEnvelope() const {
  if (const auto found = print::findEnvelope(envelope)) return *found;
  const QList<print::Envelope> all = print::envelopes();
  return all.isEmpty() ? print::Envelope{} : all.first();
}

// Only labels use a sheet, so a bad custom sheet does not stop a list or an envelope. job() does
// not check this itself; ask here first.
QString PrintChoices::problem() const {
  return layout == print::Layout::Labels ? labelSheet().problem() : QString();
}

print::PrintJob PrintChoices::job(const QList<print::ListColumn>& columns, const QString& title) const {
  print::PrintJob job;
  job.layout = layout;
  job.columns = columns;
  job.contactsInColumn = contactsInColumn;
  job.title = title;
  job.date = QDate::currentDate();
  // With 24 labels a sheet, a start of 30 becomes 24. The inner max keeps the range valid for a
  // sheet without labels, because std::clamp is undefined when the upper bound lies below the
  // lower.
  if (layout == print::Layout::Labels) {
    job.sheet = labelSheet();
    // A start beyond the sheet's last label would leave the first sheet empty.
    job.startLabel = std::clamp(startLabel, 1, std::max(1, job.sheet.labelsPerSheet()));
  }
  if (layout == print::Layout::Envelope) job.envelope = chosenEnvelope();
  job.senderLine = senderLine;
  job.sender = sender;
  job.senderCountry = senderCountry;
  return job;
}

// Fields change only once the whole name is recognised, so a false result leaves the choices as
// they were. Case is ignored, but the known spelling is what gets stored.
bool PrintChoices::setLayoutName(const QString& name) {
  // Only the first colon splits: " Labels: A:B" gives the kind "labels" and the detail "A:B".
  // hasDetail tells "list" from "list:", which is refused.
  const QString kind = name.section(u':', 0, 0).trimmed().toLower();
  const QString detail = name.section(u':', 1).trimmed();
  const bool hasDetail = name.contains(u':');
  if (kind == u"list"_s && !hasDetail) {
    layout = print::Layout::List;
    return true;
  }
  if (kind == u"labels"_s && hasDetail) {
    QString wanted;
    if (detail.compare(customSheetName(), Qt::CaseInsensitive) == 0) wanted = customSheetName();
    for (const print::LabelSheet& s : print::labelPresets()) {
      if (s.name.compare(detail, Qt::CaseInsensitive) == 0) wanted = s.name;
    }
    if (wanted.isEmpty()) return false;
    layout = print::Layout::Labels;
    sheet = wanted;
    // The start label loaded from the settings belongs to an earlier print, so a sheet named here
    // begins at its first label.
    startLabel = 1;
    return true;
  }
  if (kind == u"envelope"_s && hasDetail) {
    for (const print::Envelope& e : print::envelopes()) {
      if (e.name.compare(detail, Qt::CaseInsensitive) != 0) continue;
      layout = print::Layout::Envelope;
      envelope = e.name;
      return true;
    }
  }
  return false;
}

// Built from the same lists that setLayoutName() searches, so a new preset is both listed and
// accepted.
QStringList PrintChoices::layoutNames() {
  QStringList names{u"list"_s};
  for (const print::LabelSheet& s : print::labelPresets()) names << u"labels:"_s + s.name;
  names << u"labels:"_s + customSheetName();
  for (const print::Envelope& e : print::envelopes()) names << u"envelope:"_s + e.name;
  return names;
}

QList<print::ListColumn> defaultListColumns() {
  using exchange::Column;
  QList<print::ListColumn> columns;
  // The order here is the order of the columns. Widths are relative to one another: five of 1.0
  // and two of 1.5 make 8 parts.
  for (Column c : {Column::Forename, Column::Surname, Column::Company, Column::AdressLine1, Column::Postcode,
                   Column::City, Column::Country}) {
    const QString field = exchange::columnName(c);
    // The street and the company need more room than a post code.
    const double width = c == Column::AdressLine1 || c == Column::Company ? 1.5 : 1.0;
    columns << print::ListColumn{field, field, width};
  }
  return columns;
}

QString listTitle() { return QCoreApplication::translate("PrintCommands", "Addresses"); }

QList<qint64> foundAddressIds(db::Connection& connection, const QString& text) {
  const data::AddressFilter filter = data::addressFilter(text, data::MatchMode::StartsWith);
  if (filter.isEmpty()) return print::allAddressIds(connection);
  // Numbers are looked up among the phone numbers' digits, which must hold
  // what was written since the last search, as the find bar sees to.
  if (data::searchesPhoneNumbers(text) && data::phoneIndexBehind(connection))
    data::catchUpPhoneIndex(connection);
  // The filter brings either a complete query or just a condition to put into one. Both take the
  // same parameters and must yield the key as their first column.
  const QString sql = !filter.keys.isEmpty()
                          ? filter.keys
                          : u"SELECT ADRESSID FROM ADRESS WHERE ("_s + filter.condition + u") ORDER BY ADRESSID"_s;
  QList<qint64> ids;
  for (const QVariantList& row : connection.SelectRows(sql, filter.params)) {
    if (!row.value(0).isNull()) ids << row.value(0).toLongLong();
  }
  return ids;
}

// Not translated, because it is stored in the settings and typed on the command line.
QString customSheetName() { return u"custom"_s; }
