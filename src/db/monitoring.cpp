/*
 * Asks the server's monitoring tables through the caller's connection; when no row comes back,
 * QList::value() falls to its defaults, so the answer is 0 or an empty string, not an out-of-range
 * access.
 */
#include "db/monitoring.h"

#include <QList>
#include <QVariant>

#include "db/connection.h"

namespace db {

qint64 otherAttachments(Connection& connection) {
  const QList<QVariantList> rows = connection.SelectRows(
      QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                     "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
  return rows.value(0).value(0).toLongLong();
}

QString databaseFile(Connection& connection) {
  const QList<QVariantList> rows =
      connection.SelectRows(QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE"));
  return rows.value(0).value(0).toString().trimmed();
}

}  // namespace db
