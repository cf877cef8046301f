#include "data/undohistory.h"

#include <algorithm>

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/query.h"
#include "data/quorinbrmaindata.h"

using namespace Qt::StringLiterals;

namespace data {

namespace {

// Codes of a statement that met another transaction's uncommitted change of
// the same row, and of the key constraints.
constexpr long kLockConflict = 335544345;
constexpr long kUpdateConflict = 335544451;
constexpr long kDeadlock = 335544336;
constexpr long kNoDuplicate = 335544349;
constexpr long kUniqueKey = 335544665;
constexpr long kForeignKey = 335544466;

const QString kAddressTable = u"ADRESS"_s;
const QString kContactTable = u"CONTACT"_s;

// A step that can never be done as recorded: the rows are no longer as it
// left them.
class StepConflict : public db::DatabaseError {
 public:
  using db::DatabaseError::DatabaseError;
};

QString quoted(const QString& identifier) {
  QString s = identifier;
  s.replace(u'"', u"\"\""_s);
  return u'"' + s + u'"';
}

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a == b;
}

QVariant valueOf(const db::RowWrite& write, const QVariantList& values, const QString& column) {
  const qsizetype i = write.columns.indexOf(column);
  return i < 0 ? QVariant() : values.value(i);
}

QVariantList keyIn(const db::RowWrite& write, const QVariantList& values) {
  QVariantList key;
  for (const QString& k : write.keyNames) key.append(valueOf(write, values, k));
  return key;
}

// The write that takes `write` back.
db::RowWrite inverse(const db::RowWrite& write) {
  db::RowWrite back = write;
  switch (write.kind) {
    case db::RowWrite::Kind::Insert:
      back.kind = db::RowWrite::Kind::Delete;
      break;
    case db::RowWrite::Kind::Delete:
      back.kind = db::RowWrite::Kind::Insert;
      break;
    case db::RowWrite::Kind::Update:
      break;
  }
  back.before = write.after;
  back.after = write.before;
  return back;
}

// The columns an update changed as the user sees them: an empty text that
// became NULL (or back) does not count, unless nothing else changed.
QStringList changedColumns(const db::RowWrite& write) {
  QStringList changed, seen;
  for (qsizetype i = 0; i < write.columns.size(); ++i) {
    const QVariant& before = write.before.value(i);
    const QVariant& after = write.after.value(i);
    if (sameValue(before, after)) continue;
    changed.append(write.columns[i]);
    if (before.toString() != after.toString()) seen.append(write.columns[i]);
  }
  return seen.isEmpty() ? changed : seen;
}

// The write a step is named after: the address's, else the first.
const db::RowWrite& mainWrite(const QList<db::RowWrite>& writes) {
  const auto address = std::find_if(writes.begin(), writes.end(),
                                    [](const db::RowWrite& w) { return w.table == kAddressTable; });
  return address != writes.end() ? *address : writes.first();
}

// The row as the step left it: key, and every other column as stored then.
QString rowAsLeft(const db::RowWrite& write, QVariantList& params) {
  QStringList where;
  for (const QString& k : write.keyNames) {
    where.append(quoted(k) + u" = ?"_s);
    params.append(valueOf(write, write.before, k));
  }
  for (qsizetype i = 0; i < write.columns.size(); ++i) {
    if (write.keyNames.contains(write.columns[i])) continue;
    where.append(quoted(write.columns[i]) + u" IS NOT DISTINCT FROM ?"_s);
    params.append(write.before.value(i));
  }
  return where.join(u" AND "_s);
}

}  // namespace

UndoHistory::UndoHistory(TQuorinBRDataModule& data, int capacity, QObject* parent)
    : QObject(parent), m_data(data), m_capacity(std::max(capacity, 1)) {
  for (db::Query* q : {data.ZQuery1, data.ZQuery2})
    connect(q, &db::Query::rowWritten, this, &UndoHistory::record);
  connect(data.ZQuery1, &db::Query::aboutToDelete, this, &UndoHistory::addressAboutToBeDeleted);
  connect(data.ZConnectionMain, &db::Connection::transactionScopeEnded, this, &UndoHistory::scopeEnded);
  // Once the connection closes, the database may be replaced (a restore):
  // steps recorded on the old one mean nothing there.
  connect(data.ZConnectionMain, &db::Connection::afterDisconnect, this, &UndoHistory::clear);
}

