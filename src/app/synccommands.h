#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "sync/syncengine.h"
#include "sync/syncerror.h"

class FeatureHost;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QWidget;
class SyncConflictDialog;
class SyncRunner;

// File → Sync: a sync with the account's CardDAV server now, and every few
// minutes when the account asks for it; the account; the conflicts waiting.
// A sync runs on a thread of its own while the window stays usable: the status
// bar shows its progress with a Cancel button, and then what it did. The grids
// show what it changed at once, on the row the user was on; a row being typed
// is never overwritten.
class SyncCommands : public QObject {
  Q_OBJECT

 public:
  explicit SyncCommands(FeatureHost& host);
  ~SyncCommands() override;

  // A sync asked for by the user: a row being typed is posted first, and the
  // conflicts it finds are shown. False when none started (no database, no
  // account, one running, or the row could not be posted: the user is told).
  bool syncNow();
  // A sync of the timer: skipped while one runs or a row is being typed; its
  // outcome goes to the status line only.
  bool periodicSync();
  bool running() const;
  void cancel();

  // Opens the account dialog; true when an account was saved.
  bool editAccount();
  // Opens (or raises) the list of conflicts waiting.
  SyncConflictDialog* showConflicts();

  QMenu* menu() const { return m_menu; }
  QLabel* statusLabel() const { return m_status; }
  const QTimer& timer() const { return m_timer; }

 signals:
  // A sync ended, whatever its outcome (after the window took it in).
  void syncEnded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool start(bool periodic);
  bool editing() const;
  void databaseOpened();
  void databaseClosed();
  void updateActions();
  void readSchedule();
  void showBusy(bool busy);
  void showProgress(const QString& what, int done, int total);
  void succeeded(const carddav::SyncReport& report);
  void failed(carddav::SyncError::Kind kind, const QString& message, const QString& fingerprint);
  void ended();
  void refreshGrids();

  FeatureHost& m_host;
  // The window, for the event filter: it still sees events while the window
  // is being destroyed, when the window is no FeatureHost any more.
  QWidget* m_window;
  QMenu* m_menu = nullptr;
  QAction* m_syncNow = nullptr;
  QAction* m_account = nullptr;
  QAction* m_conflicts = nullptr;
  QLabel* m_status = nullptr;
  QProgressBar* m_progress = nullptr;
  QToolButton* m_cancel = nullptr;
  SyncRunner* m_runner = nullptr;
  QTimer m_timer;
  QPointer<SyncConflictDialog> m_conflictDialog;
  bool m_periodic = false;
  bool m_refreshPending = false;
};

// Adds File → Sync to the main window.
SyncCommands* installSyncCommands(FeatureHost& host);
