#include "data/quorinbrmaindata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <stdexcept>
#include <utility>

#include "db/databaseerror.h"
#include "db/databasename.h"
#include "data/datafolders.h"
#include "data/globalroutines.h"
#include "platform/loginprompt.h"
#include "platform/messagesink.h"
#include "platform/restorejournal.h"
#include "data/schemaupgrade.h"
#include "data/settings.h"
#include "data/sqlscripts.h"

using namespace Qt::StringLiterals;

TQuorinBRDataModule* QuorinBRDataModule = nullptr;

namespace {

const QString kAddressSql = QStringLiteral("SELECT * FROM ADRESS");
const QString kContactSql = QStringLiteral("SELECT * FROM CONTACT");

// The post's own statement returned the row as the server stored it, and a
// query of the whole table would read nothing else for it: on a network the
// second read costs as many round trips as the post. A query with a
// condition of its own reads the row again, which may no longer meet it.
bool postedRowIsStored(const db::Query& query) {
  return query.SQL() == kAddressSql || query.SQL() == kContactSql;
}

// Clears the instance variable when the constructor leaves with an error, so it
// never refers to a data module that does not exist.
class InstanceGuard {
 public:
  explicit InstanceGuard(TQuorinBRDataModule* module) : m_module(module) {}
  ~InstanceGuard() {
    if (m_module && QuorinBRDataModule == m_module) QuorinBRDataModule = nullptr;
  }
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  void release() { m_module = nullptr; }

 private:
  TQuorinBRDataModule* m_module;
};

// Suspends the controls bound to a dataset and resumes them in every case. On
// the normal path resume() passes on what the resumed controls raise; when an
// error is already leaving, a second one from resuming is dropped for it.
class ControlsSuspended {
 public:
  explicit ControlsSuspended(db::Query& query) : m_query(&query) { query.DisableControls(); }
  ~ControlsSuspended() {
    if (!m_query) return;
    try {
      m_query->EnableControls();
    } catch (...) {
    }
  }
  ControlsSuspended(const ControlsSuspended&) = delete;
  ControlsSuspended& operator=(const ControlsSuspended&) = delete;
  void resume() {
    db::Query* query = m_query;
    m_query = nullptr;
    query->EnableControls();
  }

 private:
  db::Query* m_query;
};

QString quoted(QString value) { return u'\'' + value.replace(u'\'', u"''"_s) + u'\''; }

// The Properties line that makes the next connect create the database.
QString creationEntry(const db::Connection& connection) {
  return u"CreateNewDatabase=CREATE DATABASE "_s + quoted(connection.Database()) + u" USER "_s +
         quoted(connection.User()) + u" PASSWORD "_s + quoted(connection.Password()) +
         u" PAGE_SIZE 8192 DEFAULT CHARACTER SET "_s + connection.ClientCodepage();
}

// The character set goes unquoted into CREATE DATABASE, so anything but a plain
// name could change the statement.
void requirePlainCharacterSet(const QString& codepage) {
  static const QRegularExpression plain(u"^[A-Za-z0-9_]+$"_s);
  if (!plain.match(codepage).hasMatch()) {
    throw std::invalid_argument(
        u"The client character set \"%1\" cannot be used to create the database: it must be a plain name "
        "of letters, digits and underscores, such as UTF8."_s.arg(codepage)
            .toStdString());
  }
}

// Where a new database is built before it gets its final name: the same folder,
// so the last step is a rename.
QString databaseUnderConstruction(const QString& database) { return database + u".under-construction"_s; }

// Points the connection at the database under construction for as long as it
// lives; finish() gives the database its final name. When the building ends
// in an error, the half-made file goes and the connection names the final
// path again.
class BuildingDatabase {
 public:
  BuildingDatabase(db::Connection& connection, QString database, QString underConstruction)
      : m_connection(connection),
        m_database(std::move(database)),
        m_underConstruction(std::move(underConstruction)) {
    if (QFileInfo::exists(m_underConstruction)) QFile::remove(m_underConstruction);
    m_connection.setDatabase(m_underConstruction);
  }
  ~BuildingDatabase() {
    if (m_finished) return;
    try {
      m_connection.Disconnect();
    } catch (...) {
      // The error that is already leaving is the one to report.
    }
    m_connection.Properties().clear();
    QFile::remove(m_underConstruction);
    m_connection.setDatabase(m_database);
  }
  BuildingDatabase(const BuildingDatabase&) = delete;
  BuildingDatabase& operator=(const BuildingDatabase&) = delete;

