#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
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

// The indexes the search looks groups up by: the name as it compares, and
// each contact's digits.
QStringList duplicateIndexes();

// Finds pairs of addresses that probably are one person. The database does
// the grouping: one GROUP BY per key (the name, each e-mail, each number)
// returns the groups of rows that share it, and nothing else; a group of
// more than two is read through the key's index. In each group an address is
// paired with the few before it, so the work grows with the number of rows,
// never with the square of a group's size; whether a pair also shares the
// other keys is looked up in the groups found. Only the likeliest pairs up to
// the limit are kept. Memory grows with the addresses that share a key (a
// few words each), never with the pairs. Of a group, only its first
// kGroupMembers addresses are read, and of those only the pairs of near
// neighbours are listed; merging them and searching again finds the rest.
class DuplicateFinder {
 public:
  static constexpr int kDefaultLimit = 1000;
  static constexpr int kNeighbours = 3;
  // The fewest digits a phone number must have to be compared.
  static constexpr int kMinPhoneDigits = 6;
  // How many addresses of one group are read.
  static constexpr int kGroupMembers = 12;

  explicit DuplicateFinder(db::Connection& connection);

  void setLimit(int limit) { m_limit = limit; }
  int limit() const { return m_limit; }

  // Runs the search on the calling thread (it may be another one than the
  // connection's: the client serialises calls on an attachment). A cancel of
  // the attachment's operation ends it with the server's error.
  DuplicateSearch find();

  // The statements of the key of `rule` (one rule): the groups of rows that
  // share it, and the addresses of one group.
  static QString groupsSql(DuplicateRule rule);
  static QString membersSql(DuplicateRule rule);

 private:
  void readAddresses(DuplicateSearch& search);

  db::Connection& m_connection;
  int m_limit = kDefaultLimit;
};

}  // namespace data
