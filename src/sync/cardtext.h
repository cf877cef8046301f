#pragma once

#include <QByteArray>
#include <QString>

#include "exchange/addressrecord.h"
#include "sync/recordmerge.h"

namespace carddav {

// The address a card holds, as the address book keeps it: the columns, the
// contacts (TEL and EMAIL) and the extras (BDAY, NOTE, PHOTO, CATEGORIES), read
// the way an import reads them. The photo is the card's own bytes; an import
// scales it down (exchange::boundedPhoto) before it is stored. Throws
// exchange::FormatError for a text that is not one vCard.
exchange::AddressRecord recordOfCard(const QByteArray& cardText);

// The card's UID; empty when it has none.
QString uidOfCard(const QByteArray& cardText);

// A new vCard 3.0 for an address the server does not have yet, with `uid`
// (the record's own UID when `uid` is empty).
QByteArray newCard(const exchange::AddressRecord& record, const QString& uid);

// The server's card with a local edit merged in: the properties whose
// values differ between `before` and `after` (what the address was at the last
// sync, and the whole address as it is now) are rewritten, added or removed, in the card's own
// version's syntax; every other line, with its group, parameters, folding and
// order, stays byte for byte, and so do the properties the address book has no
// place for (X- properties, other TEL types, a second ADR, N's suffix, ORG's
// units, a photo given as a link, labels). A property the card already holds
// as `after` has it is left alone. A contact added locally becomes a new TEL or
// EMAIL line; one removed locally drops the first line that carried it. An FN
// made from the name follows it; one the user chose stays. REV, when present,
// is set to now. Without a change the card comes back as it was. Throws
// exchange::FormatError for a text that is not one vCard.
//
// After a merge: mergeIntoCard(server's card now, localBase, merged.record).
// A field neither side changed then stays as the card has it, even where the
// address book keeps it in other bytes (a scaled-down photo).
QByteArray mergeIntoCard(const QByteArray& serverCard, const exchange::AddressRecord& before,
                         const exchange::AddressRecord& after);

}  // namespace carddav
