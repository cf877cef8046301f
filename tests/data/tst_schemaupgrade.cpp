/*
 * Checks how numbered schema steps are applied to Firebird databases: on connect through the data
 * module, or by calling data::upgradeSchema on a plain connection. Before each test, init() builds
 * a database from the two creation scripts in a new temporary folder, so the tests share no data.
 * A test usually records the state first, runs the upgrade, and then compares rows, indexes and
 * recorded step numbers. Later tests cover steps refused, failing or partly done beforehand, and
 * the events that clients receive after a commit.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "appfolder.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/eventlistener.h"
#include "messagerecorder.h"
#include "data/quorinbrmaindata.h"
#include "data/schemaupgrade.h"
#include "db/scriptrunner.h"
#include "data/sqlscripts.h"
#include "testdatabase.h"

using namespace Qt::StringLiterals;

namespace {

// A database as a build without schema steps made it: the two creation
// scripts and nothing else.
void createFromScriptsOnly(const QString& path) {
  db::Connection connection;
  testsupport::createDatabase(connection, path);
  db::ScriptRunner runner;
  runner.setConnection(&connection);
  runner.setDelimiter(u";"_s);
  runner.setCleanupStatements(true);
  // One runner serves both scripts, so its settings carry over from the first to the second. This
  // first script is split at semicolons.
  runner.Script() = data::loadScriptLines(QString::fromLatin1(data::strHolder1Path));
  runner.Execute();
  runner.Script() = data::loadScriptLines(QString::fromLatin1(data::strHolder2Path));
  // The second script is split at empty lines. The switch has to come after the first Execute(),
  // which still needs the semicolon.
  runner.setDelimiterType(db::DelimiterType::dtEmptyLine);
  runner.Execute();
  connection.Disconnect();
}

// What the database holds, told as text: user indexes, their state, and the
// rows of every user table with every value.
QString snapshot(db::Connection& c, bool withIndexes) {
  // The text is built in a fixed order, so two snapshots can be compared as plain strings. An
  // index appears as its name and state, for example ADRESS_CITY_CI:0 for an active one. System
  // tables pad names with blanks and may hold NULL for the state, hence TRIM and COALESCE.
  QStringList parts;
  if (withIndexes) {
    for (const QVariantList& r :
         c.SelectRows(u"SELECT TRIM(RDB$INDEX_NAME), COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES "
                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"_s))
      parts << r.value(0).toString() + u':' + r.value(1).toString();
  }
  for (const QString& table : {u"ADRESS"_s, u"CONTACT"_s, u"CONTACTPOSSIBILITY"_s}) {
    for (const QVariantList& r : c.SelectRows(u"SELECT * FROM %1 ORDER BY 1"_s.arg(table))) {
      QStringList values;
      // NULL gets its own mark, because toString() would turn it into the same empty text as an
      // empty string, and a change from one to the other would go unseen.
      for (const QVariant& v : r) values << (v.isNull() ? u"<null>"_s : v.toString());
      parts << table + u'|' + values.join(u'|');
    }
  }
  return parts.join(u'\n');
}

// Tests compare this list with the result of presentIndexes(), which keeps the order of the names
// it was given, so equality means that all of them exist.
QStringList indexesOfStep1() {
  return {u"ADRESS_CITY_CI"_s,     u"ADRESS_COMPANY_CI"_s, u"ADRESS_FORENAME_CI"_s,
          u"ADRESS_POSTCODE_CI"_s, u"ADRESS_SURNAME_CI"_s, u"ADRESS_SURNAME_CI_DESC"_s,
          u"CONTACT_CONTENT1_CI"_s};
}

// Read from the step list itself, so tests that expect every step need no edit when one is added.
// QCOMPARE also compares the order of the numbers.
QList<int> allSteps() {
  QList<int> numbers;
  for (const data::SchemaStep& s : data::schemaSteps()) numbers << s.number;
  return numbers;
}

// With no row in the table, both value(0) calls fall back to defaults and the result is an empty
// string, so callers must check for that.
QString identityOf(db::Connection& c) {
  return c.SelectRows(u"SELECT DATABASE_UUID FROM BRISVANE_DATABASE"_s).value(0).value(0).toString();
}

// Returns those of the given names that exist, in the order given; an empty result means none was
// found.
QStringList presentIndexes(db::Connection& c, const QStringList& names) {
  QStringList present;
  for (const QString& n : names) {
    if (!c.SelectRows(u"SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"_s, {n}).isEmpty()) present << n;
  }
  return present;
}

}  // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test slot. Connections
// and modules are locals of the tests, so they are destroyed before cleanup() deletes the folder
// with the database files.
class TestSchemaUpgrade : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void anOlderDatabaseGetsTheStepsOnItsFirstConnect();
  void aSecondConnectChangesNothing();
  void aNewDatabaseGetsTheStepsOnItsFirstOpen();
  void anUnknownStepIsRefusedAndTheConnectionStaysClosed();
  void aStepFindsItsIndexPresent();
  void aFailingStepLeavesTheDatabaseAsBeforeIt();
  void theFindIndexesServeTheSearch();
  void eachDatabaseGetsAnIdentityOnce();
  void theExtrasStepComesToADatabaseWithoutIt();
  void theLiveChangesStepAnnouncesEachCommitOnce();

 private:
  // Builds a data module on the given database without connecting it; the test calls Connect()
  // itself and can so observe the upgrade or its refusal.
  std::unique_ptr<TQuorinBRDataModule> moduleOn(const QString& database);
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_old;  // a database made by the scripts alone
};

void TestSchemaUpgrade::initTestCase() {
  // The Firebird client reads a password from this variable when none is given, so a value from
  // the developer's shell could otherwise influence the logins.
  qunsetenv("ISC_PASSWORD");
  testsupport::loadClientFromBuild();
}

void TestSchemaUpgrade::init() {
  // Replacing the folder gives each test its own old.fdb, so steps applied by one test cannot be
  // seen by the next.
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_old = m_dir->filePath(u"old.fdb"_s);
  createFromScriptsOnly(m_old);
}

void TestSchemaUpgrade::cleanup() { m_dir.reset(); }

std::unique_ptr<TQuorinBRDataModule> TestSchemaUpgrade::moduleOn(const QString& database) {
  const QString folder = testsupport::makeApplicationFolder(m_dir->filePath(u"app"_s), true, database);
  return std::make_unique<TQuorinBRDataModule>(folder);
}

void TestSchemaUpgrade::anOlderDatabaseGetsTheStepsOnItsFirstConnect() {
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  // A plain db::Connection does not upgrade on connect, so this state is still the one the scripts
  // made.
  QCOMPARE(data::appliedSchemaSteps(c), QList<int>{});
  QCOMPARE(presentIndexes(c, indexesOfStep1()), QStringList{});
  // Indexes are left out, because the upgrade is meant to add some; the rows must stay identical.
  const QString rowsBefore = snapshot(c, false);
  c.Disconnect();

  auto module = moduleOn(m_old);
  module->ZConnectionMain->Connect();
  db::Connection& m = *module->ZConnectionMain;
  QCOMPARE(data::appliedSchemaSteps(m), allSteps());
  QCOMPARE(presentIndexes(m, indexesOfStep1()), indexesOfStep1());
  QCOMPARE(snapshot(m, false), rowsBefore);
  // The datasets open as before.
  module->ZQuery1->Open();
  module->ZQuery2->Open();
  QCOMPARE(module->ZQuery1->RecordCount(), 43);
}

void TestSchemaUpgrade::aSecondConnectChangesNothing() {
  auto module = moduleOn(m_old);
  db::Connection& m = *module->ZConnectionMain;
  m.Connect();
  const QString first = snapshot(m, true);
  // APPLIED is read as well, so a step recorded again with another value there would show up even
  // if its number and description were the same.
  const QList<QVariantList> record =
      m.SelectRows(u"SELECT STEP, DESCRIPTION, APPLIED FROM BRISVANE_SCHEMA_STEP"_s);
  m.Disconnect();
  m.Connect();
  QCOMPARE(snapshot(m, true), first);
  QCOMPARE(m.SelectRows(u"SELECT STEP, DESCRIPTION, APPLIED FROM BRISVANE_SCHEMA_STEP"_s), record);
  // The return value lists the steps run by this call, so an empty list means there was nothing
  // left to do.
  QCOMPARE(data::upgradeSchema(m), QList<int>{});
}

void TestSchemaUpgrade::aNewDatabaseGetsTheStepsOnItsFirstOpen() {
  const QString folder = testsupport::makeApplicationFolder(m_dir->filePath(u"fresh"_s));
  // The recorder has to exist before the module, whose constructor creates the database and
  // reports it with one message.
  testsupport::MessageRecorder created;
  TQuorinBRDataModule module(folder);
  QCOMPARE(created.texts().size(), 1);
  db::Connection& m = *module.ZConnectionMain;
  m.Connect();
  QCOMPARE(data::appliedSchemaSteps(m), allSteps());
  QCOMPARE(presentIndexes(m, indexesOfStep1()), indexesOfStep1());
  module.ZQuery1->Open();
  QCOMPARE(module.ZQuery1->RecordCount(), 43);
}

void TestSchemaUpgrade::anUnknownStepIsRefusedAndTheConnectionStaysClosed() {
  {
    db::Connection c;
    testsupport::configure(c, m_old, false);
    c.Connect();
    // The regular upgrade runs first, so that the step table is there to take the extra record
    // 999.
    data::upgradeSchema(c);
    c.ExecuteDirect(
        u"INSERT INTO BRISVANE_SCHEMA_STEP (STEP, DESCRIPTION) VALUES (999, 'from the future')"_s);
    c.Disconnect();
  }
  auto module = moduleOn(m_old);
  // Stays empty if Connect() does not throw, and the check on its text then fails.
  QString message;
  try {
    module->ZConnectionMain->Connect();
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  }
  QVERIFY2(message.contains(u"999"_s) && message.contains(u"newer version"_s), qPrintable(message));
  QVERIFY(!module->ZConnectionMain->Connected());

  // Nothing was changed for it: a step this build knows but the database
  // lacks is not applied either.
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  // Removing record 1 leaves a gap that an upgrade would normally fill. The unknown 999 must stop
  // it before that, so afterwards 1 is still absent and 999 is still last.
  c.ExecuteDirect(u"DELETE FROM BRISVANE_SCHEMA_STEP WHERE STEP = 1"_s);
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, data::upgradeSchema(c));
  QList<int> expected = allSteps();
  expected.removeOne(1);
  expected << 999;
  QCOMPARE(data::appliedSchemaSteps(c), expected);
}

void TestSchemaUpgrade::aStepFindsItsIndexPresent() {
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  // Made by hand, or left by a run that ended before the step was recorded.
  c.ExecuteDirect(u"CREATE INDEX ADRESS_SURNAME_CI ON ADRESS COMPUTED BY (SURNAME COLLATE UNICODE_CI_AI)"_s);
  // Step 1 is still reported as applied: an index that already exists neither makes it fail nor
  // lets it be skipped.
  QCOMPARE(data::upgradeSchema(c), allSteps());
  QCOMPARE(presentIndexes(c, indexesOfStep1()), indexesOfStep1());
}

void TestSchemaUpgrade::aFailingStepLeavesTheDatabaseAsBeforeIt() {
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  const QString rowsBefore = snapshot(c, false);
  QList<data::SchemaStep> steps = data::schemaSteps();
  // One above the last known number, so the broken step runs after the real ones; if the last is
  // 9, this is 10.
  const int broken = steps.last().number + 1;
  // The failing statement stands last on purpose: the index and the row update before it are then
  // work that has to be undone.
  steps.append({broken,
                u"Broken"_s,
                {u"CREATE INDEX ADRESS_COUNTRY_CI ON ADRESS COMPUTED BY (COUNTRY COLLATE UNICODE_CI_AI)"_s,
                 u"UPDATE ADRESS SET CITY = 'x'"_s, u"ALTER TABLE NO_SUCH_TABLE ADD X INTEGER"_s}});
  QVERIFY_THROWS_EXCEPTION(std::exception, data::upgradeSchema(c, steps));
  // The known steps stay, the broken one left nothing behind: no index, no
  // changed row.
  QCOMPARE(data::appliedSchemaSteps(c), allSteps());
  QCOMPARE(presentIndexes(c, {u"ADRESS_COUNTRY_CI"_s}), QStringList{});
  // A failed step must also hand the connection back in autocommit mode, or later statements would
  // stay in an open transaction.
  QVERIFY(c.AutoCommit());
  // Reconnecting makes the snapshot show what was really committed, not what this attachment still
  // had pending.
  c.Disconnect();
  c.Connect();
  QCOMPARE(snapshot(c, false), rowsBefore);
}

void TestSchemaUpgrade::theFindIndexesServeTheSearch() {
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  data::upgradeSchema(c);
  // The collation ignores case and accents, so the upper-case prefix also matches a surname
  // written in lower case. Firebird can use an expression index only if the query repeats its
  // expression, so this one must match that of ADRESS_SURNAME_CI.
  const QList<QVariantList> rows = c.SelectRows(
      u"SELECT ADRESSID FROM ADRESS WHERE SURNAME COLLATE UNICODE_CI_AI STARTING WITH ?"_s, {u"MÜL"_s});
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows.first().value(0).toLongLong(), 106);
}

void TestSchemaUpgrade::eachDatabaseGetsAnIdentityOnce() {
  const QString second = m_dir->filePath(u"second.fdb"_s);
  createFromScriptsOnly(second);
  // Declared outside the block, since the identity is compared again after this first connection
  // is gone.
  QString first;
  {
    db::Connection c;
    testsupport::configure(c, m_old, false);
    c.Connect();
    data::upgradeSchema(c);
    first = identityOf(c);
    // A UUID as Firebird writes it, in lower case.
    QVERIFY2(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s)
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    QCOMPARE(c.SelectRows(u"SELECT COUNT(*) FROM BRISVANE_DATABASE"_s).value(0).value(0).toInt(), 1);
    // One row only.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        c.ExecuteDirect(u"INSERT INTO BRISVANE_DATABASE (ONLY_ROW, DATABASE_UUID) VALUES (2, 'x')"_s));
  }
  // Kept over later connects.
  auto module = moduleOn(m_old);
  module->ZConnectionMain->Connect();
  QCOMPARE(identityOf(*module->ZConnectionMain), first);
  module.reset();
  // Another database has its own.
  db::Connection c;
  testsupport::configure(c, second, false);
  c.Connect();
  data::upgradeSchema(c);
  // Checked before the comparison, because an empty identity would also differ from the first one.
  QVERIFY(!identityOf(c).isEmpty());
  QVERIFY(identityOf(c) != first);
}

void TestSchemaUpgrade::theExtrasStepComesToADatabaseWithoutIt() {
  db::Connection c;
  testsupport::configure(c, m_old, false);
  c.Connect();
  // A database of a build that had every step before this one.
  QList<data::SchemaStep> before;
  // Steps 5 and above are held back here. The later full upgrade may run more than step 5, which
  // is why its result is tested with contains() and not for equality.
  for (const data::SchemaStep& step : data::schemaSteps())
    if (step.number < 5) before << step;
  data::upgradeSchema(c, before);
  QVERIFY(!data::appliedSchemaSteps(c).contains(5));
  QVERIFY(c.SelectRows(u"SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ADRESSEXTRA'"_s).isEmpty());
  const QString rowsBefore = snapshot(c, false);
  const QList<int> done = data::upgradeSchema(c);
  QVERIFY(done.contains(5));
  QCOMPARE(snapshot(c, false), rowsBefore);
  for (const QString& table : {u"ADRESSEXTRA"_s, u"ADRESSCATEGORY"_s}) {
    QCOMPARE(c.SelectRows(u"SELECT COUNT(*) FROM %1"_s.arg(table)).value(0).value(0).toInt(), 0);
  }
  QCOMPARE(presentIndexes(c, {u"ADRESSEXTRA_BIRTHDAY_MD"_s}), QStringList{u"ADRESSEXTRA_BIRTHDAY_MD"_s});
  // The rows follow their address: gone with it.
  const qint64 id = c.SelectRows(u"SELECT MIN(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong();
  c.ExecuteDirect(u"INSERT INTO ADRESSEXTRA (ADRESSID, BIRTHDAY) VALUES (?, '1980-02-29')"_s, {id});
  c.ExecuteDirect(u"INSERT INTO ADRESSCATEGORY (CATEGORY, ADRESSID) VALUES ('Verein', ?)"_s, {id});
  // Contacts are deleted by hand, but the two new tables are not touched, so their zero counts
  // show that their rows went with the address.
  c.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = ?"_s, {id});
  c.ExecuteDirect(u"DELETE FROM ADRESS WHERE ADRESSID = ?"_s, {id});
  QCOMPARE(c.SelectRows(u"SELECT COUNT(*) FROM ADRESSEXTRA"_s).value(0).value(0).toInt(), 0);
  QCOMPARE(c.SelectRows(u"SELECT COUNT(*) FROM ADRESSCATEGORY"_s).value(0).value(0).toInt(), 0);
  // Only for an address that exists.
  QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                           c.ExecuteDirect(u"INSERT INTO ADRESSEXTRA (ADRESSID) VALUES (?)"_s, {id}));
  c.Disconnect();
}

void TestSchemaUpgrade::theLiveChangesStepAnnouncesEachCommitOnce() {
  db::Connection writer;
  testsupport::configure(writer, m_old, false);
  writer.Connect();
  QList<data::SchemaStep> before;
  for (const data::SchemaStep& step : data::schemaSteps())
    if (step.number < 9) before << step;
  data::upgradeSchema(writer, before);
  const QString rowsBefore = snapshot(writer, true);
  // An exact match: a new step numbered above 9 would also run here and has to be added to this
  // expectation.
  QCOMPARE(data::upgradeSchema(writer), QList<int>{9});
  QCOMPARE(snapshot(writer, true), rowsBefore);
  QCOMPARE(writer.SelectRows(u"SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN "
                             "('LIVE_NOTE_ADRESS', 'LIVE_NOTE_CONTACT') AND RDB$TRIGGER_INACTIVE = 0"_s)
               .size(),
           2);

  const QStringList events{QString::fromLatin1(data::addressesChangedEvent),
                           QString::fromLatin1(data::contactsChangedEvent)};
  // Another user listens on an attachment of their own; the writer listens
  // on its own attachment for everybody's but its own changes.
  db::Connection reader;
  testsupport::configure(reader, m_old, false);
  // Created before the connection opens, this listener starts by itself on Connect(). The writer
  // is already connected, so its listener needs an explicit start(), after the option to skip its
  // own posts is set.
  db::EventListener others(&reader, events);
  reader.Connect();
  QVERIFY(others.listening());
  db::EventListener own(&writer, events);
  own.setSkipOwnPosts(true);
  own.start();
  QSignalSpy heard(&others, &db::EventListener::changed);
  QSignalSpy heardOwn(&own, &db::EventListener::changed);

  // Many rows in one transaction: one announcement.
  {
    db::TransactionScope scope(writer);
    // Touches every address, yet Firebird delivers events at commit and merges posts of the same
    // name within a transaction, so a single signal is expected.
    writer.ExecuteDirect(u"UPDATE ADRESS SET CITY = CITY || '.'"_s);
    scope.commit();
  }
  // Events arrive asynchronously, so the check keeps the event loop running until the count fits
  // or time runs out. takeFirst() then empties the spy, and the next count starts at zero again.
  QTRY_COMPARE(heard.count(), 1);
  QCOMPARE(heard.takeFirst().first().toStringList(), QStringList{events.first()});
  // A rolled-back change announces nothing; a contact its own event.
  {
    db::TransactionScope scope(writer);
    writer.ExecuteDirect(u"DELETE FROM CONTACT"_s);
    scope.rollback();
  }
  const qint64 address = writer.SelectRows(u"SELECT MIN(ADRESSID) FROM ADRESS"_s).value(0).value(0).toLongLong();
  // Outside a TransactionScope the statement commits on its own, which is what releases the event.
  writer.ExecuteDirect(u"INSERT INTO CONTACT (ADRESSID, TITLE) VALUES (?, 'Fax')"_s, {address});
  QTRY_COMPARE(heard.count(), 1);
  QCOMPARE(heard.takeFirst().first().toStringList(), QStringList{events.last()});
  // The reader's change reaches the writer; the writer's own never did.
  reader.ExecuteDirect(u"DELETE FROM CONTACT WHERE ADRESSID = ? AND TITLE = 'Fax'"_s, {address});
  // A count of one shows that the writer's earlier update and insert were filtered out, leaving
  // just the reader's delete.
  QTRY_COMPARE(heardOwn.count(), 1);
  QCOMPARE(heardOwn.first().first().toStringList(), QStringList{events.last()});

  // The wait ends with the attachment, and starts with the next.
  reader.Disconnect();
  QVERIFY(!others.listening());
  // No start() is needed here: the listener resumes with the new attachment.
  reader.Connect();
  QVERIFY(others.listening());
  writer.Disconnect();
  QVERIFY(!own.listening());
}

// Supplies a main() with a core application and no GUI, enough for the event loop the listeners
// need. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
