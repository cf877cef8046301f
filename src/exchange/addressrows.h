#pragma once

#include <QString>

#include "exchange/addressrecord.h"

namespace db {
class PreparedStatement;
}

namespace exchange {

// The ADRESS columns a record carries, ADRESSID first, for a SELECT list:
// whoever reads addresses for a file or a page reads them the same way.
const QString& addressSelectList();
// The record's key and values from the current row of a statement that
// selected addressSelectList() (a NULL column stays unset).
void readAddressRow(const db::PreparedStatement& s, AddressRecord& r);

}  // namespace exchange
