/*
 * Reads the UUID stored in the database. The system catalogue is asked for the table first,
 * because preparing a SELECT on a missing table fails; a missing table or row gives an empty
 * string.
 */
#include "exchange/databaseidentity.h"

#include "db/preparedstatement.h"

using namespace Qt::StringLiterals;

namespace exchange {

QString databaseUuid(db::Connection& connection, db::Transaction& transaction) {
  db::PreparedStatement table(connection, transaction,
                              u"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BRISVANE_DATABASE'"_s);
  table.open();
  const bool present = table.fetch();
  table.close();
  if (!present) return {};
  db::PreparedStatement uuid(connection, transaction, u"SELECT DATABASE_UUID FROM BRISVANE_DATABASE"_s);
  uuid.open();
  const QString value = uuid.fetch() ? uuid.text(0).trimmed() : QString();
  uuid.close();
  return value;
}

}  // namespace exchange
