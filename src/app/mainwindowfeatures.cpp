#include "app/mainwindowfeatures.h"

#include "app/duplicatecommands.h"
#include "app/exchangecommands.h"
#include "app/extrascommands.h"
#include "app/featurehost.h"
#include "app/findcommands.h"
#include "app/livechanges.h"
#include "app/printcommands.h"
#include "app/quorinbaremainunit.h"
#include "app/recordformcommands.h"
#include "app/servercommands.h"
#include "app/synccommands.h"
#include "app/undocommands.h"
#include "app/windowlayoutcommands.h"

void installFeatures(FeatureHost& host) {
  // Menu entries are added at the top or the end of a menu, so the order here
  // is the order of the menus.
  installServerCommands(host);
  installRecordFormCommands(host);
  installDuplicateCommands(host);
  installExchangeCommands(host);
  installSyncCommands(host);
  installPrintCommands(host);
  // Before the datasets open, so a saved sort order applies from the start.
  installFindCommands(host);
  installUndoCommands(host);
  installLiveChanges(host);
  installExtrasCommands(host);
  // Last: with large lists chosen it moves the grids, and what the others
  // put above them, into a splitter.
  installWindowLayoutCommands(host);
}

std::unique_ptr<TBVFormMain> CreateMainWindow() { return std::make_unique<TBVFormMain>(installFeatures); }
