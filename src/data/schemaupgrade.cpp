#include "data/schemaupgrade.h"

#include <QRegularExpression>
#include <stdexcept>
#include <utility>

#include "data/duplicatefinder.h"
#include "data/phoneindex.h"
#include "db/connection.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// Search and sort compare text the way a German reader does: case and
// accents do not count ("mül" finds "Müller"), and the order is linguistic.
// Each index serves both a "starts with" search and the grid's order on that
// column, as long as both use this same expression. SURNAME, the usual sort
// column, has a descending index too.
QStringList findAndSortIndexes() {
  QStringList statements;
  for (const char* column : {"FORENAME", "SURNAME", "COMPANY", "CITY", "POSTCODE"}) {
    statements << u"CREATE INDEX ADRESS_%1_CI ON ADRESS COMPUTED BY (%1 COLLATE UNICODE_CI_AI)"_s.arg(
        QLatin1String(column));
  }
  statements << u"CREATE DESCENDING INDEX ADRESS_SURNAME_CI_DESC ON ADRESS "
                "COMPUTED BY (SURNAME COLLATE UNICODE_CI_AI)"_s;
  statements << u"CREATE INDEX CONTACT_CONTENT1_CI ON CONTACT COMPUTED BY (CONTENT1 COLLATE UNICODE_CI_AI)"_s;
  return statements;
}

// What a sync keeps between runs. SYNC_CARD links an address to its card; it
// has no foreign key, since a link whose address is gone is a local delete the
// server has yet to hear of. HREF is ASCII so that its unique index fits any
// page size (hrefs travel percent-encoded). The change log only grows, one
// numbered row per change, so that a sync takes what was there when it began
// and never touches a row a writer adds meanwhile.
QStringList syncTables() {
  return {
      u"CREATE TABLE SYNC_ACCOUNT (ONLY_ROW SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY CHECK (ONLY_ROW = 1), "
      "SERVER_URL VARCHAR(2000) CHARACTER SET UTF8 NOT NULL, USER_NAME VARCHAR(255) CHARACTER SET UTF8 NOT "
      "NULL, ADDRESS_BOOK VARCHAR(2000) CHARACTER SET UTF8, PINNED_SHA256 VARCHAR(95) CHARACTER SET ASCII, "
      "INTERVAL_MINUTES INTEGER DEFAULT 0 NOT NULL, SYNC_TOKEN VARCHAR(2000) CHARACTER SET UTF8, "
      "LAST_SYNC TIMESTAMP)"_s,
      u"CREATE TABLE SYNC_CARD (ADRESSID BIGINT NOT NULL PRIMARY KEY, HREF VARCHAR(1000) CHARACTER SET ASCII "
      "NOT NULL, ETAG VARCHAR(1000) CHARACTER SET UTF8, SERVER_CARD BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
      "LOCAL_CARD BLOB SUB_TYPE TEXT CHARACTER SET UTF8, CONSTRAINT SYNC_CARD_HREF UNIQUE (HREF))"_s,
      u"CREATE TABLE SYNC_CHANGE (CHANGE_NO BIGINT NOT NULL PRIMARY KEY, ADRESSID BIGINT NOT NULL)"_s,
      u"CREATE SEQUENCE GEN_SYNC_CHANGE"_s,
      u"CREATE TABLE SYNC_CONFLICT (CONFLICTID BIGINT NOT NULL PRIMARY KEY, ADRESSID BIGINT NOT NULL, "
      "FIELD_KEY VARCHAR(31) CHARACTER SET ASCII NOT NULL, FIELD VARCHAR(100) CHARACTER SET UTF8, "
      "LOCAL_VALUE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
      "SERVER_VALUE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
      "LOCAL_CARD BLOB SUB_TYPE TEXT CHARACTER SET UTF8, LOGGED_AT TIMESTAMP)"_s,
      u"CREATE SEQUENCE GEN_SYNC_CONFLICTID"_s,
  };
}

