#include "datamodulestart.h"

#include <QFileInfo>
#include <stdexcept>

#include "appfolder.h"
#include "data/quorinbrmaindata.h"
#include "errorboxrecorder.h"
#include "messagerecorder.h"

namespace testsupport {

QString seededDatabase(const QString& path) {
  const QString folder = makeApplicationFolder(path);
  {
    MessageRecorder created;
    ErrorBoxRecorder errors;
    TQuorinBRDataModule firstStart(folder);
  }
  const QString database = databaseIn(folder);
  if (!QFileInfo::exists(database))
    throw std::runtime_error("no database after a first start in " + path.toStdString());
  return database;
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
  openDataSets(*module);
  return module;
}

}  // namespace testsupport