void UndoHistory::record(const db::RowWrite& write) {
  // A delete is part of a transaction that may still fail: it becomes a step
  // when that commits, together with what else it wrote.
  if (m_data.ZConnectionMain->InTransactionScope()) {
    if (m_pending.isEmpty()) m_pendingRow = m_data.ZQuery1->CurrentRow();
    m_pending.append(write);
    return;
  }
  push({{write}, m_data.ZQuery1->CurrentRow(), 0, {}});
}

void UndoHistory::addressAboutToBeDeleted() {
  if (m_data.ZQuery1->CurrentRow() < 0) return;
  m_pendingExtrasOf = m_data.ZQuery1ADRESSID->Value().toLongLong();
  ConnectionSql sql(*m_data.ZConnectionMain);
  m_pendingExtras = readAddressExtras(sql, m_pendingExtrasOf);
}

void UndoHistory::scopeEnded(bool committed) {
  if (committed && !m_pending.isEmpty()) {
    // Only what was stored needs writing back.
    const bool extras = m_pendingExtras.holdsAny();
    push({m_pending, m_pendingRow, extras ? m_pendingExtrasOf : 0,
          extras ? m_pendingExtras : AddressExtras{}});
  }
  m_pending.clear();
  m_pendingExtrasOf = 0;
  m_pendingExtras = {};
}

void UndoHistory::push(Step step) {
  m_undo.push_back(std::move(step));
  while (static_cast<int>(m_undo.size()) > m_capacity) m_undo.pop_front();
  m_redo.clear();
  emit changed();
}

void UndoHistory::clear() {
  if (m_undo.empty() && m_redo.empty()) return;
  m_undo.clear();
  m_redo.clear();
  emit changed();
}

QString UndoHistory::undo() { return replay(true); }

QString UndoHistory::redo() { return replay(false); }

void UndoHistory::settle() {
  // Input still in a grid is posted first, as leaving the row would: it is
  // then the last step.
  for (db::Query* q : {m_data.ZQuery1, m_data.ZQuery2}) {
    if (q->Active()) q->CheckBrowseMode();
  }
}

QString UndoHistory::replay(bool undo) {
  if (!m_data.ZConnectionMain->Connected()) return {};
  settle();
  auto& from = undo ? m_undo : m_redo;
  if (from.empty()) return {};
  const Step step = from.back();
  try {
    db::TransactionScope work(*m_data.ZConnectionMain);
    if (undo) {
      for (auto w = step.writes.crbegin(); w != step.writes.crend(); ++w) apply(inverse(*w), true);
      if (step.extrasOf != 0) {
        ConnectionSql sql(*m_data.ZConnectionMain);
        writeAddressExtras(sql, step.extrasOf, step.extras);
      }
    } else {
      for (const db::RowWrite& w : step.writes) apply(w, false);
    }
    work.commit();
  } catch (const StepConflict& conflict) {
    from.pop_back();
    emit changed();
    // The datasets show what is stored now, for the user to see why.
    try {
      showResult(step, undo);
    } catch (...) {
      // The conflict is what to report.
    }
    throw db::DatabaseError(conflict.message() + u' ' +
                            (undo ? tr("Nothing was undone, and the step was taken off the undo list.")
                                  : tr("Nothing was redone, and the step was taken off the redo list.")));
  }
  from.pop_back();
  if (undo) {
    m_redo.push_back(step);
  } else {
    m_undo.push_back(step);
  }
  emit changed();
  showResult(step, undo);
  const db::RowWrite& main = mainWrite(step.writes);
  const QString described = describe(step, undo);
  switch (main.kind) {
    case db::RowWrite::Kind::Insert:
      return (undo ? tr("Undone: insert of %1") : tr("Redone: insert of %1")).arg(described);
    case db::RowWrite::Kind::Delete:
      return (undo ? tr("Undone: delete of %1") : tr("Redone: delete of %1")).arg(described);
    case db::RowWrite::Kind::Update:
      break;
  }
  return (undo ? tr("Undone: %1 of %2") : tr("Redone: %1 of %2"))
      .arg(changedColumns(main).join(u", "_s), described);
}