// Every writer's change to an address, its contacts, extras or groups notes
// the address, so a sync finds what changed without reading the book. An
// address book without an account pays one test of an empty table a row;
// the sync's own writes (its transaction carries BRISVANE_SYNC) are not
// changes to send back.
QStringList syncChangeTriggers() {
  QStringList statements;
  for (const char* table : {"ADRESS", "CONTACT", "ADRESSEXTRA", "ADRESSCATEGORY"}) {
    statements
        << u"CREATE TRIGGER SYNC_NOTE_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 200 AS "
           "BEGIN "
           "  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'BRISVANE_SYNC') IS NULL AND "
           "EXISTS (SELECT 1 FROM SYNC_ACCOUNT)) THEN "
           "  BEGIN "
           "    IF (NOT DELETING AND NEW.ADRESSID IS NOT NULL) THEN "
           "      INSERT INTO SYNC_CHANGE (CHANGE_NO, ADRESSID) VALUES (NEXT VALUE FOR GEN_SYNC_CHANGE, "
           "NEW.ADRESSID); "
           "    IF (NOT INSERTING AND OLD.ADRESSID IS NOT NULL AND "
           "(DELETING OR OLD.ADRESSID IS DISTINCT FROM NEW.ADRESSID)) THEN "
           "      INSERT INTO SYNC_CHANGE (CHANGE_NO, ADRESSID) VALUES (NEXT VALUE FOR GEN_SYNC_CHANGE, "
           "OLD.ADRESSID); "
           "  END "
           "END"_s.arg(QLatin1String(table));
  }
  return statements;
}

// Other copies of the program show a change without F5: each listens for the
// event of a table it shows. The event is posted at commit, once per name, so
// an import of a thousand rows wakes the listeners once. The extras and
// groups have none: the window shows them only in the record form, which
// reads them when it opens.
QStringList liveChangeTriggers() {
  QStringList statements;
  const QList<std::pair<const char*, const char*>> tables{{"ADRESS", addressesChangedEvent},
                                                          {"CONTACT", contactsChangedEvent}};
  for (const auto& [table, event] : tables) {
    statements << u"CREATE TRIGGER LIVE_NOTE_%1 FOR %1 ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 300 AS "
                  "BEGIN "
                  "  POST_EVENT '%2'; "
                  "  POST_EVENT '%2_' || CURRENT_CONNECTION; "
                  "END"_s.arg(QLatin1String(table), QLatin1String(event));
  }
  return statements;
}

