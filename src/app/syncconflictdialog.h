#pragma once

#include <QDialog>
#include <QList>

#include "sync/syncstore.h"

class QLabel;
class QTableWidget;

namespace db {
class Connection;
}

// The fields a sync found changed on both sides, one row each: the address,
// the field, the server's value (which the address holds now) and the one
// that was here. Per row the user keeps the server's value, which only clears
// the entry, or their own, which is written into the address and goes to the
// server with the next sync.
class SyncConflictDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { AddressColumn, FieldColumn, ServerColumn, LocalColumn, ChoiceColumn };

  SyncConflictDialog(db::Connection& connection, QWidget* parent = nullptr);

  // Reads the logged conflicts again.
  void reload();
  QTableWidget* table() const { return m_table; }
  int conflictCount() const { return int(m_conflicts.size()); }
  // What the row's buttons do.
  void keepServers(int row);
  void keepMine(int row);
  // While a sync runs the choices wait: both would write what it may be
  // writing too.
  void setChoicesEnabled(bool enabled);

 signals:
  // keepMine wrote into this address.
  void addressChanged(qint64 adressId);

 private:
  db::Connection& m_connection;
  QTableWidget* m_table = nullptr;
  QLabel* m_summary = nullptr;
  QList<carddav::LoggedConflict> m_conflicts;
  bool m_choicesEnabled = true;
};
