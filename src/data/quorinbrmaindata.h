#pragma once

#include <QObject>
#include <QString>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/datasource.h"
#include "db/field.h"
#include "db/query.h"
#include "db/scriptrunner.h"
#include "data/strholder.h"

// The data module: the one connection, the address and contact datasets with
// their data sources, and what creates and seeds a missing database. Creating
// it configures the connection and, on a first start, builds the database; the
// connection is closed when the constructor returns.
class TQuorinBRDataModule : public QObject {
  Q_OBJECT

 public:
  // The application folder is the executable's.
  explicit TQuorinBRDataModule(QObject* parent = nullptr);
  // The application folder is `applicationFolder`: the client folder is looked
  // for there instead, and the database and brisvane.ini too unless the folder
  // is an installed one (DataFolders).
  explicit TQuorinBRDataModule(const QString& applicationFolder, QObject* parent = nullptr);
  // What a missing database file means: a start creates one, as the first
  // start does; work on the user's data (export, import) refuses instead, so
  // that a mistyped name never gets a new demo database.
  enum class MissingDatabase { Create, Refuse };
  // With Refuse, a missing database is an error that names the path, before
  // any folder, lock folder or file is made.
  TQuorinBRDataModule(const QString& applicationFolder, MissingDatabase missing, QObject* parent = nullptr);
  ~TQuorinBRDataModule() override;

  TQuorinBRDataModule(const TQuorinBRDataModule&) = delete;
  TQuorinBRDataModule& operator=(const TQuorinBRDataModule&) = delete;

  // Components, owned by the data module, in the order they are created.
  db::DataSource* DataSource1 = nullptr;
  db::DataSource* DataSource2 = nullptr;
  data::StrHolder* StrHolder1 = nullptr;  // the schema-and-seed script
  data::StrHolder* StrHolder2 = nullptr;  // the trigger script
  db::Connection* ZConnectionMain = nullptr;
  db::Query* ZQuery1 = nullptr;  // addresses
  db::Field* ZQuery1ADRESSID = nullptr;
  db::Field* ZQuery1LOOKUP = nullptr;
  db::Field* ZQuery1SALUTATION = nullptr;
  db::Field* ZQuery1TITLE = nullptr;
  db::Field* ZQuery1FORENAME = nullptr;
  db::Field* ZQuery1MIDDLENAME = nullptr;
  db::Field* ZQuery1SURNAME = nullptr;
  db::Field* ZQuery1COMPANY = nullptr;
  db::Field* ZQuery1ADRESSLINE1 = nullptr;
  db::Field* ZQuery1ADRESSLINE2 = nullptr;
  db::Field* ZQuery1POSTCODE = nullptr;
  db::Field* ZQuery1CITY = nullptr;
  db::Field* ZQuery1COUNTRY = nullptr;
  db::Query* ZQuery2 = nullptr;  // contacts of the current address
  db::Field* ZQuery2TITLE = nullptr;
  db::Field* ZQuery2CONTACTID = nullptr;
  db::Field* ZQuery2ADRESSID = nullptr;
  db::Field* ZQuery2CONTENT1 = nullptr;
  db::Field* ZQuery2CONTENT2 = nullptr;
  db::ScriptRunner* ZSQLProcessor1 = nullptr;

  // Handlers and operations.
  void DataModuleCreate(QObject* Sender);
  // Reads the posted row again (by its key) and keeps the cursor on it.
  void QueryRefresh(db::Query& ZQuery);
  // Deletes every row the dataset shows: the contacts of the current address.
  void BeforeDelete(db::Query& DataSet);
  void ZQuery2AfterInsert(db::Query& DataSet);
  void ZQuery2AfterPost(db::Query& DataSet);
  void ZQuery1AfterPost(db::Query& DataSet);
  void ZQuery1BeforeDelete(db::Query& DataSet);
  // Both always return true; a failure is an exception.
  bool ZConnectionInit(db::Connection& ZConn);
  bool CreateDatabase(db::Connection& ZConn);

 private:
  void createComponents();
  // On a server a missing database is reported, not made.
  void checkServerDatabase();
  static bool isMissingDatabase(const db::DatabaseError& error);
  bool createServerDatabase(db::Connection& ZConn);

  // Throws when the database file is missing and may not be made.
  void requireDatabase(const QString& database) const;

  QString m_applicationFolder;  // empty: the executable's folder
  MissingDatabase m_missingDatabase = MissingDatabase::Create;
  bool m_buildingDatabase = false;
};

// The one data module of the program. It refers to the data module from the
// start of its constructor on, since the creation handler reaches the
// connection through it, and is cleared when the data module goes.
extern TQuorinBRDataModule* QuorinBRDataModule;
