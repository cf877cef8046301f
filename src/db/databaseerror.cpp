/*
 * Stores the message twice, as UTF-8 for what() and as QString beside the codes.
 */
#include "db/databaseerror.h"

namespace db {

DatabaseError::DatabaseError(const QString& message, int sqlCode, long gdsCode, const QString& sqlState)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_sqlCode(sqlCode),
      m_gdsCode(gdsCode),
      m_sqlState(sqlState) {}

}  // namespace db
