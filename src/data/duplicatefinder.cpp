#include "duplicatefinder.h"

#include <QSet>
#include <algorithm>

#include "connection.h"
#include "preparedstatement.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// An e-mail contact by its kind, or by what it holds when its kind says
// nothing of it; every other contact may be a phone number.
constexpr char kIsEmail[] =
    "(LOWER(TRIM(COALESCE(c.TITLE, ''))) IN ('email', 'e-mail', 'mail') OR COALESCE(c.CONTENT1, '') "
    "CONTAINING '@')";

// The characters people write between a number's digits.
QString digitsOf(const QString& column) {
  QString sql = column;
  for (const char* separator : {" ", "-", "/", "(", ")", "+", ".", "\t"})
    sql = u"REPLACE(%1, '%2', '')"_s.arg(sql, QLatin1String(separator));
  return sql;
}

// The derived tables of keys, one row per address and key. A name counts when
// it has a forename or a surname; "Müller" and "MUELLER" stay apart, as the
// find indexes have them, while "müller" and "Müller" meet.
QString namesSql() {
  return u"SELECT a.ADRESSID AS ID, TRIM(COALESCE(a.FORENAME, '')) COLLATE UNICODE_CI_AI AS NF, "
         "TRIM(COALESCE(a.SURNAME, '')) COLLATE UNICODE_CI_AI AS NS FROM ADRESS a "
         "WHERE TRIM(COALESCE(a.FORENAME, '') || COALESCE(a.SURNAME, '')) <> ''"_s;
}

QString emailsSql() {
  return u"SELECT c.ADRESSID AS ID, LOWER(TRIM(c.CONTENT1)) AS EM FROM CONTACT c "
         "WHERE c.ADRESSID IS NOT NULL AND TRIM(COALESCE(c.CONTENT1, '')) <> '' AND %1"_s.arg(
             QLatin1String(kIsEmail));
}

// Digits only; a leading 00 is the international prefix another number
// writes as +.
QString phonesSql() {
  const QString digits =
      u"SELECT c.ADRESSID AS ID, %1 AS D FROM CONTACT c "
      "WHERE c.ADRESSID IS NOT NULL AND NOT %2"_s.arg(digitsOf(u"COALESCE(c.CONTENT1, '')"_s),
                                                      QLatin1String(kIsEmail));
  const QString numbers =
      u"SELECT d.ID, IIF(d.D STARTING WITH '00', SUBSTRING(d.D FROM 3), d.D) AS PH FROM (%1) d"_s.arg(digits);
  return u"SELECT p.ID, p.PH FROM (%1) p WHERE CHAR_LENGTH(p.PH) >= %2"_s.arg(numbers).arg(
      DuplicateFinder::kMinPhoneDigits);
}

struct PairKey {
  qint64 first;
  qint64 second;
  bool operator==(const PairKey&) const = default;
};

size_t qHash(const PairKey& key, size_t seed = 0) { return qHashMulti(seed, key.first, key.second); }

}  // namespace

const QList<unsigned>& duplicateRanking() {
  // All three first; then a shared number with the name, as a phone exports
  // it; a shared e-mail is weaker than a shared number, as families and
  // offices share addresses; a name alone is common, but more often one
  // person than a number or address shared without the name.
  static const QList<unsigned> ranking{SameName | SameEmail | SamePhone,
                                       SameName | SamePhone,
                                       SameName | SameEmail,
                                       SameEmail | SamePhone,
                                       SameName,
                                       SamePhone,
                                       SameEmail};
  return ranking;
}

int duplicateRank(unsigned rules) {
  const qsizetype i = duplicateRanking().indexOf(rules);
  return i < 0 ? static_cast<int>(duplicateRanking().size()) : static_cast<int>(i);
}

DuplicateFinder::DuplicateFinder(db::Connection& connection) : m_connection(connection) {}

