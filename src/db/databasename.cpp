#include "db/databasename.h"

#include <QRegularExpression>

namespace db {

bool isServerDatabase(const QString& database) {
  static const QRegularExpression url(QStringLiteral("^inet[46]?://[^/]+/."),
                                      QRegularExpression::CaseInsensitiveOption);
  // A host of two characters or more, no separator in it, an optional port.
  static const QRegularExpression hostAndPath(QStringLiteral("^[^/\\\\:\\s]{2,}(/[0-9A-Za-z_]+)?:."));
  return url.match(database).hasMatch() || hostAndPath.match(database).hasMatch();
}

}  // namespace db
