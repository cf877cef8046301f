/*
 * Lists upcoming birthdays and reports the address the user picks. The constructor leaves the list
 * empty; setBirthdays fills it and may be called again, as it clears the old rows first. Each row
 * carries its address key as data in column 0, and activating the row sends that key with
 * addressChosen.
 */
#include "app/birthdaysdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

BirthdaysDialog::BirthdaysDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BirthdaysDialog"));
  setWindowTitle(tr("Birthdays"));
  setAccessibleName(windowTitle());
  auto* layout = new QVBoxLayout(this);
  m_summary = new QLabel(this);
  m_summary->setObjectName(QStringLiteral("BirthdaysSummary"));
  layout->addWidget(m_summary);
  m_list = new QTreeWidget(this);
  m_list->setObjectName(QStringLiteral("BirthdaysList"));
  m_list->setAccessibleName(tr("Birthdays in the next 30 days"));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setHeaderLabels({tr("Date"), tr("In"), tr("Name"), tr("Age")});
  m_list->header()->setStretchLastSection(false);
  m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  layout->addWidget(m_list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item) emit addressChosen(item->data(0, Qt::UserRole).toLongLong());
  });
  resize(fontMetrics().averageCharWidth() * 70, fontMetrics().height() * 20);
}

// Rows keep the order of `birthdays`. The 30 days stand only in the texts and nothing is filtered
// here, so the caller must pass a list for that span.
void BirthdaysDialog::setBirthdays(const QList<data::UpcomingBirthday>& birthdays, const QDate& today) {
  m_list->clear();
  const QLocale locale;
  for (const data::UpcomingBirthday& b : birthdays) {
    auto* item = new QTreeWidgetItem(m_list);
    // Counted from the `today` passed in, not from the clock: from 30 December to 2 January gives
    // 3.
    const qint64 days = today.daysTo(b.next);
    item->setText(
        0, locale.toString(b.next, QStringLiteral("ddd ")) + locale.toString(b.next, QLocale::ShortFormat));
    item->setText(1, days == 0   ? tr("today")
                     : days == 1 ? tr("tomorrow")
                                 : tr("%n day(s)", nullptr, int(days)));
    item->setText(2, b.name);
    // An age of 0 or less leaves the cell blank.
    item->setText(3, b.age > 0 ? QString::number(b.age) : QString());
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, Qt::UserRole, b.adressId);
  }
  // Done after the rows exist, so the widths fit them; column 2 is left out because it stretches.
  for (int c : {0, 1, 3}) m_list->resizeColumnToContents(c);
  m_summary->setText(birthdays.isEmpty()
                         ? tr("No birthdays in the next 30 days.")
                         : tr("%n birthday(s) in the next 30 days:", nullptr, int(birthdays.size())));
  if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
}
