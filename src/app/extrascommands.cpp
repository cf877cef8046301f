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
#include "app/findcommands.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"

std::function<QDate()> ExtrasCommands::Today = [] { return QDate::currentDate(); };

ExtrasCommands::ExtrasCommands(TBVFormMain& window) : QObject(&window), m_window(window) {
  setObjectName(QStringLiteral("ExtrasCommands"));
  QMenu* view = window.viewMenu();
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
  auto* find = m_window.findChild<FindCommands*>();
  const QString current = find ? find->group() : QString();
  for (QAction* a : m_groupActions->actions()) {
    m_groupActions->removeAction(a);
    a->deleteLater();
  }
  m_groupMenu->clear();
  QStringList groups;
  db::Connection* connection = QuorinBRDataModule ? QuorinBRDataModule->ZConnectionMain : nullptr;
  if (connection && connection->Connected()) {
    widgets::RunGuarded(&m_window, [&] {
      data::ConnectionSql sql(*connection);
      groups = data::allGroups(sql);
    });
  }
  // A group whose last member left stays chosen until another is chosen.
  if (!current.isEmpty() && !groups.contains(current)) groups.prepend(current);
  auto add = [this, find, current](const QString& text, const QString& group) {
    QAction* a = m_groupMenu->addAction(text);
    a->setCheckable(true);
    a->setChecked(group == current);
    a->setData(group);
    m_groupActions->addAction(a);
    connect(a, &QAction::triggered, this, [this, find, group] {
      if (!find) return;
      widgets::RunGuarded(&m_window, [&] { find->setGroup(group); });
      m_window.statusBar()->showMessage(
          group.isEmpty() ? tr("All addresses shown") : tr("Showing the group %1").arg(group), 5000);
    });
  };
  add(tr("&All addresses"), QString());
  m_groupMenu->addSeparator();
  for (const QString& g : std::as_const(groups)) add(QString(g).replace(u'&', QStringLiteral("&&")), g);
  if (groups.isEmpty()) m_groupMenu->addAction(tr("(no groups yet)"))->setEnabled(false);
}

BirthdaysDialog* ExtrasCommands::showBirthdays() {
  if (!m_birthdays) {
    m_birthdays = new BirthdaysDialog(&m_window);
    m_birthdays->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_birthdays, &BirthdaysDialog::addressChosen, this, [this](qint64 id) {
      if (!goToAddress(id))
        m_window.statusBar()->showMessage(
            tr("The address is not in the list shown; show all addresses first."), 8000);
    });
  }
  widgets::RunGuarded(&m_window, [&] {
    db::Connection* connection = QuorinBRDataModule->ZConnectionMain;
    QList<data::UpcomingBirthday> found;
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

bool ExtrasCommands::goToAddress(qint64 adressId) {
  db::Query& q = *QuorinBRDataModule->ZQuery1;
  if (!q.Active() || q.Busy()) return false;
  bool found = false;
  widgets::RunGuarded(&m_window, [&] {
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
    m_window.DBGrid1->scrollTo(m_window.DBGrid1->currentIndex());
    m_window.activateWindow();
  }
  return found;
}

ExtrasCommands* installExtrasCommands(TBVFormMain& window) { return new ExtrasCommands(window); }
