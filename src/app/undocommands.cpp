#include "app/undocommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include "db/databaseerror.h"
#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"
#include "platform/messagesink.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "data/undohistory.h"

namespace {

void replay(TBVFormMain& window, data::UndoHistory& history, bool undo) {
  widgets::RunGuarded(&window, [&] {
    try {
      const QString done = undo ? history.undo() : history.redo();
      if (!done.isEmpty() && window.statusBar()) window.statusBar()->showMessage(done);
      // A row that came back may lie past the rows the grid had laid out;
      // once it has laid them out, the row is brought fully into view.
      for (widgets::DBGrid* grid : {window.DBGrid1, window.DBGrid2}) {
        QTimer::singleShot(0, grid, [grid] {
          if (grid->currentIndex().isValid()) grid->scrollTo(grid->currentIndex());
        });
      }
    } catch (const db::DatabaseError& e) {
      // A conflict or a refused post is the user's to read, not a fault of
      // the program: a plain message, and the status bar keeps it in view.
      if (window.statusBar()) window.statusBar()->showMessage(e.message());
      platform::ShowMessage(e.message());
    }
  });
}

}  // namespace

void installUndoCommands(TBVFormMain& window) {
  auto* history = new data::UndoHistory(*QuorinBRDataModule, data::UndoHistory::kDefaultCapacity, &window);
  history->setObjectName(QStringLiteral("UndoHistory"));

  auto* undo = new QAction(QCoreApplication::translate("UndoCommands", "&Undo"), &window);
  undo->setObjectName(QStringLiteral("UndoAction"));
  undo->setShortcut(QKeySequence::Undo);
  auto* redo = new QAction(QCoreApplication::translate("UndoCommands", "&Redo"), &window);
  redo->setObjectName(QStringLiteral("RedoAction"));
  // Ctrl+Shift+Z everywhere, besides what the platform calls redo (Ctrl+Y on
  // Windows).
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  const QKeySequence shiftZ(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
  if (!redoKeys.contains(shiftZ)) redoKeys.append(shiftZ);
  redo->setShortcuts(redoKeys);

  QMenu* edit = window.editMenu();
  QAction* first = edit->actions().value(0);
  edit->insertActions(first, {undo, redo});
  if (first) edit->insertSeparator(first);

  auto update = [history, undo, redo] {
    undo->setEnabled(history->canUndo());
    redo->setEnabled(history->canRedo());
  };
  update();
  QObject::connect(history, &data::UndoHistory::changed, &window, update);
  TBVFormMain* w = &window;
  QObject::connect(undo, &QAction::triggered, &window, [w, history] { replay(*w, *history, true); });
  QObject::connect(redo, &QAction::triggered, &window, [w, history] { replay(*w, *history, false); });
}
