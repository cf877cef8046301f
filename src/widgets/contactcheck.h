#pragma once

#include <QString>

namespace widgets {

// What a contact points to, told by its kind's name or, without a kind, by its
// TITLE ("Email", "Phone", "Handy" ...).
enum class ContactClass { Other, Email, Phone };
ContactClass ClassifyContact(const QString& title, const QString& kindTitle);

// A doubt about a contact's content worth showing beside it (an e-mail address
// without "@", a phone number with letters); empty when there is none. It
// never stops a post.
QString ContactDoubt(ContactClass what, const QString& content);

// The address that opens the contact: mailto: for an e-mail address, tel: for
// a phone number (blanks and separators removed); empty when there is none.
QString ContactUrl(ContactClass what, const QString& content);

}  // namespace widgets
