/*
 * Adds a Group submenu and a Birthdays entry to the View menu. The submenu is filled anew each
 * time it opens, from the groups in the database and the one set in AddressFind, and a choice goes
 * back to AddressFind. The birthdays dialog reports a chosen address by its key, and goToAddress()
 * moves the main query and the grid to it.
 */
#include "app/extrascommands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStatusBar>

#include "data/addressextras.h"
#include "app/birthdaysdialog.h"
#include "db/databaseerror.h"
#include "widgets/dbgrid.h"
#include "widgets/exceptionrelay.h"
#include "app/addressfind.h"
#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"

// A replaceable function, so the birthday list can be worked out for a date other than the current
// one.
std::function<QDate()> ExtrasCommands::Today = [] { return QDate::currentDate(); };

ExtrasCommands::ExtrasCommands(FeatureHost& host) : QObject(host.widget()), m_host(host) {
  setObjectName(QStringLiteral("ExtrasCommands"));
  QMenu* view = host.viewMenu();
  view->addSeparator();
  m_groupMenu = view->addMenu(tr("&Group"));
  m_groupMenu->setObjectName(QStringLiteral("GroupMenu"));
  m_groupActions = new QActionGroup(this);
  m_groupActions->setExclusive(true);
  connect(m_groupMenu, &QMenu::aboutToShow, this, &ExtrasCommands::fillGroupMenu);
  fillGroupMenu();
  QAction* birthdays = view->addAction(tr("&Birthdays…"), this, [this] { showBirthdays(); });
  birthdays->setObjectName(QStringLiteral("BirthdaysAction"));
}

void ExtrasCommands::fillGroupMenu() {
  QPointer<AddressFind> find = m_host.offered<AddressFind>();
  const QString current = find ? find->group() : QString();
  for (QAction* a : m_groupActions->actions()) {
    m_groupActions->removeAction(a);
    a->deleteLater();
  }
  m_groupMenu->clear();
  QStringList groups;
  TQuorinBRDataModule* data = m_host.dataModule();
  db::Connection* connection = data ? data->ZConnectionMain : nullptr;
  // Opening the menu never connects by itself; without a connection it offers just the entry for
  // all addresses and any group still set.
  if (connection && connection->Connected()) {
    widgets::RunGuarded(m_host.widget(), [&] {
      data::ConnectionSql sql(*connection);
      groups = data::allGroups(sql);
    });
  }
  // A group whose last member left stays chosen until another is chosen.
  if (!current.isEmpty() && !groups.contains(current)) groups.prepend(current);
  // An empty group stands for all addresses, so that entry is the checked one while no group is
  // set.
  auto add = [this, find, current](const QString& text, const QString& group) {
    QAction* a = m_groupMenu->addAction(text);
    a->setCheckable(true);
    a->setChecked(group == current);
    a->setData(group);
    m_groupActions->addAction(a);
    connect(a, &QAction::triggered, this, [this, find, group] {
      // The find is held by a QPointer and may have gone since the menu was filled.
      if (!find) return;
      widgets::RunGuarded(m_host.widget(), [&] { find->setGroup(group); });
      m_host.statusBar()->showMessage(
          group.isEmpty() ? tr("All addresses shown") : tr("Showing the group %1").arg(group), 5000);
    });
  };
  add(tr("&All addresses"), QString());
  m_groupMenu->addSeparator();
  // A single & would mark a shortcut key: "R&D" is shown through "R&&D", while the plain name is
  // passed on as the group.
  for (const QString& g : std::as_const(groups)) add(QString(g).replace(u'&', QStringLiteral("&&")), g);
  if (groups.isEmpty()) m_groupMenu->addAction(tr("(no groups yet)"))->setEnabled(false);
}

BirthdaysDialog* ExtrasCommands::showBirthdays() {
  if (!m_birthdays) {
    m_birthdays = new BirthdaysDialog(m_host.widget());
    // Closing deletes the dialog; one that is still open is filled again and brought to the front.
    m_birthdays->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_birthdays, &BirthdaysDialog::addressChosen, this, [this](qint64 id) {
      if (!goToAddress(id))
        m_host.statusBar()->showMessage(
            tr("The address is not in the list shown; show all addresses first."), 8000);
    });
  }
  widgets::RunGuarded(m_host.widget(), [&] {
    db::Connection* connection = m_host.dataModule()->ZConnectionMain;
    QList<data::UpcomingBirthday> found;
    // Without a connection the dialog is still shown, with an empty list.
    if (connection->Connected()) {
      data::ConnectionSql sql(*connection);
      found = data::upcomingBirthdays(sql, Today(), 30);
    }
    m_birthdays->setBirthdays(found, Today());
  });
  m_birthdays->show();
  m_birthdays->raise();
  m_birthdays->activateWindow();
  return m_birthdays;
}

// Returns false for a closed or busy query and for an address outside the rows shown.
bool ExtrasCommands::goToAddress(qint64 adressId) {
  db::Query& q = *m_host.dataModule()->ZQuery1;
  if (!q.Active() || q.Busy()) return false;
  // Stays false if settling the pending edit throws, since RunGuarded then leaves the lambda
  // before the move.
  bool found = false;
  widgets::RunGuarded(m_host.widget(), [&] {
    q.CheckBrowseMode();
    try {
      q.GotoBookmark({0, {QVariant::fromValue(adressId)}});
      found = true;
    } catch (const db::DatabaseError&) {
      // Not among the rows shown (a search or group hides it).
      found = false;
    }
  });
  if (found) {
    m_host.addressGrid()->scrollTo(m_host.addressGrid()->currentIndex());
    m_host.widget()->activateWindow();
  }
  return found;
}

// The host's widget is the parent and deletes the object; the caller must not.
ExtrasCommands* installExtrasCommands(FeatureHost& host) { return new ExtrasCommands(host); }
