#pragma once

#include <QByteArray>
#include <QString>

#include "exchange/addressrecord.h"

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

// One field both sides changed, to different values. `field` is its caption as
// the grid shows it ("Surname", "Contacts", "Birthday"…); the values are as a
// user reads them.
struct FieldConflict {
  QString key;    // the field's key: a column name, or CONTACTS, BIRTHDAY, NOTES, PHOTO, GROUPS
  QString field;
  QString local;
  QString server;
};

struct MergedRecord {
  exchange::AddressRecord record;  // what both sides are to hold now
  bool localChanges = false;       // the server's card must take some of it
  bool serverChanges = false;      // the address must take some of it
  QList<FieldConflict> conflicts;  // in `record`, the server's value won
};

// The three-way merge of one address: `localBase` is the address as it was at
// the last sync, `local` as it is now; `serverBase` the server's card as it was
// then, `server` as it is now. A field changed on one side only takes that
// side's value; changed on both to the same value is no conflict; changed on
// both to different values keeps the server's and is reported. Contacts merge
// as a set: each side's additions and removals apply. Empty and absent count
// the same.
MergedRecord mergeRecords(const exchange::AddressRecord& localBase, const exchange::AddressRecord& local,
                          const exchange::AddressRecord& serverBase, const exchange::AddressRecord& server);

// Sets the field named by `key` (as FieldConflict::key) in `into` to its
// value in `from`.
void takeField(exchange::AddressRecord& into, const exchange::AddressRecord& from, const QString& key);

// Whether two records hold the same address (columns, contacts as a set,
// extras), empty and absent counting the same.
bool sameAddress(const exchange::AddressRecord& a, const exchange::AddressRecord& b);

}  // namespace carddav
