/*
 * Runs queries through Qt's SQL module on a connection registered under a generated name. The
 * object holds only that name: the constructor opens the connection, and readAll and the
 * destructor look it up again.
 */
#include "qtdriverreader.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

QtDriverReader::QtDriverReader(const QString& database) {
  static int count = 0;
  // The counter gives each reader its own name; addDatabase would replace a connection already
  // registered under the same one.
  m_name = QStringLiteral("bench-qibase-%1").arg(++count);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
  if (!db.isValid())
    throw std::runtime_error("Qt's Firebird driver QIBASE is not installed (libqt6sql6-ibase).");
  db.setDatabaseName(database);
  db.setUserName(QStringLiteral("SYSDBA"));
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  if (!db.open()) throw std::runtime_error("QIBASE: " + db.lastError().text().toStdString());
}

QtDriverReader::~QtDriverReader() {
  {
    // The inner block destroys this handle before removeDatabase, which expects no handle to the
    // connection to be left. Passing false keeps the lookup from reopening it.
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(m_name);
}

bool QtDriverReader::available() { return QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")); }

qint64 QtDriverReader::readAll(const QString& sql, QList<QList<QVariant>>& rows) {
  QSqlDatabase db = QSqlDatabase::database(m_name, false);
  // Reads run in a transaction of their own, as a dataset's do.
  db.transaction();
  qint64 n = 0;
  {
    QSqlQuery q(db);
    // Must be set before exec to take effect.
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw std::runtime_error("QIBASE: " + q.lastError().text().toStdString());
    const int columns = q.record().count();
    while (q.next()) {
      QList<QVariant> row;
      row.reserve(columns);
      for (int c = 0; c < columns; ++c) row.append(q.value(c));
      // Rows are appended to what the caller passed in, while n counts this call's rows alone.
      rows.append(std::move(row));
      ++n;
    }
  }
  db.commit();
  return n;
}