void UndoHistory::apply(const db::RowWrite& write, bool undo) {
  db::Connection& connection = *m_data.ZConnectionMain;
  const QString table = quoted(write.table);
  const bool inserting = write.kind == db::RowWrite::Kind::Insert;
  const QVariantList& shown = inserting ? write.after : write.before;
  QStringList assignments;
  QVariantList params;
  QString sql;
  switch (write.kind) {
    case db::RowWrite::Kind::Insert: {
      // Under its old key: the key triggers draw one only for a row without.
      QStringList columns, marks;
      for (const QString& c : write.columns) {
        columns.append(quoted(c));
        marks.append(u"?"_s);
      }
      sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s));
      params = write.after;
      break;
    }
    case db::RowWrite::Kind::Update:
      for (qsizetype i = 0; i < write.columns.size(); ++i) {
        if (sameValue(write.before.value(i), write.after.value(i))) continue;
        assignments.append(quoted(write.columns[i]) + u" = ?"_s);
        params.append(write.after.value(i));
      }
      if (assignments.isEmpty()) return;
      sql = u"UPDATE %1 SET %2 WHERE "_s.arg(table, assignments.join(u", "_s));
      sql += rowAsLeft(write, params);
      break;
    case db::RowWrite::Kind::Delete:
      sql = u"DELETE FROM %1 WHERE "_s.arg(table);
      sql += rowAsLeft(write, params);
      break;
  }
  qint64 affected = 0;
  try {
    affected = connection.ExecuteDirect(sql, params);
  } catch (const db::DatabaseError& e) {
    const QString name = rowName(write, shown);
    switch (e.gdsCode()) {
      case kLockConflict:
      case kUpdateConflict:
      case kDeadlock:
        // Another user's change is not committed yet; theirs wins or goes, and
        // the step may pass later.
        throw db::DatabaseError((undo ? tr("%1 is being changed by another user right now, so nothing was "
                                           "undone. Try again later.")
                                      : tr("%1 is being changed by another user right now, so nothing was "
                                           "redone. Try again later."))
                                    .arg(name),
                                e.sqlCode(), e.gdsCode(), e.sqlState());
      case kNoDuplicate:
      case kUniqueKey:
        throw StepConflict(tr("Another user has stored a row under the key of %1 since.").arg(name));
      case kForeignKey:
        if (write.table == kAddressTable)
          throw StepConflict(tr("Another user has added contacts to %1 since.").arg(name));
        throw StepConflict(tr("The address of %1 was deleted by another user.").arg(name));
      default:
        throw;
    }
  }
  if (inserting || affected > 0) return;
  QStringList where;
  for (const QString& k : write.keyNames) where.append(quoted(k) + u" = ?"_s);
  const bool exists = !connection
                           .SelectRows(u"SELECT 1 FROM %1 WHERE %2"_s.arg(table, where.join(u" AND "_s)),
                                       keyIn(write, write.before))
                           .isEmpty();
  const QString name = rowName(write, write.before);
  throw StepConflict(exists ? tr("%1 was changed by another user since.").arg(name)
                            : tr("%1 was deleted by another user.").arg(name));
}

