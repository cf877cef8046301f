/*
 * Puts the Sync menu, the status label and the repeat timer into the main window and turns them
 * into runs of one SyncRunner. The menu and the timer meet in start(), which checks the
 * connection, account, row being edited and password before it hands over to the runner. The
 * runner answers through the progress, finished and failed signals; both endings go through
 * ended() before they write the status line. m_periodic remembers who asked for the current sync
 * and so decides whether boxes and the conflict list may appear. m_refreshPending holds back a
 * grid refresh while a row is being edited.
 */
#include "app/synccommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include "app/featurehost.h"
#include "app/syncaccountdialog.h"
#include "app/syncconflictdialog.h"
#include "app/syncrunner.h"
#include "data/quorinbrmaindata.h"
#include "db/databaseerror.h"
#include "sync/syncpassword.h"
#include "sync/syncstore.h"
#include "widgets/exceptionrelay.h"

using namespace Qt::StringLiterals;

namespace {

// Closing the window cancels a running sync and waits this long for it to
// let go of the server and the database; the sync's transaction is rolled
// back if it had not committed, and the next sync converges.
constexpr int kCloseWaitMs = 15000;

QString shortTime() { return QLocale().toString(QTime::currentTime(), QLocale::ShortFormat); }

// A null query counts as not being edited, so callers need no check of their own.
bool isEditState(const db::Query* q) {
  return q && (q->State() == db::DataSetState::dsEdit || q->State() == db::DataSetState::dsInsert);
}

}  // namespace

// Builds the menu and status label first, then the runner and the connections, because
// updateActions() and databaseOpened() at the end use all of them. The object is a child of the
// window, which deletes it.
SyncCommands::SyncCommands(FeatureHost& host)
    : QObject(host.widget()), m_host(host), m_window(host.widget()) {
  setObjectName(u"SyncCommands"_s);
  QMenu* file = host.fileMenu();
  m_menu = new QMenu(QCoreApplication::translate("SyncCommands", "S&ync"), host.widget());
  m_menu->setObjectName(u"SyncMenu"_s);
  m_syncNow = m_menu->addAction(QCoreApplication::translate("SyncCommands", "Sync &now"));
  m_syncNow->setObjectName(u"SyncNowAction"_s);
  m_syncNow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
  // The shortcut works while the menu bar is closed.
  host.widget()->addAction(m_syncNow);
  m_menu->addSeparator();
  m_account = m_menu->addAction(QCoreApplication::translate("SyncCommands", "&Account…"));
  m_account->setObjectName(u"SyncAccountAction"_s);
  m_conflicts = m_menu->addAction(QCoreApplication::translate("SyncCommands", "&Conflicts…"));
  m_conflicts->setObjectName(u"SyncConflictsAction"_s);

  // After Import… and Export… and the line below them, a section of its own.
  const QList<QAction*> actions = file->actions();
  // Export is looked up by object name. When it is missing, or is not directly in this menu, the
  // position below becomes 0 and Sync goes to the top.
  QAction* exportAction = file->findChild<QAction*>(u"ExportAction"_s);
  qsizetype at = exportAction ? actions.indexOf(exportAction) + 1 : 0;
  // With Import, Export, separator, Exit, Export has index 1, so the position starts at 2 and
  // steps over the separator to 3. Sync then goes in before Exit, and a new separator follows it.
  if (at > 0 && at < actions.size() && actions[at]->isSeparator()) ++at;
  // value() gives null for a position past the end, and insertMenu() with null appends.
  QAction* before = actions.value(at);
  file->insertMenu(before, m_menu)->setObjectName(u"SyncMenuAction"_s);
  if (before && !before->isSeparator()) file->insertSeparator(before);

  m_status = new QLabel(host.widget());
  m_status->setObjectName(u"SyncStatusLabel"_s);
  host.statusBar()->addPermanentWidget(m_status);

  m_runner = new SyncRunner(this);
  connect(m_runner, &SyncRunner::progress, this, &SyncCommands::showProgress);
  connect(m_runner, &SyncRunner::finished, this, &SyncCommands::succeeded);
  connect(m_runner, &SyncRunner::failed, this, &SyncCommands::failed);
  // An exception must not leave a Qt slot, so the menu commands and the timer run their work
  // inside RunGuarded.
  connect(m_syncNow, &QAction::triggered, this,
          [this] { widgets::RunGuarded(m_host.widget(), [&] { syncNow(); }); });
  connect(m_account, &QAction::triggered, this,
          [this] { widgets::RunGuarded(m_host.widget(), [&] { editAccount(); }); });
  connect(m_conflicts, &QAction::triggered, this,
          [this] { widgets::RunGuarded(m_host.widget(), [&] { showConflicts(); }); });
  connect(&m_timer, &QTimer::timeout, this,
          [this] { widgets::RunGuarded(m_host.widget(), [&] { periodicSync(); }); });

  // Without a data module there is no connection to follow, and updateActions() keeps the whole
  // menu disabled.
  if (TQuorinBRDataModule* data = host.dataModule()) {
    connect(data->ZConnectionMain, &db::Connection::afterConnect, this, &SyncCommands::databaseOpened);
    connect(data->ZConnectionMain, &db::Connection::afterDisconnect, this, &SyncCommands::databaseClosed);
    // A refresh held back while a row was typed follows once it is posted or
    // cancelled.
    for (db::DataSource* source : {data->DataSource1, data->DataSource2})
      connect(source, &db::DataSource::stateChanged, this, [this] {
        // Not inside the dataset's own notice: once the post has finished.
        if (m_refreshPending && !editing())
          QMetaObject::invokeMethod(
              this,
              [this] {
                // Asked again because the call was queued: the user may have begun another edit
                // meanwhile. Both data sources can also queue a call for the same pending refresh;
                // the first to run clears the flag and the second then does nothing.
                if (m_refreshPending && !editing()) refreshGrids();
              },
              Qt::QueuedConnection);
      });
  }
  m_window->installEventFilter(this);
  updateActions();
  // A connection that was already open has sent its afterConnect before this object listened, so
  // the schedule is read here instead.
  if (host.dataModule() && host.dataModule()->ZConnectionMain->Connected()) databaseOpened();
}

