#pragma once

#include <QDate>
#include <QDialog>

#include "data/addressextras.h"

class QLabel;
class QTreeWidget;

// The addresses whose birthday comes within the next days, soonest first. A
// double-click (or Return) on one asks to go to that address.
class BirthdaysDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BirthdaysDialog(QWidget* parent = nullptr);

  // Shows `birthdays`, as upcomingBirthdays() gives them for `today`.
  void setBirthdays(const QList<data::UpcomingBirthday>& birthdays, const QDate& today);
  QTreeWidget* list() const { return m_list; }

 signals:
  void addressChosen(qint64 adressId);

 private:
  QTreeWidget* m_list = nullptr;
  QLabel* m_summary = nullptr;
};
