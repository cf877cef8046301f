#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace data {

// One change of the schema beyond the two creation scripts. Its statements run
// in one transaction together with the record that the database has had it.
struct SchemaStep {
  int number = 0;
  QString description;
  QStringList statements;
};

// The steps this build knows, in the order they are applied. A new step is one
// more entry at the end with the next number; a step once shipped never
// changes, since databases record only its number.
const QList<SchemaStep>& schemaSteps();

// The events a committed change to the addresses or the contacts posts, once
// per transaction however many rows it changed. Each is posted a second time
// with "_" and the writer's attachment number appended, so that a listener
// can tell its own changes from other users' (db::EventListener).
inline constexpr char addressesChangedEvent[] = "BRISVANE_ADRESS";
inline constexpr char contactsChangedEvent[] = "BRISVANE_CONTACT";

// The table in which a database records the steps it has had.
inline constexpr char schemaStepTable[] = "BRISVANE_SCHEMA_STEP";

// Brings the attached database up to the steps of this build: every step it
// has not had yet runs in its own transaction, which also records it, so a
// failed step leaves the database as it was before that step. A statement
// that creates an index already present is skipped, so a step also completes
// where its index was made by hand or by an interrupted earlier run. A
// database that records a step this build does not know is refused (an
// error), before anything changes. Returns the numbers of the steps applied.
QList<int> upgradeSchema(db::Connection& connection, const QList<SchemaStep>& steps = schemaSteps());

// The steps the attached database records, ascending; empty without the table.
QList<int> appliedSchemaSteps(db::Connection& connection);

}  // namespace data
