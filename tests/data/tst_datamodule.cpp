/*
 * Tests how a data module starts against a Firebird database file beside the program: a file that
 * is already there is taken without connecting, a missing one is built, filled and announced by
 * one message. The first-start tests share the database that initTestCase builds; they query it
 * through one open connection, and tests that change rows work on a copy of the file. The
 * remaining module tests make a folder of their own under one temporary directory and construct
 * the module there, with a recorder standing by to catch its messages. They then compare the
 * module's connection, its script processor, the global instance variable and the files left on
 * disk with what a start should leave.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "appfolder.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "data/globalroutines.h"
#include "killpoint.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// Appended straight to a folder string, so such a folder must already end with a separator.
const QString kDatabaseName = u"VIDURIVUVUZARI.FDB"_s;
// The properties the connection still holds after a start that finds its file. A start that builds
// the database leaves the list empty instead.
const QStringList kStoredProperties{u"codepage=UTF8"_s, u"controls_cp=CP_UTF8"_s};

// The message is compared character by character, including the blank before the carriage return
// and line feed.
QString createdMessage(const QString& path) { return u"Database: \r\n"_s + path + u" is created!"_s; }

// ISC_PASSWORD for the life of one test; a null value removes it.
class PasswordVariable {
 public:
  // Null and empty differ here: a null string unsets the variable, while an empty one that is not
  // null sets it to an empty value.
  explicit PasswordVariable(const QString& value) {
    if (value.isNull()) {
      qunsetenv("ISC_PASSWORD");
    } else {
      qputenv("ISC_PASSWORD", value.toUtf8());
    }
  }
  // Unsets the variable rather than restoring an earlier value. That fits because initTestCase has
  // already removed whatever the environment brought along, so "not set" is the state between
  // tests.
  ~PasswordVariable() { qunsetenv("ISC_PASSWORD"); }
  // A copy would unset the variable in its own destructor while the first object still needs it.
  PasswordVariable(const PasswordVariable&) = delete;
  PasswordVariable& operator=(const PasswordVariable&) = delete;
};

// A failed check marks the running test as failed but returns from this helper alone; the calling
// test goes on. The file is closed when f leaves scope, so the bytes are written out before the
// caller uses the path.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A missing file and an empty one both give an empty array. Comparing the result with bytes that
// are not empty therefore catches either.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a connection that belongs to the test, so what a database file holds is judged apart from
// the module's own connection.
void attach(db::Connection& c, const QString& path) {
  testsupport::configure(c, path, false);
  c.Connect();
}

// Gives the first column of the first row, or an invalid QVariant when there is no row. toInt()
// turns that into 0, so an expected 0 means something only for queries that surely return a row,
// as a plain COUNT(*) does.
QVariant scalar(db::Connection& c, const QString& sql, const QVariantList& params = {}) {
  const QList<QVariantList> rows = c.SelectRows(sql, params);
  return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

// User relations carry 0 or NULL in the system flag, hence the COALESCE. Views are listed in
// RDB$RELATIONS too and would be counted.
int userTables(db::Connection& c) {
  return scalar(c, u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s).toInt();
}

}  // namespace

class TestDataModule : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void applicationFolder_data();
  void applicationFolder();
  void applicationPathOfThisProgram();
  void existingFileIsTakenAsItIs_data();
  void existingFileIsTakenAsItIs();

  void firstStartReportsOnceAfterBothScripts();
  void columns();
  void keysAndIndex();
  void foreignKeyRefusesDeletingAReferencedAddress();
  void generatorsAndTriggers();
  void triggersDrawKeysFromTheGenerators_data();
  void triggersDrawKeysFromTheGenerators();
  void seedRows_data();
  void seedRows();
  void textAndNumbersReadBack();

  void creationEntry_data();
  void creationEntry();
  void emptyScripts_data();
  void emptyScripts();
  void failingStatementLeavesNoDatabase();
  void firstStartKilledWhileBuilding();
  void firstStartFailsWithoutAFile_data();
  void firstStartFailsWithoutAFile();

 private:
  // A copy of the first-start database, for tests that change it.
  QString copyOfSeeded(const QString& name);
  // The counter is shared by all prefixes and keeps data rows apart. In a full run the five rows
  // of existingFileIsTakenAsItIs get later-1 to later-5, and the next caller gets empty-6.
  QString newFolderPath(const char* prefix) {
    return m_dir.filePath(u"%1-%2"_s.arg(QLatin1StringView(prefix)).arg(++m_folders));
  }

  // Declared first, so it is destroyed last: the directory with the database files is removed
  // after the connection and the module below are gone.
  QTemporaryDir m_dir;
  int m_folders = 0;
  QString m_seededFolder;
  std::unique_ptr<TQuorinBRDataModule> m_seededModule;
  QStringList m_seededMessages;
  QString m_databaseAtMessage;  // as the instance variable gave it while the message was up
  // Minus one stands for "the message never came up", which a count of 0 read from the database
  // could not be told from.
  int m_triggersAtMessage = -1;
  int m_contactsAtMessage = -1;
  db::Connection m_seeded;
};

// Builds the shared database by a real first start. If a check fails here, Qt Test runs none of
// the test functions, so they may rely on m_seeded being attached.
void TestDataModule::initTestCase() {
  // A password inherited from the shell would otherwise go into the first start and change the
  // connection the tests expect.
  qunsetenv("ISC_PASSWORD");
  QVERIFY(m_dir.isValid());
  testsupport::loadClientFromBuild();

  m_seededFolder = testsupport::makeApplicationFolder(m_dir.filePath(u"seeded"_s));
  const QString path = m_seededFolder + kDatabaseName;
  // The missing file is what makes the constructor build a database; with a file in place no
  // message would be recorded and nothing seeded.
  QVERIFY(!QFile::exists(path));
  // The callback runs while the message is being shown, inside the module's constructor. It looks
  // at the database through a second connection, which sees committed work alone, so the counts
  // show what was finished by the time of the message.
  testsupport::MessageRecorder recorder([&](const QString&) {
    // Without the null check an instance variable that is not yet set would crash the run; an
    // empty string lets firstStartReportsOnceAfterBothScripts report the difference.
    m_databaseAtMessage = QuorinBRDataModule ? QuorinBRDataModule->ZConnectionMain->Database() : QString();
    db::Connection c;
    attach(c, path);
    m_triggersAtMessage =
        scalar(c, u"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s).toInt();
    m_contactsAtMessage = scalar(c, u"SELECT COUNT(*) FROM CONTACT"_s).toInt();
  });
  // The recorder must exist before this line, because the whole build and its message happen
  // within the constructor.
  m_seededModule = std::make_unique<TQuorinBRDataModule>(m_seededFolder);
  m_seededMessages = recorder.texts();
  attach(m_seeded, path);
}

// Closes the shared connection and destroys the module while the temporary directory still exists;
// m_dir deletes its files later, with the test object.
void TestDataModule::cleanupTestCase() {
  m_seeded.Disconnect();
  m_seededModule.reset();
}

// Returns a null string when the copy fails, which callers check first. QFile::copy does not
// overwrite, so each name can be used once per run; the keys test puts the table name into it for
// that reason.
QString TestDataModule::copyOfSeeded(const QString& name) {
  const QString target = m_dir.filePath(name + u".FDB"_s);
  if (!QFile::copy(m_seededFolder + kDatabaseName, target)) return {};
  return target;
}

// ---------------------------------------------------------------- application folder

void TestDataModule::applicationFolder_data() {
  // The expected folder is the text up to the last delimiter, ending in the given separator. With
  // a slash as separator nothing else delimits, so a backslash or colon stays part of a name; with
  // a backslash, slash and colon delimit as well.
  QTest::addColumn<QString>("executable");
  // The separator is a parameter rather than the platform's own, so the Windows rows run on every
  // platform.
  QTest::addColumn<QChar>("separator");
  QTest::addColumn<QString>("folder");

  const QChar slash(u'/');
  const QChar backslash(u'\\');
  QTest::newRow("posix") << u"/opt/brisvane/brisvane"_s << slash << u"/opt/brisvane/"_s;
  QTest::newRow("posix root") << u"/brisvane"_s << slash << u"/"_s;
  QTest::newRow("posix no folder") << u"brisvane"_s << slash << u"/"_s;
  QTest::newRow("posix backslash is part of a name") << u"/opt/a\\b/brisvane"_s << slash << u"/opt/a\\b/"_s;
  QTest::newRow("posix colon is part of a name") << u"/opt/c:brisvane"_s << slash << u"/opt/"_s;
  QTest::newRow("windows") << u"C:\\Apps\\Demo\\Demo.exe"_s << backslash << u"C:\\Apps\\Demo\\"_s;
  QTest::newRow("windows unc") << u"\\\\srv\\share\\Demo.exe"_s << backslash << u"\\\\srv\\share\\"_s;
  // The slash ends the folder but is not the separator, so it stays and a backslash follows it:
  // C:\Apps/Demo.exe gives C:\Apps/\.
  QTest::newRow("windows slash ends the folder") << u"C:\\Apps/Demo.exe"_s << backslash << u"C:\\Apps/\\"_s;
  QTest::newRow("windows drive colon") << u"C:Demo.exe"_s << backslash << u"C:\\"_s;
  // With no delimiter at all the folder part is empty and the separator alone remains, as in the
  // POSIX row without a folder.
  QTest::newRow("windows no folder") << u"Demo.exe"_s << backslash << u"\\"_s;
}

void TestDataModule::applicationFolder() {
  QFETCH(QString, executable);
  QFETCH(QChar, separator);
  QFETCH(QString, folder);
  QCOMPARE(data::applicationFolderOf(executable, separator), folder);
}

void TestDataModule::applicationPathOfThisProgram() {
  QString AP;
  GetApplicationPath(AP);
  // Qt gives the directory with forward slashes and normally without one at the end, so both are
  // adjusted before comparing.
  QCOMPARE(AP, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator());
}

// ---------------------------------------------------------------- later starts

void TestDataModule::existingFileIsTakenAsItIs_data() {
  // The first two columns are the input, the other five what the connection must show. Database
  // and library are relative here; the test puts the folder in front.
  QTest::addColumn<QByteArray>("settingsFile");
  QTest::addColumn<QString>("password");  // null: ISC_PASSWORD not set
  QTest::addColumn<QString>("database");
  QTest::addColumn<QString>("library");
  QTest::addColumn<QString>("protocol");
  QTest::addColumn<QString>("codepage");
  QTest::addColumn<QString>("user");

  QTest::newRow("shipped values") << QByteArray() << QString() << kDatabaseName << u"fb464/libfbclient.so"_s
                                  << u"firebird"_s << u"UTF8"_s << u"SYSDBA"_s;
  QTest::newRow("password from the environment")
      << QByteArray() << u"env-secret"_s << kDatabaseName << u"fb464/libfbclient.so"_s << u"firebird"_s
      << u"UTF8"_s << u"SYSDBA"_s;
  // The file names a password as well, yet the one from the environment is expected. The library
  // path is joined from two keys: client and libother.so give client/libother.so.
  QTest::newRow("brisvane.ini overrides all but the password")
      << QByteArray(
             "[Firebird]\nFirebirdDir=client\nFirebirdClient=libother.so\nFirebirdProtocol=firebird-3\n"
             "FirebirdClientCodepage=WIN1252\nFirebirdUser=ANNA\nFirebirdDatabase=ADDRESSES.FDB\n"
             "FirebirdPassword=file-secret\n")
      << u"env-secret"_s << u"ADDRESSES.FDB"_s << u"client/libother.so"_s << u"firebird-3"_s << u"WIN1252"_s
      << u"ANNA"_s;
  QTest::newRow("a password in brisvane.ini is never read")
      << QByteArray("[Firebird]\nFirebirdPassword=file-secret\n") << QString() << kDatabaseName
      << u"fb464/libfbclient.so"_s << u"firebird"_s << u"UTF8"_s << u"SYSDBA"_s;
  // The user stands before any section and the database under another one, so neither is picked up
  // and the shipped values remain.
  QTest::newRow("keys outside [Firebird] are not read")
      << QByteArray("FirebirdUser=ANNA\n[Other]\nFirebirdDatabase=X.FDB\n") << QString() << kDatabaseName
      << u"fb464/libfbclient.so"_s << u"firebird"_s << u"UTF8"_s << u"SYSDBA"_s;
}

void TestDataModule::existingFileIsTakenAsItIs() {
  QFETCH(QByteArray, settingsFile);
  QFETCH(QString, password);
  QFETCH(QString, database);
  QFETCH(QString, library);
  QFETCH(QString, protocol);
  QFETCH(QString, codepage);
  QFETCH(QString, user);

  // No client and no database: any connect would fail, so passing means none happened.
  const QString folder = testsupport::makeApplicationFolder(newFolderPath("later"), false);
  // An empty array means that no settings file is written, so the module has to manage with its
  // built-in values.
  if (!settingsFile.isEmpty()) testsupport::writeSettingsFile(folder, settingsFile);
  const QByteArray junk("not a database");
  // The file lies under the name the settings lead to, ADDRESSES.FDB in the overriding row. If the
  // module looked for the default name there, it would find nothing and try to build a database.
  writeFile(folder + database, junk);
  PasswordVariable env(password);
  testsupport::MessageRecorder recorder;
  {
    // The inner block ends the module's life before the checks below, which need its destructor to
    // have cleared the instance variable.
    TQuorinBRDataModule module(folder);
    QCOMPARE(QuorinBRDataModule, &module);
    db::Connection& c = *module.ZConnectionMain;
    QVERIFY(!c.Connected());
    QCOMPARE(c.Properties(), kStoredProperties);
    // The processor is tied to the connection during a build and stays so afterwards; a null
    // connection here shows that no build was begun.
    QCOMPARE(module.ZSQLProcessor1->Connection(), nullptr);
    QVERIFY(module.ZSQLProcessor1->Script().isEmpty());

    QCOMPARE(c.Database(), folder + database);
    QCOMPARE(c.LibraryLocation(), folder + library);
    QCOMPARE(c.Protocol(), protocol);
    QCOMPARE(c.ClientCodepage(), codepage);
    QCOMPARE(c.User(), user);
    // QVERIFY2 with a fixed text keeps the password out of the test log, where QCOMPARE would
    // print both values on a mismatch.
    QVERIFY2(c.Password() == (password.isNull() ? QString() : password), "password not as expected");
    QVERIFY(c.AutoCommit());
    QCOMPARE(c.ControlsCodePage(), db::ControlsCodePage::cCP_UTF8);
    QCOMPARE(c.TransactIsolationLevel(), db::TransactIsolationLevel::tiReadCommitted);
    QCOMPARE(c.Port(), 0);
    QVERIFY(c.HostName().isEmpty());
    QVERIFY(!c.LoginPrompt());
  }
  QCOMPARE(QuorinBRDataModule, nullptr);
  QVERIFY(recorder.texts().isEmpty());
  QCOMPARE(readFile(folder + database), junk);
}

// ---------------------------------------------------------------- first start

void TestDataModule::firstStartReportsOnceAfterBothScripts() {
  const QString path = m_seededFolder + kDatabaseName;
  QCOMPARE(m_seededMessages, QStringList{createdMessage(path)});
  // The instance variable already named the data module while it was created.
  QCOMPARE(m_databaseAtMessage, path);
  // The counts were taken while the message was up and equal the final ones: three triggers as in
  // generatorsAndTriggers, 85 contacts as in seedRows. So the message comes after the work of both
  // scripts.
  QCOMPARE(m_triggersAtMessage, 3);
  QCOMPARE(m_contactsAtMessage, 85);

  const TQuorinBRDataModule& m = *m_seededModule;
  // After a build the module is disconnected again, the stored properties are gone and the script
  // is emptied, while the processor keeps its connection.
  QVERIFY(!m.ZConnectionMain->Connected());
  QVERIFY(m.ZConnectionMain->Properties().isEmpty());
  QCOMPARE(m.ZSQLProcessor1->Connection(), m.ZConnectionMain);
  QVERIFY(m.ZSQLProcessor1->Script().isEmpty());
  QCOMPARE(m.ZSQLProcessor1->DelimiterType(), db::DelimiterType::dtDefault);

  // Both system tables hold a single row, so the cross join yields one row with the page size and
  // the default character set.
  const auto rows = m_seeded.SelectRows(
      u"SELECT m.MON$PAGE_SIZE, TRIM(d.RDB$CHARACTER_SET_NAME) FROM MON$DATABASE m CROSS JOIN RDB$DATABASE d"_s);
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0][0].toLongLong(), 8192);
  QCOMPARE(rows[0][1].toString(), u"UTF8"_s);
}

void TestDataModule::columns() {
  QStringList found;
  // System names are padded with blanks, hence TRIM. The length is counted in characters, not
  // bytes: a VARCHAR(14) in UTF8 takes up to 56 bytes but is reported as 14. NOT NULL can be set
  // on the column or on its domain, so the column's flag is tried first.
  const auto rows = m_seeded.SelectRows(
      u"SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
      u"f.RDB$CHARACTER_LENGTH, "
      "TRIM(cs.RDB$CHARACTER_SET_NAME), COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
      "rf.RDB$DEFAULT_SOURCE, f.RDB$VALIDATION_SOURCE "
      "FROM RDB$RELATION_FIELDS rf "
      "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
      "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
      "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
      "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"_s);
  for (const QVariantList& r : rows) {
    QString line = r[0].toString() + u'.' + r[1].toString() + u' ';
    // Firebird's type codes 16 and 37 are BIGINT and VARCHAR. Another code is printed as a number,
    // so a column of a different type shows up in the comparison instead of being passed over. For
    // ADRESS.ADRESSID, code 16 with the null flag set gives "ADRESS.ADRESSID BIGINT NOT NULL".
    const int type = r[2].toInt();
    if (type == 16) {
      line += u"BIGINT"_s;
    } else if (type == 37) {
      line += u"VARCHAR(%1) %2"_s.arg(r[3].toInt()).arg(r[4].toString());
    } else {
      line += u"type %1"_s.arg(type);
    }
    if (r[5].toInt() != 0) line += u" NOT NULL"_s;
    if (!r[6].isNull()) line += u" DEFAULT"_s;
    if (!r[7].isNull()) line += u" CHECK"_s;
    found << line;
  }
  // Tables come in order of name and columns in order of position, so moving a column fails the
  // test too. No line ends in DEFAULT or CHECK: neither is expected anywhere.
  const QStringList expected{
      u"ADRESS.ADRESSID BIGINT NOT NULL"_s,
      u"ADRESS.LOOKUP VARCHAR(14) UTF8"_s,
      u"ADRESS.SALUTATION VARCHAR(24) UTF8"_s,
      u"ADRESS.TITLE VARCHAR(14) UTF8"_s,
      u"ADRESS.FORENAME VARCHAR(20) UTF8"_s,
      u"ADRESS.MIDDLENAME VARCHAR(20) UTF8"_s,
      u"ADRESS.SURNAME VARCHAR(50) UTF8"_s,
      u"ADRESS.COMPANY VARCHAR(50) UTF8"_s,
      u"ADRESS.ADRESSLINE1 VARCHAR(50) UTF8"_s,
      u"ADRESS.ADRESSLINE2 VARCHAR(50) UTF8"_s,
      u"ADRESS.POSTCODE VARCHAR(10) UTF8"_s,
      u"ADRESS.CITY VARCHAR(40) UTF8"_s,
      u"ADRESS.COUNTRY VARCHAR(40) UTF8"_s,
      u"CONTACT.CONTACTID BIGINT NOT NULL"_s,
      u"CONTACT.ADRESSID BIGINT"_s,
      u"CONTACT.CONTACTPOSSIBILITYID BIGINT"_s,
      u"CONTACT.TITLE VARCHAR(15) UTF8"_s,
      u"CONTACT.CONTENT1 VARCHAR(35) UTF8"_s,
      u"CONTACT.CONTENT2 VARCHAR(35) UTF8"_s,
      u"CONTACTPOSSIBILITY.CONTACTPOSSIBILITYID BIGINT NOT NULL"_s,
      u"CONTACTPOSSIBILITY.CONTACTTITLE VARCHAR(15) UTF8"_s,
  };
  QCOMPARE(found, expected);
}

void TestDataModule::keysAndIndex() {
  QStringList constraints;
  // The outer joins keep primary keys in the result, which have no row among the reference
  // constraints; their last column is NULL and the arrow part is left out below. NOT NULL
  // constraints are filtered out because the columns test covers them.
  const auto rows = m_seeded.SelectRows(
      u"SELECT TRIM(c.RDB$RELATION_NAME), TRIM(c.RDB$CONSTRAINT_TYPE), TRIM(s.RDB$FIELD_NAME), "
      "TRIM(rc.RDB$UPDATE_RULE), TRIM(rc.RDB$DELETE_RULE), TRIM(pk.RDB$RELATION_NAME) "
      "FROM RDB$RELATION_CONSTRAINTS c "
      "LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
      "LEFT JOIN RDB$REF_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = c.RDB$CONSTRAINT_NAME "
      "LEFT JOIN RDB$RELATION_CONSTRAINTS pk ON pk.RDB$CONSTRAINT_NAME = rc.RDB$CONST_NAME_UQ "
      "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = c.RDB$RELATION_NAME "
      "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND c.RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
      "ORDER BY 1, 2, 3"_s);
  for (const QVariantList& r : rows) {
    QString line = u"%1 %2 (%3)"_s.arg(r[0].toString(), r[1].toString(), r[2].toString());
    if (!r[5].isNull())
      line += u" -> %1 on update %2 on delete %3"_s.arg(r[5].toString(), r[3].toString(), r[4].toString());
    constraints << line;
  }
  // CONTACT.CONTACTPOSSIBILITYID has no foreign key, so a contact may hold a kind that does not
  // exist.
  QCOMPARE(constraints,
           (QStringList{
               u"ADRESS PRIMARY KEY (ADRESSID)"_s,
               u"CONTACT FOREIGN KEY (ADRESSID) -> ADRESS on update RESTRICT on delete RESTRICT"_s,
               u"CONTACT PRIMARY KEY (CONTACTID)"_s,
               u"CONTACTPOSSIBILITY PRIMARY KEY (CONTACTPOSSIBILITYID)"_s,
           }));

  // The join gives one row per indexed column, so the size check below proves both that the index
  // exists and that it covers a single column.
  const auto index = m_seeded.SelectRows(
      u"SELECT TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), COALESCE(i.RDB$INDEX_TYPE, 0), "
      "TRIM(s.RDB$FIELD_NAME), COALESCE(i.RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES i "
      "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
      "WHERE i.RDB$INDEX_NAME = 'CONTACTTITLE_IDX'"_s);
  QCOMPARE(index.size(), 1);
  QStringList found;
  for (const QVariant& v : index[0]) found << v.toString();
  // Not unique, ascending, active.
  QCOMPARE(found, (QStringList{u"CONTACTPOSSIBILITY"_s, u"0"_s, u"0"_s, u"CONTACTTITLE"_s, u"0"_s}));
}

void TestDataModule::foreignKeyRefusesDeletingAReferencedAddress() {
  const QString path = copyOfSeeded(u"foreignkey"_s);
  QVERIFY(!path.isEmpty());
  db::Connection c;
  attach(c, path);
  const QString deleteAddress = u"DELETE FROM ADRESS WHERE ADRESSID = 101"_s;
  // Contacts still point to address 101, so the delete must be refused. The same statement
  // succeeds two lines on, once they are gone, which shows that the reference was the reason.
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError, c.ExecuteDirect(deleteAddress));
  QVERIFY(c.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = 101"_s) > 0);
  QCOMPARE(c.ExecuteDirect(deleteAddress), 1);
  // A contact of no address is allowed.
  QCOMPARE(c.ExecuteDirect(u"INSERT INTO CONTACT (ADRESSID, TITLE) VALUES (NULL, 'Email')"_s), 1);
}

void TestDataModule::generatorsAndTriggers() {
  // GEN_ID with a step of 0 reads a generator without advancing it, so this test leaves the shared
  // database as it was.
  const auto generators = m_seeded.SelectRows(
      u"SELECT GEN_ID(GEN_ADRESSID, 0), GEN_ID(GEN_CONTACTID, 0), GEN_ID(GEN_CONTACTPOSSIBILITYID, 0) "
      "FROM RDB$DATABASE"_s);
  QCOMPARE(generators.size(), 1);
  // The address and contact generators stand at the highest key in use, 143 and 1084. The third
  // stands at 10 although its table holds keys 1 and 2, so the next contact kind gets 11.
  QCOMPARE(generators[0][0].toLongLong(), 143);
  QCOMPARE(generators[0][1].toLongLong(), 1084);
  QCOMPARE(generators[0][2].toLongLong(), 10);

  QStringList triggers;
  const auto rows = m_seeded.SelectRows(
      u"SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, RDB$TRIGGER_SEQUENCE, "
      "COALESCE(RDB$TRIGGER_INACTIVE, 0) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"_s);
  // Type 1: before insert.
  for (const QVariantList& r : rows) {
    triggers << u"%1 %2 type %3 position %4 inactive %5"_s.arg(
        r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString());
  }
  QCOMPARE(triggers, (QStringList{
                         u"TRIGADRESSID ADRESS type 1 position 0 inactive 0"_s,
                         u"TRIGCONTACTID CONTACT type 1 position 0 inactive 0"_s,
                         u"TRIGCONTACTPOSSIBILITYID CONTACTPOSSIBILITY type 1 position 0 inactive 0"_s,
                     }));
}

void TestDataModule::triggersDrawKeysFromTheGenerators_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("generator");
  // The first key a trigger should hand out: the seeded generator value plus one, for example 143
  // + 1 = 144. Changed generator values must be carried over to these rows.
  QTest::addColumn<qint64>("first");

  QTest::newRow("addresses") << u"ADRESS"_s << u"ADRESSID"_s << u"GEN_ADRESSID"_s << qint64(144);
  QTest::newRow("contacts") << u"CONTACT"_s << u"CONTACTID"_s << u"GEN_CONTACTID"_s << qint64(1085);
  QTest::newRow("contact kinds") << u"CONTACTPOSSIBILITY"_s << u"CONTACTPOSSIBILITYID"_s
                                 << u"GEN_CONTACTPOSSIBILITYID"_s << qint64(11);
}

void TestDataModule::triggersDrawKeysFromTheGenerators() {
  QFETCH(QString, table);
  QFETCH(QString, key);
  QFETCH(QString, generator);
  QFETCH(qint64, first);

  const QString path = copyOfSeeded(u"keys-"_s + table);
  QVERIFY(!path.isEmpty());
  db::Connection c;
  attach(c, path);
  QVariantList returned;
  // DEFAULT VALUES leaves the key NULL, which the primary key would refuse; the insert succeeds
  // because the before-insert trigger fills it in first.
  const QString withoutKey = u"INSERT INTO %1 DEFAULT VALUES RETURNING %2"_s.arg(table, key);
  c.ExecuteDirect(withoutKey, {}, &returned);
  QCOMPARE(returned.value(0).toLongLong(), first);
  c.ExecuteDirect(withoutKey, {}, &returned);
  QCOMPARE(returned.value(0).toLongLong(), first + 1);

  // A key given by the caller is kept and does not move the generator. For addresses the inserts
  // return 144, 145 and 9000, and the generator still reads 145 afterwards.
  c.ExecuteDirect(u"INSERT INTO %1 (%2) VALUES (?) RETURNING %2"_s.arg(table, key), {qint64(9000)},
                  &returned);
  QCOMPARE(returned.value(0).toLongLong(), 9000);
  QCOMPARE(scalar(c, u"SELECT GEN_ID(%1, 0) FROM RDB$DATABASE"_s.arg(generator)).toLongLong(), first + 1);
}

void TestDataModule::seedRows_data() {
  QTest::addColumn<QString>("count");
  QTest::addColumn<int>("expected");

  // The SQL is decoded as UTF-8 because some patterns below contain umlauts.
  auto row = [](const char* tag, const char* sql, int expected) {
    QTest::newRow(tag) << QString::fromUtf8(sql) << expected;
  };
  row("contact kinds", "SELECT COUNT(*) FROM CONTACTPOSSIBILITY", 2);
  row("contact kinds 1 Email, 2 Phone",
      "SELECT COUNT(*) FROM CONTACTPOSSIBILITY WHERE (CONTACTPOSSIBILITYID = 1 AND CONTACTTITLE = 'Email') "
      "OR (CONTACTPOSSIBILITYID = 2 AND CONTACTTITLE = 'Phone')",
      2);
  row("addresses", "SELECT COUNT(*) FROM ADRESS", 43);
  // Keys 101 to 143 are 43 numbers. Together with the total of 43 rows, 43 distinct keys in this
  // range mean no gap and no address outside it.
  row("address keys 101 to 143",
      "SELECT COUNT(DISTINCT ADRESSID) FROM ADRESS WHERE ADRESSID BETWEEN 101 AND 143", 43);
  row("LOOKUP, SALUTATION, TITLE NULL",
      "SELECT COUNT(*) FROM ADRESS WHERE LOOKUP IS NULL AND SALUTATION IS NULL AND TITLE IS NULL", 43);
  row("named address columns never NULL",
      "SELECT COUNT(*) FROM ADRESS WHERE FORENAME IS NULL OR MIDDLENAME IS NULL OR SURNAME IS NULL OR "
      "COMPANY IS NULL OR ADRESSLINE1 IS NULL OR ADRESSLINE2 IS NULL OR POSTCODE IS NULL OR CITY IS NULL OR "
      "COUNTRY IS NULL",
      0);
  row("always filled",
      "SELECT COUNT(*) FROM ADRESS WHERE CHAR_LENGTH(FORENAME) > 0 AND CHAR_LENGTH(SURNAME) > 0 AND "
      "CHAR_LENGTH(ADRESSLINE1) > 0 AND CHAR_LENGTH(POSTCODE) > 0 AND CHAR_LENGTH(CITY) > 0 AND "
      "CHAR_LENGTH(COUNTRY) > 0",
      43);
  // Emptiness is tested by length, since SQL comparison ignores trailing blanks and '' would equal
  // ' '.
  row("MIDDLENAME empty", "SELECT COUNT(*) FROM ADRESS WHERE CHAR_LENGTH(MIDDLENAME) = 0", 35);
  row("COMPANY empty", "SELECT COUNT(*) FROM ADRESS WHERE CHAR_LENGTH(COMPANY) = 0", 31);
  row("ADRESSLINE2 empty", "SELECT COUNT(*) FROM ADRESS WHERE CHAR_LENGTH(ADRESSLINE2) = 0", 41);
  // The comparison alone would match the 41 empty values as well; the length of 1 singles out the
  // real blank. That leaves 43 - 41 - 1 = 1 address with text in its second line.
  row("ADRESSLINE2 a single blank",
      "SELECT COUNT(*) FROM ADRESS WHERE ADRESSLINE2 = ' ' AND CHAR_LENGTH(ADRESSLINE2) = 1", 1);
  row("FORENAME ending in a blank", "SELECT COUNT(*) FROM ADRESS WHERE FORENAME LIKE '% '", 1);
  row("post codes of four or five digits",
      "SELECT COUNT(*) FROM ADRESS WHERE POSTCODE SIMILAR TO '[0-9]{4,5}'", 43);
  row("post codes with a leading 0", "SELECT COUNT(*) FROM ADRESS WHERE POSTCODE STARTING WITH '0'", 6);
  row("countries", "SELECT COUNT(DISTINCT COUNTRY) FROM ADRESS", 4);
  row("streets with umlauts or sharp s",
      "SELECT COUNT(*) FROM ADRESS WHERE ADRESSLINE1 SIMILAR TO '%[äöüÄÖÜß]%'", 15);
  row("surnames with umlauts or sharp s",
      "SELECT COUNT(*) FROM ADRESS WHERE SURNAME SIMILAR TO '%[äöüÄÖÜß]%'", 3);
  row("cities with umlauts or sharp s", "SELECT COUNT(*) FROM ADRESS WHERE CITY SIMILAR TO '%[äöüÄÖÜß]%'", 3);

  row("contacts", "SELECT COUNT(*) FROM CONTACT", 85);
  row("contact keys 1000 to 1084",
      "SELECT COUNT(DISTINCT CONTACTID) FROM CONTACT WHERE CONTACTID BETWEEN 1000 AND 1084", 85);
  row("CONTACTPOSSIBILITYID NULL", "SELECT COUNT(*) FROM CONTACT WHERE CONTACTPOSSIBILITYID IS NULL", 85);
  row("CONTENT2 empty", "SELECT COUNT(*) FROM CONTACT WHERE CHAR_LENGTH(CONTENT2) = 0", 85);
  // The three titles add up to the whole table: 47 + 2 + 36 = 85, so no contact has another title
  // or none.
  row("Email", "SELECT COUNT(*) FROM CONTACT WHERE TITLE = 'Email'", 47);
  row("Phone", "SELECT COUNT(*) FROM CONTACT WHERE TITLE = 'Phone'", 2);
  row("Handy", "SELECT COUNT(*) FROM CONTACT WHERE TITLE = 'Handy'", 36);
  row("Email rows without content",
      "SELECT COUNT(*) FROM CONTACT WHERE TITLE = 'Email' AND CHAR_LENGTH(CONTENT1) = 0", 3);
  // Keys 1048 to 1084 are 37 contacts, and the inner join drops a contact without a matching
  // address. A count of 37 therefore means that every one of them found its address.
  row("quoted ADRESSID converted to the number",
      "SELECT COUNT(*) FROM CONTACT c JOIN ADRESS a ON a.ADRESSID = c.ADRESSID "
      "WHERE c.CONTACTID BETWEEN 1048 AND 1084",
      37);
  // The four group sizes must agree with the totals when seed rows change: 7 + 31 + 4 + 1 = 43
  // addresses and 7 + 2 * 31 + 3 * 4 + 4 = 85 contacts.
  row("addresses with one contact",
      "SELECT COUNT(*) FROM (SELECT ADRESSID FROM CONTACT GROUP BY ADRESSID HAVING COUNT(*) = 1)", 7);
  row("addresses with two contacts",
      "SELECT COUNT(*) FROM (SELECT ADRESSID FROM CONTACT GROUP BY ADRESSID HAVING COUNT(*) = 2)", 31);
  row("addresses with three contacts",
      "SELECT COUNT(*) FROM (SELECT ADRESSID FROM CONTACT GROUP BY ADRESSID HAVING COUNT(*) = 3)", 4);
  row("addresses with four contacts",
      "SELECT COUNT(*) FROM (SELECT ADRESSID FROM CONTACT GROUP BY ADRESSID HAVING COUNT(*) = 4)", 1);
  row("addresses with an Email row", "SELECT COUNT(DISTINCT ADRESSID) FROM CONTACT WHERE TITLE = 'Email'",
      43);
  row("addresses with a phone row",
      "SELECT COUNT(DISTINCT ADRESSID) FROM CONTACT WHERE TITLE IN ('Phone', 'Handy')", 35);
}

void TestDataModule::seedRows() {
  QFETCH(QString, count);
  QFETCH(int, expected);
  QCOMPARE(scalar(m_seeded, count).toInt(), expected);
}

void TestDataModule::textAndNumbersReadBack() {
  const QVariant address = scalar(m_seeded, u"SELECT ADRESSID FROM CONTACT WHERE CONTACTID = 1048"_s);
  // Checks the type before the value, because toLongLong() would also accept the text "123".
  QCOMPARE(address.typeId(), QMetaType::LongLong);
  QCOMPARE(address.toLongLong(), 123);

  const auto postCodes = m_seeded.SelectRows(u"SELECT POSTCODE FROM ADRESS WHERE ADRESSID IN (103, 104)"_s);
  // Post codes are text; as numbers these two would lose their leading zero.
  QCOMPARE(postCodes, (QList<QVariantList>{{u"01067"_s}, {u"04109"_s}}));
  QCOMPARE(scalar(m_seeded, u"SELECT ADRESSLINE1 FROM ADRESS WHERE ADRESSID = 104"_s).toString(),
           u"Mühlenweg 12"_s);
}

// ---------------------------------------------------------------- creation steps

void TestDataModule::creationEntry_data() {
  QTest::addColumn<QString>("folderName");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("quotedFolderName");
  QTest::addColumn<QString>("quotedPassword");

  // A quote inside an SQL string literal is doubled, so Team's Data becomes Team''s Data. A
  // password that is not set still appears, as the empty literal ''.
  QTest::newRow("quote and blank in the folder, no password")
      << u"Team's Data"_s << QString() << u"Team''s Data"_s << u"''"_s;
  QTest::newRow("quote in the password") << u"plain"_s << u"pa'ss"_s << u"plain"_s << u"'pa''ss'"_s;
}

void TestDataModule::creationEntry() {
  QFETCH(QString, folderName);
  QFETCH(QString, password);
  QFETCH(QString, quotedFolderName);
  QFETCH(QString, quotedPassword);

  const QString folder = testsupport::makeApplicationFolder(m_dir.filePath(u"entry/"_s + folderName));
  const QString path = folder + kDatabaseName;
  // The placeholder makes the constructor believe the database exists, so it builds nothing.
  // Removing it afterwards clears the way for calling CreateDatabase directly, with the signal
  // connected and the holders emptied first.
  writeFile(path, "placeholder");
  PasswordVariable env(password);
  TQuorinBRDataModule module(folder);
  QVERIFY(QFile::remove(path));

  // What the connection holds each time it attaches.
  QStringList seen;
  connect(module.ZConnectionMain, &db::Connection::afterConnect, this,
          [&] { seen << module.ZConnectionMain->Properties().join(u'|'); });
  // The entry alone is under test here; the scripts add nothing to it.
  module.StrHolder1->Strings().clear();
  module.StrHolder2->Strings().clear();
  testsupport::MessageRecorder recorder;
  QVERIFY(module.CreateDatabase(*module.ZConnectionMain));

  // The statement names the file with the suffix .under-construction: the database is created
  // under that name and stands under its final one when the call returns. The test doubles quotes
  // in its own folder name but takes the path of the temporary directory as it is.
  const QString expected = u"CreateNewDatabase=CREATE DATABASE '"_s + m_dir.filePath(u"entry/"_s) +
                           quotedFolderName +
                           u"/VIDURIVUVUZARI.FDB.under-construction' USER 'SYSDBA' PASSWORD "_s +
                           quotedPassword + u" PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8"_s;
  // One connect creates the database and one follows for each of the two scripts, even when a
  // script is empty. The creation entry may be present for the first alone; the other two attach
  // to what it made.
  QCOMPARE(seen.size(), 3);
  // Compared without printing: the entry carries the password.
  QVERIFY2(seen[0] == expected, "the creation entry differs");
  QVERIFY(seen[1].isEmpty());
  QVERIFY(seen[2].isEmpty());
  QVERIFY(module.ZConnectionMain->Properties().isEmpty());
  QVERIFY(QFileInfo(path).isFile());
  QCOMPARE(recorder.texts(), QStringList{createdMessage(path)});
}

void TestDataModule::emptyScripts_data() {
  QTest::addColumn<QStringList>("schema");
  QTest::addColumn<QStringList>("triggers");

  QTest::newRow("both holders empty") << QStringList() << QStringList();
  // Lines without text still count as lines: the holders have two and three, and these numbers
  // must arrive in the processor while nothing is executed.
  QTest::newRow("holders of empty lines") << QStringList{u""_s, u""_s} << QStringList{u""_s, u""_s, u""_s};
}

void TestDataModule::emptyScripts() {
  QFETCH(QStringList, schema);
  QFETCH(QStringList, triggers);

  const QString folder = testsupport::makeApplicationFolder(newFolderPath("empty"));
  const QString path = folder + kDatabaseName;
  writeFile(path, "placeholder");
  TQuorinBRDataModule module(folder);
  QVERIFY(QFile::remove(path));
  module.StrHolder1->Strings() = schema;
  module.StrHolder2->Strings() = triggers;

  // Each script step connects with its lines already copied and its mode set.
  QList<int> scriptLines;
  QList<db::DelimiterType> modes;
  // The slot runs at the moment of connecting, so it records what the processor had been given by
  // then, not what it holds when the call is over.
  connect(module.ZConnectionMain, &db::Connection::afterConnect, this, [&] {
    scriptLines << static_cast<int>(module.ZSQLProcessor1->Script().size());
    modes << module.ZSQLProcessor1->DelimiterType();
  });
  int disconnects = 0;
  connect(module.ZConnectionMain, &db::Connection::afterDisconnect, this, [&] { ++disconnects; });
  testsupport::MessageRecorder recorder;
  QVERIFY(module.CreateDatabase(*module.ZConnectionMain));

  QCOMPARE(scriptLines.size(), 3);
  // The first entry belongs to the connect that creates the database, before any script step, so
  // the comparison starts at the second. For the holders of empty lines the rest is 2, 3.
  QCOMPARE(scriptLines.mid(1),
           (QList<int>{static_cast<int>(schema.size()), static_cast<int>(triggers.size())}));
  // The second script ends its statements at an empty line, which lets trigger bodies contain
  // semicolons. The default mode must be back afterwards, as checked below.
  QCOMPARE(modes.mid(1),
           (QList<db::DelimiterType>{db::DelimiterType::dtDefault, db::DelimiterType::dtEmptyLine}));
  QCOMPARE(disconnects, 3);
  QVERIFY(!module.ZConnectionMain->Connected());
  QVERIFY(module.ZSQLProcessor1->Script().isEmpty());
  QCOMPARE(module.ZSQLProcessor1->DelimiterType(), db::DelimiterType::dtDefault);
  QCOMPARE(recorder.texts(), QStringList{createdMessage(path)});

  db::Connection c;
  attach(c, path);
  // The file is a real database that can be attached, but without any tables, since the scripts
  // had none to create.
  QCOMPARE(userTables(c), 0);
}

namespace {

// Sums up a database in one line, so that two can be compared at once and a difference shows which
// count is off. It compares numbers of rows, not their contents.
QString contentsOf(const QString& path) {
  db::Connection c;
  attach(c, path);
  return u"tables %1, kinds %2, addresses %3, contacts %4, triggers %5"_s.arg(
      QString::number(userTables(c)), scalar(c, u"SELECT COUNT(*) FROM CONTACTPOSSIBILITY"_s).toString(),
      scalar(c, u"SELECT COUNT(*) FROM ADRESS"_s).toString(),
      scalar(c, u"SELECT COUNT(*) FROM CONTACT"_s).toString(),
      scalar(c, u"SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s).toString());
}

}  // namespace

void TestDataModule::failingStatementLeavesNoDatabase() {
  // With ASCII as the connection's character set the first statement holding a
  // letter beyond ASCII is refused: the address 102 (Hauptstraße), after 101 went in.
  const QString folder = testsupport::makeApplicationFolder(m_dir.filePath(u"failing"_s));
  const QString path = folder + kDatabaseName;
  testsupport::writeSettingsFile(folder, "[Firebird]\nFirebirdClientCodepage=ASCII\n");
  testsupport::MessageRecorder recorder;
  // The optional separates "nothing was thrown" from an error with an empty message.
  std::optional<QString> error;
  try {
    TQuorinBRDataModule module(folder);
  } catch (const db::DatabaseError& e) {
    error = e.message();
  }
  QVERIFY(error.has_value());
  QVERIFY2(error->contains(u"Malformed string"_s), qPrintable(*error));
  // The constructor threw, so no destructor of the module ran; the instance variable must have
  // been cleared all the same, or it would point to an object that never came to be.
  QCOMPARE(QuorinBRDataModule, nullptr);
  QVERIFY(recorder.texts().isEmpty());
  // The half-made database is gone; none stands under the final name.
  QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"brisvane.ini"_s});

  // The next start builds the database anew, completely.
  QVERIFY(QFile::remove(folder + u"brisvane.ini"_s));
  { TQuorinBRDataModule module(folder); }
  // The recorder has been listening since before the failed start, so a single message means that
  // the failure reported no success and the second start reported once.
  QCOMPARE(recorder.texts(), QStringList{createdMessage(path)});
  QCOMPARE(contentsOf(path), contentsOf(m_seededFolder + kDatabaseName));
}

void TestDataModule::firstStartKilledWhileBuilding() {
  const QString folder = testsupport::makeApplicationFolder(newFolderPath("killed"));
  const QString path = folder + kDatabaseName;
  const QString underConstruction = path + u".under-construction"_s;
  // The build runs in a child process because it has to die without any cleanup; an exception, as
  // in the test above, would still run destructors.
  const testsupport::ChildEnd end = testsupport::runJobChild({u"create-killed"_s, folder});
  QVERIFY2(end.killed, end.output.constData());
  // Building under a different name pays off here: the killed start leaves nothing under the final
  // name, which the next start would take for a finished database.
  QVERIFY(!QFileInfo::exists(path));

  testsupport::MessageRecorder recorder;
  { TQuorinBRDataModule module(folder); }
  QCOMPARE(recorder.texts(), QStringList{createdMessage(path)});
  // Whatever the killed build left under the temporary name must not stop the next start, and must
  // be gone after it.
  QVERIFY(!QFileInfo::exists(underConstruction));
  QCOMPARE(contentsOf(path), contentsOf(m_seededFolder + kDatabaseName));
}

void TestDataModule::firstStartFailsWithoutAFile_data() {
  QTest::addColumn<bool>("withClient");
  QTest::addColumn<QByteArray>("settingsFile");
  QTest::addColumn<QString>("named");  // a folder-relative path or a quoted value

  QTest::newRow("client library missing") << false << QByteArray() << u"fb464/libfbclient.so"_s;
  // The character set name becomes part of the CREATE DATABASE statement. These three values must
  // be refused with the value quoted in the error, and the last would otherwise add a COLLATE
  // clause.
  QTest::newRow("character set with a dash")
      << true << QByteArray("[Firebird]\nFirebirdClientCodepage=UTF-8\n") << u"\"UTF-8\""_s;
  // The quotes in the settings file keep the trailing blank, which then has to appear in the error
  // instead of being trimmed away.
  QTest::newRow("character set with a blank, kept as it is")
      << true << QByteArray("[Firebird]\nFirebirdClientCodepage=\"UTF8 \"\n") << u"\"UTF8 \""_s;
  QTest::newRow("character set that would extend the statement")
      << true << QByteArray("[Firebird]\nFirebirdClientCodepage=\"UTF8 COLLATE UNICODE\"\n")
      << u"\"UTF8 COLLATE UNICODE\""_s;
}

void TestDataModule::firstStartFailsWithoutAFile() {
  QFETCH(bool, withClient);
  QFETCH(QByteArray, settingsFile);
  QFETCH(QString, named);

  const QString folder = testsupport::makeApplicationFolder(newFolderPath("fails"), withClient);
  if (!settingsFile.isEmpty()) testsupport::writeSettingsFile(folder, settingsFile);
  testsupport::MessageRecorder recorder;
  QString error;
  try {
    TQuorinBRDataModule module(folder);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  QVERIFY2(!error.isEmpty(), "no error");
  // A leading quote marks a value that must appear literally; anything else is a path below the
  // folder, so the error has to give the library's full path.
  const QString expected = named.startsWith(u'"') ? named : folder + named;
  QVERIFY2(error.contains(expected), qPrintable(error));
  QCOMPARE(QuorinBRDataModule, nullptr);
  QVERIFY(recorder.texts().isEmpty());
  QCOMPARE(QDir(folder).entryList(QStringList{u"*.FDB"_s}, QDir::Files), QStringList());
}

// Runs with a QCoreApplication and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
