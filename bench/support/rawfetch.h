#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace bench {

// The least any reader of a result must do: prepare, open a cursor in a
// read-only transaction and fetch every row in the server's own message
// format into one buffer that the next row overwrites. Returns the rows read.
qint64 rawFetch(db::Connection& connection, const QString& sql);

struct Payload {
  qint64 rows = 0;
  qint64 bytes = 0;  // 8 per non-null integer plus the UTF-8 bytes of each text
};

// What the rows of `sql` hold: the measure that a client's bytes per row are
// compared with.
Payload payloadOf(db::Connection& connection, const QString& sql);

}  // namespace bench
