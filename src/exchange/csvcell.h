#pragma once

#include <QString>

namespace exchange {

// Spreadsheets run a cell that begins with =, @, a tab or CR, or with + or -
// followed by anything but a phone number's digits, blanks and ()./- as a
// formula. Such a cell is written with a single quote in front, and so is a
// cell that begins with single quotes followed by such a text; the reader takes
// one quote off exactly those cells. Every text thus comes back as it was
// ("'s-Hertogenbosch" and "+49 170 1234567" are written as they stand).
bool runsAsFormula(const QString& cell);
QString protectCell(const QString& cell);
QString restoreCell(const QString& cell);

}  // namespace exchange
