#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/featurehost.h"

class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QPushButton;

namespace db {
class Connection;
}

namespace widgets {
class DBGrid;
class DBNavigator;
}  // namespace widgets

namespace Ui {
class TBVFormMain;
}

// The main window: the address and contact grids with their navigator bars,
// the overview of the connection parameters, and the five command buttons.
// Its controls come from the design in quorinbaremainunit.ui; the grids and
// bars link by name to the data sources of the data module, which must exist
// before the window is created. Commands beyond the design are features the
// window hosts without knowing them (see mainwindowfeatures.h).
class TBVFormMain : public QWidget, public FeatureHost {
  Q_OBJECT

 public:
  // Reads the design, links the data sources, lets `installFeatures` add the
  // features (none when it is empty) and runs FormCreate. An error in
  // FormCreate is shown in the error box and the window still comes up; a
  // design that lacks a control, or a missing data module, is an error.
  explicit TBVFormMain(const FeatureInstaller& installFeatures, QWidget* parent = nullptr);
  ~TBVFormMain() override;

  // Controls of the design.
  QPushButton* BitBtnBackup = nullptr;
  QPushButton* BitBtnBackup1 = nullptr;
  QPushButton* BitBtnRestore = nullptr;
  QPushButton* BitBtnRestore1 = nullptr;
  QPushButton* ButtonDBStart = nullptr;
  widgets::DBGrid* DBGrid1 = nullptr;
  widgets::DBGrid* DBGrid2 = nullptr;
  widgets::DBNavigator* DBNavigator2 = nullptr;
  widgets::DBNavigator* DBNavigator3 = nullptr;
  QLabel* LabelZConnInfo = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QFrame* PanelmAINbOTTOM = nullptr;

  // Event handlers; Sender is the clicked button or the window.
  void BitBtnBackupClick(QObject* Sender);
  void BitBtnRestoreClick(QObject* Sender);
  void ButtonDBStartClick(QObject* Sender);
  void FormCreate(QObject* Sender);

  // The backup/restore job the two job handlers start; nothing runs while it
  // is empty. The program hands its job over once the window is created.
  using BackupRestoreJobHook = std::function<void(const QString& WhatToDo, db::Connection& ZConn,
                                                  const QString& BackupFile, bool CreateMonitorFile)>;
  void setBackupRestoreJob(BackupRestoreJobHook job);

  // The backup file a job button's Tag stands for: 1 the default beside the
  // database (empty text), 2 the fixed path, anything else empty.
  static QString BackupFileForTag(int tag);

  // Commands beyond the design live in a menu bar above it and a status bar
  // below it, so the designed controls keep their places. Features add their
  // actions to these menus.
  QMenuBar* menuBar() const { return m_menuBar; }
  QMenu* fileMenu() const override { return m_fileMenu; }
  QMenu* editMenu() const override { return m_editMenu; }
  QMenu* viewMenu() const override { return m_viewMenu; }
  QMenu* helpMenu() const override { return m_helpMenu; }
  QStatusBar* statusBar() const override { return m_statusBar; }

  // Enables or disables the four job buttons and "Datenbank öffnen" together,
  // so that a running job can keep the others out.
  void setCommandsEnabled(bool enabled) override;

  // What the features see of the window.
  QWidget* widget() override { return this; }
  widgets::DBGrid* addressGrid() const override { return DBGrid1; }
  widgets::DBGrid* contactGrid() const override { return DBGrid2; }
  widgets::DBNavigator* addressNavigator() const override { return DBNavigator3; }
  widgets::DBNavigator* contactNavigator() const override { return DBNavigator2; }
  QFrame* gridPanel() const override { return Panel1; }
  QFrame* overviewPanel() const override { return Panel2; }
  QLabel* overviewHeading() const override { return LabelZConnInfo; }
  QPlainTextEdit* overviewText() const override { return Memo1; }
  QFrame* commandPanel() const override { return PanelmAINbOTTOM; }
  TQuorinBRDataModule* dataModule() const override;
  void showMessage(const QString& text) override;
  void openDatabase() override;

 private:
  template <class T>
  T* requireChild(const char* name);
  void linkDataSources();
  void applyDesignFonts();
  void startBackupRestoreJob(const QString& whatToDo, QObject* sender);
  void createMenus();

  std::unique_ptr<Ui::TBVFormMain> m_ui;
  BackupRestoreJobHook m_backupRestoreJob;
  QMenuBar* m_menuBar = nullptr;
  QMenu* m_fileMenu = nullptr;
  QMenu* m_editMenu = nullptr;
  QMenu* m_viewMenu = nullptr;
  QMenu* m_helpMenu = nullptr;
  QStatusBar* m_statusBar = nullptr;
};

// The one main window of the program, while it exists.
extern TBVFormMain* BVFormMain;
