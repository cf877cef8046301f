/*
 * Starts the installed program as a separate process with --print-pdf and judges it by its exit
 * code, its two output streams and the text and positions in the PDF. initTestCase() prepares one
 * folder with the program, a demo database and three added addresses, which the tests then share.
 * The tests start the program through run() and look up expected values through select(), which
 * uses a connection of its own. Across the tests, exit code 0 stands for success, 1 for a job that
 * failed and 2 for wrong arguments.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "db/connection.h"
#include "messagerecorder.h"
#include "pdfwords.h"
#include "print/envelope.h"
#include "print/labelsheet.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// An exitCode of -1 means the program did not exit normally, and -2 that it did not finish in
// time; neither can be mistaken for the 0, 1 or 2 the tests expect.
struct Run {
  int exitCode = -1;
  QString out;
  QString err;
};

}  // namespace

// brisvane --print-pdf: the real program, copied into an application folder
// of its own, run as a script runs it, without a display; its PDFs read by
// poppler.
class TestPrintCommandLine : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void listHasEveryAddress();
  void findPrintsWhatTheFindBarShows_data();
  void findPrintsWhatTheFindBarShows();
  void unknownLayoutListsTheKnownOnes_data();
  void unknownLayoutListsTheKnownOnes();
  void wrongUsage_data();
  void wrongUsage();
  void unwritableTargetNamesTheFile();
  void customSheetFromTheSettings();

 private:
  Run run(const QStringList& arguments);
  qint64 insert(const QString& forename, const QString& surname, const QString& city);
  QList<QVariantList> select(const QString& sql);

  // Holds the application folder, the settings and the PDFs, and removes them all when the test
  // object is destroyed.
  QTemporaryDir m_dir;
  QString m_folder;
  QString m_program;
};

void TestPrintCommandLine::initTestCase() {
  // run() passes this process's environment on, so a password set on the machine would otherwise
  // reach the program as well.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
  m_folder = testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s));
  m_program = m_folder + u"brisvane"_s;
  // The permissions are set explicitly so that the copy can be executed. Without the program no
  // test makes sense, so a failure ends the whole run.
  if (!QFile::copy(QStringLiteral(BRISVANE_EXECUTABLE), m_program) ||
      !QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    qFatal("the program cannot be copied");
  // The first start creates the demo database the runs print.
  testsupport::MessageRecorder created;
  { TQuorinBRDataModule firstStart(m_folder); }
  // The braces above have already destroyed the data module, so it is out of the way before
  // insert() and the program open the same file.
  QVERIFY(QFileInfo::exists(testsupport::databaseIn(m_folder)));
  // Found by the city, but before the one found by the surname in key order.
  insert(u"Bernd"_s, u"Bergmann"_s, u"Quokkahausen"_s);
  // The search text "quokk" matches this address by its surname and the previous one by its city.
  // The third, in Quakenbrück, is a near miss that must stay out.
  insert(u"Anna"_s, u"Quokkasch"_s, u"Berlin"_s);
  insert(u"Zora"_s, u"Zebrafink"_s, u"Quakenbrück"_s);
}

// Waits for the program to end and returns its output decoded as text, without checking anything
// itself, so tests can expect failures too.
Run TestPrintCommandLine::run(const QStringList& arguments) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With no display and no platform chosen from outside, the program has to find a way to print
  // without a screen by itself.
  env.remove(u"DISPLAY"_s);
  env.remove(u"WAYLAND_DISPLAY"_s);
  env.remove(u"QT_QPA_PLATFORM"_s);
  // Fixes language and encoding, because the tests compare English messages word for word.
  // LANGUAGE goes too, as it could still select another translation.
  env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
  env.remove(u"LANGUAGE"_s);
  // None of this machine's user settings.
  env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
  // As cron runs it: no login session, no runtime folder.
  env.remove(u"XDG_RUNTIME_DIR"_s);
  p.setProcessEnvironment(env);
  p.start(m_program, arguments);
  // The limit is five minutes. The second wait lets the killed process finish before its QProcess
  // object is destroyed.
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    return {-2, u"(did not end)"_s, QString()};
  }
  // An exit code has no meaning after a crash, so -1 is returned in its place.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Opens a connection for this one query and lets it go on return, so the test holds none while the
// program runs.
QList<QVariantList> TestPrintCommandLine::select(const QString& sql) {
  db::Connection c;
  testsupport::configure(c, testsupport::databaseIn(m_folder), false);
  c.Connect();
  return c.SelectRows(sql);
}

// Takes the highest key as that of the new row, which holds as long as keys ascend and nobody else
// inserts at the same time.
qint64 TestPrintCommandLine::insert(const QString& forename, const QString& surname, const QString& city) {
  db::Connection c;
  testsupport::configure(c, testsupport::databaseIn(m_folder), false);
  c.Connect();
  c.ExecuteDirect(
      u"INSERT INTO ADRESS (FORENAME, SURNAME, ADRESSLINE1, POSTCODE, CITY, COUNTRY) VALUES (?, ?, ?, ?, ?, ?)"_s,
      {forename, surname, u"Hauptstraße 1"_s, u"10115"_s, city, u"Deutschland"_s});
  return c.SelectRows(u"SELECT MAX(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong();
}

void TestPrintCommandLine::listHasEveryAddress() {
  const QString path = m_dir.filePath(u"all.pdf"_s);
  const Run r = run({u"--print-pdf"_s, path});
  QCOMPARE(r.exitCode, 0);
  const int count = select(u"SELECT COUNT(*) FROM ADRESS"_s).value(0).value(0).toInt();
  QCOMPARE(r.out, u"%1 addresses printed to %2.\n"_s.arg(count).arg(path));
  QCOMPARE(r.err, QString());
  const testsupport::PdfText pdf = testsupport::readPdf(path);
  QVERIFY(!pdf.pages.isEmpty());
  // Every address, and the pages numbered.
  // A font's ligatures ("ﬀ" in "Hoffmann") are read back as one letter.
  const QString text = pdf.text().normalized(QString::NormalizationForm_KC);
  // The condition also leaves out addresses whose surname is null, since comparing null is not
  // true in SQL. An empty name would be found in any text.
  for (const QVariantList& row : select(u"SELECT SURNAME FROM ADRESS WHERE SURNAME > ''"_s))
    QVERIFY2(text.contains(row.value(0).toString()), qPrintable(row.value(0).toString()));
  // arg() replaces both markers at once, so a document of three pages must show "Page 3 of 3".
  // Pages are counted from zero here, hence the minus one.
  QVERIFY2(pdf.textOn(int(pdf.pages.size()) - 1).contains(u"Page %1 of %1"_s.arg(pdf.pages.size())),
           qPrintable(pdf.textOn(int(pdf.pages.size()) - 1)));
}

void TestPrintCommandLine::findPrintsWhatTheFindBarShows_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<int>("pages");
  // Two addresses are found and an envelope page carries one of them, hence two pages. Labels and
  // list fit both on one.
  QTest::newRow("envelopes") << u"envelope:DL"_s << 2;
  QTest::newRow("envelopes, name in lower case") << u"envelope:c5"_s << 2;
  QTest::newRow("labels") << u"labels:"_s + print::labelPresets().first().name << 1;
  QTest::newRow("list") << u"list"_s << 1;
}

void TestPrintCommandLine::findPrintsWhatTheFindBarShows() {
  QFETCH(QString, layout);
  QFETCH(int, pages);
  // The row's name becomes part of the file name, with blanks turned into hyphens, so a row cannot
  // pass by reading the PDF of an earlier one.
  const QString path = m_dir.filePath(u"found-%1.pdf"_s.arg(QTest::currentDataTag()).replace(u' ', u'-'));
  const Run r = run({u"--print-pdf"_s, path, u"--layout"_s, layout, u"--find"_s, u"quokk"_s});
  QCOMPARE(r.exitCode, 0);
  QCOMPARE(r.out, u"2 addresses printed to %1.\n"_s.arg(path));
  const testsupport::PdfText pdf = testsupport::readPdf(path);
  QCOMPARE(pdf.pages.size(), pages);
  const QString text = pdf.text();
  // The surname's match first, then the city's, as the find bar shows them.
  QVERIFY2(text.contains(u"Quokkasch"_s) && text.contains(u"Bergmann"_s), qPrintable(text));
  QVERIFY2(text.indexOf(u"Quokkasch"_s) < text.indexOf(u"Bergmann"_s), qPrintable(text));
  QVERIFY(!text.contains(u"Zebrafink"_s));
  if (layout.startsWith(u"envelope"_s)) {
    // Takes the part after the colon, and "c5" becomes "C5" before the lookup, so the row in lower
    // case is measured against the same envelope size.
    const auto envelope = print::findEnvelope(layout.section(u':', 1).toUpper());
    QVERIFY(envelope);
    // PDF page sizes are whole points.
    QVERIFY(qAbs(pdf.pages.first().width() - testsupport::mmToPt(envelope->size.width())) < 1);
    QVERIFY(qAbs(pdf.pages.first().height() - testsupport::mmToPt(envelope->size.height())) < 1);
  }
}

void TestPrintCommandLine::unknownLayoutListsTheKnownOnes_data() {
  QTest::addColumn<QString>("layout");
  QTest::newRow("unknown sheet") << u"labels:4x4-nowhere"_s;
  QTest::newRow("unknown envelope") << u"envelope:B4"_s;
  QTest::newRow("unknown layout") << u"poster"_s;
  // The layout word is a known one, but without a sheet name it has to be refused like an unknown
  // one.
  QTest::newRow("labels without a sheet") << u"labels"_s;
}

void TestPrintCommandLine::unknownLayoutListsTheKnownOnes() {
  QFETCH(QString, layout);
  const QString path = m_dir.filePath(u"never.pdf"_s);
  const Run r = run({u"--print-pdf"_s, path, u"--layout"_s, layout});
  QCOMPARE(r.exitCode, 2);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.contains(u"unknown layout \"%1\""_s.arg(layout)), qPrintable(r.err));
  // The expected names come from the program's own tables, so a newly added sheet or envelope must
  // show up in the message too.
  QStringList known{u"list"_s, u"labels:custom"_s};
  for (const print::LabelSheet& s : print::labelPresets()) known << u"labels:"_s + s.name;
  for (const print::Envelope& e : print::envelopes()) known << u"envelope:"_s + e.name;
  for (const QString& name : known) QVERIFY2(r.err.contains(name), qPrintable(r.err));
  QVERIFY(!QFileInfo::exists(path));
}

void TestPrintCommandLine::wrongUsage_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");
  QTest::newRow("layout without --print-pdf")
      << QStringList{u"--export"_s, m_dir.filePath(u"x.vcf"_s), u"--layout"_s, u"list"_s}
      << u"--layout and --find belong to --print-pdf"_s;
  QTest::newRow("find without --print-pdf")
      << QStringList{u"--export"_s, m_dir.filePath(u"x.vcf"_s), u"--find"_s, u"a"_s}
      << u"--layout and --find belong to --print-pdf"_s;
  // Each option is valid by itself; the two jobs together are what has to be refused.
  QTest::newRow("print and export")
      << QStringList{u"--print-pdf"_s, m_dir.filePath(u"x.pdf"_s), u"--export"_s, m_dir.filePath(u"x.vcf"_s)}
      << u"give one of --export, --import, --sync, --sync-setup or --print-pdf"_s;
  QTest::newRow("format with --print-pdf")
      << QStringList{u"--print-pdf"_s, m_dir.filePath(u"x.pdf"_s), u"--format"_s, u"csv"_s}
      << u"--format and --shorten belong to --export or --import"_s;
}

void TestPrintCommandLine::wrongUsage() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  const Run r = run(arguments);
  // Wrong arguments give 2, unlike the 1 of a job that started and failed, so a script can tell
  // them apart.
  QCOMPARE(r.exitCode, 2);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestPrintCommandLine::unwritableTargetNamesTheFile() {
  // The folder is missing, so the file cannot be created whatever rights the user running the test
  // has.
  const QString path = m_dir.filePath(u"no-such-folder/out.pdf"_s);
  const Run r = run({u"--print-pdf"_s, path});
  QCOMPARE(r.exitCode, 1);
  QCOMPARE(r.out, QString());
  QVERIFY2(r.err.startsWith(u"brisvane: "_s) && r.err.contains(path), qPrintable(r.err));
  QVERIFY(!QFileInfo::exists(path));
}

void TestPrintCommandLine::customSheetFromTheSettings() {
  // Lies below the config folder that run() hands to the program as XDG_CONFIG_HOME, which is how
  // the program comes to read it.
  const QString settingsFile = m_dir.filePath(u"config/Brisvane/Brisvane.conf"_s);
  // Only the distance between columns varies. The settings object is destroyed at the end of the
  // call and writes the file then, before the program is started.
  auto writeSheet = [&](double pitchAcross) {
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(u"print/custom"_s);
    settings.setValue(u"page"_s, u"A4"_s);
    settings.setValue(u"columns"_s, 2);
    settings.setValue(u"rows"_s, 4);
    settings.setValue(u"labelWidth"_s, 90);
    settings.setValue(u"labelHeight"_s, 60);
    settings.setValue(u"pitchAcross"_s, pitchAcross);
    settings.setValue(u"pitchDown"_s, 65);
    settings.setValue(u"leftMargin"_s, 10);
    settings.setValue(u"topMargin"_s, 10);
  };
  const QString path = m_dir.filePath(u"custom.pdf"_s);
  // Labels that overlap: no PDF, and the reason.
  writeSheet(80);
  // Labels 90 wide at a distance of 80 would cover each other by 10.
  Run r = run({u"--print-pdf"_s, path, u"--layout"_s, u"labels:custom"_s, u"--find"_s, u"quokk"_s});
  QCOMPARE(r.exitCode, 1);
  QVERIFY2(r.err.contains(u"overlap"_s), qPrintable(r.err));
  QVERIFY(!QFileInfo::exists(path));
  // Mended, the two found addresses are the first two labels of that sheet.
  writeSheet(95);
  r = run({u"--print-pdf"_s, path, u"--layout"_s, u"labels:custom"_s, u"--find"_s, u"quokk"_s});
  QCOMPARE(r.exitCode, 0);
  const testsupport::PdfText pdf = testsupport::readPdf(path);
  QCOMPARE(pdf.pages.size(), 1);
  // The second label sits to the right of the first: left edge 10 + 95 = 105, top 10, size 90 by
  // 60, all in millimetres before the conversion.
  const QRectF second(testsupport::mmToPt(105), testsupport::mmToPt(10), testsupport::mmToPt(90),
                      testsupport::mmToPt(60));
  bool found = false;
  for (const testsupport::PdfWord& w : pdf.words) {
    if (w.text != u"Bergmann"_s) continue;
    found = true;
    QVERIFY2(second.contains(w.box), qPrintable(u"%1 %2"_s.arg(w.box.x()).arg(w.box.y())));
  }
  // Without this check, a PDF that lacks the name would pass, since the loop would have had
  // nothing to compare.
  QVERIFY(found);
}

QTEST_MAIN(TestPrintCommandLine)
#include "tst_printcommandline.moc"
