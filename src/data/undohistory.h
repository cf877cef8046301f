#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <deque>

#include "data/addressextras.h"
#include "db/rowwrite.h"

class TQuorinBRDataModule;

namespace data {

// What the address and contact datasets of the data module posted in this
// session, step by step, so it can be taken back and done again: an edit with
// the values before and after, an insert, a delete (an address's delete with
// the contacts that went with it, as one step). Only the last `capacity` steps
// are kept; a new post clears what was undone.
//
// Undo and redo write through the connection, each step in one transaction,
// over the rows only as the step left them: a row another user changed,
// deleted or added to since is a conflict that changes nothing. Such a step
// can never succeed and is dropped; a row another user is changing right now
// keeps the step for a later try. Afterwards the datasets show the rows as
// they are and stand on the row the step touched.
class UndoHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultCapacity = 100;

  explicit UndoHistory(TQuorinBRDataModule& data, int capacity = kDefaultCapacity, QObject* parent = nullptr);

  bool canUndo() const { return !m_undo.empty(); }
  bool canRedo() const { return !m_redo.empty(); }
  int undoCount() const { return static_cast<int>(m_undo.size()); }
  int redoCount() const { return static_cast<int>(m_redo.size()); }
  int capacity() const { return m_capacity; }

  // Posts what the datasets hold unposted (which becomes the last step), then
  // takes back the last step. Returns what the status bar says, such as
  // "Undone: SURNAME of Emil Pohl"; empty when there was nothing to undo.
  QString undo();
  // Does the last undone step again; "Redone: …".
  QString redo();
  void clear();

 signals:
  // What can be undone or redone may have changed.
  void changed();

 private:
  struct Step {
    QList<db::RowWrite> writes;
    int addressRow = -1;  // where the address stood in its dataset
    // A deleted address's birthday, notes, photo and groups: the delete
    // cascades to them, so they are read before it and written back after
    // the address on undo.
    qint64 extrasOf = 0;
    AddressExtras extras;
  };

  void record(const db::RowWrite& write);
  void addressAboutToBeDeleted();
  void scopeEnded(bool committed);
  void push(Step step);
  QString replay(bool undo);
  void settle();
  void apply(const db::RowWrite& write, bool undo);
  void showResult(const Step& step, bool undone);
  QString describe(const Step& step, bool undone);
  QString rowName(const db::RowWrite& write, const QVariantList& values);
  QString addressName(const QVariant& addressId);

  TQuorinBRDataModule& m_data;
  int m_capacity;
  std::deque<Step> m_undo;
  std::deque<Step> m_redo;
  // Rows written inside a transaction that has not ended yet.
  QList<db::RowWrite> m_pending;
  int m_pendingRow = -1;
  qint64 m_pendingExtrasOf = 0;
  AddressExtras m_pendingExtras;
};

}  // namespace data
