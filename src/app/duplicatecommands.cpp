/*
 * Adds the duplicate search to the Edit menu and links its dialog with the main window's data. The
 * action captures the host by reference, so the host has to outlive its widget's connections.
 */
#include "app/duplicatecommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>

#include "app/duplicatesdialog.h"
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"

void installDuplicateCommands(FeatureHost& host) {
  auto* action =
      new QAction(QCoreApplication::translate("DuplicateCommands", "Find &Duplicates..."), host.widget());
  action->setObjectName(QStringLiteral("FindDuplicatesAction"));
  host.editMenu()->addAction(action);
  QObject::connect(action, &QAction::triggered, host.widget(), [&host] {
    TQuorinBRDataModule* data = host.dataModule();
    // The dialog works on this connection, and the merge callback refreshes ZQuery1, so both must
    // be open.
    if (!data || !data->ZConnectionMain->Connected() || !data->ZQuery1->Active()) {
      host.statusBar()->showMessage(
          QCoreApplication::translate("DuplicateCommands", "Open the database first."), 5000);
      return;
    }
    // What the grids hold unposted is settled first, so the search sees it.
    data->ZQuery1->CheckBrowseMode();
    auto* dialog = new DuplicatesDialog(*data->ZConnectionMain, host.widget());
    dialog->setObjectName(QStringLiteral("DuplicatesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Runs long after the action has returned, so the data module is fetched and checked again.
    dialog->onMerged = [&host](qint64 kept) {
      TQuorinBRDataModule* module = host.dataModule();
      if (!module || !module->ZQuery1->Active()) return;
      // The deleted address and the moved contacts are read anew, standing
      // on the address that stayed.
      db::Bookmark place = module->ZQuery1->GetBookmark();
      // An empty bookmark gets position 0; the key then names the kept address.
      if (place.isEmpty()) place.position = 0;
      place.key = {kept};
      module->ZQuery1->Refresh(place);
      host.statusBar()->showMessage(QCoreApplication::translate("DuplicateCommands", "Addresses merged."),
                                    5000);
    };
    dialog->open();
  });
}
