#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/addressextras.h"

namespace db {
class Connection;
}

namespace data {

// The columns of ADRESS a merge chooses between, in the table's order.
const QStringList& mergeColumns();

struct MergeContact {
  qint64 id = 0;
  QString title, content1, content2;
};

// An address as it is now, with its contacts, for the side-by-side view.
struct MergeAddress {
  qint64 id = 0;
  QVariantList values;  // in the order of mergeColumns()
  QVariant version;     // RDB$RECORD_VERSION
  QList<MergeContact> contacts;
};

// Reads the address `id` and its contacts; throws when it is gone.
MergeAddress readMergeAddress(db::Connection& connection, qint64 id);

// What two contacts are compared by: an e-mail address case aside, a phone
// number by its digits, anything else by its text case aside.
QString contactIdentity(const QString& title, const QString& content1);

struct MergeResult {
  int contactsMoved = 0;
  int contactsDropped = 0;
  // The kept address's record version after the merge, to merge it again
  // without reading it anew.
  QVariant keptVersion;
};

// What the kept address is to be given of the other's birthday, notes,
// photo and groups: each part it lacks, the other's notes after its own when
// both have differing ones, and the groups of both. Parts it needs no change
// in are left unset.
AddressExtras mergedExtras(const AddressExtras& kept, const AddressExtras& other);

// Makes one address of two, in one transaction: `keep` takes `values` (in
// the order of mergeColumns()), the contacts of `drop` move to it except
// those whose value `keep` has already (same identity, and no second line
// that the kept one lacks), it takes the birthday, notes, photo and groups of
// `drop` as mergedExtras() says, and `drop` is deleted. Both addresses must still
// be as they were read at `keepVersion` and `dropVersion`: when another user
// changed or deleted either since, nothing changes and the error says so.
MergeResult mergeAddresses(db::Connection& connection, qint64 keep, const QVariant& keepVersion, qint64 drop,
                           const QVariant& dropVersion, const QVariantList& values);

}  // namespace data
