#pragma once

#include <QByteArray>
#include <QString>

#include "exchange/addressrecord.h"
#include "sync/recordmerge.h"

namespace carddav {

// The address a card holds, as the address book keeps it: the columns, the
// contacts (TEL and EMAIL) and the extras (BDAY, NOTE, PHOTO, CATEGORIES), read
// the way an import reads them. Throws exchange::FormatError for a text that is
// not one vCard.
exchange::AddressRecord recordOfCard(const QByteArray& cardText);

// The card's UID; empty when it has none.
QString uidOfCard(const QByteArray& cardText);

// A new vCard 3.0 for an address the server does not have yet, with `uid`.
QByteArray newCard(const exchange::AddressRecord& record, const QString& uid);

// The server's card with a local edit merged in: the properties whose
// values differ between `before` and `after` (what the address was at the last
// sync, and what it is now) are rewritten, added or removed; every other line,
// with its group, parameters, folding and order, stays byte for byte, and so do
// the properties the address book has no place for (PHOTO it did not change,
// X- properties, other TEL types, a second ADR, groups' members). A contact
// added locally becomes a new TEL or EMAIL line; one removed locally drops the
// line that carried it. REV, when present, is set to now.
QByteArray mergeIntoCard(const QByteArray& serverCard, const exchange::AddressRecord& before,
                         const exchange::AddressRecord& after);

}  // namespace carddav
