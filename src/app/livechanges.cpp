#include "app/livechanges.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>

#include "app/featurehost.h"
#include "data/quorinbrmaindata.h"
#include "data/schemaupgrade.h"
#include "db/databaseerror.h"
#include "db/eventlistener.h"

namespace {

bool browsing(const db::Query* q) { return q && q->State() == db::DataSetState::dsBrowse && !q->Busy(); }

}  // namespace

LiveChanges::LiveChanges(FeatureHost& host) : QObject(host.widget()), m_host(host) {
  setObjectName(QStringLiteral("LiveChanges"));
  m_timer = new QTimer(this);
  m_timer->setSingleShot(true);
  m_timer->setInterval(kIntervalMs);
  connect(m_timer, &QTimer::timeout, this, &LiveChanges::rereadWhenIdle);

  TQuorinBRDataModule* data = host.dataModule();
  if (!data) return;
  m_listener = new db::EventListener(
      data->ZConnectionMain,
      {QString::fromLatin1(data::addressesChangedEvent), QString::fromLatin1(data::contactsChangedEvent)}, this);
  // The window's own posts are shown already; only others' changes are read.
  m_listener->setSkipOwnPosts(true);
  connect(m_listener, &db::EventListener::changed, this, &LiveChanges::heard);
  if (data->ZConnectionMain->Connected()) {
    try {
      m_listener->start();
    } catch (const std::exception& e) {
      qWarning("Waiting for changes by other users is not possible: %s", e.what());
    }
  }
}

void LiveChanges::heard(const QStringList& names) {
  if (names.contains(QString::fromLatin1(data::addressesChangedEvent))) m_addressesChanged = true;
  if (names.contains(QString::fromLatin1(data::contactsChangedEvent))) m_contactsChanged = true;
  // Not restarted by later changes: under a steady stream of them the window
  // still catches up once an interval.
  if (!m_timer->isActive()) m_timer->start();
}

bool LiveChanges::idle() const {
  const TQuorinBRDataModule* data = m_host.dataModule();
  if (!data || data->ZConnectionMain->InTransactionScope()) return false;
  // A dialog working on the data (an import, a merge) re-reads when it is done.
  if (QApplication::activeModalWidget()) return false;
  return browsing(data->ZQuery1) && (!data->ZQuery2->Active() || browsing(data->ZQuery2));
}

void LiveChanges::rereadWhenIdle() {
  if (!m_addressesChanged && !m_contactsChanged) return;
  TQuorinBRDataModule* data = m_host.dataModule();
  if (!data || !data->ZConnectionMain->Connected() || !data->ZQuery1->Active()) {
    // What was missed is read when the datasets open again.
    m_addressesChanged = m_contactsChanged = false;
    return;
  }
  if (!idle()) {
    // The user's row is not touched while it is being typed; once it is
    // posted or dropped, the others' changes come.
    m_timer->start();
    return;
  }
  const bool addresses = m_addressesChanged;
  m_addressesChanged = m_contactsChanged = false;
  try {
    // Re-reading the addresses reads the current address's contacts again
    // too; the rows near the current one are read, and the user stays on it.
    if (addresses) {
      data->ZQuery1->Refresh();
    } else if (data->ZQuery2->Active()) {
      data->ZQuery2->Refresh();
    }
  } catch (const db::DatabaseError& e) {
    // Not worth a message box: the next change or F5 tries again.
    if (m_host.statusBar()) {
      m_host.statusBar()->showMessage(
          QCoreApplication::translate("LiveChanges", "Other users' changes could not be read: %1").arg(e.message()));
    }
  }
  ++m_rereads;
  emit reread(addresses);
}

void installLiveChanges(FeatureHost& host) { new LiveChanges(host); }
