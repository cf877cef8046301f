#include "app/undocommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "db/databaseerror.h"
#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"
#include "data/undohistory.h"

namespace {

void replay(FeatureHost& host, data::UndoHistory& history, bool undo) {
  widgets::RunGuarded(host.widget(), [&] {
    try {
      const QString done = undo ? history.undo() : history.redo();
      if (!done.isEmpty() && host.statusBar()) host.statusBar()->showMessage(done);
      // A row that came back may lie past the rows the grid had laid out;
      // once it has laid them out, the row is brought fully into view.
      for (widgets::DBGrid* grid : {host.addressGrid(), host.contactGrid()}) {
        QTimer::singleShot(0, grid, [grid] {
          if (grid->currentIndex().isValid()) grid->scrollTo(grid->currentIndex());
        });
      }
    } catch (const db::DatabaseError& e) {
      // A conflict or a refused post is the user's to read, not a fault of
      // the program: a plain message, and the status bar keeps it in view.
      if (host.statusBar()) host.statusBar()->showMessage(e.message());
      host.showMessage(e.message());
    }
  });
}

}  // namespace

void installUndoCommands(FeatureHost& host) {
  auto* history =
      new data::UndoHistory(*host.dataModule(), data::UndoHistory::kDefaultCapacity, host.widget());
  history->setObjectName(QStringLiteral("UndoHistory"));

  auto* undo = new QAction(QCoreApplication::translate("UndoCommands", "&Undo"), host.widget());
  undo->setObjectName(QStringLiteral("UndoAction"));
  undo->setShortcut(QKeySequence::Undo);
  auto* redo = new QAction(QCoreApplication::translate("UndoCommands", "&Redo"), host.widget());
  redo->setObjectName(QStringLiteral("RedoAction"));
  // Ctrl+Shift+Z everywhere, besides what the platform calls redo (Ctrl+Y on
  // Windows).
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  if (!redoKeys.contains(shiftZ)) redoKeys.append(shiftZ);
  redo->setShortcuts(redoKeys);

  QMenu* edit = host.editMenu();
  QAction* first = edit->actions().value(0);
  edit->insertActions(first, {undo, redo});
  if (first) edit->insertSeparator(first);

  auto update = [history, undo, redo] {
    undo->setEnabled(history->canUndo());
    redo->setEnabled(history->canRedo());
  };
  update();
  QObject::connect(history, &data::UndoHistory::changed, host.widget(), update);
  FeatureHost* h = &host;
  QObject::connect(undo, &QAction::triggered, host.widget(), [h, history] { replay(*h, *history, true); });
  QObject::connect(redo, &QAction::triggered, host.widget(), [h, history] { replay(*h, *history, false); });
}