  void finish() {
    m_connection.Disconnect();
    if (!QFile::rename(m_underConstruction, m_database)) {
      throw std::runtime_error(
          u"The new database %1 cannot be renamed to %2."_s.arg(m_underConstruction, m_database)
              .toStdString());
    }
    m_finished = true;
    m_connection.setDatabase(m_database);
  }

 private:
  db::Connection& m_connection;
  QString m_database;
  QString m_underConstruction;
  bool m_finished = false;
};

void runScript(db::ScriptRunner& runner, db::Connection& connection, const QStringList& lines,
               db::DelimiterType delimiterType) {
  runner.Script().clear();
  runner.Script().append(lines);
  runner.setDelimiterType(delimiterType);
  connection.Connect();
  if (runner.Script().size() >= 1) runner.Execute();
  connection.Disconnect();
  runner.Script().clear();
}

db::FieldDef fieldDef(const QString& name, const QString& fieldName, db::FieldKind kind, int size,
                      bool required, db::ProviderFlags flags = db::pfInUpdate | db::pfInWhere,
                      int displayWidth = 0) {
  db::FieldDef def;
  def.name = name;
  def.fieldName = fieldName;
  def.kind = kind;
  def.size = size;
  def.required = required;
  def.providerFlags = flags;
  def.displayWidth = displayWidth;
  return def;
}

db::FieldDef largeIntField(const QString& name, const QString& fieldName, bool required) {
  return fieldDef(name, fieldName, db::FieldKind::LargeInt, 0, required);
}

db::FieldDef stringField(const QString& name, const QString& fieldName, int size) {
  return fieldDef(name, fieldName, db::FieldKind::String, size, false);
}

}  // namespace

TQuorinBRDataModule::TQuorinBRDataModule(QObject* parent) : TQuorinBRDataModule(QString(), parent) {}

TQuorinBRDataModule::TQuorinBRDataModule(const QString& applicationFolder, QObject* parent)
    : TQuorinBRDataModule(applicationFolder, MissingDatabase::Create, parent) {}

TQuorinBRDataModule::TQuorinBRDataModule(const QString& applicationFolder, MissingDatabase missing,
                                         QObject* parent)
    : QObject(parent), m_applicationFolder(applicationFolder), m_missingDatabase(missing) {
  QuorinBRDataModule = this;
  InstanceGuard guard(this);
  createComponents();
  DataModuleCreate(this);
  guard.release();
}

TQuorinBRDataModule::~TQuorinBRDataModule() {
  try {
    ZConnectionMain->Disconnect();
  } catch (...) {
    // Nothing can be reported while the program ends.
  }
  if (QuorinBRDataModule == this) QuorinBRDataModule = nullptr;
}

