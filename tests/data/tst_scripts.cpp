/*
 * Checks the text of the two SQL scripts without running them on a database. The lines from the
 * script loader are joined with CR LF, cut into statements by the splitter, and compared with the
 * layout and content expected. A data table drives the checks on raw lines and statement counts;
 * two further tests look at what the statements say. Each script goes with its own delimiter mode,
 * so path and mode must be changed together.
 */
#include <QtTest>

#include "db/scriptsplitter.h"
#include "data/sqlscripts.h"

using db::DelimiterType;
using namespace Qt::StringLiterals;

// Makes the enum a meta-type, by which the test table stores the mode column and QFETCH reads it
// back.
Q_DECLARE_METATYPE(db::DelimiterType)

namespace {

// What the script runner hands to the splitter: every line, the last one
// included, followed by CR LF.
QString joinedForRunner(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + u"\r\n"_s;
  return text;
}

// Loads the script afresh on each call, so no test depends on what another did with the
// statements.
QStringList split(const QString& resourcePath, DelimiterType mode) {
  db::SplitOptions options;
  options.delimiterType = mode;
  return db::splitScript(joinedForRunner(data::loadScriptLines(resourcePath)), options);
}

}  // namespace

class TestScripts : public QObject {
  Q_OBJECT

 private slots:
  void layout_data();
  void layout();
  void seedStatementKinds();
  void triggerStatements();
};

void TestScripts::layout_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<DelimiterType>("mode");
  QTest::addColumn<int>("lineCount");
  QTest::addColumn<QList<int>>("linesWithTrailingWhiteSpace");
  QTest::addColumn<int>("statementCount");

  // 141 statements are the 5 for tables, index and constraint, 3 pairs for generators, then 2 + 43
  // + 85 inserts, as listed in seedStatementKinds. A new seed row changes both places.
  QTest::newRow("schema and seed") << QString(data::strHolder1Path) << DelimiterType::dtDefault << 324
                                   << QList<int>{} << 141;
  // This script is cut at empty lines because its trigger bodies contain semicolons of their own.
  // The listed line numbers count from 1, so 39 is the last line.
  QTest::newRow("triggers") << QString(data::strHolder2Path) << DelimiterType::dtEmptyLine << 39
                            << QList<int>{22, 33, 39} << 3;
}

void TestScripts::layout() {
  QFETCH(QString, path);
  QFETCH(DelimiterType, mode);
  QFETCH(int, lineCount);
  QFETCH(QList<int>, linesWithTrailingWhiteSpace);
  QFETCH(int, statementCount);

  const QStringList lines = data::loadScriptLines(path);
  QCOMPARE(lines.size(), lineCount);

  QList<int> trailing;
  for (int i = 0; i < lines.size(); ++i) {
    QVERIFY2(!lines[i].contains(u'\r'), qPrintable(u"CR in line %1"_s.arg(i + 1)));
    if (lines[i].endsWith(u' ') || lines[i].endsWith(u'\t')) trailing << i + 1;
  }
  QCOMPARE(trailing, linesWithTrailingWhiteSpace);
  // Bytes that are not UTF-8 (a script saved in another code page) would show up here.
  QVERIFY(!lines.join(u'\n').contains(QChar::ReplacementCharacter));

  QCOMPARE(split(path, mode).size(), statementCount);
}

void TestScripts::seedStatementKinds() {
  const QStringList statements = split(data::strHolder1Path, DelimiterType::dtDefault);

  // The order matters as much as the content: the whole list is compared position by position.
  QStringList expected{u"CREATE TABLE ADRESS"_s, u"CREATE TABLE CONTACT"_s,
                       u"CREATE TABLE CONTACTPOSSIBILITY"_s, u"CREATE INDEX CONTACTTITLE_IDX"_s,
                       u"ALTER TABLE CONTACT"_s};
  for (const char* generator : {"GEN_ADRESSID", "GEN_CONTACTID", "GEN_CONTACTPOSSIBILITYID"}) {
    expected << u"CREATE GENERATOR "_s + QLatin1String(generator)
             << u"SET GENERATOR "_s + QLatin1String(generator);
  }
  for (int i = 0; i < 2; ++i) expected << u"INSERT INTO CONTACTPOSSIBILITY"_s;
  for (int i = 0; i < 43; ++i) expected << u"INSERT INTO ADRESS"_s;
  for (int i = 0; i < 85; ++i) expected << u"INSERT INTO CONTACT"_s;

  QStringList kinds;
  // "INSERT INTO ADRESS (..." gives "INSERT INTO ADRESS"; this needs single spaces between the
  // words and one after the object's name.
  for (const QString& statement : statements) {
    // The first three words name the statement and its object.
    kinds << statement.section(u' ', 0, 2);
  }
  QCOMPARE(kinds, expected);
}

void TestScripts::triggerStatements() {
  const QStringList statements = split(data::strHolder2Path, DelimiterType::dtEmptyLine);
  const QStringList keys{u"ADRESSID"_s, u"CONTACTID"_s, u"CONTACTPOSSIBILITYID"_s};
  // Guards the indexing below, which reads one statement for each key.
  QCOMPARE(statements.size(), keys.size());
  for (int i = 0; i < keys.size(); ++i) {
    const QString& statement = statements[i];
    const QString& key = keys[i];
    QVERIFY2(statement.startsWith(u"CREATE TRIGGER TRIG"_s + key + u" FOR "_s), qPrintable(statement));
    // arg() fills both places, so ADRESSID must give "NEW.ADRESSID = GEN_ID(GEN_ADRESSID, 1)".
    QVERIFY2(statement.contains(u" THEN NEW.%1 = GEN_ID(GEN_%1, 1); END"_s.arg(key)), qPrintable(statement));
    // The trailing white space in the script and the added CR LF must not end up in the statement.
    QVERIFY2(statement.endsWith(u"; END"_s), qPrintable(statement));
  }
}

QTEST_APPLESS_MAIN(TestScripts)
#include "tst_scripts.moc"
