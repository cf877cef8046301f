#pragma once

#include <QString>
#include <QStringList>

#include "exchange/addressrecord.h"

namespace print {

// The countries whose postal rules the address block knows, and the rest.
enum class PostalCountry { Germany, Austria, Switzerland, Luxembourg, Netherlands, France, Italy, UnitedKingdom, UnitedStates, Other };

// The country a free-text COUNTRY names ("Deutschland", "Germany", "DE",
// "D", "Schweiz", "CH", "United Kingdom", "GB", "UK", "USA", …); Other for
// what it does not know.
PostalCountry postalCountry(const QString& text);
// The sender's country when nothing is set: the one of the system's locale.
QString defaultSenderCountry();

// The lines of the address block as the recipient's post wants them:
// salutation, title and name; company; street lines; post code and city in
// that country's order; the country on the last line, in capitals, only when
// it is not `senderCountry`. Empty lines are left out.
QStringList addressBlock(const exchange::AddressRecord& address, const QString& senderCountry);

}  // namespace print
