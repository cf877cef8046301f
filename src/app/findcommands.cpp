#include "app/findcommands.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimer>

#include "data/addressextras.h"
#include "data/addressfilter.h"
#include "db/backgroundcount.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "widgets/exceptionrelay.h"
#include "app/featurehost.h"
#include "widgets/findbar.h"
#include "widgets/gridsorter.h"
#include "db/offthreadrunner.h"
#include "data/phoneindex.h"
#include "data/quorinbrmaindata.h"

namespace {

// The order for a grid's field; empty for key order or a field not in the dataset.
QString orderFor(const db::Query& query, const QString& field, Qt::SortOrder order) {
  const db::Field* f = field.isEmpty() ? nullptr : query.FindField(field);
  if (!f) return {};
  return data::linguisticOrder(f->FieldName(), f->Kind() == db::FieldKind::String, order);
}

}  // namespace

FindCommands::FindCommands(FeatureHost& host) : AddressFind(host.widget()), m_host(host) {
  setObjectName(QStringLiteral("FindCommands"));
  db::Connection& connection = *host.dataModule()->ZConnectionMain;
  m_runner = new db::OffThreadRunner(connection, this);
  m_counter = new db::BackgroundCount(this);

  // The bar sits directly above the address grid; while shown, the grids'
  // panel grows by its height and the overview below gives the room.
  m_bar = new widgets::FindBar(host.gridPanel());
  auto* panelLayout = qobject_cast<QBoxLayout*>(host.gridPanel()->layout());
  if (panelLayout) panelLayout->insertWidget(panelLayout->indexOf(host.addressGrid()), m_bar);
  m_designHeight = host.gridPanel()->maximumHeight();

  m_find = host.editMenu()->addAction(tr("&Find…"), this, [this] { setBarShown(true); });
  m_find->setShortcut(QKeySequence::Find);
  QAction* next = host.editMenu()->addAction(tr("Find &Next"), this, [this] {
    widgets::RunGuarded(m_host.widget(), [this] { addresses().Next(); });
  });
  next->setShortcut(QKeySequence::FindNext);
  QAction* previous = host.editMenu()->addAction(tr("Find &Previous"), this, [this] {
    widgets::RunGuarded(m_host.widget(), [this] { addresses().Prior(); });
  });
  previous->setShortcut(QKeySequence::FindPrevious);
  QAction* showAll =
      host.viewMenu()->addAction(tr("&Show All Addresses"), this, [this] { m_bar->close(); });
  showAll->setToolTip(tr("Clears the search (Escape in the find bar)"));
  QAction* keyOrder = host.viewMenu()->addAction(tr("Sort in &Key Order"), this, [this] {
    m_addressSorter->sortBy(QString(), Qt::AscendingOrder);
    m_contactSorter->sortBy(QString(), Qt::AscendingOrder);
  });
  keyOrder->setToolTip(tr("Shows both grids in the order the addresses and contacts were entered"));

  connect(m_bar, &widgets::FindBar::searchRequested, this,
          [this](const QString& text, bool contains) { search(text, contains); });
  connect(m_bar, &widgets::FindBar::findNextRequested, next, &QAction::trigger);
  connect(m_bar, &widgets::FindBar::findPreviousRequested, previous, &QAction::trigger);
  connect(m_bar, &widgets::FindBar::closed, this, [this] {
    setBarShown(false);
    m_host.addressGrid()->setFocus();
  });

  m_addressSorter =
      new widgets::GridSorter(host.addressGrid(), [this](const QString& field, Qt::SortOrder order) {
        m_addressOrder = orderFor(addresses(), field, order);
        // The address the user looks at stays current in its new place.
        reload(true);
      });
  m_contactSorter = new widgets::GridSorter(
      host.contactGrid(),
      [this](const QString& field, Qt::SortOrder order) { applyContactOrder(field, order); });
  // The saved orders apply from the first open on.
  m_addressSorter->restore();
  m_contactSorter->restore();
  m_addressOrder = orderFor(addresses(), m_addressSorter->sortField(), m_addressSorter->sortOrder());
  addresses().setOrder(m_addressOrder);
  contacts().setOrder(orderFor(contacts(), m_contactSorter->sortField(), m_contactSorter->sortOrder()));

  addresses().setRefreshRunner([this](const std::function<void()>& work) { m_runner->run(work); });
  // While a slow search runs, the grid keeps showing the rows it replaces to
  // scroll through, and the find bar stays for typing and Escape; the
  // navigator waits for the new rows.
  auto* busyLater = new QTimer(this);
  busyLater->setSingleShot(true);
  busyLater->setInterval(150);
  connect(busyLater, &QTimer::timeout, this, [this] {
    m_bar->setSearching(true);
    m_host.addressNavigator()->setEnabled(false);
  });
  connect(m_runner, &db::OffThreadRunner::started, busyLater, qOverload<>(&QTimer::start));
  connect(m_runner, &db::OffThreadRunner::finished, this, [this, busyLater] {
    busyLater->stop();
    m_bar->setSearching(false);
    m_host.addressNavigator()->setEnabled(true);
  });

  m_record = new QLabel(host.widget());
  m_record->setObjectName(QStringLiteral("RecordLabel"));
  host.statusBar()->addPermanentWidget(m_record);
  db::DataSource* source = host.dataModule()->DataSource1;
  connect(source, &db::DataSource::dataSetChanged, this, &FindCommands::recount);
  connect(source, &db::DataSource::currentChanged, this, &FindCommands::showRecord);
  connect(source, &db::DataSource::stateChanged, this, &FindCommands::showRecord);
  connect(&addresses(), &db::Query::rowsInserted, this, &FindCommands::recount);
  connect(&addresses(), &db::Query::rowsRemoved, this, &FindCommands::recount);
  connect(&addresses(), &db::Query::rowsFetched, this, &FindCommands::showRecord);
  connect(m_counter, &db::BackgroundCount::counted, this, [this](qint64 rows) {
    m_total = rows;
    showRecord();
  });
  // The contact a found address was found by becomes the contact grid's
  // current row, once that address's contacts are read.
  connect(host.dataModule()->DataSource2, &db::DataSource::dataSetChanged, this, [this] {
    QMetaObject::invokeMethod(this, &FindCommands::markMatchingContact, Qt::QueuedConnection);
  });
}