// What a stored design would hold: every component with its settings, links
// and events, before the creation handler runs.
void TQuorinBRDataModule::createComponents() {
  DataSource1 = new db::DataSource(this);
  DataSource1->setObjectName(u"DataSource1"_s);
  DataSource2 = new db::DataSource(this);
  DataSource2->setObjectName(u"DataSource2"_s);

  StrHolder1 = new data::StrHolder(this);
  StrHolder1->setObjectName(u"StrHolder1"_s);
  StrHolder1->Strings() = data::loadScriptLines(QString::fromLatin1(data::strHolder1Path));
  StrHolder2 = new data::StrHolder(this);
  StrHolder2->setObjectName(u"StrHolder2"_s);
  StrHolder2->Strings() = data::loadScriptLines(QString::fromLatin1(data::strHolder2Path));

  ZConnectionMain = new db::Connection(this);
  ZConnectionMain->setObjectName(u"ZConnectionMain"_s);
  ZConnectionMain->setClientCodepage(u"UTF8"_s);
  ZConnectionMain->setControlsCodePage(db::ControlsCodePage::cCP_UTF8);
  ZConnectionMain->setTransactIsolationLevel(db::TransactIsolationLevel::tiReadCommitted);
  ZConnectionMain->setPort(0);
  ZConnectionMain->setHostName(QString());
  ZConnectionMain->setLoginPrompt(false);
  ZConnectionMain->Properties() = QStringList{u"codepage=UTF8"_s, u"controls_cp=CP_UTF8"_s};

  // Text columns are UTF8, so a string field holds four bytes per character.
  ZQuery1 = new db::Query(this);
  ZQuery1->setObjectName(u"ZQuery1"_s);
  ZQuery1->setConnection(ZConnectionMain);
  ZQuery1->setSQL(kAddressSql);
  ZQuery1ADRESSID = ZQuery1->addField(largeIntField(u"ZQuery1ADRESSID"_s, u"ADRESSID"_s, true));
  ZQuery1LOOKUP = ZQuery1->addField(stringField(u"ZQuery1LOOKUP"_s, u"LOOKUP"_s, 56));
  ZQuery1SALUTATION = ZQuery1->addField(stringField(u"ZQuery1SALUTATION"_s, u"SALUTATION"_s, 96));
  ZQuery1TITLE = ZQuery1->addField(stringField(u"ZQuery1TITLE"_s, u"TITLE"_s, 56));
  ZQuery1FORENAME = ZQuery1->addField(stringField(u"ZQuery1FORENAME"_s, u"FORENAME"_s, 80));
  ZQuery1MIDDLENAME = ZQuery1->addField(stringField(u"ZQuery1MIDDLENAME"_s, u"MIDDLENAME"_s, 80));
  ZQuery1SURNAME = ZQuery1->addField(stringField(u"ZQuery1SURNAME"_s, u"SURNAME"_s, 200));
  ZQuery1COMPANY = ZQuery1->addField(stringField(u"ZQuery1COMPANY"_s, u"COMPANY"_s, 200));
  ZQuery1ADRESSLINE1 = ZQuery1->addField(stringField(u"ZQuery1ADRESSLINE1"_s, u"ADRESSLINE1"_s, 200));
  ZQuery1ADRESSLINE2 = ZQuery1->addField(stringField(u"ZQuery1ADRESSLINE2"_s, u"ADRESSLINE2"_s, 200));
  ZQuery1POSTCODE = ZQuery1->addField(stringField(u"ZQuery1POSTCODE"_s, u"POSTCODE"_s, 40));
  ZQuery1CITY = ZQuery1->addField(stringField(u"ZQuery1CITY"_s, u"CITY"_s, 160));
  ZQuery1COUNTRY = ZQuery1->addField(stringField(u"ZQuery1COUNTRY"_s, u"COUNTRY"_s, 160));

  // The contacts show TITLE first; CONTACTPOSSIBILITYID has no field, so an
  // edit keeps its value and an insert leaves it NULL.
  ZQuery2 = new db::Query(this);
  ZQuery2->setObjectName(u"ZQuery2"_s);
  ZQuery2->setConnection(ZConnectionMain);
  ZQuery2->setSQL(kContactSql);
  ZQuery2TITLE = ZQuery2->addField(fieldDef(u"ZQuery2TITLE"_s, u"TITLE"_s, db::FieldKind::String, 60, false,
                                            db::pfInUpdate | db::pfInWhere | db::pfRefreshOnUpdate, 10));
  ZQuery2CONTACTID = ZQuery2->addField(largeIntField(u"ZQuery2CONTACTID"_s, u"CONTACTID"_s, true));
  ZQuery2ADRESSID = ZQuery2->addField(largeIntField(u"ZQuery2ADRESSID"_s, u"ADRESSID"_s, false));
  ZQuery2CONTENT1 = ZQuery2->addField(fieldDef(u"ZQuery2CONTENT1"_s, u"CONTENT1"_s, db::FieldKind::String,
                                               140, false, db::pfInUpdate | db::pfInWhere, 10));
  ZQuery2CONTENT2 = ZQuery2->addField(fieldDef(u"ZQuery2CONTENT2"_s, u"CONTENT2"_s, db::FieldKind::String,
                                               140, false, db::pfInUpdate | db::pfInWhere, 10));

  ZSQLProcessor1 = new db::ScriptRunner(this);
  ZSQLProcessor1->setObjectName(u"ZSQLProcessor1"_s);
  ZSQLProcessor1->setParamCheck(false);
  ZSQLProcessor1->setDelimiter(u";"_s);
  ZSQLProcessor1->setCleanupStatements(true);
  ZSQLProcessor1->setConnection(nullptr);
  ZSQLProcessor1->setDelimiterType(db::DelimiterType::dtDefault);

  // Links by name resolve once every component exists.
  DataSource1->setDataSet(ZQuery1);
  DataSource2->setDataSet(ZQuery2);
  ZQuery2->setMasterSource(DataSource1);
  ZQuery2->setMasterFields(u"ADRESSID"_s);
  ZQuery2->setLinkedFields(u"ADRESSID"_s);

  // Every attach brings the database up to this build's schema steps, a new
  // one on its first open after the scripts; not while the scripts build it,
  // as the steps need its tables.
  ZConnectionMain->AfterConnect = [this](db::Connection& connection) {
    if (!m_buildingDatabase) data::upgradeSchema(connection);
  };

  ZQuery1->AfterPost = [this](db::Query& q) { ZQuery1AfterPost(q); };
  ZQuery1->BeforeDelete = [this](db::Query& q) { ZQuery1BeforeDelete(q); };
  ZQuery2->AfterInsert = [this](db::Query& q) { ZQuery2AfterInsert(q); };
  ZQuery2->AfterPost = [this](db::Query& q) { ZQuery2AfterPost(q); };
}

