/*
 * Emits a dataset's change signals at once or, while the disable count is above zero, folds them
 * into one pending flag. The last EnableControls turns that flag into a full refresh. Held-back
 * row numbers are not kept.
 */
#include "db/datasetnotices.h"

namespace db {

DataSetNotices::DataSetNotices(QObject* parent) : QObject(parent) {}

void DataSetNotices::DisableControls() { ++m_disableCount; }

void DataSetNotices::EnableControls() {
  // An unmatched call is ignored, so the count never drops below zero.
  if (m_disableCount == 0) return;
  if (--m_disableCount == 0 && m_pendingNotice) {
    // Cleared before emitting, so a slot that disables and re-enables controls does not repeat the
    // refresh.
    m_pendingNotice = false;
    emit dataSetChanged();
    emit stateChanged();
    emit currentChanged(currentRowForControls());
  }
}

void DataSetNotices::notify(Notice what) {
  if (ControlsDisabled()) {
    m_pendingNotice = true;
    return;
  }
  switch (what) {
    case Notice::DataSet:
      emit dataSetChanged();
      break;
    case Notice::State:
      emit stateChanged();
      break;
    case Notice::Current:
      emit currentChanged(currentRowForControls());
      break;
  }
}

void DataSetNotices::notifyRecordChanged(int row) {
  if (ControlsDisabled()) {
    m_pendingNotice = true;
  } else {
    emit recordChanged(row);
  }
}

void DataSetNotices::notifyRowsFetched(int first, int count) {
  if (ControlsDisabled()) {
    m_pendingNotice = true;
  } else {
    emit rowsFetched(first, count);
  }
}

void DataSetNotices::changeRows(RowChange kind, int row, const std::function<void()>& change) {
  if (ControlsDisabled()) {
    // The change itself is never postponed; only its signals give way to the later refresh.
    change();
    m_pendingNotice = true;
    return;
  }
  if (kind == RowChange::Insert) {
    emit rowsAboutToBeInserted(row, row);
  } else {
    emit rowsAboutToBeRemoved(row, row);
  }
  change();
  if (kind == RowChange::Insert) {
    emit rowsInserted(row, row);
  } else {
    emit rowsRemoved(row, row);
  }
}

}  // namespace db
