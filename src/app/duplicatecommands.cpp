#include "app/duplicatecommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>

#include "app/duplicatesdialog.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"

void installDuplicateCommands(TBVFormMain& window) {
  auto* action =
      new QAction(QCoreApplication::translate("DuplicateCommands", "Find &Duplicates..."), &window);
  action->setObjectName(QStringLiteral("FindDuplicatesAction"));
  window.editMenu()->addAction(action);
  QObject::connect(action, &QAction::triggered, &window, [&window] {
    TQuorinBRDataModule* data = QuorinBRDataModule;
    if (!data || !data->ZConnectionMain->Connected() || !data->ZQuery1->Active()) {
      window.statusBar()->showMessage(
          QCoreApplication::translate("DuplicateCommands", "Open the database first."), 5000);
      return;
    }
    // What the grids hold unposted is settled first, so the search sees it.
    data->ZQuery1->CheckBrowseMode();
    auto* dialog = new DuplicatesDialog(*data->ZConnectionMain, &window);
    dialog->setObjectName(QStringLiteral("DuplicatesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->onMerged = [&window](qint64 kept) {
      TQuorinBRDataModule* module = QuorinBRDataModule;
      if (!module || !module->ZQuery1->Active()) return;
      // The deleted address and the moved contacts are read anew, standing
      // on the address that stayed.
      db::Bookmark place = module->ZQuery1->GetBookmark();
      if (place.isEmpty()) place.position = 0;
      place.key = {kept};
      module->ZQuery1->Refresh(place);
      window.statusBar()->showMessage(QCoreApplication::translate("DuplicateCommands", "Addresses merged."),
                                      5000);
    };
    dialog->open();
  });
}
