#include <QTemporaryDir>
#include <QtTest>

#include "benchdatabase.h"
#include "benchmarks.h"
#include "db/connection.h"
#include "databasegenerator.h"
#include "firebirdserver.h"
#include "harness.h"
#include "radicaleserver.h"

// The benchmark generator and one round of the fetch comparison on a small
// database, without Qt's driver; no timing is judged here.
class TestBenchSmoke : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void generatedRowsLookLikeTheDemoRows();
  void generatorRefusesAnExistingFile();
  void fetchComparisonRuns();
  void exchangeComparisonsRun();
  void syncComparisonsRun();
  void serverComparisonsRun();

 private:
  QTemporaryDir m_dir;
  QString m_database;
};

void TestBenchSmoke::initTestCase() {
  QVERIFY(m_dir.isValid());
  m_database = m_dir.filePath(QStringLiteral("smoke.fdb"));
  const bench::GeneratedDatabase made =
      bench::DatabaseGenerator(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY)).generate(m_database, 3000, 6000);
  QCOMPARE(made.addresses, 3000);
  QCOMPARE(made.contacts, 6000);
  QVERIFY(made.fileBytes > 0);
  QVERIFY(!QFile::exists(m_database + QStringLiteral(".partial")));
}

void TestBenchSmoke::generatedRowsLookLikeTheDemoRows() {
  db::Connection c;
  bench::configureConnection(c, QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY), m_database, false);
  c.Connect();
  const QVariantList counts =
      c.SelectRows(QStringLiteral("SELECT (SELECT COUNT(*) FROM ADRESS), (SELECT COUNT(*) FROM CONTACT), "
                                  "(SELECT COUNT(*) FROM CONTACTPOSSIBILITY), "
                                  "(SELECT COUNT(*) FROM ADRESS WHERE POSTCODE STARTING WITH '0'), "
                                  "(SELECT COUNT(*) FROM ADRESS WHERE ADRESSLINE1 CONTAINING 'ß'), "
                                  "(SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 LIKE '%@%.de'), "
                                  "(SELECT COUNT(*) FROM CONTACT WHERE CONTENT1 SIMILAR TO '\\+49 [0-9]{2,3} "
                                  "[0-9]{7,8}' ESCAPE '\\'), "
                                  "GEN_ID(GEN_ADRESSID, 0), GEN_ID(GEN_CONTACTID, 0) FROM RDB$DATABASE"))
          .value(0);
  QCOMPARE(counts.value(0).toLongLong(), 3000);
  QCOMPARE(counts.value(1).toLongLong(), 6000);
  QCOMPARE(counts.value(2).toLongLong(), 2);  // the contact kinds stay
  QVERIFY(counts.value(3).toLongLong() > 0);
  QVERIFY(counts.value(4).toLongLong() > 0);
  QVERIFY(counts.value(5).toLongLong() > 0);
  QCOMPARE(counts.value(5).toLongLong() + counts.value(6).toLongLong(), 6000);
  // The program's own inserts draw keys after the generated ones.
  QCOMPARE(counts.value(7).toLongLong(), 3000);
  QCOMPARE(counts.value(8).toLongLong(), 6000);
  // The triggers came along: a row without a key gets the next one.
  QVariantList key;
  c.ExecuteDirect(QStringLiteral("INSERT INTO ADRESS (SURNAME) VALUES ('Größer') RETURNING ADRESSID"), {},
                  &key);
  QCOMPARE(key.value(0).toLongLong(), 3001);
  c.ExecuteDirect(QStringLiteral("DELETE FROM ADRESS WHERE ADRESSID = 3001"));
}

void TestBenchSmoke::generatorRefusesAnExistingFile() {
  QVERIFY_THROWS_EXCEPTION(
      std::runtime_error,
      bench::DatabaseGenerator(QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY)).generate(m_database, 10, 20));
}

void TestBenchSmoke::fetchComparisonRuns() {
  bench::Context context;
  context.clientDir = QStringLiteral(BRISVANE_TEST_CLIENT_DIR);
  context.clientLibrary = QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY);
  context.large = m_database;
  context.workDir = m_dir.path();
  context.qtDriver = false;
  bench::Harness harness(1);
  bench::runFullFetch(context, harness);  // throws when the dataset and the raw loop disagree
  QCOMPARE(harness.measuredRows(), 1);
}

void TestBenchSmoke::exchangeComparisonsRun() {
  bench::Context context;
  context.clientDir = QStringLiteral(BRISVANE_TEST_CLIENT_DIR);
  context.clientLibrary = QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY);
  context.large = m_database;
  context.workDir = m_dir.path();
  context.qtDriver = false;
  bench::Harness harness(1);
  bench::runExport(context, harness);
  bench::runImport(context, harness);
  QCOMPARE(harness.measuredRows(), 2);
}

// The sync's figures against a Radicale of the run's own: every card of the
// book comes down, and a changed one comes down again.
void TestBenchSmoke::syncComparisonsRun() {
  if (!testsupport::RadicaleServer::available()) QSKIP("Radicale is not installed");
  bench::Context context;
  context.clientDir = QStringLiteral(BRISVANE_TEST_CLIENT_DIR);
  context.clientLibrary = QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY);
  context.large = m_database;
  context.workDir = m_dir.path();
  context.qtDriver = false;
  bench::Harness harness(1);
  bench::runSync(context, harness, false, 200);  // throws when the sync or the import misses a card
  QCOMPARE(harness.measuredRows(), 5);
}

// The server's figures: a server of the run's own started and stopped, the
// database read through it and embedded in turn, and an address posted back
// to what it was.
void TestBenchSmoke::serverComparisonsRun() {
  if (testsupport::FirebirdServer::binary().isEmpty()) QSKIP("No Firebird server binary in this build");
  const auto addressLines = [this] {
    db::Connection c;
    bench::configureConnection(c, QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY), m_database, false);
    c.Connect();
    return c
        .SelectRows(QStringLiteral(
            "SELECT SUM(MOD(HASH(ADRESSID || ':' || COALESCE(ADRESSLINE2, '')), 1000003)) FROM ADRESS"))
        .value(0)
        .value(0);
  };
  const QVariant before = addressLines();
  bench::Context context;
  context.clientDir = QStringLiteral(BRISVANE_TEST_CLIENT_DIR);
  context.clientLibrary = QStringLiteral(BRISVANE_TEST_CLIENT_LIBRARY);
  context.large = m_database;
  context.workDir = m_dir.path();
  context.qtDriver = false;
  bench::Harness harness(1);
  bench::runServer(context, harness);  // throws when the two read different rows
  QCOMPARE(harness.measuredRows(), 3);
  QVERIFY(!qEnvironmentVariableIsSet("ISC_PASSWORD"));
  QCOMPARE(addressLines(), before);
}

QTEST_GUILESS_MAIN(TestBenchSmoke)
#include "tst_benchsmoke.moc"
