#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {
class Connection;
}

namespace data {

// What makes two addresses look like one person. A pair carries every rule it
// meets, as bits.
enum DuplicateRule : unsigned {
  SameName = 1,   // forename and surname, case and accents aside
  SameEmail = 2,  // an e-mail address, case aside
  SamePhone = 4,  // a phone number's digits
};

// The rule sets a pair can meet, likeliest first.
const QList<unsigned>& duplicateRanking();
// Where a rule set stands in duplicateRanking(): 0 for the likeliest.
int duplicateRank(unsigned rules);

struct DuplicatePair {
  qint64 first = 0;  // the lower ADRESSID
  qint64 second = 0;
  unsigned rules = 0;
};

// An address of a listed pair as it was when listed: what the list shows of
// it, and its record version, against which a merge checks that nobody has
// changed it since.
struct DuplicateAddress {
  qint64 id = 0;
  QString forename, middlename, surname, company, city;
  QVariant version;
};

struct DuplicateSearch {
  QList<DuplicatePair> pairs;  // likeliest first
  QHash<qint64, DuplicateAddress> addresses;
  // The limit was reached: there may be more pairs than listed.
  bool limited = false;
};

// Finds pairs of addresses that probably are one person. The database does
// the grouping: for each rule set, the addresses are partitioned by the key
// the set compares (one sort), and each address is paired with the few
// before it in its partition, so the work grows with the number of rows,
// never with the square of a group's size. Rule sets run likeliest first and
// the search stops once the limit is reached, so a large book with many
// namesakes costs a few sorts and the memory of the listed pairs. In a group
// of more than kNeighbours + 1 addresses sharing a key, only the pairs of
// near neighbours are listed; merging them and searching again finds the rest.
class DuplicateFinder {
 public:
  static constexpr int kDefaultLimit = 1000;
  static constexpr int kNeighbours = 3;
  // The fewest digits a phone number must have to be compared.
  static constexpr int kMinPhoneDigits = 6;

  explicit DuplicateFinder(db::Connection& connection);

  void setLimit(int limit) { m_limit = limit; }
  int limit() const { return m_limit; }

  // Runs the search on the calling thread (it may be another one than the
  // connection's: the client serialises calls on an attachment). A cancel of
  // the attachment's operation ends it with the server's error.
  DuplicateSearch find();

  // The statement that lists the pairs meeting `rules`: each row holds an
  // ADRESSID and the ones before it in its partition (or NULL).
  static QString pairsSql(unsigned rules);

 private:
  void readAddresses(DuplicateSearch& search);

  db::Connection& m_connection;
  int m_limit = kDefaultLimit;
};

}  // namespace data
