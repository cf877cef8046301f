#pragma once

#include <QList>
#include <QString>
#include <array>
#include <bitset>
#include <optional>

#include "data/addressextras.h"

namespace exchange {

// The most contacts one card or row may carry; more is a hostile file, not an
// address, and is refused before it costs memory.
constexpr qsizetype kMaxContacts = 1000;

// The address columns an exchange file can carry, in the table's order.
enum class Column {
  Lookup,
  Salutation,
  Title,
  Forename,
  Middlename,
  Surname,
  Company,
  AdressLine1,
  AdressLine2,
  Postcode,
  City,
  Country
};
constexpr int kColumnCount = 12;

// The column's name in ADRESS.
QString columnName(Column column);
// The columns that hold no value (NULL) when the file gives none, as the demo
// rows have them; every other column then holds an empty text.
bool nullWhenEmpty(Column column);

// Where a single honorific prefix goes: a salutation such as "Frau" or "Mr."
// to SALUTATION, anything else (a title such as "Dr.") to TITLE.
Column prefixColumn(const QString& prefix);

// What a contact is, taken from its free-text TITLE.
enum class ContactKind { Email, Phone, Mobile };
ContactKind kindOfTitle(const QString& title);
// The TITLE an imported contact of that kind gets: "Email", "Phone" or "Handy".
QString titleOfKind(ContactKind kind);

struct Contact {
  QString title;
  QString content1;
  QString content2;
};

// One address with its contacts, as written to or read from a file.
struct AddressRecord {
  // The ADRESSID it came from (export) or that its UID names (import).
  std::optional<qint64> id;
  // The database that key belongs to, as uidOrigin() gives it; empty when
  // nothing names one.
  QString origin;
  std::array<std::optional<QString>, kColumnCount> values;
  // The columns the file carries for this record. A new address takes every
  // column (the others empty or NULL); an update writes only these, so a file
  // with fewer columns or properties never blanks what it does not hold.
  std::bitset<kColumnCount> carried = std::bitset<kColumnCount>().set();
  QList<Contact> contacts;
  // Birthday, notes, photo and groups: only the parts the file carries are
  // set, so an update keeps the others.
  data::AddressExtras extras;
  // The line of the photo, for a warning when it cannot be taken.
  qint64 photoLine = 0;
  // Where it starts in the file it was read from (1-based); 0 when not read.
  qint64 line = 0;

  std::optional<QString>& operator[](Column c) { return values[static_cast<int>(c)]; }
  const std::optional<QString>& operator[](Column c) const { return values[static_cast<int>(c)]; }
  QString text(Column c) const { return values[static_cast<int>(c)].value_or(QString()); }
  bool carries(Column c) const { return carried.test(static_cast<std::size_t>(c)); }
  void carry(Column c) { carried.set(static_cast<std::size_t>(c)); }
};

// A value as the address book keeps it: line breaks as LF, a blank for any
// other control character an encoding let through (quoted-printable =0B, a
// database row written by another program), U+FFFD for half a surrogate pair
// (broken UTF-16), and no byte-order mark (U+FEFF). Both readers and both writers pass
// every value through it, so whatever is imported exports to a file that
// imports again, and a file's control characters never reach a terminal. A
// format that carries CR LF and CR as they are (CSV) keeps the line breaks.
enum class LineBreaks { AsLf, AsTheyAre };
QString cleanValue(const QString& value, LineBreaks breaks = LineBreaks::AsLf);

// A UID names the address it was written from and the database that holds
// it, so that importing the file again into that database updates those
// addresses, while any other database adds them as new ones. The database is
// told by the UUID it was given once (see the schema steps); its first 80 bits
// (as a version-8 UUID) stand in the UID beside the key.
QString uidOrigin(const QString& databaseUuid);
// Empty without an origin: an address of a database that has no identity gets
// no UID rather than one that another database could take for its own.
QString uidOf(const QString& origin, qint64 adressId);
QString uidOf(const AddressRecord& record);
// Sets the record's id and origin from a UID written by uidOf; leaves them
// unset for any other UID (another program's, or an older one of ours that
// named no database: such records are added, never take an address over).
void takeUid(AddressRecord& record, const QString& uid);

}  // namespace exchange
