#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace db {

// One row a dataset wrote to its table, as the table's columns name it: the
// key, and every column the dataset reads (all of the row for a SELECT *)
// before the write (an update or delete) and after it (an insert or update),
// the record version left out. Enough to write the row back as it was, or
// again as it became.
struct RowWrite {
  enum class Kind { Insert, Update, Delete };
  Kind kind = Kind::Update;
  QString table;
  QStringList keyNames;
  QVariantList key;
  QStringList columns;
  QVariantList before;  // empty for an insert
  QVariantList after;   // empty for a delete
};

}  // namespace db