QString DuplicateFinder::pairsSql(unsigned rules) {
  QStringList from;
  QStringList keys;
  QString id;
  auto join = [&](const QString& sql, const QString& alias, const QStringList& columns) {
    if (from.isEmpty()) {
      from.append(u"(%1) %2"_s.arg(sql, alias));
      id = alias + u".ID"_s;
    } else {
      from.append(u"JOIN (%1) %2 ON %2.ID = %3"_s.arg(sql, alias, id));
    }
    for (const QString& c : columns) keys.append(alias + u'.' + c);
  };
  if (rules & SameName) join(namesSql(), u"n"_s, {u"NF"_s, u"NS"_s});
  if (rules & SameEmail) join(emailsSql(), u"e"_s, {u"EM"_s});
  if (rules & SamePhone) join(phonesSql(), u"p"_s, {u"PH"_s});
  const QString window = u"OVER (PARTITION BY %1 ORDER BY %2)"_s.arg(keys.join(u", "_s), id);
  QStringList lags;
  for (int k = 1; k <= kNeighbours; ++k) lags.append(u"LAG(%1, %2) %3"_s.arg(id).arg(k).arg(window));
  return u"SELECT w.* FROM (SELECT %1 AS ID, %2 FROM %3) w WHERE w.L1 IS NOT NULL"_s.arg(
      id,
      [&] {
        QStringList named;
        for (int k = 0; k < lags.size(); ++k) named.append(u"%1 AS L%2"_s.arg(lags[k]).arg(k + 1));
        return named.join(u", "_s);
      }(),
      from.join(u' '));
}

DuplicateSearch DuplicateFinder::find() {
  DuplicateSearch search;
  QSet<PairKey> seen;
  db::Handle<Firebird::ITransaction> transaction = m_connection.startTransaction(true);
  for (unsigned rules : duplicateRanking()) {
    if (search.pairs.size() >= m_limit) {
      search.limited = true;
      break;
    }
    db::PreparedStatement pairs(m_connection, transaction.get(), pairsSql(rules));
    pairs.open();
    while (search.pairs.size() < m_limit && pairs.fetch()) {
      const qint64 id = pairs.integer(0);
      for (int k = 1; k <= kNeighbours && search.pairs.size() < m_limit; ++k) {
        if (pairs.isNull(k)) break;
        const qint64 other = pairs.integer(k);
        if (other == id) continue;
        const PairKey key{std::min(id, other), std::max(id, other)};
        // A pair found by a likelier rule set is listed there already.
        if (seen.contains(key)) continue;
        seen.insert(key);
        search.pairs.append({key.first, key.second, rules});
      }
    }
    // Stopped at the limit with rows left: there may be more.
    if (search.pairs.size() >= m_limit && pairs.fetch()) search.limited = true;
    pairs.close();
  }
  db::Status st(m_connection.client());
  transaction->commit(&st);
  transaction.forget();
  readAddresses(search);
  return search;
}

void DuplicateFinder::readAddresses(DuplicateSearch& search) {
  QList<qint64> ids;
  for (const DuplicatePair& pair : std::as_const(search.pairs)) {
    for (qint64 id : {pair.first, pair.second}) {
      if (search.addresses.contains(id)) continue;
      search.addresses.insert(id, {});
      ids.append(id);
    }
  }
  // A bounded number of parameters per statement.
  constexpr qsizetype kChunk = 200;
  for (qsizetype start = 0; start < ids.size(); start += kChunk) {
    const QList<qint64> chunk = ids.mid(start, kChunk);
    QVariantList params;
    for (qint64 id : chunk) params.append(id);
    QStringList marks(chunk.size(), u"?"_s);
    const QList<QVariantList> rows = m_connection.SelectRows(
        u"SELECT ADRESSID, FORENAME, MIDDLENAME, SURNAME, COMPANY, CITY, RDB$RECORD_VERSION FROM ADRESS "
        "WHERE ADRESSID IN (%1)"_s.arg(marks.join(u", "_s)),
        params);
    for (const QVariantList& row : rows) {
      DuplicateAddress a;
      a.id = row.value(0).toLongLong();
      a.forename = row.value(1).toString();
      a.middlename = row.value(2).toString();
      a.surname = row.value(3).toString();
      a.company = row.value(4).toString();
      a.city = row.value(5).toString();
      a.version = row.value(6);
      search.addresses.insert(a.id, a);
    }
  }
  // A pair whose address another user deleted meanwhile is of no use.
  search.pairs.removeIf([&search](const DuplicatePair& p) {
    return search.addresses.value(p.first).id == 0 || search.addresses.value(p.second).id == 0;
  });
}

}  // namespace data