void TQuorinBRDataModule::DataModuleCreate(QObject* Sender) {
  Q_UNUSED(Sender);
  QuorinBRDataModule->ZConnectionMain->Disconnect();
  ZConnectionInit(*ZConnectionMain);
  const QString database = ZConnectionMain->Database();
  // A database on a server is the server's: no file of it is looked at here,
  // and a missing one is never made behind the administrator's back.
  if (db::isServerDatabase(database)) {
    checkServerDatabase();
    return;
  }
  // A restore the program did not live to finish is undone before the file is
  // looked at: never a half-restored file in silence, never a new database in
  // place of the user's.
  const QString unfinishedRestore = platform::undoUnfinishedRestore(database);
  if (!unfinishedRestore.isEmpty()) platform::ShowMessage(unfinishedRestore);
  // What a first start killed while building left behind is of no use.
  const QString underConstruction = databaseUnderConstruction(database);
  if (QFileInfo::exists(underConstruction)) QFile::remove(underConstruction);
  // Whatever an existing file holds, it is the database; nothing connects here.
  if (!QFileInfo(database).isFile()) {
    requireDatabase(database);
    CreateDatabase(*ZConnectionMain);
  }
}

void TQuorinBRDataModule::requireDatabase(const QString& database) const {
  if (m_missingDatabase == MissingDatabase::Create || db::isServerDatabase(database)) return;
  if (QFileInfo(database).isFile()) return;
  // A restore the program did not live to finish may have the database under
  // another name; the start puts it back.
  if (QFileInfo::exists(platform::restoreJournalPath(database))) return;
  throw std::runtime_error(QCoreApplication::translate("TQuorinBRDataModule",
                                                       "The database %1 does not exist, and nothing was "
                                                       "created. Check the name, or start the program "
                                                       "without --export and --import to create a new one.")
                               .arg(QDir::toNativeSeparators(database))
                               .toStdString());
}

void TQuorinBRDataModule::QueryRefresh(db::Query& ZQuery) {
  // Re-reading the whole dataset and walking back to the posted row costs
  // more the larger the table and the further down the row: seconds for the
  // last of a million addresses. The posted row alone is read again by its
  // key, which is all a post can have changed; rows other users added since
  // appear at the next Refresh.
  ControlsSuspended suspended(ZQuery);
  ZQuery.RefreshRecord();
  suspended.resume();
}

