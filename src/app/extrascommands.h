#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <functional>

class BirthdaysDialog;
class QActionGroup;
class FeatureHost;
class QMenu;

// View → Group filters the address list to the members of one group, and
// View → Birthdays lists the birthdays of the coming days.
class ExtrasCommands : public QObject {
  Q_OBJECT

 public:
  explicit ExtrasCommands(FeatureHost& host);

  QMenu* groupMenu() const { return m_groupMenu; }
  // Opens (or raises) the birthdays list, filled for today.
  BirthdaysDialog* showBirthdays();
  // Makes the address current in the window's list; false when it is not there.
  bool goToAddress(qint64 adressId);

  // The day the birthdays are counted from; tests fix it.
  static std::function<QDate()> Today;

 private:
  void fillGroupMenu();

  FeatureHost& m_host;
  QMenu* m_groupMenu = nullptr;
  QActionGroup* m_groupActions = nullptr;
  QPointer<BirthdaysDialog> m_birthdays;
};

// Adds the group filter and the birthdays list to the main window.
ExtrasCommands* installExtrasCommands(FeatureHost& host);
