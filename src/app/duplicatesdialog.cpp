/*
 * Searches the database for probable duplicate addresses, lists them in pairs and has a chosen
 * pair merged in a second dialog. Showing the dialog schedules search(), which runs the finder
 * through the off-thread runner and stores the result in m_search; fill() turns that into rows,
 * and mergeSelected() goes from a row back to its pair. After a merge, merged() updates m_search
 * itself instead of searching again. Rows hold indexes into m_search.pairs, so each change to the
 * pairs has to be followed by fill().
 */
#include "app/duplicatesdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "app/mergeaddressesdialog.h"
#include "platform/messagesink.h"
#include "db/offthreadrunner.h"

using namespace Qt::StringLiterals;

namespace {

// The rules are bit flags, so a pair can match by several: SameName and SamePhone together give
// "Name, Phone".
QString rulesText(unsigned rules) {
  QStringList parts;
  if (rules & data::SameName) parts.append(DuplicatesDialog::tr("Name"));
  if (rules & data::SameEmail) parts.append(DuplicatesDialog::tr("E-mail"));
  if (rules & data::SamePhone) parts.append(DuplicatesDialog::tr("Phone"));
  return parts.join(u", "_s);
}

// Blank parts are left out and inner spaces collapsed: forename " Anna ", no middle name, surname
// "Berg" and city "Ulm" give "Anna Berg, Ulm". The company is used only when all three name parts
// are blank.
QString addressText(const data::DuplicateAddress& a) {
  QStringList name;
  for (const QString& part : {a.forename, a.middlename, a.surname}) {
    if (!part.simplified().isEmpty()) name.append(part.simplified());
  }
  QString text = name.join(u' ');
  if (text.isEmpty()) text = a.company.simplified();
  if (!a.city.simplified().isEmpty()) text += u", "_s + a.city.simplified();
  return text;
}

}  // namespace

DuplicatesDialog::DuplicatesDialog(db::Connection& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setWindowTitle(tr("Find Duplicates"));
  m_runner = new db::OffThreadRunner(connection, this);

  auto* layout = new QVBoxLayout(this);
  m_status = new QLabel(this);
  m_status->setWordWrap(true);
  layout->addWidget(m_status);

  m_list = new QTreeWidget(this);
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setHeaderLabels({tr("Same"), tr("Address"), tr("Probably the same as")});
  m_list->setAccessibleName(tr("Probable duplicates"));
  // The two addresses share what the rules leave.
  m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  layout->addWidget(m_list, 1);

  auto* buttons = new QDialogButtonBox(this);
  m_merge = buttons->addButton(tr("&Merge..."), QDialogButtonBox::ActionRole);
  m_searchAgain = buttons->addButton(tr("&Search Again"), QDialogButtonBox::ActionRole);
  m_cancel = buttons->addButton(tr("Stop &Search"), QDialogButtonBox::ActionRole);
  m_close = buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  m_merge->setEnabled(false);
  m_cancel->setVisible(false);

  connect(m_merge, &QPushButton::clicked, this, &DuplicatesDialog::mergeSelected);
  connect(m_searchAgain, &QPushButton::clicked, this, &DuplicatesDialog::search);
  // Goes straight to the runner. The stopped run ends in search() as OperationCancelled, which
  // restores the buttons.
  connect(m_cancel, &QPushButton::clicked, m_runner, &db::OffThreadRunner::cancel);
  connect(m_close, &QPushButton::clicked, this, &DuplicatesDialog::reject);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this,
          [this] { m_merge->setEnabled(!searching() && !m_list->selectedItems().isEmpty()); });
  connect(m_list, &QTreeWidget::itemActivated, this, [this] { mergeSelected(); });
  resize(760, 440);
}

DuplicatesDialog::~DuplicatesDialog() = default;

bool DuplicatesDialog::searching() const { return m_runner->running(); }

void DuplicatesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; only the first time starts a search by itself.
  if (m_searched) return;
  m_searched = true;
  // Once shown, so the user sees the dialog while the search runs.
  QTimer::singleShot(0, this, &DuplicatesDialog::search);
}

// Called in pairs around a run. The list is disabled too, so no row can be activated while its
// pairs are about to be replaced.
void DuplicatesDialog::setSearching(bool on) {
  m_cancel->setVisible(on);
  m_searchAgain->setEnabled(!on);
  m_merge->setEnabled(!on && !m_list->selectedItems().isEmpty());
  m_list->setEnabled(!on);
  if (on) m_status->setText(tr("Looking for addresses that probably are one person..."));
}

