#include "addressfilter.h"

#include <QStringList>

#include "connection.h"
#include "query.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// The same expression as the indexes of the schema step for find and sort.
QString folded(const QString& column) { return column + u" COLLATE UNICODE_CI_AI"_s; }

}  // namespace

AddressFilter addressFilter(const QString& text, MatchMode mode) {
  const QString value = text.trimmed().left(maxSearchLength);
  if (value.isEmpty()) return {};
  // The parameter's own type, not the column's: a text longer than the
  // column then simply matches nothing.
  const QString operation =
      mode == MatchMode::StartsWith
          ? u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength)
          : u" CONTAINING CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength);
  QStringList parts;
  AddressFilter filter;
  for (const char* column : {"FORENAME", "SURNAME", "COMPANY", "CITY", "POSTCODE"}) {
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

AddressFilter addressFilter(const QString& text, MatchMode mode, db::Connection& connection,
                            int contactLimit) {
  AddressFilter filter = addressFilter(text, mode);
  if (mode != MatchMode::StartsWith || filter.isEmpty()) return filter;
  const QVariant value = filter.params.constLast();
  const QList<QVariantList> rows = connection.SelectRows(
      u"SELECT C.ADRESSID FROM CONTACT C WHERE "_s + folded(u"C.CONTENT1"_s) +
          u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET UTF8) ROWS %2"_s.arg(maxSearchLength)
              .arg(contactLimit * 4 + 1),
      {value});
  QList<qint64> ids;
  for (const QVariantList& row : rows) {
    if (!row.value(0).isNull() && !ids.contains(row.value(0).toLongLong())) ids << row.value(0).toLongLong();
  }
  if (ids.size() > contactLimit || rows.size() > contactLimit * 4) return filter;
  AddressFilter direct;
  QStringList parts;
  for (const char* column : {"FORENAME", "SURNAME", "COMPANY", "CITY", "POSTCODE"}) {
    parts << folded(QLatin1String(column)) +
                 u" STARTING WITH CAST(? AS VARCHAR(%1) CHARACTER SET UTF8)"_s.arg(maxSearchLength);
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
