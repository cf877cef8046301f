#include "addressfilter.h"

#include <QStringList>

#include "connection.h"
#include "query.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// The same expression as the indexes of the schema step for find and sort.
QString folded(const QString& column) { return column + u" COLLATE UNICODE_CI_AI"_s; }

const char* const kAddressColumns[] = {"SURNAME", "FORENAME", "COMPANY", "CITY", "POSTCODE"};

QString operationFor(MatchMode mode) {
  // The parameter's own type, not the column's: a text longer than the
  // column then simply matches nothing.
  return mode == MatchMode::StartsWith
             ? u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength)
             : u" CONTAINING CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength);
}

QString searchValue(const QString& text) { return text.trimmed().left(maxSearchLength); }

// Every match in one set the server reads from all the indexes at once:
// right for a search shown in an order the user chose, which has to see all
// matches anyway, and for "contains", which reads the table in key order.
AddressFilter allMatches(const QString& value, MatchMode mode) {
  const QString operation = operationFor(mode);
  QStringList parts;
  AddressFilter filter;
  for (const char* column : kAddressColumns) {
    parts << folded(QLatin1String(column)) + operation;
    filter.params << value;
  }
  const QString contacts = u"SELECT C.ADRESSID FROM CONTACT C WHERE "_s + folded(u"C.CONTENT1"_s) + operation;
  filter.params << value;
  if (mode == MatchMode::StartsWith) {
    // Each branch reads its own indexes; the union gives each address once.
    filter.keys = u"SELECT ADRESSID FROM ADRESS WHERE "_s + parts.join(u" OR "_s) + u" UNION "_s + contacts;
  } else {
    // An address also matches through its contacts' e-mail or phone.
    parts << u"ADRESSID IN ("_s + contacts + u')';
    filter.condition = parts.join(u" OR "_s);
  }
  return filter;
}

// "Starts with" in the order of what matched: the surnames first, then the
// forenames, companies, cities and post codes, then the addresses found
// through a contact, each group in the linguistic order of the matching text.
// Each group walks its own index in that order and the union reads a group
// only once the ones before it are exhausted, so the first screen costs the
// same on a million addresses as on forty: the server never gathers every
// "Müller" before the first one comes back. A group leaves out the addresses
// an earlier group has shown, which keeps each address once without a sort.
AddressFilter matchesByField(const QString& value) {
  const QString operation = operationFor(MatchMode::StartsWith);
  AddressFilter filter;
  QStringList groups;
  QStringList shownBefore;  // an earlier group's condition on alias A
  QVariantList paramsBefore;
  for (const char* name : kAddressColumns) {
    const QString column = QLatin1String(name);
    QString group = u"SELECT A.ADRESSID FROM ADRESS A WHERE "_s + folded(u"A."_s + column) + operation;
    filter.params << value;
    for (const QString& earlier : std::as_const(shownBefore)) group += u" AND "_s + earlier;
    filter.params << paramsBefore;
    group += u" ORDER BY "_s + folded(u"A."_s + column);
    groups << group;
    shownBefore << u"("_s + folded(u"A."_s + column) + operation + u") IS NOT TRUE"_s;
    paramsBefore << value;
  }
  // A contact stands for its address only as the first of that address's
  // contacts to match. The look-up of the earlier contacts must go by the
  // address alone: "+ 0" and "|| ''" keep the server from also collecting
  // every contact below this one's key, or every contact that matches, for
  // each row.
  QString contacts = u"SELECT C.ADRESSID FROM CONTACT C JOIN ADRESS A ON A.ADRESSID = C.ADRESSID WHERE "_s +
                     folded(u"C.CONTENT1"_s) + operation;
  filter.params << value;
  for (const QString& earlier : std::as_const(shownBefore)) contacts += u" AND "_s + earlier;
  filter.params << paramsBefore;
  contacts +=
      u" AND NOT EXISTS (SELECT 1 FROM CONTACT E WHERE E.ADRESSID = C.ADRESSID"
      u" AND E.CONTACTID + 0 < C.CONTACTID AND (E.CONTENT1 || '') COLLATE UNICODE_CI_AI"_s +
      operation + u") ORDER BY "_s + folded(u"C.CONTENT1"_s);
  filter.params << value;
  groups << contacts;
  // An ORDER BY inside a derived table keeps its order through UNION ALL.
  for (QString& group : groups) group = u"SELECT ADRESSID FROM ("_s + group + u')';
  filter.keys = groups.join(u" UNION ALL "_s);
  return filter;
}

}  // namespace

AddressFilter addressFilter(const QString& text, MatchMode mode) {
  const QString value = searchValue(text);
  if (value.isEmpty()) return {};
  return mode == MatchMode::StartsWith ? matchesByField(value) : allMatches(value, mode);
}

AddressFilter addressFilter(const QString& text, MatchMode mode, FoundOrder order, db::Connection& connection,
                            int contactLimit) {
  if (order == FoundOrder::ByMatch || mode != MatchMode::StartsWith) return addressFilter(text, mode);
  const QString value = searchValue(text);
  if (value.isEmpty()) return {};
  const QString operation = operationFor(MatchMode::StartsWith);
  const QList<QVariantList> rows =
      connection.SelectRows(u"SELECT C.ADRESSID FROM CONTACT C WHERE "_s + folded(u"C.CONTENT1"_s) +
                                operation + u" ROWS %1"_s.arg(contactLimit * 4 + 1),
                            {value});
  QList<qint64> ids;
  for (const QVariantList& row : rows) {
    if (!row.value(0).isNull() && !ids.contains(row.value(0).toLongLong())) ids << row.value(0).toLongLong();
  }
  if (ids.size() > contactLimit || rows.size() > contactLimit * 4) return allMatches(value, mode);
  AddressFilter direct;
  QStringList parts;
  for (const char* column : kAddressColumns) {
    parts << folded(QLatin1String(column)) + operation;
    direct.params << value;
  }
  if (!ids.isEmpty()) {
    parts << u"ADRESSID IN ("_s + QStringList(ids.size(), u"?"_s).join(u", "_s) + u')';
    for (qint64 id : std::as_const(ids)) direct.params << QVariant::fromValue(id);
  }
  direct.condition = parts.join(u" OR "_s);
  return direct;
}

void applyAddressFilter(db::Query& addresses, const AddressFilter& filter) {
  addresses.setKeyFilter(u"ADRESSID"_s, filter.keys, filter.keys.isEmpty() ? QVariantList() : filter.params);
  addresses.setFilter(filter.condition, filter.condition.isEmpty() ? QVariantList() : filter.params);
}

QString linguisticOrder(const QString& column, bool isText, Qt::SortOrder order) {
  return (isText ? folded(column) : column) + (order == Qt::DescendingOrder ? u" DESC"_s : QString());
}

}  // namespace data
