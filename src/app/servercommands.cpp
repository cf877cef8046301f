#include "servercommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "databasename.h"
#include "quorinbaremainunit.h"
#include "quorinbrmaindata.h"

QAction* installServerCommands(TBVFormMain& window) {
  QMenu* menu = window.fileMenu();
  QAction* create =
      new QAction(QCoreApplication::translate("ServerCommands", "Create Database on &Server..."), &window);
  create->setObjectName(QStringLiteral("CreateServerDatabaseAction"));
  create->setEnabled(QuorinBRDataModule &&
                     db::isServerDatabase(QuorinBRDataModule->ZConnectionMain->Database()));
  const QList<QAction*> actions = menu->actions();
  menu->insertAction(actions.isEmpty() ? nullptr : actions.first(), create);
  menu->insertSeparator(actions.isEmpty() ? nullptr : actions.first());
  QObject::connect(create, &QAction::triggered, &window, [&window] {
    TQuorinBRDataModule& data = *QuorinBRDataModule;
    // The same two scripts as a first start on this machine; a database that
    // exists already is refused by the server. Then the database is opened as
    // the open-database command opens it.
    data.CreateDatabase(*data.ZConnectionMain);
    window.ButtonDBStartClick(&window);
  });
  return create;
}
