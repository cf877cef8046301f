#pragma once

#include <QDialog>
#include <functional>

#include "data/duplicatefinder.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class MergeAddressesDialog;

namespace db {
class Connection;
class OffThreadRunner;
}  // namespace db

// Lists pairs of addresses that probably are one person, likeliest first,
// and merges a chosen pair in a side-by-side view. The search runs in the
// database on another thread while the window goes on; Cancel stops it at
// the server.
class DuplicatesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DuplicatesDialog(db::Connection& connection, QWidget* parent = nullptr);
  ~DuplicatesDialog() override;

  // Searches (again); returns when the search has ended. Shown, the dialog
  // starts the first search by itself.
  void search();
  bool searching() const;
  const data::DuplicateSearch& result() const { return m_search; }
  QTreeWidget* list() const { return m_list; }
  QLabel* status() const { return m_status; }
  QPushButton* mergeButton() const { return m_merge; }
  QPushButton* searchButton() const { return m_searchAgain; }
  QPushButton* cancelButton() const { return m_cancel; }
  // The side-by-side view of the selected pair, while it is open.
  MergeAddressesDialog* mergeView() const { return m_mergeView; }
  // Opens the side-by-side view of the selected pair.
  void mergeSelected();

  // Called after each merge with the address that stays, so the window can
  // show it.
  std::function<void(qint64 kept)> onMerged;

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fill();
  void merged(const MergeAddressesDialog& view);
  void setSearching(bool searching);

  db::Connection& m_connection;
  db::OffThreadRunner* m_runner = nullptr;
  data::DuplicateSearch m_search;
  QLabel* m_status = nullptr;
  QTreeWidget* m_list = nullptr;
  QPushButton* m_merge = nullptr;
  QPushButton* m_searchAgain = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_close = nullptr;
  MergeAddressesDialog* m_mergeView = nullptr;
  bool m_searched = false;
  bool m_closeWhenDone = false;
};
