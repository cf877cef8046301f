/*
 * Checks, name by name from a table, whether db::isServerDatabase takes a database name as one on
 * a server or as a file.
 */
#include <QtTest>

#include "db/databasename.h"

using namespace Qt::StringLiterals;

class TestDatabaseName : public QObject {
  Q_OBJECT

 private slots:
  void serverOrFile_data();
  void serverOrFile();
};

void TestDatabaseName::serverOrFile_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("server");
  QTest::newRow("file name") << u"VIDURIVUVUZARI.FDB"_s << false;
  QTest::newRow("absolute path") << u"/srv/db/ADDRESSES.FDB"_s << false;
  // In these rows a single letter before the first colon is a drive, while a longer name there is
  // a host: C:\Data\... is a file, office:C:\Data\... is on a server.
  QTest::newRow("Windows drive") << uR"(C:\Data\ADDRESSES.FDB)"_s << false;
  QTest::newRow("Windows drive, slashes") << u"d:/Data/ADDRESSES.FDB"_s << false;
  QTest::newRow("UNC path") << uR"(\\fileserver\share\A.FDB)"_s << false;
  QTest::newRow("host:path") << u"dbserver:/srv/db/ADDRESSES.FDB"_s << true;
  QTest::newRow("host/port:path") << u"127.0.0.1/3051:/srv/db/A.FDB"_s << true;
  QTest::newRow("host:drive path") << uR"(office:C:\Data\A.FDB)"_s << true;
  QTest::newRow("host:alias") << u"localhost:addresses"_s << true;
  // Inet URLs count as server names, in lower and upper case alike.
  QTest::newRow("inet URL") << u"inet://dbserver/srv/db/A.FDB"_s << true;
  QTest::newRow("inet URL with port") << u"inet://dbserver:3051/addresses"_s << true;
  QTest::newRow("INET upper case") << u"INET4://10.0.0.2/A.FDB"_s << true;
}

void TestDatabaseName::serverOrFile() {
  QFETCH(QString, name);
  QFETCH(bool, server);
  QCOMPARE(db::isServerDatabase(name), server);
}

QTEST_GUILESS_MAIN(TestDatabaseName)
#include "tst_databasename.moc"
