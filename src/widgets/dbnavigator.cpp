/*
 * Builds a row of tool buttons that move through and edit a data source's dataset, and keeps their
 * enabled state in step with it. Signals from the source lead to scheduleUpdate, which refreshes
 * the buttons at once and again from the event loop. A click runs BtnClick under RunGuarded, which
 * calls the dataset and then refreshes too. Both paths look the dataset up through the source each
 * time, so a replaced dataset is picked up without extra bookkeeping.
 */
#include "widgets/dbnavigator.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QToolButton>

#include "db/datasource.h"
#include "widgets/deleteconfirmation.h"
#include "widgets/exceptionrelay.h"
#include "widgets/navigatoricons.h"
#include "db/query.h"

namespace widgets {

namespace {

QString hintOf(DBNavigator::NavigateBtn which) {
  switch (which) {
    case DBNavigator::nbFirst:
      return DBNavigator::tr("First");
    case DBNavigator::nbPrior:
      return DBNavigator::tr("Prior");
    case DBNavigator::nbNext:
      return DBNavigator::tr("Next");
    case DBNavigator::nbLast:
      return DBNavigator::tr("Last");
    case DBNavigator::nbInsert:
      return DBNavigator::tr("Insert");
    case DBNavigator::nbDelete:
      return DBNavigator::tr("Delete");
    case DBNavigator::nbEdit:
      return DBNavigator::tr("Edit");
    case DBNavigator::nbPost:
      return DBNavigator::tr("Post");
    case DBNavigator::nbCancel:
      return DBNavigator::tr("Cancel");
    case DBNavigator::nbRefresh:
      return DBNavigator::tr("Refresh");
  }
  return {};
}

NavigatorPicture pictureOf(DBNavigator::NavigateBtn which) {
  switch (which) {
    case DBNavigator::nbFirst:
      return NavigatorPicture::First;
    case DBNavigator::nbPrior:
      return NavigatorPicture::Prior;
    case DBNavigator::nbNext:
      return NavigatorPicture::Next;
    case DBNavigator::nbLast:
      return NavigatorPicture::Last;
    case DBNavigator::nbInsert:
      return NavigatorPicture::Insert;
    case DBNavigator::nbDelete:
      return NavigatorPicture::Delete;
    case DBNavigator::nbEdit:
      return NavigatorPicture::Edit;
    case DBNavigator::nbPost:
      return NavigatorPicture::Post;
    case DBNavigator::nbCancel:
      return NavigatorPicture::Cancel;
    case DBNavigator::nbRefresh:
      return NavigatorPicture::Refresh;
  }
  // Reached only by a value outside the enumeration, as the switch returns for each enumerator.
  return NavigatorPicture::Refresh;
}

bool isEditing(const db::Query& q) {
  return q.State() == db::DataSetState::dsEdit || q.State() == db::DataSetState::dsInsert;
}

}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The index doubles as enumerator, meta-enum value and array slot, so the enumerators must stay
  // contiguous from 0 and agree with ButtonCount: i = 3 gives nbLast, the object name "nbLast" and
  // m_buttons[3].
  for (int i = 0; i < ButtonCount; ++i) {
    const auto which = static_cast<NavigateBtn>(i);
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(QMetaEnum::fromType<NavigateBtn>().valueToKey(i)));
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setMinimumSize(1, 1);
    b->setIcon(NavigatorIcon(pictureOf(which)));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(hintOf(which));
    b->setAutoRaise(false);
    b->setEnabled(false);
    // BtnClick lets the dataset's exceptions through, so the guard has to catch them here, before
    // they reach Qt's signal code.
    connect(b, &QToolButton::clicked, this, [this, which] { RunGuarded(this, [&] { BtnClick(which); }); });
    row->addWidget(b, 1);
    m_buttons[static_cast<std::size_t>(i)] = b;
  }
}

db::Query* DBNavigator::dataSet() const { return m_source ? m_source->DataSet() : nullptr; }

void DBNavigator::setDataSource(db::DataSource* source) {
  // Cuts all connections from the old source to this widget. Otherwise it would go on triggering
  // updates, and setting the same source twice would double them.
  if (m_source) disconnect(m_source, nullptr, this, nullptr);
  m_source = source;
  if (source) {
    for (auto signal :
         {&db::DataSource::dataSetChanged, &db::DataSource::stateChanged, &db::DataSource::dataSetReplaced}) {
      connect(source, signal, this, &DBNavigator::scheduleUpdate);
    }
    connect(source, &db::DataSource::currentChanged, this, &DBNavigator::scheduleUpdate);
    connect(source, &db::DataSource::recordChanged, this, &DBNavigator::scheduleUpdate);
    // QObject clears its QPointers before it emits destroyed, so updateButtons finds no dataset
    // here and disables every button.
    connect(source, &QObject::destroyed, this, &DBNavigator::updateButtons);
  }
  updateButtons();
}

void DBNavigator::scheduleUpdate() {
  updateButtons();
  // Bof and Eof are settled only after the move that announced itself; look
  // again once it has returned.
  if (m_updateScheduled) return;
  // One queued call serves a burst of signals. The flag is cleared before the refresh, so a later
  // signal can queue another, and Qt drops the call if the navigator is destroyed first.
  m_updateScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_updateScheduled = false;
        updateButtons();
      },
      Qt::QueuedConnection);
}

// q is dereferenced only once `active` is known to be true, so a missing or closed dataset
// disables everything. Example: a modifiable dataset in dsEdit with Bof true and Eof false enables
// Next, Last, Insert, Post and Cancel, and disables First, Prior, Delete, Edit and Refresh.
void DBNavigator::updateButtons() {
  const db::Query* q = dataSet();
  const bool active = q && q->Active();
  const bool editing = active && isEditing(*q);
  const bool empty = !active || q->IsEmpty();
  const bool canModify = active && q->CanModify();
  const bool up = active && !q->Bof();
  const bool down = active && !q->Eof();
  auto set = [this](NavigateBtn which, bool on) { m_buttons[which]->setEnabled(on); };
  set(nbFirst, up);
  set(nbPrior, up);
  set(nbNext, down);
  set(nbLast, down);
  set(nbInsert, canModify);
  set(nbDelete, canModify && !editing && !empty);
  set(nbEdit, canModify && !editing && !empty);
  set(nbPost, canModify && editing);
  set(nbCancel, canModify && editing);
  set(nbRefresh, active && !editing);
}

void DBNavigator::BtnClick(NavigateBtn which) {
  db::Query* q = dataSet();
  if (!q) return;
  switch (which) {
    case nbFirst:
      q->First();
      break;
    case nbPrior:
      q->Prior();
      break;
    case nbNext:
      q->Next();
      break;
    case nbLast:
      q->Last();
      break;
    case nbInsert:
      q->Insert();
      break;
    case nbDelete:
      if (ConfirmDelete(this, q)) q->Delete();
      break;
    case nbEdit:
      q->Edit();
      break;
    case nbPost:
      q->Post();
      break;
    case nbCancel:
      q->Cancel();
      break;
    case nbRefresh:
      q->Refresh();
      break;
  }
  // Skipped when the dataset throws; the buttons then change only through the source's signals.
  updateButtons();
}

}  // namespace widgets
