#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/addressfind.h"
#include "db/query.h"

class FeatureHost;
class QAction;
class QLabel;

namespace db {
class BackgroundCount;
class OffThreadRunner;
}  // namespace db

namespace widgets {
class FindBar;
class GridSorter;
}  // namespace widgets

// Find and sort in the main window: the find bar above the address grid, its
// commands in the Edit and View menus, sorting by a click on a column title
// of either grid, and "Record n of m" in the status bar. Searches and sorts
// run in the database; a search still running when the next is asked for is
// cancelled at the server, and while one runs the window goes on handling
// input.
class FindCommands : public AddressFind {
  Q_OBJECT

 public:
  explicit FindCommands(FeatureHost& host);
  ~FindCommands() override;

  widgets::FindBar* findBar() const { return m_bar; }
  widgets::GridSorter* addressSorter() const { return m_addressSorter; }
  widgets::GridSorter* contactSorter() const { return m_contactSorter; }
  QLabel* recordLabel() const { return m_record; }
  db::OffThreadRunner* runner() const { return m_runner; }
  QAction* findAction() const { return m_find; }

  // Shows only the addresses that match `text` (all when it is empty).
  void search(const QString& text, bool contains);
  // The total of the shown addresses once counted; -1 while unknown.
  qint64 recordTotal() const { return m_total; }
  // Shows only the members of `group` (all addresses for an empty name),
  // together with the search.
  void setGroup(const QString& group) override;
  QString group() const override { return m_group; }
  // The ADRESSIDs of every address the active find found, in the order shown
  // (empty when it found none); none while no find is active.
  std::optional<QList<qint64>> foundAddresses() override;
  // Makes the first contact of the current address that the active search
  // matches the contact grid's current row.
  void markMatchingContact();

 signals:
  // A search or sort has been applied, or given up for a newer one.
  void searchFinished();
  void recordLabelChanged(const QString& text);

 private:
  db::Query& addresses() const;
  db::Query& contacts() const;
  void reload(bool keepPlace);
  void applyContactOrder(const QString& field, Qt::SortOrder order);
  void recount();
  void showRecord();
  void setBarShown(bool shown);

  FeatureHost& m_host;
  widgets::FindBar* m_bar = nullptr;
  widgets::GridSorter* m_addressSorter = nullptr;
  widgets::GridSorter* m_contactSorter = nullptr;
  db::OffThreadRunner* m_runner = nullptr;
  db::BackgroundCount* m_counter = nullptr;
  QLabel* m_record = nullptr;
  QAction* m_find = nullptr;
  QString m_text;
  QString m_group;
  bool m_contains = false;
  QString m_addressOrder;
  bool m_reloadWanted = false;
  bool m_keepPlace = false;
  db::Bookmark m_place;
  bool m_reloading = false;
  qint64 m_total = -1;
  int m_designHeight = 0;
};

// Adds find and sort to the main window; the window owns what it adds.
FindCommands* installFindCommands(FeatureHost& host);
