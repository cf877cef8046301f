/*
 * Ties the SELECT list to the code that reads it by position: the key first, then the columns in
 * the order of Column, so both must change together.
 */
#include "exchange/addressrows.h"

#include "db/preparedstatement.h"

using namespace Qt::StringLiterals;

namespace exchange {

const QString& addressSelectList() {
  static const QString list =
      u"ADRESSID, LOOKUP, SALUTATION, TITLE, FORENAME, MIDDLENAME, SURNAME, COMPANY, ADRESSLINE1, ADRESSLINE2, "
      "POSTCODE, CITY, COUNTRY"_s;
  return list;
}

void readAddressRow(const db::PreparedStatement& s, AddressRecord& r) {
  r.id = s.integer(0);
  for (int c = 0; c < kColumnCount; ++c) {
    if (!s.isNull(c + 1)) r.values[c] = s.text(c + 1);
  }
}

}  // namespace exchange
