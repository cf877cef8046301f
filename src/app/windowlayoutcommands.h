#pragma once

#include <QObject>

class QAction;
class QSplitter;
class QWidget;
class FeatureHost;

// How the window uses its room. The designed layout keeps both grids at a
// few rows and gives every extra pixel to the connection overview; with
// "Large lists" the two grids share the window's height through a splitter
// and the overview is reached from Help → Connection details instead. The
// choice, the splitter's place and the window's size and place are kept for
// the next start.
class WindowLayoutCommands : public QObject {
  Q_OBJECT

 public:
  explicit WindowLayoutCommands(FeatureHost& host);

  bool largeLists() const;
  void setLargeLists(bool on);

  // The overview's text in a window of its own.
  void showConnectionDetails();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct DesignedHeights {
    int panel = 0;
    int navigator = 0;
    int grid = 0;
  };

  void saveState() const;

  FeatureHost& m_host;
  // The window itself, also while it is being destroyed.
  QWidget* m_window = nullptr;
  DesignedHeights m_design;
  QAction* m_largeLists = nullptr;
  QSplitter* m_splitter = nullptr;
  QWidget* m_top = nullptr;
  QWidget* m_bottom = nullptr;
};

void installWindowLayoutCommands(FeatureHost& host);