// The index a CREATE INDEX statement makes; empty for any other statement.
QString createdIndex(const QString& statement) {
  static const QRegularExpression create(
      u"^\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:ASC(?:ENDING)?\\s+|DESC(?:ENDING)?\\s+)?INDEX\\s+(\\w+)"_s,
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = create.match(statement);
  return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Runs a scope in one transaction of its own: committed by commit(), rolled
// back when the scope ends otherwise. The connection auto-commits again after.
class StepTransaction {
 public:
  explicit StepTransaction(db::Connection& connection)
      : m_connection(connection), m_autoCommit(connection.AutoCommit()) {
    m_connection.setAutoCommit(false);
  }
  ~StepTransaction() {
    if (!m_done) {
      try {
        m_connection.Rollback();
      } catch (...) {
        // The step's own error is the one to report.
      }
    }
    m_connection.setAutoCommit(m_autoCommit);
  }
  StepTransaction(const StepTransaction&) = delete;
  StepTransaction& operator=(const StepTransaction&) = delete;
  void commit() {
    m_connection.Commit();
    m_done = true;
  }

 private:
  db::Connection& m_connection;
  bool m_autoCommit;
  bool m_done = false;
};

}  // namespace

const QList<SchemaStep>& schemaSteps() {
  static const QList<SchemaStep> steps{
      {1, u"Indexes for find and sort"_s, findAndSortIndexes()},
      // A UID in an export names the database besides the key, so that only
      // the database it came from takes it for one of its own addresses. A
      // table is committed before a row can go in, hence two steps. A copy
      // of the file, or a restore of its backup, keeps the identity: it is
      // the same database.
      {2,
       u"Table for the database's identity"_s,
       {u"CREATE TABLE BRISVANE_DATABASE (ONLY_ROW SMALLINT DEFAULT 1 NOT NULL PRIMARY KEY "
        "CHECK (ONLY_ROW = 1), DATABASE_UUID CHAR(36) CHARACTER SET ASCII NOT NULL)"_s}},
      {3,
       u"The database's identity, a UUID made once"_s,
       {u"INSERT INTO BRISVANE_DATABASE (ONLY_ROW, DATABASE_UUID) SELECT 1, LOWER(UUID_TO_CHAR(GEN_UUID())) "
        "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM BRISVANE_DATABASE)"_s}},
      // The rows are entered by the program on first use (phoneindex.h).
      {4, u"Phone numbers as digits and full names, for finding people"_s, phoneIndexStatements()},
      // What phone cards carry beyond the address: a row only for the
      // addresses that have any of it, gone with the address. The photo is
      // kept as base64 text, since values travel as text and it is small
      // (scaled down before it is stored). Groups are rows keyed by name
      // first, so the members of a group come from the key's index; the
      // birthday's month and day are indexed for the coming birthdays.
      {5,
       u"Birthday, notes, photo and groups of an address"_s,
       {u"CREATE TABLE ADRESSEXTRA (ADRESSID BIGINT NOT NULL PRIMARY KEY REFERENCES ADRESS (ADRESSID) "
        "ON DELETE CASCADE, BIRTHDAY DATE, NOTES BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
        "PHOTO BLOB SUB_TYPE TEXT CHARACTER SET ASCII)"_s,
        u"CREATE TABLE ADRESSCATEGORY (CATEGORY VARCHAR(50) CHARACTER SET UTF8 NOT NULL, ADRESSID BIGINT NOT "
        "NULL REFERENCES ADRESS (ADRESSID) ON DELETE CASCADE, PRIMARY KEY (CATEGORY, ADRESSID))"_s,
        u"CREATE INDEX ADRESSEXTRA_BIRTHDAY_MD ON ADRESSEXTRA COMPUTED BY "
        "(EXTRACT(MONTH FROM BIRTHDAY) * 100 + EXTRACT(DAY FROM BIRTHDAY))"_s}},
      // Finding duplicates reads the members of a group by these.
      {6, u"Indexes for finding duplicates"_s, duplicateIndexes()},
      {7, u"Tables for syncing with a CardDAV server"_s, syncTables()},
      // Apart from the tables: a trigger can only name a committed table.
      {8, u"Local changes noted for the next sync"_s, syncChangeTriggers()},
      {9, u"Changes announced to the other users' windows"_s, liveChangeTriggers()},
  };
  return steps;
}

namespace {

struct StepState {
  bool tableExists = false;
  QList<int> applied;
};

// Whether the step table exists and the steps it lists, in one statement:
// every attach asks, and on a network each statement costs round trips. A
// first row of step 0 says the table is there.
StepState readStepState(db::Connection& connection) {
  const QString table = QString::fromLatin1(schemaStepTable);
  const auto rows = connection.SelectRows(
      u"EXECUTE BLOCK RETURNS (STEP INTEGER) AS BEGIN "
      "IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1')) THEN BEGIN "
      "STEP = 0; SUSPEND; "
      "FOR EXECUTE STATEMENT 'SELECT STEP FROM %1 ORDER BY STEP' INTO :STEP DO SUSPEND; "
      "END END"_s.arg(table));
  StepState state;
  state.tableExists = !rows.isEmpty();
  for (qsizetype i = 1; i < rows.size(); ++i) state.applied.append(rows[i].value(0).toInt());
  return state;
}

}  // namespace

QList<int> appliedSchemaSteps(db::Connection& connection) { return readStepState(connection).applied; }

QList<int> upgradeSchema(db::Connection& connection, const QList<SchemaStep>& steps) {
  const StepState state = readStepState(connection);
  QList<int> applied = state.applied;
  for (int number : std::as_const(applied)) {
    const bool known =
        std::any_of(steps.begin(), steps.end(), [number](const SchemaStep& s) { return s.number == number; });
    if (!known) {
      throw std::runtime_error(
          u"The database %1 was changed by a newer version of this program (schema step %2), which this "
          "version does not know. Please use the newer version to open it."_s.arg(connection.Database())
              .arg(number)
              .toStdString());
    }
  }
  QList<int> done;
  if (!state.tableExists) {
    // A table must be committed before a transaction can write into it, so it
    // comes in a transaction of its own.
    StepTransaction transaction(connection);
    connection.ExecuteDirect(
        u"CREATE TABLE %1 (STEP INTEGER NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(200) "
        "CHARACTER SET UTF8, APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"_s.arg(
            QLatin1String(schemaStepTable)));
    transaction.commit();
  }
  for (const SchemaStep& step : steps) {
    if (applied.contains(step.number)) continue;
    StepTransaction transaction(connection);
    for (const QString& statement : step.statements) {
      const QString index = createdIndex(statement);
      if (!index.isEmpty() &&
          !connection.SelectRows(u"SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"_s, {index})
               .isEmpty()) {
        continue;
      }
      connection.ExecuteDirect(statement);
    }
    connection.ExecuteDirect(
        u"INSERT INTO %1 (STEP, DESCRIPTION) VALUES (?, ?)"_s.arg(QLatin1String(schemaStepTable)),
        {step.number, step.description});
    transaction.commit();
    applied.append(step.number);
    done.append(step.number);
  }
  return done;
}

}  // namespace data