void FindCommands::markMatchingContact() {
  if (m_text.isEmpty() || m_reloading) return;
  db::Query& c = contacts();
  const db::Query& a = addresses();
  if (!c.Active() || c.Busy() || c.State() != db::DataSetState::dsBrowse || !a.Active() || a.Busy() ||
      a.CurrentRow() < 0)
    return;
  const db::Field* content = c.FindField(QStringLiteral("CONTENT1"));
  const db::Field* country = a.FindField(QStringLiteral("COUNTRY"));
  if (!content) return;
  const QString where = country ? a.fieldValue(country->Index()).toString() : QString();
  const auto mode = m_contains ? data::MatchMode::Contains : data::MatchMode::StartsWith;
  // A number says more than a word, which may be the person's name in an
  // e-mail address too.
  int best = -1;
  int bestMatch = 0;
  for (int row = 0; row < c.RowCount() && bestMatch < 2; ++row) {
    const int match =
        data::contactMatch(c.FieldValueAt(row, content->Index()).toString(), where, m_text, mode);
    if (match > bestMatch) {
      best = row;
      bestMatch = match;
    }
  }
  if (best >= 0 && best != c.CurrentRow())
    widgets::RunGuarded(m_host.widget(), [&c, best] { c.MoveTo(best); });
}

FindCommands::~FindCommands() {
  // The window is gone by now (its children go last), and the data module may
  // be gone too.
  if (QuorinBRDataModule) QuorinBRDataModule->ZQuery1->setRefreshRunner({});
}

db::Query& FindCommands::addresses() const { return *m_host.dataModule()->ZQuery1; }

db::Query& FindCommands::contacts() const { return *m_host.dataModule()->ZQuery2; }

std::optional<QList<qint64>> FindCommands::foundAddresses() {
  if (m_text.isEmpty() && m_group.isEmpty()) return std::nullopt;
  db::Query& q = addresses();
  if (q.Busy() || m_runner->running())
    throw std::runtime_error(
        tr("The search is still running. Export again when it has found everything.").toStdString());
  QList<qint64> ids;
  const db::Field* key = q.FindField(QStringLiteral("ADRESSID"));
  if (!q.Active() || !key) return ids;
  // The grid reads found rows as it scrolls; the export takes all of them.
  q.RecordCount();
  for (int row = 0; row < q.RowCount(); ++row) {
    if (q.IsInsertRow(row)) continue;
    const QVariant v = q.FieldValueAt(row, key->Index());
    if (!v.isNull()) ids << v.toLongLong();
  }
  return ids;
}

