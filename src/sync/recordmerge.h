#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

#include "exchange/addressrecord.h"

namespace carddav {

// One field both sides changed, to different values. `field` is its caption as
// the grid shows it ("Surname", "Contacts", "Birthday"…); the values are as a
// user reads them.
struct FieldConflict {
  QString key;  // the field's key: a column name, or CONTACTS, BIRTHDAY, NOTES, PHOTO, GROUPS
  QString field;
  QString local;
  QString server;
};

// The flags count the fields some side changed since the last sync: a field
// neither changed keeps the local value and sets no flag, even where both
// sides spell it differently (a photo the address book scaled down).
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
// the same. The merged record carries every column and every extra, an empty
// one as empty, so that writing it clears what the merge cleared.
MergedRecord mergeRecords(const exchange::AddressRecord& localBase, const exchange::AddressRecord& local,
                          const exchange::AddressRecord& serverBase, const exchange::AddressRecord& server);

// Sets the field named by `key` (as FieldConflict::key) in `into` to its
// value in `from`; an unknown key changes nothing.
void takeField(exchange::AddressRecord& into, const exchange::AddressRecord& from, const QString& key);

// Whether two records hold the same address (columns, contacts as a set,
// extras), empty and absent counting the same.
bool sameAddress(const exchange::AddressRecord& a, const exchange::AddressRecord& b);

// What a card can tell of a contact: its kind and its text. Title and
// comment stay in the address book.
using ContactKey = std::pair<exchange::ContactKind, QString>;
ContactKey contactKey(const exchange::Contact& contact);
// How often each contact occurs; one without a number or address is left out.
QMap<ContactKey, int> contactCounts(const QList<exchange::Contact>& contacts);

// The extras as compared: an absent part counts as an empty one, a birthday
// that is no valid date as none, groups in their stored form.
QDate birthdayOf(const exchange::AddressRecord& record);
QString notesOf(const exchange::AddressRecord& record);
QByteArray photoOf(const exchange::AddressRecord& record);
QStringList groupsOf(const exchange::AddressRecord& record);

}  // namespace carddav
