#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "exchange/addressrecord.h"

namespace exchange {

// RFC 4180 in UTF-8: CRLF after every record, a field in double quotes when it
// holds the separator, a quote or a line break, quotes inside doubled; a cell a
// spreadsheet would run as a formula gets a leading single quote (protectCell).
void appendCsvRecord(QByteArray& out, const QStringList& fields, QChar separator = u',');

// The columns our own CSV has: the address columns, then as many e-mail, phone
// and mobile columns as the most any address has of each kind.
struct CsvLayout {
  int emails = 1;
  int phones = 1;
  int mobiles = 1;

  QStringList header() const;
  QStringList fields(const AddressRecord& record) const;
};

}  // namespace exchange