void TQuorinBRDataModule::BeforeDelete(db::Query& DataSet) {
  // A row still being entered is posted (or dropped) before the rows are
  // counted, so none is left behind to block the address's delete.
  DataSet.CheckBrowseMode();
  ControlsSuspended suspended(DataSet);
  // Only the contacts the user sees go with the address, and only as they
  // were read: a contact another user added, changed or removed since stops
  // the cascade before anything is deleted, and the contacts are read again
  // so the user sees what is there now.
  QSet<qint64> shown;
  const int n = DataSet.RecordCount();
  const int keyField = DataSet.FieldByName(u"CONTACTID"_s)->Index();
  for (int row = 0; row < n; ++row) shown.insert(DataSet.FieldValueAt(row, keyField).toLongLong());
  if (const db::Query* address = ZQuery1; address->CurrentRow() >= 0) {
    const QList<QVariantList> stored = DataSet.Connection()->SelectRows(
        u"SELECT CONTACTID FROM CONTACT WHERE ADRESSID = ?"_s, {ZQuery1ADRESSID->Value()});
    for (const QVariantList& contact : stored) {
      if (shown.contains(contact.value(0).toLongLong())) continue;
      DataSet.Refresh();
      throw db::DatabaseError(
          QCoreApplication::translate("TQuorinBRDataModule",
                                      "Another user added a contact to this address since you read it, so "
                                      "nothing was deleted. Its contacts are shown as they are now."));
    }
  }
  try {
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) DataSet.CheckUnchanged();
  } catch (const db::DatabaseError&) {
    DataSet.Refresh();
    throw;
  }
  DataSet.First();
  for (int i = 0; i < n; ++i) DataSet.Delete();
  suspended.resume();
}

bool TQuorinBRDataModule::createServerDatabase(db::Connection& ZConn) {
  // The server's files cannot be renamed from here: the database is made
  // under its final name, and dropped again when the scripts do not run
  // through, so a later attempt starts afresh.
  ZConn.Disconnect();
  ZConn.Properties().clear();
  ZConn.Properties().append(creationEntry(ZConn));
  bool created = false;
  try {
    ZConn.Connect();
    created = true;
    ZConn.Disconnect();
    ZConn.Properties().clear();
    ZSQLProcessor1->setConnection(&ZConn);
    runScript(*ZSQLProcessor1, ZConn, StrHolder1->Strings(), db::DelimiterType::dtDefault);
    runScript(*ZSQLProcessor1, ZConn, StrHolder2->Strings(), db::DelimiterType::dtEmptyLine);
    ZSQLProcessor1->setDelimiterType(db::DelimiterType::dtDefault);
  } catch (...) {
    ZConn.Properties().clear();
    // Only what this command made goes: a database that was there already
    // (the server refused to create it) stays.
    try {
      if (created) {
        ZConn.Connect();
        ZConn.DropDatabase();
      }
    } catch (...) {
      // The error that is already leaving is the one to report.
    }
    throw;
  }
  platform::ShowMessage(u"Database: "_s + u"\r\n"_s + ZConn.Database() + u" is created!"_s);
  return true;
}

void TQuorinBRDataModule::ZQuery2AfterInsert(db::Query& DataSet) {
  // The link to the addresses has already given the new contact its ADRESSID.
  Q_UNUSED(DataSet);
}

void TQuorinBRDataModule::ZQuery2AfterPost(db::Query& DataSet) {
  if (!postedRowIsStored(DataSet)) QueryRefresh(DataSet);
}

void TQuorinBRDataModule::ZQuery1AfterPost(db::Query& DataSet) {
  if (!postedRowIsStored(DataSet)) QueryRefresh(DataSet);
}

void TQuorinBRDataModule::ZQuery1BeforeDelete(db::Query& DataSet) {
  // An address another user changed or removed since it was read keeps its
  // contacts: the conflict is found before the cascade starts. A conflict the
  // check cannot see (a change not yet committed) stops the address's own
  // delete; the contacts deleted here share its transaction and come back.
  DataSet.CheckUnchanged();
  // The foreign key refuses to delete an address that still has contacts.
  BeforeDelete(*ZQuery2);
}

