/*
 * Gives client interfaces back for Handle, whose reset and destructor call these overloads,
 * choosing release or dispose at compile time from what each interface offers.
 */
#include "db/clienthandle.h"

#include <firebird/Interface.h>

namespace db {

namespace {

template <class T>
void giveBack(T* p) noexcept {
  // Release is tried first; an interface with neither method fails to compile. IXpbBuilder, not
  // being counted, takes the dispose branch.
  if constexpr (requires { p->release(); }) {
    p->release();
  } else {
    p->dispose();
  }
}

}  // namespace

// The pointer must not be null: Handle::reset checks that before calling.
void releaseClientObject(Firebird::IAttachment* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IMessageMetadata* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IMetadataBuilder* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IResultSet* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IService* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IStatement* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::ITransaction* p) noexcept { giveBack(p); }
void releaseClientObject(Firebird::IXpbBuilder* p) noexcept { giveBack(p); }

}  // namespace db
