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

// The addresses whose FORENAME, SURNAME, COMPANY, CITY or POSTCODE, or the
// CONTENT1 of one of their contacts, starts with or contains `text`. Case and
// accents do not count ("mül", "MÜL" and "mul" all find "Müller"); "ß" and
// "ss" are not the same letters. Blanks around the text are ignored; an
// empty text finds every address (an empty filter).
// "Starts with" finds the keys through the indexes of each column: the
// server never reads the whole table, however large. "Contains" cannot use
// an index and checks the addresses in order, so the first ones arrive as soon
// as they are found.
AddressFilter addressFilter(const QString& text, MatchMode mode);
// The same, for "starts with" faster on the connection's database: the few
// addresses that match through a contact are looked up first, so the search
// is one condition the server answers from the address indexes together,
// rows in table order with nothing to sort. With more than `contactLimit`
// such addresses it is the filter above.
AddressFilter addressFilter(const QString& text, MatchMode mode, db::Connection& connection,
                            int contactLimit = 1000);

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
