/*
 * Starts the built program as a child process and checks its exit code, both output streams and
 * what it leaves in files and tables. initTestCase prepares one application folder with the
 * database of a first start; newProgram makes further folders for tests that need one without a
 * database. run() starts the program in an adjusted environment and hands back a Run. Several
 * tests share the database in m_folder, and Qt Test runs the slots in the order of their
 * declaration, so the export that expects 43 addresses has to stay ahead of the imports that add
 * some.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "appfolder.h"
#include "db/connection.h"
#include "data/datafolders.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// An exitCode of -1 stands for a crash and -2 for a program that did not end in time or did not
// start, so neither can be mistaken for the 0, 1 or 2 the tests expect.
struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

// Everything below `folder`, for a before-and-after look.
QStringList contentsOf(const QString& folder) {
  QStringList names;
  // Hidden entries count too, otherwise a new .firebird-lock folder would go unnoticed.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) names.append(it.next());
  // The iterator promises no order, while the lists are compared element by element.
  names.sort();
  return names;
}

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
  void missingDatabaseIsAnErrorAndCreatesNothing_data();
  void missingDatabaseIsAnErrorAndCreatesNothing();
  void withoutHomeTheUsersFoldersAreNotGuessed();

  void importRefusesWhatIsNotARegularFile();
  void importStatesTheEncodingItFellBackTo();
  void noControlSequenceReachesTheTerminal_data();
  void noControlSequenceReachesTheTerminal();

 private:
  using Environment = std::function<void(QProcessEnvironment&)>;
  // An empty `program` means m_program, an empty `workingFolder` keeps the test's own current
  // folder, and `adjust` may change the environment just before the start.
  Run run(const QStringList& arguments, const QString& program = {}, const Environment& adjust = {},
          const QString& workingFolder = {}, int timeoutMs = 120000);
  QString write(const QString& name, const QByteArray& bytes);
  // A copy of the program in an application folder of its own, without a
  // database; `installed` marks it as an install does.
  QString newProgram(const QString& name, bool installed);
  int addresses(const QString& database);

  QTemporaryDir m_dir;
  // The folder of m_program, kept with a trailing slash so that file names can be appended
  // directly.
  QString m_folder;
  QString m_program;
};

void TestCommandLine::initTestCase() {
  // Firebird can take a password from this variable. Removing it here covers this process and the
  // programs it starts, since run() copies the environment of this process.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_program = newProgram(u"app"_s, false);
  m_folder = QFileInfo(m_program).path() + u'/';
  // An export or import never creates the database; a first start does.
  testsupport::MessageRecorder created;
  // Constructing the data module is the first start: it creates the database that the tests below
  // use. The recorder is declared before it, so it is already there when the message about the new
  // file comes.
  TQuorinBRDataModule firstStart(m_folder);
  QCOMPARE(created.texts().size(), 1);
}

// Failures end the test run through qFatal, because QVERIFY leaves with a plain return and so does
// not fit a function that returns a value.
QString TestCommandLine::newProgram(const QString& name, bool installed) {
  const QString folder = testsupport::makeApplicationFolder(m_dir.filePath(name));
  const QString program = folder + u"brisvane"_s;
  // QFile::copy refuses an existing target, so a name can be used for one program only.
  if (!QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), program) ||
      !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    qFatal("the program cannot be copied");
  // The marker's presence is what counts; it is left empty.
  if (installed) {
    QFile marker(folder + QLatin1StringView(data::DataFolders::installedMarker));
    if (!marker.open(QIODevice::WriteOnly)) qFatal("the marker cannot be written");
  }
  return program;
}

// Waits for the program to end and collects all it printed. The environment is that of this
// process with the changes below, and `adjust` comes last so that a test can override them.
Run TestCommandLine::run(const QStringList& arguments, const QString& program, const Environment& adjust,
                         const QString& workingFolder, int timeoutMs) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With QT_QPA_PLATFORM gone as well, a setting such as offscreen in the test run cannot hide
  // that the program asks for a display.
  env.remove(u"DISPLAY"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);
  env.remove(u"QT_QPA_PLATFORM"_s);
  // The reports in English whatever this machine's language.
  env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
  env.remove(u"LANGUAGE"_s);
  if (adjust) adjust(env);
  p.setProcessEnvironment(env);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  p.start(program.isEmpty() ? m_program : program, arguments);
  // This is false on a timeout and also when the program could not be started. After kill() the
  // second wait collects the ended process before the QProcess is destroyed.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return {-2, u"(did not end)"_s, QString()};
  }
  // exitCode() means something after a normal exit only, so a crash is reported as -1.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()),
          QString::fromLocal8Bit(p.readAllStandardError())};
}

// Opens a connection for this one count and gives it up on return, so the test holds none while
// the program works on the same file.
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
                                                      u"--database <database>"_s, u"--version"_s,
                                                      u"--print-pdf <file>"_s,    u"--layout <layout>"_s,
                                                      u"--find <text>"_s};
  // The trailing line break is part of the text looked for, so nothing may follow the version on
  // its line.
  QTest::newRow("version") << u"--version"_s << QStringList{u"Brisvane " BRISVANE_VERSION "\n"_s};
}

void TestCommandLine::helpAndVersion() {
  QFETCH(QString, option);
  QFETCH(QStringList, expected);
  const Run r = run({option});
  QCOMPARE(r.exitCode, 0);
  // Only the listed parts are looked for, so the help text may be reworded around them or grow.
  for (const QString& e : expected) QVERIFY2(r.out.contains(e), qPrintable(r.out));
  QCOMPARE(r.err, QString());
}

void TestCommandLine::wrongCommandLines_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");
  QTest::newRow("export without a file") << QStringList{u"--export"_s} << u"Missing value after '--export'"_s;
  QTest::newRow("both directions") << QStringList{u"--export"_s, u"a.vcf"_s, u"--import"_s, u"b.vcf"_s}
                                   << u"one of --export, --import, --sync, --sync-setup or --print-pdf"_s;
  QTest::newRow("unknown format") << QStringList{u"--export"_s, u"a.pdf"_s, u"--format"_s, u"pdf"_s}
                                  << u"unknown format \"pdf\""_s;
  QTest::newRow("unknown option") << QStringList{u"--export"_s, u"a.vcf"_s, u"--bogus"_s}
                                  << u"Unknown option 'bogus'"_s;
}

// Exit code 2 means that the command line itself was refused, unlike the 1 of a command that was
// understood but failed. The message belongs on the error stream, and standard output stays empty
// for scripts that read it.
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
  // No --format and a .vcf name give vCard 4.0; version 3.0 has to be asked for, as in the next
  // row.
  QTest::newRow("default") << QStringList{} << u"out.vcf"_s << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n");
  QTest::newRow("vcard3") << QStringList{u"--format"_s, u"vcard3"_s} << u"out3.vcf"_s
                          << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\n");
  // Here the file name alone selects CSV. The three bytes before the first column name are the
  // UTF-8 byte order mark.
  QTest::newRow("csv by name") << QStringList{} << u"out.csv"_s << QByteArray("\xEF\xBB\xBFUID,");
}

void TestCommandLine::exportWritesTheApplicationFoldersDatabase() {
  QFETCH(QStringList, format);
  QFETCH(QString, file);
  QFETCH(QByteArray, start);
  const QString path = m_dir.filePath(file);
  const Run r = run(QStringList{u"--export"_s, path} + format);
  QCOMPARE(r.exitCode, 0);
  // 43 is the number of addresses in the database of a first start. An import placed ahead of this
  // test would change it.
  QCOMPARE(r.out, u"43 addresses written to %1.\n"_s.arg(path));
  QCOMPARE(r.err, QString());  // no terminal: no progress
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QVERIFY(bytes.startsWith(start));
  // Counts the cards in the file itself, so the number in the report is compared with what was
  // written.
  if (file.endsWith(u".vcf"_s)) QCOMPARE(bytes.count("BEGIN:VCARD\r\n"), 43);
}

// Checks the report of a successful import against the database. The two addresses stay in the
// shared database afterwards, which is why the tests count before and after instead of expecting a
// fixed number.
void TestCommandLine::importReportsOnOneLine() {
  const QString database = testsupport::databaseIn(m_folder);
  const QString file = m_dir.filePath(u"two.vcf"_s);
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/phone-3.0.vcf"), file));
  const int before = addresses(database);
  const Run r = run({u"--import"_s, file});
  QCOMPARE(r.exitCode, 0);
  // Compared as a whole, so the line has to keep its wording and its order: addresses, contacts,
  // then values that were not carried.
  QCOMPARE(r.out,
           u"2 addresses added, 0 updated, 0 skipped; 5 contacts added, 0 already there, 0 skipped; "
           "2 values not carried.\n"_s);
  // The birthday and the note are carried; what has no place is named.
  QVERIFY2(r.err.contains(u"Not carried: X-ABLABEL (1 times)"_s), qPrintable(r.err));
  // A birthday that had been dropped would be named here, like X-ABLABEL above.
  QVERIFY2(!r.err.contains(u"BDAY"_s), qPrintable(r.err));
  QCOMPARE(addresses(database), before + 2);
}

void TestCommandLine::malformedImportChangesNothing() {
  const QString database = testsupport::databaseIn(m_folder);
  const int before = addresses(database);
  const Run r = run({u"--import"_s, QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/unterminated.csv")});
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.startsWith(u"brisvane: Line 3: a quoted field is never closed"_s), qPrintable(r.err));
  // The same count as before shows that nothing the program read ahead of the error stayed in the
  // database.
  QCOMPARE(addresses(database), before);
}

// Gives the program a database that differs from the one in its own folder. One address is left in
// the copy, so a report of 1 proves that the copy was read, and it covers the singular wording
// too.
void TestCommandLine::databaseOptionNamesAnotherFile() {
  const QString other = m_dir.filePath(u"other.fdb"_s);
  QVERIFY(QFile::copy(testsupport::databaseIn(m_folder), other));
  // The rows are deleted in this copy, so its owner needs write access whatever permissions came
  // along with the copy.
  QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
  {
    // The braces end this connection before the program opens the same file.
    db::Connection c;
    testsupport::configure(c, other, false);
    c.Connect();
    // Contacts go first, so that none is left referring to an address that is already deleted.
    c.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID > 101"_s);
    c.ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID > 101"_s);
  }
  const QString path = m_dir.filePath(u"one.vcf"_s);
  const Run r = run({u"--database"_s, other, u"--export"_s, path});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, u"1 address written to %1.\n"_s.arg(path));
}

void TestCommandLine::missingDatabaseIsAnErrorAndCreatesNothing_data() {
  QTest::addColumn<bool>("installed");
  QTest::addColumn<QString>("database");  // for --database; empty: the configured one
  QTest::addColumn<bool>("exporting");
  QTest::newRow("export, mistyped --database") << false << u"typo.fdb"_s << true;
  QTest::newRow("import, mistyped --database") << false << u"typo.fdb"_s << false;
  QTest::newRow("export, --database in a missing folder") << false << u"missing/typo.fdb"_s << true;
  QTest::newRow("import, --database in a missing folder") << false << u"missing/typo.fdb"_s << false;
  QTest::newRow("export, first run") << false << QString() << true;
  QTest::newRow("import, first run installed") << true << QString() << false;
}

// Runs the program where its database does not exist, and compares everything below a root folder
// before and after. Program, home folder, input and export target all lie below that root, so a
// file or folder the program created in one of them would show up.
void TestCommandLine::missingDatabaseIsAnErrorAndCreatesNothing() {
  QFETCH(bool, installed);
  QFETCH(QString, database);
  QFETCH(bool, exporting);
  static int runs = 0;
  // QTemporaryDir is shared by the rows, so each gets a root of its own: missing1 with the program
  // in missing1/app, then missing2, and so on. The counter is raised here and reused in the next
  // line.
  const QString root = m_dir.filePath(u"missing%1"_s.arg(++runs));
  const QString program = newProgram(u"missing%1/app"_s.arg(runs), installed);
  const QString folder = QFileInfo(program).path() + u'/';
  const QString home = root + u"/home"_s;
  QVERIFY(QDir().mkpath(home));
  const QString vcards = root + u"/cards.vcf"_s;
  QVERIFY(QFile::copy(QStringLiteral(BRISVANE_EXCHANGE_FIXTURES "/phone-3.0.vcf"), vcards));
  const QString exported = root + u"/out.vcf"_s;
  // Taken after the home folder and the input file were made, so a later difference can come from
  // the program alone.
  const QStringList before = contentsOf(root);

  QStringList arguments;
  if (!database.isEmpty()) arguments << u"--database"_s << database;
  arguments << (exporting ? QStringList{u"--export"_s, exported} : QStringList{u"--import"_s, vcards});
  // The program makes its own lock folder when the environment names none.
  const Run r = run(
      arguments, program,
      [&home](QProcessEnvironment& env) {
        env.remove(u"FIREBIRD_LOCK"_s);
        env.insert(u"HOME"_s, home);
        // Either XDG variable would take precedence over HOME and lead the program out of the root
        // folder.
        env.remove(u"XDG_DATA_HOME"_s);
        env.remove(u"XDG_CONFIG_HOME"_s);
      },
      root);
  // A relative name is taken from the current folder.
  const QString expected = database.isEmpty()
                               ? (installed ? home + u"/.local/share/Brisvane/VIDURIVUVUZARI.FDB"_s
                                            : folder + u"VIDURIVUVUZARI.FDB"_s)
                               : root + u'/' + database;
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.startsWith(u"brisvane: The database %1 does not exist"_s.arg(expected)), qPrintable(r.err));
  // No database, no folder, no lock folder, no export file.
  QCOMPARE(contentsOf(root), before);
  // The comparison above covers these two paths as well; naming them states the promise directly,
  // and that the lock folder would have been beside the database.
  QVERIFY(!QFileInfo::exists(expected));
  QVERIFY(!QFileInfo::exists(QFileInfo(expected).path() + u"/.firebird-lock"_s));
}

void TestCommandLine::withoutHomeTheUsersFoldersAreNotGuessed() {
  // Installed, the program keeps the database in the user's data folder; Qt
  // would take / for the home folder.
  const QString program = newProgram(u"nohome"_s, true);
  // The adjustment removes the XDG variables together with HOME, because XDG_DATA_HOME alone would
  // still tell the program where the data folder is.
  const Run r = run({u"--export"_s, m_dir.filePath(u"nohome.vcf"_s)}, program, [](QProcessEnvironment& env) {
    env.remove(u"HOME"_s);
    env.remove(u"XDG_DATA_HOME"_s);
    env.remove(u"XDG_CONFIG_HOME"_s);
  });
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.startsWith(u"brisvane: The environment variable HOME is not set."_s), qPrintable(r.err));
  QVERIFY(!QFileInfo::exists(m_dir.filePath(u"nohome.vcf"_s)));
}

// Puts the bytes into a file of the test's temporary folder as they are and returns its path. An
// existing file of that name is replaced, so the rows of a test may reuse one name.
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
  const Run r = run({u"--import"_s, u"/dev/zero"_s}, {}, {}, {}, 60000);
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QCOMPARE(r.err, u"brisvane: /dev/zero is not a regular file; only a file can be imported\n"_s);
  QCOMPARE(addresses(database), before);
}

void TestCommandLine::importStatesTheEncodingItFellBackTo() {
  const QString file = write(u"latin.csv"_s, "First Name,Last Name\r\nJana,Ott\r\nRen\xE9,Ott\r\n");
  const Run r = run({u"--import"_s, file});
  // Falling back is a remark on the error stream and no failure: both addresses are added.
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
  // In this file =1B and =07 stand for ESC and BEL. The control characters come into being when
  // the value is decoded, so looking at the file's raw bytes would not find them.
  QTest::newRow("vCard name, quoted-printable")
      << "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Ott=1B[31m=07;" + longName +
             "\r\nEMAIL;ENCODING=QUOTED-PRINTABLE:=1B[31m" + QByteArray(300, 'y') +
             "=07@example.de\r\nEND:VCARD\r\n";
  // Here the control bytes are in the file as such.
  QTest::newRow("vCard name, raw") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott\x1B[31m\x07;" + longName +
                                          ";;;\r\nEND:VCARD\r\n";
  QTest::newRow("vCard property name") << QByteArray(
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ott;Jana;;;\r\n"
      "X-\x1B[31m\x07EVIL:1\r\nEND:VCARD\r\n");
  QTest::newRow("CSV name and column")
      << "First Name,Last Name,\"X-\x1B[31m\x07\"\r\n\"" + longName + "\",\"Ott\x1B[31m\x07\",1\r\n";
}

// Passes each file to an import and looks at both output streams character by character.
void TestCommandLine::noControlSequenceReachesTheTerminal() {
  QFETCH(QByteArray, bytes);
  const Run r = run({u"--import"_s, write(u"controls.txt"_s, bytes)});
  // Whether the file can be imported is not the question here, so success and failure are both
  // accepted; a crash, a timeout or a refused command line is not.
  QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
  for (const QString& text : {r.out, r.err}) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      // A line feed is fine, and a carriage return only right before one, since alone it would let
      // later text overwrite the line.
      const bool lineBreak = u == u'\n' || (u == u'\r' && text.mid(i + 1, 1) == u"\n"_s);
      // Refuses 00 to 1F, 7F and 80 to 9F. The last range matters because U+009B alone can open a
      // control sequence, as ESC [ does. Ordinary text from U+00A0 on passes.
      QVERIFY2(lineBreak || !(u < 0x20 || (u >= 0x7F && u < 0xA0)),
               qPrintable(u"U+%1 in: %2"_s.arg(int(u), 4, 16, QChar(u'0')).arg(text)));
    }
  }
  // What was printed still says what happened.
  QVERIFY(!(r.out + r.err).isEmpty());
}

// A QCoreApplication is enough here, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
