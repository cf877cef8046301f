#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class TQuorinBRDataModule;

namespace widgets {
class DBGrid;
class DBNavigator;
}  // namespace widgets

// What a feature of the main window gets to work with: the window's menus and
// status bar, its designed controls, the data module, where messages go, and
// the few things the window itself does. A feature knows the window only
// through this, so the window can be built, and a feature added, without
// either knowing the other; the composition root (mainwindowfeatures) brings
// them together.
//
// What one feature offers the others is an interface of its own, a QObject
// the feature parents to the window (see addressfind.h); another feature asks
// for it with offered<>() when it needs it, and gets none while that feature
// is not installed.
class FeatureHost {
 public:
  virtual ~FeatureHost() = default;

  // The window: the parent of what a feature adds and of the dialogs it opens,
  // and the context its errors are relayed on.
  virtual QWidget* widget() = 0;

  // Menus above the design and the status bar below it.
  virtual QMenu* fileMenu() const = 0;
  virtual QMenu* editMenu() const = 0;
  virtual QMenu* viewMenu() const = 0;
  virtual QMenu* helpMenu() const = 0;
  virtual QStatusBar* statusBar() const = 0;

  // The designed controls: the address grid (DBGrid1) and the contact grid
  // (DBGrid2) with their navigator bars (DBNavigator3, DBNavigator2); the panel
  // that holds grids and bars (Panel1); the connection overview (Panel2, with
  // its heading LabelZConnInfo and text Memo1); the panel of the five command
  // buttons (PanelmAINbOTTOM).
  virtual widgets::DBGrid* addressGrid() const = 0;
  virtual widgets::DBGrid* contactGrid() const = 0;
  virtual widgets::DBNavigator* addressNavigator() const = 0;
  virtual widgets::DBNavigator* contactNavigator() const = 0;
  virtual QFrame* gridPanel() const = 0;
  virtual QFrame* overviewPanel() const = 0;
  virtual QLabel* overviewHeading() const = 0;
  virtual QPlainTextEdit* overviewText() const = 0;
  virtual QFrame* commandPanel() const = 0;

  // The data module the grids show; none once it is gone.
  virtual TQuorinBRDataModule* dataModule() const = 0;

  // A message with a single OK button; returns when it was closed.
  virtual void showMessage(const QString& text) = 0;

  // What "Datenbank öffnen" does: connect and open both datasets.
  virtual void openDatabase() = 0;

  // Enables or disables the job buttons and "Datenbank öffnen" together.
  virtual void setCommandsEnabled(bool enabled) = 0;

  // The interface `Offer` another feature parented to the window; none while
  // no such feature is installed.
  template <class Offer>
  Offer* offered() {
    return widget()->findChild<Offer*>(QString(), Qt::FindDirectChildrenOnly);
  }
};

// Adds the features to a window while it is being created: after its design,
// menus and status bar are in place and before its datasets open.
using FeatureInstaller = std::function<void(FeatureHost& host)>;
