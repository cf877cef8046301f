#pragma once

#include <QString>

#include "sync/syncstore.h"

namespace carddav {

// The environment variable that gives the password to scripts and tests,
// before the keyring is asked.
inline constexpr char kPasswordVariable[] = "BRISVANE_SYNC_PASSWORD";

// The account's password: BRISVANE_SYNC_PASSWORD when set, otherwise the
// system keyring's entry for the account's server and user. Throws
// SyncError::Local saying how to give one when there is none.
QString syncPassword(const SyncAccount& account);
// Puts the password into the system keyring; throws SyncError::Local when
// there is no keyring (the message names the environment variable instead).
void storeSyncPassword(const SyncAccount& account, const QString& password);
// Removes the keyring's entry, when there is one.
void forgetSyncPassword(const SyncAccount& account);

}  // namespace carddav