SyncCommands::~SyncCommands() = default;

// Sees the window's Close event before the window does. The event is passed on, not swallowed, so
// closing continues once the wait is over.
bool SyncCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Close && running()) {
    // Stopped first, so that no timer tick starts another sync after the cancelled one.
    m_timer.stop();
    m_runner->cancelAndWait(kCloseWaitMs);
  }
  return QObject::eventFilter(watched, event);
}

bool SyncCommands::running() const { return m_runner->running(); }

// Only asks the runner to stop. The progress bar stays, with its button disabled against a second
// click, until the runner reports an ending and ended() removes it.
void SyncCommands::cancel() {
  if (!running()) return;
  m_runner->cancel();
  if (m_progress) m_progress->setFormat(QCoreApplication::translate("SyncCommands", "Cancelling…"));
  if (m_cancel) m_cancel->setEnabled(false);
}

bool SyncCommands::editing() const {
  TQuorinBRDataModule* data = m_host.dataModule();
  return data && (isEditState(data->ZQuery1) || isEditState(data->ZQuery2));
}

void SyncCommands::databaseOpened() {
  updateActions();
  readSchedule();
}

void SyncCommands::databaseClosed() {
  m_timer.stop();
  updateActions();
}

// Has to be called after each change it depends on: the database opening or closing, and a sync
// starting or ending.
void SyncCommands::updateActions() {
  TQuorinBRDataModule* data = m_host.dataModule();
  const bool open = data && data->ZConnectionMain->Connected();
  m_syncNow->setEnabled(open && !running());
  m_account->setEnabled(open && !running());
  // Stays enabled during a sync, as the list may be looked at then; showConflicts() disables the
  // choices in it.
  m_conflicts->setEnabled(open);
  m_menu->setEnabled(open);
}

