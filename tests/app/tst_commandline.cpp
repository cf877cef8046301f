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
  void importRefusesWhatIsNotARegularFile();
  void importStatesTheEncodingItFellBackTo();
  void noControlSequenceReachesTheTerminal_data();
  void noControlSequenceReachesTheTerminal();

 private:
  Run run(const QStringList& arguments, int timeoutMs = 120000);
  QString write(const QString& name, const QByteArray& bytes);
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

Run TestCommandLine::run(const QStringList& arguments, int timeoutMs) {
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
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {-2, u"(did not end)"_s, QString()};
  }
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

QString TestCommandLine::write(const QString& name, const QByteArray& bytes) {
  const QString path = m_dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  return path;
}

void TestCommandLine::importRefusesWhatIsNotARegularFile() {
  if (!QFile::exists(u"/dev/zero"_s)) QSKIP("no /dev/zero here");
  const QString database = testsupport::databaseIn(m_folder);
  const int before = addresses(database);
  // An endless input: read, it would never end.
  const Run r = run({u"--import"_s, u"/dev/zero"_s}, 60000);
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QCOMPARE(r.err, u"brisvane: /dev/zero is not a regular file; only a file can be imported\n"_s);
  QCOMPARE(addresses(database), before);
}

void TestCommandLine::importStatesTheEncodingItFellBackTo() {
  const QString file = write(u"latin.csv"_s, "First Name,Last Name\r\nJana,Ott\r\nRen\xE9,Ott\r\n");
  const Run r = run({u"--import"_s, file});
  QCOMPARE(r.exitCode, 0);
  QVERIFY2(r.out.startsWith(u"2 addresses added"_s), qPrintable(r.out));
  QVERIFY2(r.err.contains(u"Line 3 is not valid UTF-8, so the whole file is read as Windows-1252."_s),
           qPrintable(r.err));
}

void TestCommandLine::noControlSequenceReachesTheTerminal_data() {
  // ESC [ 31 m would turn the terminal red, BEL rings it. Each file gets them
  // into a text the program prints: a skipped address names the person, a
  // column or property the address book has no place for is named too.
  const QByteArray longName(100, 'x');
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("vCard name, quoted-printable")
      << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Ott=1B[31m=07;" + longName +
             "\r\nEMAIL;ENCODING=QUOTED-PRINTABLE:=1B[31m" + QByteArray(300, 'y') +
             "=07@example.de\r\nEND:VCARD\r\n";
  QTest::newRow("vCard name, raw") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott\x1B[31m\x07;" + longName +
                                          ";;;\r\nEND:VCARD\r\n";
  QTest::newRow("vCard property name") << QByteArray(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\n"
      "X-\x1B[31m\x07EVIL:1\r\nEND:VCARD\r\n");
  QTest::newRow("CSV name and column")
      << "First Name,Last Name,\"X-\x1B[31m\x07\"\r\n\"" + longName + "\",\"Ott\x1B[31m\x07\",1\r\n";
}

void TestCommandLine::noControlSequenceReachesTheTerminal() {
  QFETCH(QByteArray, bytes);
  const Run r = run({u"--import"_s, write(u"controls.txt"_s, bytes)});
  QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
  for (const QString& text : {r.out, r.err}) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      const bool lineBreak = u == u'\n' || (u == u'\r' && text.mid(i + 1, 1) == u"\n"_s);
      QVERIFY2(lineBreak || !(u < 0x20 || (u >= 0x7F && u < 0xA0)),
               qPrintable(u"U+%1 in: %2"_s.arg(int(u), 4, 16, QChar(u'0')).arg(text)));
    }
  }
  // What was printed still says what happened.
  QVERIFY(!(r.out + r.err).isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