void UndoHistory::showResult(const Step& step, bool undone) {
  db::Query& addresses = *m_data.ZQuery1;
  db::Query& contacts = *m_data.ZQuery2;
  if (!addresses.Active()) return;
  const db::RowWrite& main = mainWrite(step.writes);
  // The row's values as they are now; for a row that is gone, its last
  // values still tell where it belonged.
  const QVariantList& now = main.kind == db::RowWrite::Kind::Update ? (undone ? main.before : main.after)
                            : main.after.isEmpty()                  ? main.before
                                                                    : main.after;
  const bool onAddress = main.table == kAddressTable;
  const QVariant address = valueOf(main, now, u"ADRESSID"_s);
  const QVariant contact = onAddress ? QVariant() : valueOf(main, now, u"CONTACTID"_s);
  if (address.isNull()) return;
  const int addressKey = m_data.ZQuery1ADRESSID->Index();
  int row = -1;
  for (int r = 0; r < addresses.RowCount() && row < 0; ++r) {
    if (sameValue(addresses.FieldValueAt(r, addressKey), address)) row = r;
  }
  const db::Bookmark place{std::max(row >= 0 ? row : step.addressRow, 0), {address}};
  const bool addressChanged = std::any_of(step.writes.begin(), step.writes.end(),
                                          [](const db::RowWrite& w) { return w.table == kAddressTable; });
  if (!addressChanged || (row >= 0 && main.kind == db::RowWrite::Kind::Update)) {
    // The row is where it was: it alone is read again.
    if (row >= 0) {
      addresses.MoveTo(row);
      if (addressChanged) m_data.QueryRefresh(addresses);
    } else {
      try {
        addresses.GotoBookmark(place);
      } catch (const db::DatabaseError&) {
        // Not among the rows shown (a filter): nothing to stand on.
        return;
      }
    }
  } else {
    // A row came or went: the rows are read again, on the step's row where
    // it exists.
    addresses.Refresh(place);
  }
  if (!contacts.Active() || !sameValue(m_data.ZQuery1ADRESSID->Value(), address)) return;
  contacts.Refresh();
  if (contact.isNull()) return;
  const int contactKey = m_data.ZQuery2CONTACTID->Index();
  for (int r = 0; r < contacts.RowCount(); ++r) {
    if (sameValue(contacts.FieldValueAt(r, contactKey), contact)) {
      contacts.MoveTo(r);
      break;
    }
  }
}

QString UndoHistory::describe(const Step& step, bool undone) {
  const db::RowWrite& main = mainWrite(step.writes);
  switch (main.kind) {
    case db::RowWrite::Kind::Insert:
      return rowName(main, main.after);
    case db::RowWrite::Kind::Delete:
      return rowName(main, main.before);
    case db::RowWrite::Kind::Update:
      break;
  }
  return rowName(main, undone ? main.before : main.after);
}

QString UndoHistory::rowName(const db::RowWrite& write, const QVariantList& values) {
  if (write.table == kAddressTable) {
    const QString name = (valueOf(write, values, u"FORENAME"_s).toString() + u' ' +
                          valueOf(write, values, u"SURNAME"_s).toString())
                             .simplified();
    if (!name.isEmpty()) return name;
    const QString company = valueOf(write, values, u"COMPANY"_s).toString().simplified();
    if (!company.isEmpty()) return company;
    return tr("address %1").arg(valueOf(write, values, u"ADRESSID"_s).toString());
  }
  if (write.table == kContactTable) {
    QString content = valueOf(write, values, u"CONTENT1"_s).toString().simplified();
    if (content.isEmpty()) content = valueOf(write, values, u"TITLE"_s).toString().simplified();
    if (content.isEmpty()) content = valueOf(write, values, u"CONTACTID"_s).toString();
    return tr("contact %1 of %2").arg(content, addressName(valueOf(write, values, u"ADRESSID"_s)));
  }
  QStringList key;
  for (const QVariant& part : keyIn(write, values)) key.append(part.toString());
  return tr("row %1 of %2").arg(key.join(u", "_s), write.table);
}

QString UndoHistory::addressName(const QVariant& addressId) {
  const QList<QVariantList> rows = m_data.ZConnectionMain->SelectRows(
      u"SELECT FORENAME, SURNAME, COMPANY FROM ADRESS WHERE ADRESSID = ?"_s, {addressId});
  QString name;
  if (!rows.isEmpty()) {
    const QVariantList& r = rows.first();
    name = (r.value(0).toString() + u' ' + r.value(1).toString()).simplified();
    if (name.isEmpty()) name = r.value(2).toString().simplified();
  }
  return name.isEmpty() ? tr("address %1").arg(addressId.toString()) : name;
}

}  // namespace data