// Restarts the timer from the saved account, so the interval counts anew from this call. The timer
// is stopped before any check, and without a connection or an account it stays stopped.
void SyncCommands::readSchedule() {
  m_timer.stop();
  TQuorinBRDataModule* data = m_host.dataModule();
  if (!data || !data->ZConnectionMain->Connected()) return;
  std::optional<carddav::SyncAccount> account;
  widgets::RunGuarded(m_host.widget(), [&] { account = carddav::readSyncAccount(*data->ZConnectionMain); });
  if (!account) return;
  // An interval of 15 fires every 15 minutes; 0 or less leaves the timer off, and syncing is then
  // by hand.
  if (account->intervalMinutes > 0) m_timer.start(std::chrono::minutes(account->intervalMinutes));
  // The saved time fills an empty label only, so the result of a sync in this session is not
  // replaced when the account is edited or the database reopened.
  if (account->lastSync.isValid() && m_status->text().isEmpty())
    m_status->setText(QCoreApplication::translate("SyncCommands", "Last synced %1")
                          .arg(QLocale().toString(account->lastSync.toLocalTime(), QLocale::ShortFormat)));
}

bool SyncCommands::syncNow() { return start(false); }

bool SyncCommands::periodicSync() {
  // The user's typing comes first; the next tick tries again.
  if (running() || editing()) return false;
  return start(true);
}

// Returns true only once the runner has started. The busy display and the disabled actions come
// after that point, so an early return has nothing to undo.
bool SyncCommands::start(bool periodic) {
  TQuorinBRDataModule* data = m_host.dataModule();
  if (running() || !data || !data->ZConnectionMain->Connected()) return false;
  db::Connection& connection = *data->ZConnectionMain;
  const std::optional<carddav::SyncAccount> account = carddav::readSyncAccount(connection);
  if (!account) {
    // The timer stays silent here; a box is for a user who asked.
    if (periodic) return false;
    m_host.showMessage(QCoreApplication::translate(
        "SyncCommands", "No sync account is set up yet. Set it up under File → Sync → Account…."));
    return false;
  }
  // The timer does not come here with an open edit, since periodicSync() has already turned it
  // away.
  if (!periodic && editing()) {
    // Posted as leaving the row would post it: the sync starts from what the
    // user sees.
    try {
      // Posting can fail, for instance on a value the database refuses. The sync is then given up
      // and the user is told why.
      data->ZQuery1->CheckBrowseMode();
    } catch (const db::DatabaseError& e) {
      m_host.showMessage(
          QCoreApplication::translate(
              "SyncCommands", "The sync did not start: the row being edited could not be saved.\n\n%1")
              .arg(e.message()));
      return false;
    }
  }
  QString password;
  try {
    password = carddav::syncPassword(*account);
  } catch (const carddav::SyncError& e) {
    if (periodic)
      m_status->setText(QCoreApplication::translate("SyncCommands", "Not synced: no password"));
    else
      m_host.showMessage(e.message());
    return false;
  }
  // Set before the runner starts, because succeeded() and failed() read it to choose between the
  // status line and a box.
  m_periodic = periodic;
  if (!m_runner->start(connection, password)) return false;
  showBusy(true);
  if (m_conflictDialog) m_conflictDialog->setChoicesEnabled(false);
  updateActions();
  return true;
}

// Safe to repeat: a second true keeps the bar that is there, and a second false finds nothing to
// remove.
void SyncCommands::showBusy(bool busy) {
  // Made for each sync and gone after it: the bar is as high as the
  // designed window left it whenever no sync runs.
  if (busy && !m_progress) {
    m_progress = new QProgressBar(m_host.statusBar());
    m_progress->setObjectName(u"SyncProgress"_s);
    m_progress->setMaximumWidth(240);
    m_progress->setTextVisible(true);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, until showProgress() gets
    // a total.
    m_progress->setRange(0, 0);
    m_progress->setFormat(QCoreApplication::translate("SyncCommands", "Syncing…"));
    m_cancel = new QToolButton(m_host.statusBar());
    m_cancel->setObjectName(u"SyncCancelButton"_s);
    m_cancel->setText(QCoreApplication::translate("SyncCommands", "Cancel sync"));
    connect(m_cancel, &QToolButton::clicked, this, &SyncCommands::cancel);
    m_host.statusBar()->addPermanentWidget(m_progress);
    m_host.statusBar()->addPermanentWidget(m_cancel);
  } else if (!busy && m_progress) {
    // removeWidget() only hides a widget and takes it out of the bar, so both are deleted here.
    // The pointers are cleared because showProgress(), cancel() and the next showBusy() test them.
    m_host.statusBar()->removeWidget(m_progress);
    m_host.statusBar()->removeWidget(m_cancel);
    delete m_progress;
    delete m_cancel;
    m_progress = nullptr;
    m_cancel = nullptr;
  }
}

