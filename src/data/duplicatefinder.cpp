#include "data/duplicatefinder.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/preparedstatement.h"
#include "db/transaction.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// An e-mail contact by its kind, or by what it holds when its kind says
// nothing of it; every other contact may be a phone number.
constexpr char kIsEmail[] =
    "(LOWER(TRIM(COALESCE(c.TITLE, ''))) IN ('email', 'e-mail', 'mail') OR COALESCE(c.CONTENT1, '') "
    "CONTAINING '@')";

// The characters people write between a number's digits go; a + becomes the
// 00 another number writes for it. The same expression in the index and in
// the statements, or the index is not used.
QString digitsOf(const QString& column) {
  QString sql = u"COALESCE(%1, '')"_s.arg(column);
  for (const char* separator : {" ", "-", "/", "(", ")", ".", "\t"})
    sql = u"REPLACE(%1, '%2', '')"_s.arg(sql, QLatin1String(separator));
  return u"REPLACE(%1, '+', '00')"_s.arg(sql);
}

// "Müller" and "MUELLER" stay apart, as the find indexes have them, while
// "müller" and "Müller" meet.
QString nameOf(const QString& prefix) {
  return u"(TRIM(COALESCE(%1SURNAME, '')) || '|' || TRIM(COALESCE(%1FORENAME, ''))) COLLATE UNICODE_CI_AI"_s
      .arg(prefix);
}

// What each key's two statements are: the groups of two or more rows
// sharing it (their count, lowest and highest ADRESSID and a sample of the
// value), and the addresses of one group, looked up by the key's index.
struct KeyStatements {
  QString groups;
  QString members;
};

KeyStatements statementsOf(DuplicateRule rule) {
  const int members = DuplicateFinder::kGroupMembers;
  switch (rule) {
    case SameName:
      // A name counts when it has a forename or a surname.
      return {
          u"SELECT COUNT(*), MIN(a.ADRESSID), MAX(a.ADRESSID), %1 FROM ADRESS a "
          "WHERE TRIM(COALESCE(a.FORENAME, '') || COALESCE(a.SURNAME, '')) <> '' "
          "GROUP BY %1 HAVING COUNT(*) > 1"_s.arg(nameOf(u"a."_s)),
          u"SELECT FIRST %1 ADRESSID FROM ADRESS WHERE %2 = ?"_s.arg(members).arg(nameOf({}))};
    case SameEmail:
      // Grouped by a hash, so the server sorts eight bytes a row; the
      // members are looked up by the find index and the value itself.
      return {
          u"SELECT COUNT(*), MIN(c.ADRESSID), MAX(c.ADRESSID), MIN(c.CONTENT1) FROM CONTACT c "
          "WHERE c.ADRESSID IS NOT NULL AND TRIM(COALESCE(c.CONTENT1, '')) <> '' AND %1 "
          "GROUP BY HASH(LOWER(TRIM(c.CONTENT1))) HAVING COUNT(*) > 1"_s.arg(QLatin1String(kIsEmail)),
          u"SELECT FIRST %1 c.ADRESSID FROM CONTACT c WHERE c.CONTENT1 COLLATE UNICODE_CI_AI = ? "
          "AND LOWER(TRIM(c.CONTENT1)) = ? AND c.ADRESSID IS NOT NULL AND %2"_s.arg(members)
              .arg(QLatin1String(kIsEmail))};
    case SamePhone:
      break;
  }
  return {
      u"SELECT COUNT(*), MIN(c.ADRESSID), MAX(c.ADRESSID), MIN(c.CONTENT1) FROM CONTACT c "
      "WHERE c.ADRESSID IS NOT NULL AND CHAR_LENGTH(c.CONTENT1) >= %1 AND NOT %2 "
      "GROUP BY HASH(%3) HAVING COUNT(*) > 1"_s.arg(DuplicateFinder::kMinPhoneDigits)
          .arg(QLatin1String(kIsEmail), digitsOf(u"c.CONTENT1"_s)),
      u"SELECT FIRST %1 c.ADRESSID FROM CONTACT c WHERE %2 = ? AND c.ADRESSID IS NOT NULL AND NOT %3"_s
          .arg(members)
          .arg(digitsOf(u"CONTENT1"_s), QLatin1String(kIsEmail))};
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

// What digitsOf() makes of a value.
QString phoneDigits(const QString& content) {
  QString digits;
  for (QChar c : content) {
    if (c == u'+') {
      digits += u"00"_s;
    } else if (!u" -/().\t"_s.contains(c)) {
      digits += c;
    }
  }
  return digits;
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

QStringList duplicateIndexes() {
  return {u"CREATE INDEX ADRESS_NAME_DUP ON ADRESS COMPUTED BY (%1)"_s.arg(nameOf({})),
          u"CREATE INDEX CONTACT_DIGITS_DUP ON CONTACT COMPUTED BY (%1)"_s.arg(digitsOf(u"CONTENT1"_s))};
}

QString DuplicateFinder::groupsSql(DuplicateRule rule) { return statementsOf(rule).groups; }

QString DuplicateFinder::membersSql(DuplicateRule rule) { return statementsOf(rule).members; }

DuplicateSearch DuplicateFinder::find() {
  const std::array<DuplicateRule, 3> rules{SamePhone, SameEmail, SameName};
  std::array<KeyGroups, 3> keys;
  {
    db::Transaction transaction = db::Transaction::start(m_connection, db::Transaction::Kind::ReadOnly);
    for (std::size_t r = 0; r < rules.size(); ++r) {
      const DuplicateRule rule = rules[r];
      db::PreparedStatement members(m_connection, transaction, membersSql(rule));
      // A group of two is all there in its lowest and highest key; a larger
      // one is read once all groups are known, as one cursor at a time runs.
      std::vector<QString> larger;
      {
        db::PreparedStatement groups(m_connection, transaction, groupsSql(rule));
        groups.open();
        while (groups.fetch()) {
          const qint64 count = groups.integer(0);
          const QString sample = groups.text(3);
          if (rule == SamePhone && phoneDigits(sample).size() < kMinPhoneDigits) continue;
          if (count == 2) {
            keys[r].add({groups.integer(1), groups.integer(2)});
          } else {
            larger.push_back(sample);
          }
        }
        groups.close();
      }
      for (const QString& sample : larger) {
        switch (rule) {
          case SameName:
            members.setText(0, sample);
            break;
          case SameEmail:
            members.setText(0, sample.trimmed());
            members.setText(1, sample.trimmed().toLower());
            break;
          case SamePhone:
            members.setText(0, phoneDigits(sample));
            break;
        }
        members.open();
        std::vector<qint64> ids;
        while (members.fetch()) ids.push_back(members.integer(0));
        members.close();
        keys[r].add(std::move(ids));
      }
      keys[r].finish();
    }
    transaction.commit();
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
