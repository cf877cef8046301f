#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "appfolder.h"
#include "connection.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

}  // namespace

// The real program, copied into an application folder of its own, run as a
// script would run it: no window, no display.
class TestCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void helpAndVersion_data();
  void helpAndVersion();
  void wrongCommandLines_data();
  void wrongCommandLines();
  void exportWritesTheApplicationFoldersDatabase_data();
  void exportWritesTheApplicationFoldersDatabase();
  void importReportsOnOneLine();
  void malformedImportChangesNothing();
  void databaseOptionNamesAnotherFile();

 private:
  Run run(const QStringList& arguments);
  int addresses(const QString& database);

  QTemporaryDir m_dir;
  QString m_folder;
  QString m_program;
};

void TestCommandLine::initTestCase() {
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s));
  m_program = m_folder + u"brisvane"_s;
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), m_program));
  QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The first run creates the database as any start does, and says so where a
  // script's user reads it.
  const Run first = run({u"--export"_s, m_dir.filePath(u"first.vcf"_s)});
  QCOMPARE(first.exitCode, 0);
  QVERIFY2(first.err.contains(u" is created!"_s), qPrintable(first.err));
}

Run TestCommandLine::run(const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(u"DISPLAY"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);
  env.remove(u"QT_QPA_PLATFORM"_s);
  // The reports in English whatever this machine's language.
  env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
  env.remove(u"LANGUAGE"_s);
  p.setProcessEnvironment(env);
  p.start(m_program, arguments);
  if (!p.waitForFinished(120000)) qFatal("the program did not end");
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

int TestCommandLine::addresses(const QString& database) {
  db::Connection c;
  testsupport::configure(c, database, false);
  c.Connect();
  return c.SelectRows(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt();
}

void TestCommandLine::helpAndVersion_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("help") << u"--help"_s << QStringList{u"--export <file>"_s,       u"--import <file>"_s,
                                                      u"--format <format>"_s,     u"--shorten"_s,
                                                      u"--database <database>"_s, u"--version"_s};
  QTest::newRow("version") << u"--version"_s << QStringList{u"Brisvane " BRISVANE_VERSION "\n"_s};
}

void TestCommandLine::helpAndVersion() {
  QFETCH(QString, option);
  QFETCH(QStringList, expected);
  const Run r = run({option});
  QCOMPARE(r.exitCode, 0);
  for (const QString& e : expected) QVERIFY2(r.out.contains(e), qPrintable(r.out));
  QCOMPARE(r.err, QString());
}

void TestCommandLine::wrongCommandLines_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");
  QTest::newRow("export without a file") << QStringList{u"--export"_s} << u"Missing value after '--export'"_s;
  QTest::newRow("both directions") << QStringList{u"--export"_s, u"a.vcf"_s, u"--import"_s, u"b.vcf"_s}
                                   << u"either --export or --import"_s;
  QTest::newRow("unknown format") << QStringList{u"--export"_s, u"a.pdf"_s, u"--format"_s, u"pdf"_s}
                                  << u"unknown format \"pdf\""_s;
  QTest::newRow("unknown option") << QStringList{u"--export"_s, u"a.vcf"_s, u"--bogus"_s}
                                  << u"Unknown option 'bogus'"_s;
}

void TestCommandLine::wrongCommandLines() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  const Run r = run(arguments);
  QCOMPARE(r.exitCode, 2);
  QVERIFY2(r.err.contains(message), qPrintable(r.err));
  QCOMPARE(r.out, QString());
}

void TestCommandLine::exportWritesTheApplicationFoldersDatabase_data() {
  QTest::addColumn<QStringList>("format");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QByteArray>("start");
  QTest::newRow("default") << QStringList{} << u"out.vcf"_s << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n");
  QTest::newRow("vcard3") << QStringList{u"--format"_s, u"vcard3"_s} << u"out3.vcf"_s
                          << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n");
  QTest::newRow("csv by name") << QStringList{} << u"out.csv"_s << QByteArray("\xEF\xBB\xBFUID,");
}

void TestCommandLine::exportWritesTheApplicationFoldersDatabase() {
  QFETCH(QStringList, format);
  QFETCH(QString, file);
  QFETCH(QByteArray, start);
  const QString path = m_dir.filePath(file);
  const Run r = run(QStringList{u"--export"_s, path} + format);
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, u"43 addresses written to %1.\n"_s.arg(path));
  QCOMPARE(r.err, QString());  // no terminal: no progress
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QVERIFY(bytes.startsWith(start));
  if (file.endsWith(u".vcf"_s)) QCOMPARE(bytes.count("BEGIN:VCARD\r\n"), 43);
}

void TestCommandLine::importReportsOnOneLine() {
  const QString database = testsupport::databaseIn(m_folder);
  const QString file = m_dir.filePath(u"two.vcf"_s);
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/phone-3.0.vcf"), file));
  const int before = addresses(database);
  const Run r = run({u"--import"_s, file});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out,
           u"2 addresses added, 0 updated, 0 skipped; 5 contacts added, 0 already there, 0 skipped; "
           "4 values not carried.\n"_s);
  QVERIFY2(r.err.contains(u"Not carried: BDAY (1 times)"_s), qPrintable(r.err));
  QCOMPARE(addresses(database), before + 2);
}

void TestCommandLine::malformedImportChangesNothing() {
  const QString database = testsupport::databaseIn(m_folder);
  const int before = addresses(database);
  const Run r = run({u"--import"_s, QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/unterminated.csv")});
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.startsWith(u"brisvane: Line 3: a quoted field is never closed"_s), qPrintable(r.err));
  QCOMPARE(addresses(database), before);
}

void TestCommandLine::databaseOptionNamesAnotherFile() {
  const QString other = m_dir.filePath(u"other.fdb"_s);
  QVERIFY(QFile::copy(testsupport::databaseIn(m_folder), other));
  QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
  {
    db::Connection c;
    testsupport::configure(c, other, false);
    c.Connect();
    c.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID > 101"_s);
    c.ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID > 101"_s);
  }
  const QString path = m_dir.filePath(u"one.vcf"_s);
  const Run r = run({u"--database"_s, other, u"--export"_s, path});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, u"1 address written to %1.\n"_s.arg(path));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