void FindCommands::setBarShown(bool shown) {
  // With large lists the panel already takes the window's height and the
  // bar takes its room from the address grid.
  QFrame* panel = m_host.gridPanel();
  const bool designedHeight = panel->maximumHeight() < QWIDGETSIZE_MAX;
  if (shown) {
    if (designedHeight) panel->setFixedHeight(m_designHeight + m_bar->sizeHint().height());
    m_bar->open();
  } else {
    m_bar->hide();
    if (designedHeight) panel->setFixedHeight(m_designHeight);
  }
}

void FindCommands::search(const QString& text, bool contains) {
  const QString value = text.trimmed();
  if (value == m_text && (contains == m_contains || value.isEmpty())) return;
  // Back to every address: the current one stays current where it exists.
  const bool clearing = value.isEmpty();
  m_text = value;
  m_contains = contains;
  reload(clearing);
}

void FindCommands::setGroup(const QString& group) {
  if (group == m_group) return;
  m_group = group;
  reload(true);
}

void FindCommands::reload(bool keepPlace) {
  m_reloadWanted = true;
  m_keepPlace = keepPlace;
  // The address to come back to: a search cancelled half-way leaves none
  // current.
  if (!addresses().Busy() && addresses().Active() && addresses().CurrentRow() >= 0)
    m_place = addresses().GetBookmark();
  if (m_runner->running()) {
    // The running search gives way; the loop below starts this one.
    m_runner->cancel();
    return;
  }
  if (m_reloading) return;
  const QScopedValueRollback reloading(m_reloading, true);
  widgets::RunGuarded(m_host.widget(), [this] {
    while (m_reloadWanted) {
      m_reloadWanted = false;
      const bool keepPlace = m_keepPlace;
      const data::AddressFilter filter =
          data::addressFilter(m_text, m_contains ? data::MatchMode::Contains : data::MatchMode::StartsWith,
                              m_addressOrder.isEmpty() ? data::FoundOrder::ByMatch : data::FoundOrder::Chosen,
                              *m_host.dataModule()->ZConnectionMain);
      db::Query& q = addresses();
      data::applyAddressFilter(q, filter);
      data::applyGroupFilter(q, m_group);
      q.setOrder(m_addressOrder);
      if (!q.Active()) break;
      q.CheckBrowseMode();
      try {
        // Numbers are looked up among the digits of every phone contact,
        // which must include what was written since the last search; the
        // first time on a large database that takes a while.
        db::Connection& connection = *m_host.dataModule()->ZConnectionMain;
        if (data::searchesPhoneNumbers(m_text) && data::phoneIndexBehind(connection))
          m_runner->run([&connection] { data::catchUpPhoneIndex(connection); });
        if (keepPlace) {
          q.Refresh(m_place);
        } else {
          q.Requery();
        }
      } catch (const db::OperationCancelled&) {
        // Cancelled for the newer request the loop takes next.
        if (!m_reloadWanted) throw;
      }
    }
  });
  // The current address stays in sight, also when it came back far down.
  m_host.addressGrid()->scrollTo(m_host.addressGrid()->currentIndex());
  markMatchingContact();
  emit searchFinished();
}

void FindCommands::applyContactOrder(const QString& field, Qt::SortOrder order) {
  db::Query& q = contacts();
  q.setOrder(orderFor(q, field, order));
  if (q.Active() && !addresses().Busy()) {
    q.CheckBrowseMode();
    q.Refresh();
  }
}

void FindCommands::recount() {
  m_total = -1;
  db::Query& q = addresses();
  if (q.Active() && !q.Busy() && !q.CanFetchMore()) {
    // Every row is read: no need to ask the server.
    m_counter->cancel();
    m_total = q.RecordCount();
  } else if (q.Active() && !q.Busy()) {
    m_counter->start(*m_host.dataModule()->ZConnectionMain, q.FilteredSQL(), q.FilteredParams());
  } else {
    m_counter->cancel();
  }
  showRecord();
}

void FindCommands::showRecord() {
  const db::Query& q = addresses();
  QString text;
  if (!q.Active() || q.Busy()) {
    text.clear();
  } else if (q.RowCount() == 0) {
    text = m_text.isEmpty() && m_group.isEmpty() ? tr("No addresses") : tr("No matching address");
  } else {
    const QString total =
        m_total >= 0 ? QString::number(m_total) : tr("%1 or more").arg(std::max(q.RowCount(), q.RecNo()));
    text = tr("Record %1 of %2").arg(q.RecNo()).arg(total);
  }
  if (text == m_record->text()) return;
  m_record->setText(text);
  emit recordLabelChanged(text);
}

FindCommands* installFindCommands(FeatureHost& host) { return new FindCommands(host); }