bool TQuorinBRDataModule::ZConnectionInit(db::Connection& ZConn) {
  QString AP;
  if (m_applicationFolder.isEmpty()) {
    GetApplicationPath(AP);
  } else {
    AP = QDir::toNativeSeparators(m_applicationFolder);
    if (!AP.endsWith(QDir::separator())) AP += QDir::separator();
  }
  // Beside the executable when its folder is writable, else in the user's own
  // folders; the client folder stays beside the executable either way.
  const data::DataFolders folders = data::DataFolders::resolve(AP);
  const data::Settings settings = data::Settings::load(folders.configFolder());
  const QString database = folders.databasePath(settings.FirebirdDatabase());
  // Checked before the folders are prepared, which would make the database's
  // folder and its lock folder for a name that may be mistyped.
  requireDatabase(database);
  folders.prepare(database);
  ZConn.setAutoCommit(true);
  ZConn.setClientCodepage(settings.FirebirdClientCodepage());
  ZConn.setDatabase(database);
  const bool onServer = db::isServerDatabase(database);
  ZConn.setLibraryLocation(AP + settings.FirebirdDir() + QDir::separator() + settings.FirebirdClient());
  ZConn.setPassword(settings.FirebirdPassword());
  ZConn.setProtocol(settings.FirebirdProtocol());
  ZConn.setUser(settings.FirebirdUser());
  // A server may want a password ISC_PASSWORD does not give: the user is
  // asked, and the answer lives with the connection for this run only.
  if (onServer) {
    ZConn.OnLogin = [&ZConn](QString& user, QString& password) {
      return platform::AskLogin(ZConn.Database(), user, password);
    };
  } else {
    ZConn.OnLogin = nullptr;
  }
  return true;
}

void TQuorinBRDataModule::checkServerDatabase() {
  try {
    ZConnectionMain->Connect();
  } catch (const db::DatabaseError& e) {
    // Anything else (no server, a refused login) the main window reports
    // when it connects.
    if (!isMissingDatabase(e)) return;
    platform::ShowMessage(
        QCoreApplication::translate(
            "TQuorinBRDataModule",
            "The database %1 does not exist on the server. It is not created automatically: to create it "
            "with the program's schema and demo data, choose \"Create Database on Server...\" in the File "
            "menu.")
            .arg(ZConnectionMain->Database()));
    return;
  }
  // The attachment stays for the window, which opens the datasets on it: a
  // second attach would cost its round trips and the schema check again.
}

bool TQuorinBRDataModule::isMissingDatabase(const db::DatabaseError& error) {
  // The client's input/output error: the server cannot open the file; its reason follows.
  constexpr long kIoError = 335544344;
  return error.gdsCode() == kIoError && (error.message().contains(u"No such file"_s, Qt::CaseInsensitive) ||
                                         error.message().contains(u"cannot find"_s, Qt::CaseInsensitive));
}

bool TQuorinBRDataModule::CreateDatabase(db::Connection& ZConn) {
  // Checked before anything changes: a later start with an existing database
  // never builds the statement, and the server judges the name at connect.
  requirePlainCharacterSet(ZConn.ClientCodepage());
  // The schema steps need the tables the scripts make: they wait for the
  // first open after the build.
  m_buildingDatabase = true;
  const auto built = qScopeGuard([this] { m_buildingDatabase = false; });
  if (db::isServerDatabase(ZConn.Database())) return createServerDatabase(ZConn);

  // The database is built under a name of its own and gets its final name only
  // when both scripts have run, so a start that is killed or fails half-way
  // never leaves a half-made database where the next start would take it.
  const QString database = ZConn.Database();
  const QString underConstruction = databaseUnderConstruction(database);
  BuildingDatabase building(ZConn, database, underConstruction);

  ZConn.Properties().clear();
  ZConn.Properties().append(creationEntry(ZConn));
  ZConn.Connect();
  ZConn.Disconnect();
  // Later connects must attach to the new file, not try to create it again.
  ZConn.Properties().clear();

  ZSQLProcessor1->setConnection(&ZConn);
  runScript(*ZSQLProcessor1, ZConn, StrHolder1->Strings(), db::DelimiterType::dtDefault);
  // Each trigger body holds a ";", so triggers are separated by empty lines.
  runScript(*ZSQLProcessor1, ZConn, StrHolder2->Strings(), db::DelimiterType::dtEmptyLine);
  ZSQLProcessor1->setDelimiterType(db::DelimiterType::dtDefault);
  building.finish();

  if (QFileInfo(ZConn.Database()).isFile()) {
    platform::ShowMessage(u"Database: "_s + u"\r\n"_s + ZConn.Database() + u" is created!"_s);
  }
  return true;
}
