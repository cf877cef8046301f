#include "app/servercommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "backup/backuprestore.h"
#include "db/databasename.h"
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"
#include "backup/servicejob.h"

namespace {

QString chooseWithDialog(QWidget* parent, bool forBackup) {
  const QString filter =
      QCoreApplication::translate("ServerCommands", "Firebird backups (*.fbk *.FDK);;All files (*)");
  if (forBackup) {
    const QString database = QuorinBRDataModule->ZConnectionMain->Database();
    QString name = QFileInfo(backup::splitServerName(database).path).completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("backup");
    return QFileDialog::getSaveFileName(
        parent, QCoreApplication::translate("ServerCommands", "Back Up to This Computer"),
        QDir::home().filePath(name + QStringLiteral(".fbk")), filter);
  }
  return QFileDialog::getOpenFileName(
      parent, QCoreApplication::translate("ServerCommands", "Restore from This Computer"), QDir::homePath(),
      filter);
}

LocalBackupFileChooser& chooser() {
  static LocalBackupFileChooser current = chooseWithDialog;
  return current;
}

// The server streams the backup to a file here, or reads the restore from
// one: for a user who cannot reach the server's folders.
void runHere(FeatureHost& host, bool forBackup) {
  // The progress window keeps the event loop running; a second job must not
  // start from the menu meanwhile.
  if (backup::jobRunning()) return;
  const QString file = chooser()(host.widget(), forBackup);
  if (file.isEmpty()) return;
  backup::DBBackupRestoreHere(forBackup ? backup::JobKind::Backup : backup::JobKind::Restore,
                              *host.dataModule()->ZConnectionMain, file);
}

}  // namespace

LocalBackupFileChooser setLocalBackupFileChooser(LocalBackupFileChooser chooser_) {
  LocalBackupFileChooser previous = chooser();
  chooser() = chooser_ ? std::move(chooser_) : LocalBackupFileChooser(chooseWithDialog);
  return previous;
}

QAction* installServerCommands(FeatureHost& host) {
  QMenu* menu = host.fileMenu();
  TQuorinBRDataModule* data = host.dataModule();
  const bool onServer = data && db::isServerDatabase(data->ZConnectionMain->Database());
  QAction* create = new QAction(
      QCoreApplication::translate("ServerCommands", "Create Database on &Server..."), host.widget());
  create->setObjectName(QStringLiteral("CreateServerDatabaseAction"));
  QAction* backupHere = new QAction(
      QCoreApplication::translate("ServerCommands", "&Back Up to This Computer..."), host.widget());
  backupHere->setObjectName(QStringLiteral("BackupToThisComputerAction"));
  QAction* restoreHere = new QAction(
      QCoreApplication::translate("ServerCommands", "&Restore from This Computer..."), host.widget());
  restoreHere->setObjectName(QStringLiteral("RestoreFromThisComputerAction"));
  const QList<QAction*> actions = menu->actions();
  QAction* before = actions.isEmpty() ? nullptr : actions.first();
  for (QAction* action : {create, backupHere, restoreHere}) {
    action->setEnabled(onServer);
    menu->insertAction(before, action);
  }
  menu->insertSeparator(before);
  QObject::connect(create, &QAction::triggered, host.widget(), [&host] {
    TQuorinBRDataModule& module = *host.dataModule();
    // The same two scripts as a first start on this machine; a database that
    // exists already is refused by the server. Then the database is opened as
    // the open-database command opens it.
    module.CreateDatabase(*module.ZConnectionMain);
    host.openDatabase();
  });
  QObject::connect(backupHere, &QAction::triggered, host.widget(), [&host] { runHere(host, true); });
  QObject::connect(restoreHere, &QAction::triggered, host.widget(), [&host] { runHere(host, false); });
  return create;
}
