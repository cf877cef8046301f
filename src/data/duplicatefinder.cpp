#include "duplicatefinder.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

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

// The groups of one key, and which addresses are in which.
struct KeyGroups {
  std::vector<std::vector<qint64>> groups;            // each sorted, two or more
  std::vector<std::pair<qint64, qsizetype>> members;  // (ADRESSID, group), sorted

  void add(std::vector<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The same value twice at one address is no pair.
    if (ids.size() < 2) return;
    const auto group = static_cast<qsizetype>(groups.size());
    for (qint64 id : ids) members.emplace_back(id, group);
    groups.push_back(std::move(ids));
  }
  void finish() { std::sort(members.begin(), members.end()); }
  bool share(qint64 a, qint64 b) const {
    const auto of = [this](qint64 id) {
      return std::equal_range(members.begin(), members.end(), std::pair<qint64, qsizetype>(id, 0),
                              [](const auto& x, const auto& y) { return x.first < y.first; });
    };
    const auto [aFirst, aLast] = of(a);
    if (aFirst == aLast) return false;
    const auto [bFirst, bLast] = of(b);
    for (auto i = aFirst; i != aLast; ++i) {
      for (auto j = bFirst; j != bLast; ++j) {
        if (i->second == j->second) return true;
      }
    }
    return false;
  }
};

QString keysSql(DuplicateRule rule, QString& groupBy) {
  switch (rule) {
    case SameName:
      groupBy = u"k.NF, k.NS"_s;
      return namesSql();
    case SameEmail:
      groupBy = u"k.EM"_s;
      return emailsSql();
    case SamePhone:
      break;
  }
  groupBy = u"k.PH"_s;
  return phonesSql();
}

// Keeps the likeliest pairs up to a limit, each once: a bucket per rank,
// and what falls below the limit goes.
class Likeliest {
 public:
  explicit Likeliest(int limit) : m_limit(limit), m_buckets(duplicateRanking().size() + 1) {}

  void offer(qint64 a, qint64 b, unsigned rules) {
    const int rank = duplicateRank(rules);
    qsizetype before = 0;
    for (int r = 0; r <= rank; ++r) before += m_buckets[static_cast<std::size_t>(r)].size();
    if (before >= m_limit) {
      m_limited = true;
      return;
    }
    const PairKey key{std::min(a, b), std::max(a, b)};
    if (m_kept.contains(key)) return;
    m_kept.insert(key);
    m_buckets[static_cast<std::size_t>(rank)].append({key.first, key.second, rules});
    if (++m_count <= m_limit) return;
    // One too many: the least likely goes.
    m_limited = true;
    for (auto bucket = m_buckets.rbegin(); bucket != m_buckets.rend(); ++bucket) {
      if (bucket->isEmpty()) continue;
      const DuplicatePair last = bucket->takeLast();
      m_kept.remove({last.first, last.second});
      --m_count;
      break;
    }
  }

  QList<DuplicatePair> pairs() const {
    QList<DuplicatePair> all;
    for (const QList<DuplicatePair>& bucket : m_buckets) all.append(bucket);
    return all;
  }
  bool limited() const { return m_limited; }

 private:
  qsizetype m_limit;
  std::vector<QList<DuplicatePair>> m_buckets;
  QSet<PairKey> m_kept;
  qsizetype m_count = 0;
  bool m_limited = false;
};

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

QString DuplicateFinder::groupsSql(DuplicateRule rule) {
  QString groupBy;
  const QString keys = keysSql(rule, groupBy);
  // A group's keys are read up to a bound, so one key shared by a million
  // addresses costs no more than a few thousand.
  return u"SELECT CAST(SUBSTRING(LIST(k.ID, ',') FROM 1 FOR %1) AS VARCHAR(%1)) FROM (%2) k "
         "GROUP BY %3 HAVING COUNT(*) > 1"_s.arg(kGroupText)
             .arg(keys, groupBy);
}

DuplicateSearch DuplicateFinder::find() {
  const std::array<DuplicateRule, 3> rules{SamePhone, SameEmail, SameName};
  std::array<KeyGroups, 3> keys;
  {
    db::Handle<Firebird::ITransaction> transaction = m_connection.startTransaction(true);
    for (std::size_t r = 0; r < rules.size(); ++r) {
      db::PreparedStatement groups(m_connection, transaction.get(), groupsSql(rules[r]));
      groups.open();
      while (groups.fetch()) {
        const QString text = groups.text(0);
        QList<QStringView> parts = QStringView(text).split(u',', Qt::SkipEmptyParts);
        // The last key of a list cut at its bound may be cut too.
        if (text.size() >= kGroupText && !parts.isEmpty()) parts.removeLast();
        std::vector<qint64> ids;
        ids.reserve(static_cast<std::size_t>(parts.size()));
        for (QStringView part : parts) ids.push_back(part.toLongLong());
        keys[r].add(std::move(ids));
      }
      groups.close();
      keys[r].finish();
    }
    db::Status st(m_connection.client());
    transaction->commit(&st);
    transaction.forget();
  }
  Likeliest likeliest(m_limit);
  for (std::size_t r = 0; r < rules.size(); ++r) {
    for (const std::vector<qint64>& group : keys[r].groups) {
      for (std::size_t i = 1; i < group.size(); ++i) {
        for (std::size_t k = 1; k <= kNeighbours && k <= i; ++k) {
          const qint64 a = group[i - k];
          const qint64 b = group[i];
          unsigned shared = rules[r];
          for (std::size_t o = 0; o < rules.size(); ++o) {
            if (o != r && keys[o].share(a, b)) shared |= rules[o];
          }
          likeliest.offer(a, b, shared);
        }
      }
    }
  }
  DuplicateSearch search;
  search.pairs = likeliest.pairs();
  search.limited = likeliest.limited();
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
