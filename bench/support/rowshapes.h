#pragma once

#include <QtGlobal>
#include <string>

namespace bench {

struct AddressRow {
  qint64 id = 0;
  std::string forename, middlename, surname, company, adressline1, adressline2, postcode, city, country;
};

struct ContactRow {
  qint64 id = 0;
  qint64 adressId = 0;
  std::string title, content1, content2;
};

// Rows shaped like the program's demo rows (German names with umlauts, streets
// with ß, post codes with leading zeros kept as text, e-mail addresses and
// "+49 151 12345678" numbers), each a pure function of its index, so a
// database of any size comes out the same every time.
class RowShapes {
 public:
  // Keys start at 1: address `index` gets ADRESSID index + 1.
  static AddressRow address(qint64 index);
  // How many contacts address `index` gets: 1 to 3, two on average.
  static int contactCount(qint64 index);
  // The `nth` contact of address `addressIndex`; its key is contactIndex + 1.
  static ContactRow contact(qint64 contactIndex, qint64 addressIndex, int nth);
};

}  // namespace bench
