#pragma once

#include <QObject>
#include <QStringList>

namespace data {

// Holds one SQL script as its list of lines, exactly as stored.
class StrHolder : public QObject {
  Q_OBJECT

 public:
  explicit StrHolder(QObject* parent = nullptr);

  QStringList& Strings() { return m_strings; }
  const QStringList& Strings() const { return m_strings; }

 private:
  QStringList m_strings;
};

}  // namespace data
