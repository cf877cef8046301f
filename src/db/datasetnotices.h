#pragma once

#include <QObject>
#include <functional>

namespace db {

// The notices a dataset sends the controls that show it. While controls are
// disabled they are held back: DisableControls and EnableControls nest and
// balance, and when the outermost resumes, the controls hear of everything at
// once and start afresh.
class DataSetNotices : public QObject {
  Q_OBJECT

 public:
  explicit DataSetNotices(QObject* parent = nullptr);

  // Nested and balanced: controls see one change when the outermost resumes.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return m_disableCount > 0; }

 signals:
  // Everything shown may have changed (open, close, refresh, a new master row,
  // controls resumed): controls start afresh.
  void dataSetChanged();
  // Shown rows [first, last] are about to come or go, then have come or gone.
  // Each "about to" notice is followed by its counterpart with nothing between,
  // and while it is out the dataset still shows the rows as they were.
  void rowsAboutToBeInserted(int first, int last);
  void rowsInserted(int first, int last);
  void rowsAboutToBeRemoved(int first, int last);
  void rowsRemoved(int first, int last);
  // Rows [first, first + count) were read and appended to the shown rows.
  void rowsFetched(int first, int count);
  // The values of a shown row changed.
  void recordChanged(int row);
  void stateChanged();
  void currentChanged(int row);

 protected:
  enum class Notice { DataSet, State, Current };
  enum class RowChange { Insert, Remove };

  // The row controls are told is current.
  virtual int currentRowForControls() const = 0;
  void notify(Notice what);
  void notifyRecordChanged(int row);
  void notifyRowsFetched(int first, int count);
  // Announces a row coming or going, makes the change (which must not throw)
  // and reports it done; while controls are suspended they hear of it later.
  void changeRows(RowChange kind, int row, const std::function<void()>& change);
  // Controls start afresh when they resume, whatever they were told meanwhile.
  void holdNotices() { m_pendingNotice = true; }

  // Suspends the controls for a scope and resumes them however the scope
  // ends, so that they see one change and hear of it also after an error.
  class ControlsResumed {
   public:
    explicit ControlsResumed(DataSetNotices& notices) : m_notices(notices) { notices.DisableControls(); }
    ~ControlsResumed() { m_notices.EnableControls(); }
    ControlsResumed(const ControlsResumed&) = delete;
    ControlsResumed& operator=(const ControlsResumed&) = delete;

   private:
    DataSetNotices& m_notices;
  };

 private:
  int m_disableCount = 0;
  bool m_pendingNotice = false;
};

}  // namespace db
