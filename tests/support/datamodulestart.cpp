/*
 * Prepares databases and data modules for tests. seededDatabase gets a database from a first
 * start, and emptyDatabase strips a copy of one down to a template. openedDataModule starts a
 * module on a folder and opens its datasets.
 */
#include "datamodulestart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "data/schemaupgrade.h"
#include "db/connection.h"
#include "errorboxrecorder.h"
#include "messagerecorder.h"
#include "testdatabase.h"

namespace testsupport {

QString seededDatabase(const QString& path) {
  const QString folder = makeApplicationFolder(path);
  {
    // Declared before the module, the recorders outlive it, and the module is destroyed before the
    // file is handed out.
    MessageRecorder created;
    ErrorBoxRecorder errors;
    TQuorinBRDataModule firstStart(folder);
  }
  const QString database = databaseIn(folder);
  if (!QFileInfo::exists(database))
    throw std::runtime_error("no database after a first start in " + path.toStdString());
  return database;
}

QString copyDatabase(const QString& from, const QString& to) {
  if (!QFile::copy(from, to)) throw std::runtime_error("cannot copy " + from.toStdString());
  // QFile::copy also copies permissions, so a read-only source would give a read-only database.
  QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
  return to;
}

QString emptyDatabase(const QString& folder) {
  // For the folder /t, the seeded file lies in /t/app and the copy is /t/empty.fdb; an existing
  // copy makes this throw.
  const QString empty = copyDatabase(seededDatabase(QDir(folder).filePath(QStringLiteral("app"))),
                                     QDir(folder).filePath(QStringLiteral("empty.fdb")));
  db::Connection c;
  configure(c, empty, false);
  c.Connect();
  data::upgradeSchema(c);
  c.ExecuteDirect(QStringLiteral("DELETE FROM CONTACT"));
  c.ExecuteDirect(QStringLiteral("DELETE FROM ADRESS"));
  return empty;
}

void openDataSets(TQuorinBRDataModule& module) {
  module.ZConnectionMain->Connect();
  module.ZQuery1->Open();
  module.ZQuery2->Open();
}

std::unique_ptr<TQuorinBRDataModule> openedDataModule(const QString& folder, QStringList* messages) {
  std::unique_ptr<TQuorinBRDataModule> module;
  {
    MessageRecorder shown;
    module = std::make_unique<TQuorinBRDataModule>(folder);
    if (messages) *messages += shown.texts();
  }
  // The recorder is gone by now, so messages receives only what the constructor showed.
  openDataSets(*module);
  return module;
}

}  // namespace testsupport
