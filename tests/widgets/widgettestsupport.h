#pragma once

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <exception>

#include "connection.h"

namespace widgettest {

// The program's application object catches what a handler throws; this one
// keeps the messages, so a test can see what the user would have been told.
class RecordingApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      m_errors.append(QString::fromUtf8(e.what()));
    }
    return false;
  }

  QStringList takeErrors() {
    QStringList errors = m_errors;
    m_errors.clear();
    return errors;
  }

 private:
  QStringList m_errors;
};

inline RecordingApplication* app() {
  return static_cast<RecordingApplication*>(QCoreApplication::instance());
}

// Creates a database at `path` and leaves `connection` attached to it.
inline void createDatabase(db::Connection& connection, const QString& path) {
  connection.setLibraryLocation(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY));
  connection.setDatabase(path);
  connection.setUser(QStringLiteral("SYSDBA"));
  connection.setClientCodepage(QStringLiteral("UTF8"));
  connection.Properties() = QStringList{
      QStringLiteral("CreateNewDatabase=CREATE DATABASE '%1' USER 'SYSDBA' PASSWORD '' PAGE_SIZE 8192 "
                     "DEFAULT CHARACTER SET UTF8")
          .arg(QString(path).replace(QLatin1Char('\''), QStringLiteral("''")))};
  connection.Connect();
  connection.Properties().clear();
}

// A table whose key is drawn by its trigger, as in the program's schema.
inline void createPersonTable(db::Connection& connection, int rows) {
  connection.ExecuteDirect(QStringLiteral(
      "CREATE TABLE PERSON (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(20), CITY VARCHAR(20))"));
  connection.ExecuteDirect(QStringLiteral("CREATE SEQUENCE GEN_PERSON"));
  connection.ExecuteDirect(
      QStringLiteral("CREATE TRIGGER PERSON_BI FOR PERSON BEFORE INSERT AS BEGIN "
                     "IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_PERSON; END"));
  connection.ExecuteDirect(
      QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                     "INSERT INTO PERSON (NAME, CITY) VALUES ('Name ' || :i, 'City ' || :i); "
                     "i = i + 1; END END")
          .arg(rows));
}

}  // namespace widgettest

// Like QTEST_MAIN, with the recording application object.
#define WIDGETTEST_MAIN(TestClass)                    \
  int main(int argc, char** argv) {                   \
    widgettest::RecordingApplication app(argc, argv); \
    app.setAttribute(Qt::AA_Use96Dpi, true);          \
    TestClass test;                                   \
    return QTest::qExec(&test, argc, argv);           \
  }
