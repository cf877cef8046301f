/*
 * Feeds whole scripts to db::splitScript and compares the complete list of statements, so their
 * number, order and text all count. Each row gives a script, the delimiter mode, whether
 * statements are cleaned up, and the expected list. The first group of rows ends statements at
 * semicolons, the second at empty lines. One function runs them all, so a new case needs only a
 * new row.
 */
#include <QtTest>

#include "db/scriptsplitter.h"

using db::DelimiterType;
using namespace Qt::StringLiterals;

// Registers the enum with Qt's meta-type system, through which the mode column is stored and
// fetched.
Q_DECLARE_METATYPE(db::DelimiterType)

class TestScriptSplitter : public QObject {
  Q_OBJECT

 private slots:
  void splitScript_data();
  void splitScript();
};

void TestScriptSplitter::splitScript_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<DelimiterType>("mode");
  QTest::addColumn<bool>("cleanup");
  QTest::addColumn<QStringList>("expected");

  const auto dflt = DelimiterType::dtDefault;
  const auto emptyLine = DelimiterType::dtEmptyLine;

  // dtDefault
  QTest::newRow("statements end at each delimiter")
      << u"CREATE TABLE A (X INT);\r\nINSERT INTO A VALUES (1);\r\n"_s << dflt << true
      << QStringList{u"CREATE TABLE A (X INT)"_s, u"INSERT INTO A VALUES (1)"_s};
  QTest::newRow("line breaks, indentation and tabs fold to one blank")
      << u"INSERT INTO T (A, B) VALUES\r\n       (1,\t  'x');\r\n"_s << dflt << true
      << QStringList{u"INSERT INTO T (A, B) VALUES (1, 'x')"_s};
  // In this mode blank lines are plain white space, folded like any other.
  QTest::newRow("empty line means nothing")
      << u"SELECT 1\r\n\r\n   \r\nFROM T;"_s << dflt << true << QStringList{u"SELECT 1 FROM T"_s};
  QTest::newRow("delimiter in string")
      << u"INSERT INTO T VALUES ('a;b');"_s << dflt << true << QStringList{u"INSERT INTO T VALUES ('a;b')"_s};
  // A doubled quote stays inside its string. The four quotes in a row are a complete string
  // holding one quote, so the semicolon after the bracket lies outside and ends the statement.
  QTest::newRow("doubled quotes") << u"INSERT INTO T VALUES ('it''s;', '''');SELECT 1 FROM T;"_s << dflt
                                  << true
                                  << QStringList{u"INSERT INTO T VALUES ('it''s;', '''')"_s,
                                                 u"SELECT 1 FROM T"_s};
  QTest::newRow("delimiter and doubled quote in quoted name")
      << u"SELECT \"A;\"\"B\" FROM T;"_s << dflt << true << QStringList{u"SELECT \"A;\"\"B\" FROM T"_s};
  QTest::newRow("white space inside strings and names kept")
      << u"INSERT INTO \"T  X\" VALUES ('a  \r\n\tb', 'c\r\n\r\n');"_s << dflt << true
      << QStringList{u"INSERT INTO \"T  X\" VALUES ('a  \r\n\tb', 'c\r\n\r\n')"_s};
  // The apostrophe in "it's" belongs to a comment and must not open a string, or the semicolon
  // after FROM T would be lost in it. The comments after the last delimiter yield no statement.
  QTest::newRow("comments removed")
      << u"/* head; */\r\nSELECT 1 -- tail; it's\r\nFROM T; -- after\r\n/* end */\r\n"_s << dflt << true
      << QStringList{u"SELECT 1 FROM T"_s};
  // A removed comment leaves a blank behind, otherwise SELECT and 1 would run together.
  QTest::newRow("comment separates tokens")
      << u"SELECT/*c*/1 FROM T;"_s << dflt << true << QStringList{u"SELECT 1 FROM T"_s};
  QTest::newRow("comment markers in strings") << u"SELECT '--x', '/*y*/', \"--z\" FROM T;"_s << dflt << true
                                              << QStringList{u"SELECT '--x', '/*y*/', \"--z\" FROM T"_s};
  QTest::newRow("no empty statements") << u"\r\n;;\r\n  ;\r\n/* c */;\r\n"_s << dflt << true << QStringList{};
  // Text after the last delimiter is dropped, not returned as a statement.
  QTest::newRow("missing final delimiter")
      << u"SELECT 1 FROM T;\r\nSELECT 2 FROM T\r\n"_s << dflt << true << QStringList{u"SELECT 1 FROM T"_s};
  // The open string runs to the end of the text, so the semicolons in it end nothing and the whole
  // rest is dropped.
  QTest::newRow("unterminated string") << u"SELECT 1 FROM T;\r\nINSERT INTO T VALUES ('a;\r\n);\r\n"_s << dflt
                                       << true << QStringList{u"SELECT 1 FROM T"_s};
  QTest::newRow("unterminated comment") << u"SELECT 1 FROM T;\r\n/* SELECT 2 FROM T;\r\n"_s << dflt << true
                                        << QStringList{u"SELECT 1 FROM T"_s};
  QTest::newRow("LF only") << u"SELECT 1\nFROM T;\nSELECT 2 FROM T;\n"_s << dflt << true
                           << QStringList{u"SELECT 1 FROM T"_s, u"SELECT 2 FROM T"_s};
  // Without cleanup the line break after a delimiter stays at the head of the next statement, and
  // comments are kept. The piece holding only a comment is still left out.
  QTest::newRow("raw text without cleanup")
      << u"SELECT 1\r\n  FROM T; /* c */ ;\r\nSELECT 2 -- c\r\n;"_s << dflt << false
      << QStringList{u"SELECT 1\r\n  FROM T"_s, u"\r\nSELECT 2 -- c\r\n"_s};

  // dtEmptyLine
  QTest::newRow("trigger keeps the delimiter in its body")
      << u"\r\n\r\nCREATE TRIGGER X FOR T\r\nAS\r\nBEGIN\r\n  IF (NEW.ID is NULL)\r\n"
         u"    THEN NEW.ID = GEN_ID(G, 1);\r\nEND   \r\n\r\n"_s
      << emptyLine << true
      << QStringList{
             u"CREATE TRIGGER X FOR T AS BEGIN IF (NEW.ID is NULL) THEN NEW.ID = GEN_ID(G, 1); END"_s};
  // A line of blanks or tabs counts as empty.
  QTest::newRow("blank-only and tab lines end statements")
      << u"SELECT 1\r\n   \r\nSELECT 2\r\n\t   \r\nSELECT 3\r\n\r\n"_s << emptyLine << true
      << QStringList{u"SELECT 1"_s, u"SELECT 2"_s, u"SELECT 3"_s};
  // One semicolon is dropped if only white space parts it from the empty line: the first of these
  // pieces loses its only one, the second keeps one of two. In the third a comment stands between,
  // so the semicolon stays. A piece that is nothing but a semicolon gives no statement.
  QTest::newRow("delimiter directly before empty line dropped")
      << u"SELECT 1 ;  \r\n\r\nSELECT 2;;\r\n\r\nSELECT 3; -- c\r\n\r\n;\r\n\r\n"_s << emptyLine << true
      << QStringList{u"SELECT 1"_s, u"SELECT 2;"_s, u"SELECT 3;"_s};
  QTest::newRow("other delimiters stay")
      << u"A; B;\r\nC\r\n\r\n"_s << emptyLine << true << QStringList{u"A; B; C"_s};
  QTest::newRow("empty line in string or comment")
      << u"INSERT INTO T VALUES ('a\r\n\r\nb') /* x\r\n\r\ny */\r\n\r\n"_s << emptyLine << true
      << QStringList{u"INSERT INTO T VALUES ('a\r\n\r\nb')"_s};
  QTest::newRow("comment-only piece") << u"-- head\r\n\r\nSELECT 1 -- it's\r\nFROM T\r\n\r\n"_s << emptyLine
                                      << true << QStringList{u"SELECT 1 FROM T"_s};
  // The closing semicolon does not help here: without an empty line after it the last piece is
  // dropped.
  QTest::newRow("missing final empty line") << u"SELECT 1 FROM T\r\n\r\nSELECT 2 FROM T;\r\n"_s << emptyLine
                                            << true << QStringList{u"SELECT 1 FROM T"_s};
  QTest::newRow("only white space") << u"\r\n\r\n\t   \r\n   \r\n"_s << emptyLine << true << QStringList{};
  // The semicolon before the empty line goes even without cleanup, while the double blank and the
  // comment stay.
  QTest::newRow("empty-line raw text without cleanup")
      << u"SELECT  1;\r\n\r\nSELECT 2 -- c\r\n\r\n"_s << emptyLine << false
      << QStringList{u"SELECT  1"_s, u"SELECT 2 -- c"_s};
}

void TestScriptSplitter::splitScript() {
  QFETCH(QString, text);
  QFETCH(DelimiterType, mode);
  QFETCH(bool, cleanup);
  QFETCH(QStringList, expected);

  db::SplitOptions options;
  options.delimiterType = mode;
  options.cleanupStatements = cleanup;
  QCOMPARE(db::splitScript(text, options), expected);
}

QTEST_APPLESS_MAIN(TestScriptSplitter)
#include "tst_scriptsplitter.moc"
