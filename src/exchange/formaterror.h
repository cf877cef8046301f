#pragma once

#include <QString>
#include <stdexcept>

namespace exchange {

// A file that cannot be read as what it claims to be; names the line.
class FormatError : public std::runtime_error {
 public:
  FormatError(qint64 line, const QString& message)
      : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(message).toStdString()),
        m_line(line),
        m_message(message) {}

  qint64 line() const { return m_line; }
  QString message() const { return m_message; }

 private:
  qint64 m_line;
  QString m_message;
};

}  // namespace exchange
