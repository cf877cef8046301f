/*
 * Wires a connection, a data source and two queries into a master and detail pair, so that the
 * contact query follows the current row of the address query. The constructor sets up the
 * connection first, then the address query, then the contact query that hangs on it, and connects
 * last. The accessors hand out references into the one Parts object, so they stay valid only as
 * long as the AddressBook does.
 */
#include "addressbook.h"

#include "benchdatabase.h"
#include "connection.h"
#include "datasource.h"
#include "query.h"

namespace bench {

namespace {

void addField(db::Query& q, const QString& component, const QString& name, db::FieldKind kind, int size,
              bool required = false) {
  db::FieldDef def;
  def.name = component;
  def.fieldName = name;
  def.kind = kind;
  def.size = size;
  def.required = required;
  q.addField(def);
}

// The data module's own refresh after a post.
void queryRefresh(db::Query& q) {
  // The bookmark has to be taken before Refresh, as it is what brings the cursor back to the same
  // row afterwards.
  const db::Bookmark bookmark = q.GetBookmark();
  q.DisableControls();
  try {
    q.Refresh();
    q.GotoBookmark(bookmark);
  } catch (...) {
    // Both ways out enable the controls again, so a failing Refresh or GotoBookmark does not leave
    // them disabled; the exception itself goes on to the caller.
    q.EnableControls();
    throw;
  }
  q.EnableControls();
}

}  // namespace

// Members are destroyed in reverse order, so the queries go before the data source and the
// connection whose addresses they were given.
struct AddressBook::Parts {
  db::Connection connection;
  db::DataSource source1;
  db::Query query1;
  db::Query query2;
};

AddressBook::AddressBook(const QString& clientLibrary, const QString& database)
    : m_parts(std::make_unique<Parts>()) {
  Parts& p = *m_parts;
  configureConnection(p.connection, clientLibrary, database, false);
  using db::FieldKind;
  db::Query& a = p.query1;
  a.setConnection(&p.connection);
  a.setSQL(QStringLiteral("SELECT * FROM ADRESS"));
  addField(a, QStringLiteral("ZQuery1ADRESSID"), QStringLiteral("ADRESSID"), FieldKind::LargeInt, 0, true);
  const struct {
    const char* name;
    int size;
  } texts[] = {{"LOOKUP", 56},       {"SALUTATION", 96}, {"TITLE", 56},    {"FORENAME", 80},
               {"MIDDLENAME", 80},   {"SURNAME", 200},   {"COMPANY", 200}, {"ADRESSLINE1", 200},
               {"ADRESSLINE2", 200}, {"POSTCODE", 40},   {"CITY", 160},    {"COUNTRY", 160}};
  for (const auto& t : texts) {
    // The entry {"CITY", 160}, for example, becomes a string field named ZQuery1CITY over the
    // column CITY, of size 160 and not required.
    addField(a, QStringLiteral("ZQuery1") + QLatin1String(t.name), QLatin1String(t.name), FieldKind::String,
             t.size);
  }
  a.AfterPost = queryRefresh;
  p.source1.setDataSet(&a);

  db::Query& c = p.query2;
  c.setConnection(&p.connection);
  c.setSQL(QStringLiteral("SELECT * FROM CONTACT"));
  c.setMasterSource(&p.source1);
  c.setMasterFields(QStringLiteral("ADRESSID"));
  c.setLinkedFields(QStringLiteral("ADRESSID"));
  addField(c, QStringLiteral("ZQuery2TITLE"), QStringLiteral("TITLE"), FieldKind::String, 60);
  addField(c, QStringLiteral("ZQuery2CONTACTID"), QStringLiteral("CONTACTID"), FieldKind::LargeInt, 0, true);
  addField(c, QStringLiteral("ZQuery2ADRESSID"), QStringLiteral("ADRESSID"), FieldKind::LargeInt, 0);
  addField(c, QStringLiteral("ZQuery2CONTENT1"), QStringLiteral("CONTENT1"), FieldKind::String, 140);
  addField(c, QStringLiteral("ZQuery2CONTENT2"), QStringLiteral("CONTENT2"), FieldKind::String, 140);
  c.AfterPost = queryRefresh;
  p.connection.Connect();
}

AddressBook::~AddressBook() = default;

db::Connection& AddressBook::connection() { return m_parts->connection; }
db::Query& AddressBook::addresses() { return m_parts->query1; }
db::Query& AddressBook::contacts() { return m_parts->query2; }
db::DataSource& AddressBook::addressSource() { return m_parts->source1; }

}  // namespace bench
