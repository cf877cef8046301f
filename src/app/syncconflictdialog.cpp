/*
 * Lists the logged sync conflicts in a table and carries out the user's choice for each. reload()
 * is the centre: it reads the log into m_conflicts and rebuilds the rows, so that row numbers and
 * list positions agree, and it runs again after each choice. The buttons find their entry by id
 * and then call keepServers() or keepMine(), which change the database before they reload.
 * m_choicesEnabled blocks both while a sync runs, and it also applies to rows built during that
 * time.
 */
#include "app/syncconflictdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "widgets/exceptionrelay.h"

using namespace Qt::StringLiterals;

namespace {

// A note or a long list of contacts would make a row as high as the screen;
// the cell shows the start, the tooltip all of it.
constexpr qsizetype kShownCharacters = 300;

// A value of 450 characters is cut to 300 plus an ellipsis. Line breaks are replaced after the
// cut, each by three characters, so ten of them in the shown part make the text 321 long. The
// tooltip keeps the value unchanged.
QTableWidgetItem* valueItem(const QString& value) {
  QString shown = value;
  if (shown.size() > kShownCharacters) shown = shown.left(kShownCharacters) + u'…';
  shown.replace(u'\n', u" ⏎ "_s);
  auto* item = new QTableWidgetItem(shown);
  item->setToolTip(value);
  return item;
}

}  // namespace

// Keeps a reference to the connection, which must outlive the dialog.
SyncConflictDialog::SyncConflictDialog(db::Connection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setObjectName(u"SyncConflictDialog"_s);
  setWindowTitle(QCoreApplication::translate("SyncConflicts", "Sync conflicts"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QCoreApplication::translate("SyncConflicts",
                                  "These fields were changed both here and on the server since the last "
                                  "sync. The addresses hold the server's values now; nothing is lost "
                                  "until you choose. Keep yours, and the next sync sends them."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  m_table = new QTableWidget(this);
  m_table->setObjectName(u"ConflictTable"_s);
  m_table->setColumnCount(5);
  m_table->setHorizontalHeaderLabels({QCoreApplication::translate("SyncConflicts", "Address"),
                                      QCoreApplication::translate("SyncConflicts", "Field"),
                                      QCoreApplication::translate("SyncConflicts", "On the server"),
                                      QCoreApplication::translate("SyncConflicts", "Here"), QString()});
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->verticalHeader()->hide();
  // The two values share what room there is; the rest takes what it needs.
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_table->horizontalHeader()->setSectionResizeMode(ServerColumn, QHeaderView::Stretch);
  m_table->horizontalHeader()->setSectionResizeMode(LocalColumn, QHeaderView::Stretch);
  layout->addWidget(m_table, 1);
  m_summary = new QLabel(this);
  m_summary->setObjectName(u"ConflictSummary"_s);
  layout->addWidget(m_summary);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button has the reject role in Qt, so it arrives as rejected. Closing decides
  // nothing; entries without a choice stay in the log.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Comes after the table and the summary label are made, since it fills both.
  reload();
  resize(760, 320);
}

// Changes m_conflicts and the table together. References into the old list are invalid afterwards,
// so callers copy what they still need first.
void SyncConflictDialog::reload() {
  m_conflicts = carddav::loggedConflicts(m_connection);
  m_table->clearContents();
  m_table->setRowCount(int(m_conflicts.size()));
  for (int row = 0; row < m_conflicts.size(); ++row) {
    const carddav::LoggedConflict& c = m_conflicts[row];
    auto* address = new QTableWidgetItem(c.addressName);
    address->setToolTip(QCoreApplication::translate("SyncConflicts", "Found by the sync of %1")
                            .arg(QLocale().toString(c.loggedAt, QLocale::ShortFormat)));
    m_table->setItem(row, AddressColumn, address);
    m_table->setItem(row, FieldColumn, new QTableWidgetItem(c.conflict.field));
    m_table->setItem(row, ServerColumn, valueItem(c.conflict.server));
    m_table->setItem(row, LocalColumn, valueItem(c.conflict.local));
    auto* choice = new QWidget(m_table);
    auto* choiceLayout = new QHBoxLayout(choice);
    choiceLayout->setContentsMargins(2, 0, 2, 0);
    auto* servers = new QPushButton(QCoreApplication::translate("SyncConflicts", "Keep server's"), choice);
    servers->setObjectName(u"KeepServersButton"_s);
    auto* mine = new QPushButton(QCoreApplication::translate("SyncConflicts", "Keep mine"), choice);
    mine->setObjectName(u"KeepMineButton"_s);
    // New buttons take over the current state, because setChoicesEnabled() reaches only those that
    // exist when it is called.
    servers->setEnabled(m_choicesEnabled);
    mine->setEnabled(m_choicesEnabled);
    choiceLayout->addWidget(servers);
    choiceLayout->addWidget(mine);
    // The entry's id, not the row: the rows are read again after each choice.
    const qint64 id = c.id;
    // Looks the row up at the moment of the click. An id that is no longer listed gives -1, which
    // keepServers() and keepMine() turn away without writing.
    auto rowOf = [this, id] {
      for (int r = 0; r < m_conflicts.size(); ++r)
        if (m_conflicts[r].id == id) return r;
      return -1;
    };
    connect(servers, &QPushButton::clicked, this,
            [this, rowOf] { widgets::RunGuarded(this, [&] { keepServers(rowOf()); }); });
    connect(mine, &QPushButton::clicked, this,
            [this, rowOf] { widgets::RunGuarded(this, [&] { keepMine(rowOf()); }); });
    // The table takes ownership of the widget and deletes the one it replaces in that cell.
    m_table->setCellWidget(row, ChoiceColumn, choice);
  }
  m_table->resizeRowsToContents();
  m_summary->setText(
      m_conflicts.isEmpty()
          ? QCoreApplication::translate("SyncConflicts", "No conflicts are waiting.")
          : QCoreApplication::translate("SyncConflicts", "Conflicts waiting: %1").arg(m_conflicts.size()));
}

// The range check covers the -1 of a vanished entry. The flag is tested here too, since this
// method is public and can be called without a button.
void SyncConflictDialog::keepServers(int row) {
  if (row < 0 || row >= m_conflicts.size() || !m_choicesEnabled) return;
  // If this throws, the reload is skipped and the row stays on show.
  carddav::dismissConflict(m_connection, m_conflicts[row].id);
  reload();
}

void SyncConflictDialog::keepMine(int row) {
  if (row < 0 || row >= m_conflicts.size() || !m_choicesEnabled) return;
  // Copied before reload(), which replaces the list this row belongs to.
  const qint64 adressId = m_conflicts[row].adressId;
  carddav::keepLocalValue(m_connection, m_conflicts[row].id);
  reload();
  // Sent last, once the value is written and the table is up to date, because SyncCommands answers
  // it by refreshing the grids.
  emit addressChanged(adressId);
}

// Stores the state for rows built later and applies it to the buttons already in the table.
void SyncConflictDialog::setChoicesEnabled(bool enabled) {
  m_choicesEnabled = enabled;
  for (QPushButton* b : m_table->findChildren<QPushButton*>()) b->setEnabled(enabled);
}