void DuplicatesDialog::search() {
  // The window keeps handling events during the run, so a second call can arrive before the first
  // has returned.
  if (searching()) return;
  setSearching(true);
  // Filled on the other thread through a reference, which is valid because run() returns only
  // after the work has ended. m_search keeps the old result until then, in step with the rows on
  // display.
  data::DuplicateSearch found;
  QString failure;
  try {
    m_runner->run([this, &found] { found = data::DuplicateFinder(m_connection).find(); });
  } catch (const db::OperationCancelled&) {
    failure = tr("The search was stopped. Nothing is listed.");
  } catch (const db::DatabaseError& e) {
    failure = e.message();
  }
  setSearching(false);
  // reject() was called during the search and left the closing to this point. The base class is
  // called directly, and the result is dropped.
  if (m_closeWhenDone) {
    QDialog::reject();
    return;
  }
  if (!failure.isEmpty()) {
    // Old pairs are cleared, so the list agrees with the message. fill() writes a status of its
    // own, hence the failure text comes after it.
    m_search = {};
    fill();
    m_status->setText(failure);
    return;
  }
  m_search = std::move(found);
  fill();
}

void DuplicatesDialog::fill() {
  m_list->clear();
  for (qsizetype i = 0; i < m_search.pairs.size(); ++i) {
    const data::DuplicatePair& pair = m_search.pairs[i];
    auto* item =
        new QTreeWidgetItem(m_list, {rulesText(pair.rules), addressText(m_search.addresses[pair.first]),
                                     addressText(m_search.addresses[pair.second])});
    // The index leads mergeSelected() back to the pair; the visible texts would not identify it.
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(i));
  }
  if (m_search.pairs.isEmpty()) {
    m_status->setText(tr("No probable duplicates found."));
  } else if (m_search.limited) {
    m_status->setText(tr("Listing the %1 likeliest pairs; there may be more. Merge these and search again "
                         "to find the rest.")
                          .arg(QLocale().toString(m_search.pairs.size())));
  } else {
    m_status->setText(tr("Pairs of addresses that probably are one person, likeliest first: %1.")
                          .arg(QLocale().toString(m_search.pairs.size())));
  }
  // Selecting the first row lets the user merge pair after pair without choosing a row each time.
  if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
}

void DuplicatesDialog::mergeSelected() {
  // Activating a row calls this without going through the Merge button, so the button's disabled
  // state is not enough.
  if (searching() || m_mergeView) return;
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return;
  const qsizetype index = selected.first()->data(0, Qt::UserRole).toLongLong();
  const data::DuplicatePair pair = m_search.pairs.value(index);
  try {
    // If the constructor throws, m_mergeView stays null and another pair can be opened.
    m_mergeView = new MergeAddressesDialog(m_connection, m_search.addresses[pair.first],
                                           m_search.addresses[pair.second], this);
  } catch (const db::DatabaseError& e) {
    // One of the two is gone.
    platform::ShowMessage(e.message());
    return;
  }
  m_mergeView->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_mergeView, &QDialog::finished, this, [this](int outcome) {
    MergeAddressesDialog* view = m_mergeView;
    // Cleared first, so mergeSelected() works again whatever the outcome. When the user merely
    // cancels, the status text stays as it is.
    m_mergeView = nullptr;
    if (outcome == QDialog::Accepted) {
      merged(*view);
    } else if (!view->failure().isEmpty()) {
      m_status->setText(tr("Nothing was merged. Search again to list the addresses as they are now."));
    }
  });
  m_mergeView->open();
}

// Brings the stored result up to date without a new search. If 7 is merged into 3, the pairs (3,7)
// and (7,9) go and (3,5) stays.
void DuplicatesDialog::merged(const MergeAddressesDialog& view) {
  const qint64 kept = view.keptId();
  const qint64 dropped = view.droppedId();
  // The pairs of the deleted address are gone; the kept one stays listed as
  // the merge wrote it, so its other pairs can be merged too.
  m_search.pairs.removeIf(
      [dropped](const data::DuplicatePair& p) { return p.first == dropped || p.second == dropped; });
  m_search.addresses.remove(dropped);
  data::DuplicateAddress& stays = m_search.addresses[kept];
  const QVariantList values = view.chosenValues();
  // The chosen values stand in the order of mergeColumns(). A column not found there gives index
  // -1, for which value() returns an empty text.
  auto valueOf = [&values](const QString& column) {
    return values.value(data::mergeColumns().indexOf(column)).toString();
  };
  stays.forename = valueOf(u"FORENAME"_s);
  stays.middlename = valueOf(u"MIDDLENAME"_s);
  stays.surname = valueOf(u"SURNAME"_s);
  stays.company = valueOf(u"COMPANY"_s);
  stays.city = valueOf(u"CITY"_s);
  // The next merge of this address is handed the version this merge produced, not the one the
  // search had read.
  stays.version = view.result().keptVersion;
  fill();
  // Put in front of the text fill() has just set, for example "Merged. No probable duplicates
  // found."
  m_status->setText(tr("Merged. %1").arg(m_status->text()));
  if (onMerged) onMerged(kept);
}

// The Close button and the Esc key both end here. Closing at once would destroy the dialog while
// search() is still waiting in it, so a running search is cancelled first.
void DuplicatesDialog::reject() {
  if (searching()) {
    // The search is stopped at the server; the dialog closes once it has.
    m_closeWhenDone = true;
    m_runner->cancel();
    return;
  }
  QDialog::reject();
}