// A report that comes when no bar is shown is dropped. A total of 0 means the amount is unknown
// and brings back the moving bar.
void SyncCommands::showProgress(const QString& what, int done, int total) {
  if (!m_progress) return;
  if (total > 0) {
    m_progress->setRange(0, total);
    // QProgressBar ignores a value outside its range, so 130 of 120 is shown as 120, a full bar,
    // instead of leaving the old value.
    m_progress->setValue(std::min(done, total));
  } else {
    m_progress->setRange(0, 0);
  }
  // A disabled button means cancel() was called, and its "Cancelling…" must not be overwritten by
  // late reports. Qt replaces %p with the percentage: 30 of 120 shows 25%.
  if (m_cancel->isEnabled()) m_progress->setFormat(total > 0 ? what + u" %p%"_s : what);
  m_progress->setToolTip(what);
}

void SyncCommands::ended() {
  showBusy(false);
  if (m_conflictDialog) m_conflictDialog->setChoicesEnabled(true);
  updateActions();
}

// Received and sent are named even when 0, deletions and conflicts only when there are some: 3
// received, 1 sent, 0 deleted and 2 conflicts reads "3 received, 1 sent, 2 conflict(s)".
void SyncCommands::succeeded(const carddav::SyncReport& report) {
  ended();
  QStringList parts{QCoreApplication::translate("SyncCommands", "%1 received").arg(report.received),
                    QCoreApplication::translate("SyncCommands", "%1 sent").arg(report.sent)};
  if (report.deleted > 0)
    parts << QCoreApplication::translate("SyncCommands", "%1 deleted").arg(report.deleted);
  if (report.conflicts > 0)
    parts << QCoreApplication::translate("SyncCommands", "%n conflict(s)", nullptr, report.conflicts);
  QString line =
      QCoreApplication::translate("SyncCommands", "Synced %1 — %2").arg(shortTime(), parts.join(u", "_s));
  if (report.conflicts > 0 && m_periodic)
    line += QCoreApplication::translate("SyncCommands", " (see File → Sync → Conflicts…)");
  m_status->setText(line);
  m_status->setToolTip(report.summary());
  // A sync that only sent changes leaves the grids as they are, with no rows read again.
  if (!report.changedAddresses.isEmpty() || report.received > 0 || report.deleted > 0) refreshGrids();
  // A conflict list that is already open is reloaded even when this sync found none.
  if (report.conflicts > 0 && !m_periodic)
    showConflicts();
  else if (m_conflictDialog)
    m_conflictDialog->reload();
  emit syncEnded();
}

