#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// The one error of the access layer: the client's own formatted message plus
// its SQL and GDS codes (both 0 when the error did not come from the server)
// and its SQLSTATE (empty then).
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const QString& message, int sqlCode = 0, long gdsCode = 0,
                         const QString& sqlState = {});

  QString message() const { return m_message; }
  int sqlCode() const { return m_sqlCode; }
  long gdsCode() const { return m_gdsCode; }
  QString sqlState() const { return m_sqlState; }

 private:
  QString m_message;
  int m_sqlCode;
  long m_gdsCode;
  QString m_sqlState;
};

}  // namespace db
