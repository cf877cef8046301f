#pragma once

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <exception>

#include "db/connection.h"
#include "testdatabase.h"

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