// Each kind sets its own status text, and those that go on past the switch also prepare the longer
// text for the box.
void SyncCommands::failed(carddav::SyncError::Kind kind, const QString& message, const QString& fingerprint) {
  using Kind = carddav::SyncError::Kind;
  ended();
  m_status->setToolTip(message);
  QString text;
  switch (kind) {
    case Kind::Cancelled:
      m_status->setText(
          QCoreApplication::translate("SyncCommands", "Sync cancelled %1; your changes go with the next sync")
              .arg(shortTime()));
      // Returns before the box: a cancelled sync needs no explanation, but listeners still hear
      // that it ended.
      emit syncEnded();
      return;
    case Kind::Offline:
      m_status->setText(
          QCoreApplication::translate("SyncCommands", "Offline %1; your changes go with the next sync")
              .arg(shortTime()));
      text = QCoreApplication::translate(
                 "SyncCommands",
                 "The sync did not finish: the server cannot be reached; your changes stay and go with "
                 "the next sync.\n\n%1")
                 .arg(message);
      break;
    case Kind::Login:
      m_status->setText(
          QCoreApplication::translate("SyncCommands", "Not synced %1: the server refused the login")
              .arg(shortTime()));
      text = QCoreApplication::translate(
                 "SyncCommands",
                 "The sync did not finish: the server refused the user name or password. Check them "
                 "under File → Sync → Account….\n\n%1")
                 .arg(message);
      break;
    case Kind::Certificate:
      m_status->setText(QCoreApplication::translate("SyncCommands",
                                                    "Not synced %1: the server's certificate is not trusted")
                            .arg(shortTime()));
      text = QCoreApplication::translate(
                 "SyncCommands",
                 "The sync did not finish: the server showed a certificate that is not trusted "
                 "(SHA-256 %1). If your server has a new certificate, accept it under File → Sync → "
                 "Account….\n\n%2")
                 .arg(fingerprint, message);
      break;
    default: {
      // The status line is all a sync of the timer says: the start of the
      // reason, all of it in the tooltip.
      const QString reason = message.section(u'\n', 0, 0);
      // A first line of up to 100 characters is shown whole; a longer one is cut to 100 and gets
      // an ellipsis.
      m_status->setText(QCoreApplication::translate("SyncCommands", "Not synced %1: %2")
                            .arg(shortTime(), reason.size() > 100 ? reason.left(100) + u'…' : reason));
      text =
          QCoreApplication::translate(
              "SyncCommands", "The sync did not finish; your changes stay and go with the next sync.\n\n%1")
              .arg(message);
      break;
    }
  }
  // A sync of the timer never interrupts with a box; the status line says it.
  if (!m_periodic) m_host.showMessage(text);
  emit syncEnded();
}

void SyncCommands::refreshGrids() {
  TQuorinBRDataModule* data = m_host.dataModule();
  // With the query closed there are no rows to read again, so a refresh held back earlier is
  // dropped as well.
  if (!data || !data->ZQuery1->Active()) {
    m_refreshPending = false;
    return;
  }
  // What the user is typing is theirs; the rows are read again once it is
  // posted or dropped.
  if (editing() || data->ZQuery1->Busy()) {
    // The stateChanged handler from the constructor looks at this flag and calls back here.
    // Several requests during one edit become a single refresh.
    m_refreshPending = true;
    return;
  }
  // Cleared before the refresh, so that a state change during it does not queue another one.
  m_refreshPending = false;
  // The contacts of the row landed on are read again with it.
  widgets::RunGuarded(m_host.widget(), [&] { data->ZQuery1->Refresh(); });
}

bool SyncCommands::editAccount() {
  TQuorinBRDataModule* data = m_host.dataModule();
  if (!data || !data->ZConnectionMain->Connected() || running()) return false;
  SyncAccountDialog dialog(*data->ZConnectionMain, m_host.widget());
  if (dialog.exec() != QDialog::Accepted || !dialog.saved()) return false;
  // The interval may have changed, so the timer takes it over at once.
  readSchedule();
  m_host.statusBar()->showMessage(
      dialog.keyringNote().isEmpty()
          ? QCoreApplication::translate("SyncCommands", "The sync account is saved.")
          : dialog.keyringNote(),
      8000);
  return true;
}

SyncConflictDialog* SyncCommands::showConflicts() {
  TQuorinBRDataModule* data = m_host.dataModule();
  if (!data || !data->ZConnectionMain->Connected()) return nullptr;
  if (!m_conflictDialog) {
    // The constructor loads the list itself; only a dialog that is already open needs the reload
    // below.
    m_conflictDialog = new SyncConflictDialog(*data->ZConnectionMain, m_host.widget());
    // Closing deletes the dialog, and the QPointer then turns null, so the next call builds a new
    // one.
    m_conflictDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_conflictDialog, &SyncConflictDialog::addressChanged, this, [this] { refreshGrids(); });
  } else {
    m_conflictDialog->reload();
  }
  m_conflictDialog->setChoicesEnabled(!running());
  m_conflictDialog->show();
  m_conflictDialog->raise();
  m_conflictDialog->activateWindow();
  return m_conflictDialog;
}

// The window owns the returned object; the caller must not delete it.
SyncCommands* installSyncCommands(FeatureHost& host) { return new SyncCommands(host); }
