#pragma once

#include <QString>
#include <QVariantList>
#include <Qt>

namespace db {
class Connection;
class Query;
}  // namespace db

namespace data {

enum class MatchMode { StartsWith, Contains };

// What narrows the address dataset: either the keys of the matching
// addresses as a SELECT (served by indexes), or a condition on its columns
// (checked row by row); the parameters belong to the one that is set.
struct AddressFilter {
  QString keys;
  QString condition;
  QVariantList params;
  bool isEmpty() const { return keys.isEmpty() && condition.isEmpty(); }
};

// In what order the found addresses are shown.
enum class FoundOrder {
  // Without an order the user chose: grouped by what matched (see below).
  ByMatch,
  // In an order the user chose, set on the dataset beside the filter.
  Chosen,
};

// The addresses whose FORENAME, SURNAME, COMPANY, CITY or POSTCODE, or the
// CONTENT1 of one of their contacts, starts with or contains `text`. Case and
// accents do not count ("mül", "MÜL" and "mul" all find "Müller"); "ß" and
// "ss" are not the same letters. Blanks around the text are ignored; an
// empty text finds every address (an empty filter).
// "Starts with" lists the surname matches first, then those by forename,
// company, city, post code and contact, each group in the linguistic order of
// what matched; every group is read from its own index as far as the grid
// reads, so the first screen never waits for all matches. "Contains" cannot
// use an index and checks the addresses in key order, so the first ones
// arrive as soon as they are found.
AddressFilter addressFilter(const QString& text, MatchMode mode);
// The same for a found set in `order`. For FoundOrder::Chosen and "starts
// with" the set is one condition the server answers from the address indexes
// together, so it can read it in the chosen order from that column's index:
// the few addresses that match through a contact are looked up first on the
// connection's database; with more than `contactLimit` of them the keys of all
// matches are gathered instead.
AddressFilter addressFilter(const QString& text, MatchMode mode, FoundOrder order, db::Connection& connection,
                            int contactLimit = 1000);

// Whether `text` holds a number, looked up among the phone numbers' digits
// (phoneindex.h), which must then be up to date.
bool searchesPhoneNumbers(const QString& text);

// How well a contact's CONTENT1 stands for what `text` found its address by:
// 2 when a number of the text matches its digits read in the address's
// `country`, 1 when a word matches it as the search does (case and accents
// aside), 0 when nothing does.
int contactMatch(const QString& content, const QString& country, const QString& text, MatchMode mode);

// Sets `filter` on the address dataset, replacing any earlier one; it applies
// from the dataset's next open or re-read.
void applyAddressFilter(db::Query& addresses, const AddressFilter& filter);

// The ORDER BY list that sorts by `column` in linguistic order (a text column)
// or by value (a number column). It is the expression the schema's find and
// sort indexes are built on, so the server can read rows in that order.
QString linguisticOrder(const QString& column, bool isText, Qt::SortOrder order);

// The longest text a search takes; longer input is cut.
inline constexpr int maxSearchLength = 100;

}  // namespace data
