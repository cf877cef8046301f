#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// What a Qt developer would write instead of our access layer: Qt's own
// Firebird driver (QIBASE) with a forward-only QSqlQuery, each row kept as a
// QList<QVariant>.
class QtDriverReader {
 public:
  // Throws std::runtime_error when the driver is missing or the file cannot be
  // opened.
  explicit QtDriverReader(const QString& database);
  ~QtDriverReader();
  QtDriverReader(const QtDriverReader&) = delete;
  QtDriverReader& operator=(const QtDriverReader&) = delete;

  static bool available();

  // Reads every row of `sql` into `rows`; returns how many arrived.
  qint64 readAll(const QString& sql, QList<QList<QVariant>>& rows);

 private:
  QString m_name;
};
