#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace data {

// Phone numbers compare as numbers: "0151 234", "151234" and "+49151234" all
// find "+49 151 2345678" on an address in Germany. Each phone contact keeps
// the digit strings it can be found by in CONTACTPHONE (one row each, indexed),
// parsed by libphonenumber with the region of its address's country:
//   "+4915123456789"  the international number,
//   "15123456789"     its national significant number,
//   "015123456789"    as dialled inside the address's country (its trunk
//                      prefix), only where the number belongs to that country,
// and the digits as written where the number cannot be parsed (no country).
// A search asks with STARTING WITH against these, so the index serves it.

// The table and its index, the triggers that note each changed contact, and
// the two full-name indexes a search for "anna beck" or "becker anna" reads.
QStringList phoneIndexStatements();

// The forms under which a contact's CONTENT1 is found, for an address in
// `country` (a name such as "Germany" or "Deutschland", or an ISO code); empty
// for a text that is no phone number (an e-mail address, a name).
QStringList phoneForms(const QString& content, const QString& country);

// The ISO 3166 region of a country as written in ADRESS.COUNTRY; "ZZ" when
// unknown.
QString regionOfCountry(const QString& country);

// What a search term is looked up with among the forms: its digits, with a
// leading "+" when it starts with "+" or "00"; empty when the term is no
// number (letters in it, or no digit at all).
QString phoneSearchKey(const QString& term);

// Brings CONTACTPHONE up to date with CONTACT: the contacts the triggers noted
// since the last call (written by this program, an import, or any other
// tool), and on a database that had contacts before the index existed, all of
// them, in batches that each commit, so an interrupted run resumes where it
// stopped. Cheap when nothing is noted.
void catchUpPhoneIndex(db::Connection& connection);

// Whether catchUpPhoneIndex() has work to do.
bool phoneIndexBehind(db::Connection& connection);

}  // namespace data
