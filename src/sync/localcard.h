#pragma once

#include <QByteArray>

#include "exchange/addressrecord.h"

namespace carddav {

// An address as the address book holds it, kept as vCard 4.0 text: the base
// of the next merge, or the local side of a conflict. A vCard's TEL and EMAIL
// carry only a contact's kind and value, so each contact is kept besides, with
// its title and second value as they are, in an X-BRISVANE-CONTACT line that
// other readers pass over.
QByteArray localCardText(const exchange::AddressRecord& record);

// The address such a text holds, its contacts exactly as they were. Throws
// exchange::FormatError for a text that is not one vCard.
exchange::AddressRecord recordOfLocalCard(const QByteArray& text);

}  // namespace carddav
