#include "db/query.h"

#include <QScopeGuard>
#include <algorithm>

#include "db/clientlibrary.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/rowposting.h"

namespace db {

namespace {

// Rows read at once when a caller needs "a few more".
constexpr int kFetchBatch = 256;
constexpr int kFirstReadAhead = 32;
// Rows a re-read through a runner reads before it returns: a first screen.
constexpr int kFirstScreen = 50;
constexpr int kMaxReadAhead = 1 << 16;

}  // namespace

Query::Query(QObject* parent) : DataSetNotices(parent), m_fieldList(this, *this) {}

Query::~Query() {
  try {
    Close();
  } catch (...) {
    // Handlers of a closing dataset cannot report from a destructor.
  }
  if (m_connection) m_connection->forgetDataSet(this);
  if (m_masterSource) m_masterSource->removeDetail(this);
}

void Query::setConnection(db::Connection* connection) {
  if (Active()) throw DatabaseError(QStringLiteral("Cannot change the connection of an open dataset."));
  if (m_connection && m_connection != connection) m_connection->forgetDataSet(this);
  m_connection = connection;
}

void Query::setSQL(const QString& sql) {
  if (Active()) Close();
  m_cursor.dropKept();
  m_shape.setSql(sql);
}

void Query::setMasterSource(DataSource* source) {
  if (m_masterSource) {
    disconnect(m_masterSource, nullptr, this, nullptr);
    m_masterSource->removeDetail(this);
  }
  m_masterSource = source;
  if (source) {
    source->addDetail(this);
    connect(source, &DataSource::currentChanged, this, [this] { onMasterChanged(false); });
    connect(source, &DataSource::dataSetChanged, this, [this] { onMasterChanged(true); });
    connect(source, &DataSource::dataSetReplaced, this, [this] { onMasterChanged(true); });
  }
}

Field* Query::addHiddenField(const FieldDef& def) {
  return m_fieldList.addHidden(def, Active() ? &m_cursor.layout() : nullptr);
}

Field* Query::FieldByName(const QString& fieldName) const {
  Field* f = FindField(fieldName);
  if (!f) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(fieldName));
  return f;
}

Query* Query::master() const { return m_masterSource ? m_masterSource->DataSet() : nullptr; }

void Query::requireActive() const {
  if (m_busy) throw DatabaseError(QStringLiteral("The dataset is still reading its rows."));
  if (!Active()) throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void Query::requireBrowse(const char* operation) {
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) {
    throw DatabaseError(
        QStringLiteral("Cannot %1 while a row is being edited.").arg(QLatin1String(operation)));
  }
}

// ---------------------------------------------------------------- opening

void Query::prepareStatement() {
  if (!m_connection) throw DatabaseError(QStringLiteral("The dataset has no connection."));
  m_linkedColumn = m_cursor.prepareFor(*m_connection, m_shape, isDetail() ? &m_linkedFields : nullptr);
}

QString Query::selectSql(bool ordered) const {
  return m_shape.select(ordered, isDetail() ? &m_linkedFields : nullptr);
}

void Query::setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params) {
  m_shape.setKeyFilter(column, keysSql, params);
}

void Query::setFilter(const QString& condition, const QVariantList& params) {
  m_shape.setFilter(condition, params);
}

void Query::openCursor() {
  if (!m_cursor.prepared()) prepareStatement();
  m_readAhead = kFirstReadAhead;
  // In the order of their markers in the statement.
  QVariantList params = m_shape.keysParams();
  if (isDetail()) {
    m_linkKey = masterKey();
    if (!m_linkKey) {
      // No master row, no rows: nothing to ask the server.
      closeCursor();
      return;
    }
    params.append(QVariant::fromValue<qint64>(*m_linkKey));
  }
  params.append(m_shape.filterParams());
  m_cursor.open(*m_connection, params);
}

void Query::closeCursor() noexcept {
  // A detail runs its statement again for every master row it shows, so it
  // is prepared once while the dataset is open.
  m_cursor.close(isDetail(), m_connection);
}

void Query::Open() {
  if (Active()) return;
  if (isDetail() && (m_masterFields.isEmpty() || m_linkedFields.isEmpty())) {
    throw DatabaseError(QStringLiteral("A detail dataset needs MasterFields and LinkedFields."));
  }
  try {
    prepareStatement();
    addRecordVersion();
    std::vector<ColumnKind> kinds;
    const OutputLayout& layout = m_cursor.layout();
    for (const ColumnInfo& c : layout.columns()) kinds.push_back(c.kind);
    m_fieldList.bind(layout);
    if (isDetail()) {
      const Query* m = master();
      const Field* masterField = m ? m->FindField(m_masterFields) : nullptr;
      if (masterField && masterField->Kind() != FieldKind::LargeInt) {
        throw DatabaseError(
            QStringLiteral("Field %1 of the master is not an integer field and cannot link it to a detail.")
                .arg(m_masterFields));
      }
    }
    m_rows = RowStore(std::move(kinds));
    m_shown.clear();
    m_rowsFetched = 0;
    loadTableInfo();
    openCursor();
  } catch (...) {
    closeCursor();
    m_cursor.dropStatement();
    throw;
  }
  m_connection->registerDataSet(this);
  m_state = DataSetState::dsBrowse;
  m_statementsSent = 0;
  // A detail's rows are few: reading a first batch mostly reads them all and
  // lets its cursor go at once.
  fetch(isDetail() ? kFirstReadAhead : 1);
  m_current = m_shown.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_shown.empty();
  fire(AfterOpen);
  notify(Notice::DataSet);
  notify(Notice::State);
  fire(AfterScroll);
}

void Query::addRecordVersion() {
  if (m_shape.versionSought()) return;
  m_shape.setReadSql({});
  loadTableInfo();
  if (!m_table || m_table->keyColumns.empty()) return;
  const QString versioned = withRecordVersion(m_shape.sql(), m_table->name);
  if (versioned.isEmpty()) return;
  m_shape.setReadSql(versioned);
  m_cursor.dropStatement();
  try {
    prepareStatement();
  } catch (const DatabaseError&) {
    // A text the server will not take with the version added is read as it
    // is; a change then compares the old values instead.
    m_shape.setReadSql({});
    m_cursor.dropStatement();
    prepareStatement();
  }
}

void Query::loadTableInfo() { m_table = writableTable(*m_connection, m_cursor.layout()); }

void Query::Close() {
  if (!Active()) return;
  fire(BeforeClose);
  closeCursor();
  keepStatement();
  m_linkKey.reset();
  m_rows.clear();
  m_shown.clear();
  m_shown.shrink_to_fit();
  m_editValues.clear();
  m_editOriginal.clear();
  m_insertRow = -1;
  m_current = -1;
  m_bof = m_eof = true;
  m_modified = false;
  m_state = DataSetState::dsInactive;
  if (m_connection) m_connection->unregisterDataSet(this);
  notify(Notice::DataSet);
  notify(Notice::State);
  fire(AfterClose);
}

void Query::reread(bool keepPlace, const Bookmark* place) {
  requireActive();
  requireBrowse("refresh");
  checkDetailsBrowseMode();
  const Bookmark bookmark = place ? *place : keepPlace ? GetBookmark() : Bookmark{};
  const int oldRow = keepPlace ? m_current : -1;
  {
    // The re-read is one change for the controls, however many rows it takes,
    // and they hear of it however it ends: a failed re-read leaves no rows.
    const ControlsResumed resume(*this);
    holdNotices();
    closeCursor();
    // Prepared anew where the filter or the order changed its text.
    keepStatement();
    const std::vector<ColumnKind> kinds = m_rows.kinds();
    if (m_refreshRunner) {
      // Read elsewhere, the new rows take a while: the old ones stay to be
      // looked at until they are there.
      m_rowsWhileBusy = std::move(m_rows);
      m_shownWhileBusy = std::move(m_shown);
    }
    m_rows = RowStore(kinds);
    m_shown.clear();
    m_rowsFetched = 0;
    m_current = -1;
    m_bof = m_eof = true;
    try {
      auto work = [this, &bookmark] {
        openCursor();
        fetch(isDetail() ? kFirstReadAhead : (m_refreshRunner ? kFirstScreen : 1));
        // In a new order the row to come back to may lie far down: reading on
        // to it belongs to the long part, off the caller's thread.
        if (m_refreshRunner) locate(bookmark);
      };
      if (m_refreshRunner) {
        m_busy = true;
        const auto idle = qScopeGuard([this, &kinds] {
          m_busy = false;
          m_rowsWhileBusy = RowStore(kinds);
          m_shownWhileBusy.clear();
        });
        m_refreshRunner(work);
      } else {
        work();
      }
    } catch (...) {
      // No half-read result stays behind for a later read to go on with.
      closeCursor();
      m_rows = RowStore(m_rows.kinds());
      m_shown.clear();
      throw;
    }
    // Stay on the same row where it still exists, else at the same place.
    int row = locate(bookmark);
    if (row < 0 && oldRow >= 0) {
      ensureRow(oldRow);
      row = std::min(oldRow, RowCount() - 1);
    }
    if (row < 0 && RowCount() > 0) row = 0;
    m_current = row;
    m_bof = m_current <= 0;
    m_eof = RowCount() == 0;
  }
  fire(AfterScroll);
}

void Query::RefreshRecord() {
  requireActive();
  requireBrowse("refresh");
  if (m_current < 0) return;
  const Bookmark bookmark = GetBookmark();
  if (isDetail() || !m_table || m_table->keyColumns.empty()) {
    // A detail holds the rows of one master row, few enough to read again,
    // which also lets a row go that no longer belongs to it.
    Refresh();
    GotoBookmark(bookmark);
    return;
  }
  // One change for the controls, as a re-read is, however it ends.
  const ControlsResumed resume(*this);
  holdNotices();
  // The query itself, restricted to the key: a row that no longer meets its
  // condition is gone as after a re-read, and the key's index answers.
  const auto& columns = m_cursor.layout().columns();
  QStringList keyColumns;
  for (int c : m_table->keyColumns) keyColumns.append(columns[static_cast<std::size_t>(c)].name);
  const QList<QVariantList> found = m_connection->SelectRows(m_shape.rowByKey(keyColumns), bookmark.key);
  if (found.isEmpty() || found.first().size() != static_cast<qsizetype>(columns.size())) {
    // Another user deleted it: it goes as a deleted row goes, and the row
    // after it takes its place.
    const int row = m_current;
    changeRows(RowChange::Remove, row, [this, row] { removeShownRow(row); });
    if (m_current >= RowCount()) ensureRow(m_current);
    if (m_current >= RowCount()) m_current = RowCount() - 1;
    m_bof = m_current <= 0;
    m_eof = RowCount() == 0;
    throw DatabaseError(QStringLiteral("Bookmark was not found"));
  }
  m_rows.replace(rowIdAt(m_current), found.first());
}

// ---------------------------------------------------------------- reading

int Query::fetch(int rows, bool announce) {
  if (m_cursor.fetchedAll() || !Active()) return 0;
  const int before = RowCount();
  static const std::vector<int> kNoKey;
  const int arrived = m_cursor.fetch(*m_connection, isDetail(), rows, m_rows, m_shown,
                                     m_table ? m_table->keyColumns : kNoKey, m_rowsFetched);
  if (arrived > 0 && announce) notifyRowsFetched(before, RowCount() - before);
  return arrived;
}

void Query::fetchAll() {
  while (!m_cursor.fetchedAll()) fetch(1 << 16);
}

bool Query::ensureRow(int row) {
  // Read a little ahead, more each time: a first screen stays cheap and a long
  // walk through the rows still reads in large batches.
  while (row >= RowCount() && !m_cursor.fetchedAll()) {
    fetch(std::max(row - RowCount() + 1, m_readAhead));
    m_readAhead = std::min(m_readAhead * 2, kMaxReadAhead);
  }
  return row >= 0 && row < RowCount();
}

int Query::RowCount() const {
  // While new rows are read elsewhere, the old ones are shown.
  if (m_busy) return static_cast<int>(m_shownWhileBusy.size());
  return static_cast<int>(m_shown.size()) + (m_state == DataSetState::dsInsert ? 1 : 0);
}

int Query::RecordCount() {
  if (!Active()) return 0;
  fetchAll();
  // A row being inserted is no record until it is posted.
  return static_cast<int>(m_shown.size());
}

RowStore::RowId Query::rowIdAt(int row) const {
  if (m_state == DataSetState::dsInsert && row > m_insertRow) --row;
  return m_shown[static_cast<std::size_t>(row)];
}

QVariantList Query::keyOf(RowStore::RowId id) const {
  QVariantList key;
  if (m_table) {
    for (int c : m_table->keyColumns) key.append(m_rows.value(id, c));
  }
  return key;
}

std::size_t Query::BytesHeld() const { return m_rows.bytes() + m_shown.capacity() * sizeof(RowStore::RowId); }

QString Query::Plan() const { return m_connection ? m_cursor.plan(*m_connection) : QString(); }

QVariant Query::FieldValueAt(int row, int fieldIndex) const {
  if (!Active() || row < 0 || row >= RowCount() || fieldIndex < 0 || fieldIndex >= allFieldCount()) return {};
  const int column = columnOfField(fieldIndex);
  if (m_busy) return m_rowsWhileBusy.value(m_shownWhileBusy[static_cast<std::size_t>(row)], column);
  const bool editing = (m_state == DataSetState::dsInsert && row == m_insertRow) ||
                       (m_state == DataSetState::dsEdit && row == m_current);
  if (editing) return m_editValues.value(column);
  return m_rows.value(rowIdAt(row), column);
}

QVariantList Query::currentValues() const {
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) return m_editValues;
  return m_rows.values(rowIdAt(m_current));
}

// ---------------------------------------------------------------- master/detail

std::optional<qint64> Query::masterKey() const {
  Query* m = master();
  // A master row being entered has no rows of its own yet.
  if (!m || !m->Active() || m->CurrentRow() < 0 || m->State() == DataSetState::dsInsert) return std::nullopt;
  const Field* f = m->FindField(m_masterFields);
  if (!f) throw DatabaseError(QStringLiteral("Field %1 not found.").arg(m_masterFields));
  const QVariant v = f->Value();
  if (v.isNull()) return std::nullopt;
  return v.toLongLong();
}

void Query::onMasterChanged(bool anyway) {
  if (!Active()) return;
  Query* m = master();
  // While its row is edited the master still stands on the same row.
  if (m && m->State() == DataSetState::dsEdit) return;
  // A move that lands on the same master row (a flag changed, a post kept the
  // key) shows the same rows; asking again would only cost a round trip.
  if (!anyway && masterKey() == m_linkKey) return;
  // The master posts or cancels this dataset's row before it moves; a row still
  // open here lost its master row some other way (the master closed or was
  // replaced). A notice cannot report a failed post, so the row is dropped.
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) Cancel();
  closeCursor();
  m_rows = RowStore(m_rows.kinds());
  m_shown.clear();
  m_current = -1;
  m_bof = m_eof = true;
  try {
    openCursor();
    fetch(kFirstReadAhead, false);
  } catch (...) {
    // Nothing half-read stays; the controls show no rows.
    closeCursor();
    m_rows = RowStore(m_rows.kinds());
    m_shown.clear();
    m_linkKey.reset();
    notify(Notice::DataSet);
    throw;
  }
  m_current = m_shown.empty() ? -1 : 0;
  m_bof = true;
  m_eof = m_shown.empty();
  notify(Notice::DataSet);
  fire(AfterScroll);
}

// ---------------------------------------------------------------- navigation

void Query::moveCursor(int row, bool bof, bool eof) {
  // Flags first: a control that reads Bof or Eof on the notice sees them final.
  const bool moved = row != m_current;
  const bool flagsChanged = bof != m_bof || eof != m_eof;
  m_bof = bof;
  m_eof = eof;
  m_current = row;
  if (moved || flagsChanged) notify(Notice::Current);
  if (moved) fire(AfterScroll);
}

void Query::CheckBrowseMode() {
  requireActive();
  checkDetailsBrowseMode();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
  // Leaving a row keeps what was typed and drops a new row nobody touched.
  if (m_modified) {
    Post();
  } else {
    Cancel();
  }
}

Bookmark Query::bookmarkAt(int row) const {
  if (row < 0 || row >= RowCount() || IsInsertRow(row)) return {};
  const RowStore::RowId id = rowIdAt(row);
  return {static_cast<qint64>(id), keyOf(id)};
}

void Query::MoveTo(int row) {
  requireActive();
  if (row == m_current && m_state == DataSetState::dsBrowse) return;
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) {
    // Leaving the row may drop it, or post it and re-read everything: aim at
    // the row itself, not at its place.
    const Bookmark target = bookmarkAt(row);
    CheckBrowseMode();
    if (!target.isEmpty()) {
      const int found = locate(target);
      if (found >= 0) row = found;
    }
  } else {
    checkDetailsBrowseMode();
  }
  if (!ensureRow(row)) return;
  moveCursor(row, false, false);
}

void Query::First() {
  CheckBrowseMode();
  moveCursor(RowCount() > 0 ? 0 : -1, true, RowCount() == 0);
}

void Query::Last() {
  CheckBrowseMode();
  fetchAll();
  moveCursor(RowCount() - 1, RowCount() == 0, true);
}

int Query::MoveBy(int distance) {
  CheckBrowseMode();
  if (RowCount() == 0) {
    moveCursor(-1, true, true);
    return 0;
  }
  if (distance == 0) return 0;
  const int from = m_current;
  int target = std::max(from + distance, 0);
  if (!ensureRow(target)) target = RowCount() - 1;
  const int moved = target - from;
  moveCursor(target, distance < 0 && moved != distance, distance > 0 && moved != distance);
  return moved;
}

// ---------------------------------------------------------------- editing

void Query::setState(DataSetState state) {
  if (m_state == state) return;
  m_state = state;
  notify(Notice::State);
}

void Query::Insert() {
  CheckBrowseMode();
  startInsert(std::max(m_current, 0));
}

void Query::Append() {
  CheckBrowseMode();
  fetchAll();
  startInsert(RowCount());
}

void Query::startInsert(int row) {
  fire(BeforeInsert);
  QVariantList values(static_cast<qsizetype>(m_cursor.layout().columns().size()));
  if (isDetail()) {
    // A new detail row belongs to the master's current row before any input.
    if (Query* m = master(); m && m->CurrentRow() >= 0) {
      if (const Field* f = m->FindField(m_masterFields)) values[m_linkedColumn] = f->Value();
    }
  }
  changeRows(RowChange::Insert, row, [&] {
    m_rowBeforeInsert = m_current;
    m_insertRow = row;
    m_editValues = std::move(values);
    m_editOriginal.clear();
    m_modified = false;
    m_state = DataSetState::dsInsert;
    m_current = m_insertRow;
    m_bof = m_eof = false;
  });
  notify(Notice::State);
  notify(Notice::Current);
  fire(AfterInsert);
}

void Query::Edit() {
  requireActive();
  if (m_state == DataSetState::dsEdit || m_state == DataSetState::dsInsert) return;
  if (m_current < 0) {
    Insert();
    return;
  }
  m_editOriginal = m_rows.values(rowIdAt(m_current));
  m_editValues = m_editOriginal;
  m_modified = false;
  setState(DataSetState::dsEdit);
  fire(AfterEdit);
}

void Query::setFieldValue(int fieldIndex, const QVariant& value) {
  requireActive();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) {
    throw DatabaseError(QStringLiteral("The dataset is not in edit or insert mode."));
  }
  const QVariant v = m_fieldList.converted(fieldIndex, value);
  m_editValues[columnOfField(fieldIndex)] = v;
  m_modified = true;
  notifyRecordChanged(m_current);
}

void Query::Post() {
  requireActive();
  if (m_state != DataSetState::dsEdit && m_state != DataSetState::dsInsert) return;
  checkDetailsBrowseMode();
  fire(BeforePost);
  if (m_state == DataSetState::dsInsert) {
    postInsert();
  } else {
    postEdit();
  }
  m_modified = false;
  m_editValues.clear();
  m_editOriginal.clear();
  m_state = DataSetState::dsBrowse;
  // The row stays where it is shown, with the values the server stored; its
  // details follow the current row's key, which may have changed.
  notifyRecordChanged(m_current);
  notify(Notice::State);
  notify(Notice::Current);
  fire(AfterPost);
}

void Query::postInsert() {
  requireWritable(m_table.get(), "inserted");
  const QVariantList key = posting().insert(m_editValues);
  const RowStore::RowId id = m_rows.append(m_editValues);
  const int row = m_insertRow;
  m_state = DataSetState::dsBrowse;  // the row is stored now; it is no longer the insert row
  m_insertRow = -1;
  m_shown.insert(m_shown.begin() + row, id);
  m_current = row;
  announceWrite(RowWrite::Kind::Insert, key, {}, m_editValues);
}

void Query::postEdit() {
  const std::vector<int> changed =
      changedColumns(m_cursor.layout(), m_table ? m_table->versionColumn : -1, m_editOriginal, m_editValues);
  if (changed.empty()) {
    m_state = DataSetState::dsBrowse;
    return;
  }
  requireWritable(m_table.get(), "changed");
  const QVariantList key = posting().update(m_editOriginal, m_editValues, changed);
  m_rows.replace(rowIdAt(m_current), m_editValues);
  m_state = DataSetState::dsBrowse;
  announceWrite(RowWrite::Kind::Update, key, m_editOriginal, m_editValues);
}

void Query::Cancel() {
  requireActive();
  const bool inserting = m_state == DataSetState::dsInsert;
  if (inserting) {
    changeRows(RowChange::Remove, m_insertRow, [this] {
      m_state = DataSetState::dsBrowse;
      m_insertRow = -1;
      m_current = std::min(m_rowBeforeInsert, RowCount() - 1);
      if (m_current < 0 && RowCount() > 0) m_current = 0;
      m_editValues.clear();
      m_modified = false;
    });
  } else if (m_state == DataSetState::dsEdit) {
    m_state = DataSetState::dsBrowse;
    notifyRecordChanged(m_current);
  } else {
    return;
  }
  m_editValues.clear();
  m_editOriginal.clear();
  m_modified = false;
  notify(Notice::State);
  if (inserting) notify(Notice::Current);
  fire(AfterCancel);
}

void Query::Delete() {
  requireActive();
  if (m_state == DataSetState::dsInsert) {
    // A row never posted is only discarded.
    Cancel();
    return;
  }
  if (m_current < 0)
    throw DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset."));
  // A detail row being entered is posted first, so it goes with the others.
  checkDetailsBrowseMode();
  if (m_state == DataSetState::dsEdit) Cancel();
  // What BeforeDelete deletes with the row (a master's details) goes in the
  // same transaction as the row: when any of it fails, none of it is done, and
  // the datasets that showed part of it gone read their rows again.
  TransactionScope work(*m_connection);
  try {
    emit aboutToDelete();
    fire(BeforeDelete);
    requireWritable(m_table.get(), "deleted");
    const QVariantList original = m_rows.values(rowIdAt(m_current));
    const QVariantList key = keyOf(rowIdAt(m_current));
    posting().remove(original);
    m_connection->noteChangedInScope(this);
    announceWrite(RowWrite::Kind::Delete, key, original, {});
    work.commit();
  } catch (...) {
    // The error that undid the delete is the one to report.
    work.rollbackAndReread(this);
    throw;
  }
  // The row that followed takes the deleted row's place and becomes current;
  // after the last row the new last one does.
  const int row = m_current;
  changeRows(RowChange::Remove, row, [this, row] { removeShownRow(row); });
  if (m_current >= RowCount()) ensureRow(m_current);
  if (m_current >= RowCount()) m_current = RowCount() - 1;
  m_eof = RowCount() == 0;
  notify(Notice::Current);
  fire(AfterDelete);
  fire(AfterScroll);
}

void Query::rereadAfterRollback() {
  if (Active()) Refresh();
}

RowPosting Query::posting() {
  return RowPosting(*m_connection, *m_table, m_cursor.layout(), m_statementsSent);
}

void Query::announceWrite(RowWrite::Kind kind, const QVariantList& key, const QVariantList& before,
                          const QVariantList& after) {
  emit rowWritten(posting().write(kind, key, before, after));
}

void Query::CheckUnchanged() {
  requireActive();
  if (m_current < 0 || IsInsertRow(m_current) || !m_table || m_table->keyColumns.empty()) return;
  posting().checkUnchanged(m_rows.values(rowIdAt(m_current)));
}

// ---------------------------------------------------------------- bookmarks

Bookmark Query::GetBookmark() const {
  if (!Active() || m_current < 0 || m_state == DataSetState::dsInsert) return {};
  const RowStore::RowId id = rowIdAt(m_current);
  return {static_cast<qint64>(id), keyOf(id)};
}

int Query::locate(const Bookmark& bookmark) {
  if (bookmark.isEmpty()) return -1;
  auto shownIndexOf = [this](RowStore::RowId id) -> int {
    if (id < m_shown.size() && m_shown[id] == id) return static_cast<int>(id);
    const auto it = std::find(m_shown.begin(), m_shown.end(), id);
    return it == m_shown.end() ? -1 : static_cast<int>(it - m_shown.begin());
  };
  const bool byKey = !bookmark.key.isEmpty() && m_table && !m_table->keyColumns.empty();
  const auto position = static_cast<RowStore::RowId>(bookmark.position);
  // First the row at the bookmarked position, read as far as needed.
  while (m_rows.size() <= position && !m_cursor.fetchedAll())
    fetch(std::max<int>(position - m_rows.size() + 1, kFetchBatch));
  int row = -1;
  if (position < m_rows.size() && (!byKey || keyOf(position) == bookmark.key)) row = shownIndexOf(position);
  // Rows before it came or went: find the row by its key, reading on if needed.
  if (row < 0 && byKey) {
    std::size_t scanned = 0;
    for (;;) {
      for (; scanned < m_shown.size(); ++scanned) {
        if (keyOf(m_shown[scanned]) == bookmark.key) {
          row = static_cast<int>(scanned);
          break;
        }
      }
      if (row >= 0 || m_cursor.fetchedAll()) break;
      fetch(kFetchBatch);
    }
  }
  if (row >= 0 && m_state == DataSetState::dsInsert && row >= m_insertRow) ++row;
  return row;
}

void Query::GotoBookmark(const Bookmark& bookmark) {
  requireActive();
  if (bookmark.isEmpty()) return;
  CheckBrowseMode();
  const int row = locate(bookmark);
  if (row < 0) throw DatabaseError(QStringLiteral("Bookmark was not found"));
  MoveTo(row);
}

// ---------------------------------------------------------------- details

void Query::checkDetailsBrowseMode() {
  // Copied first: a detail's post may re-read and notify, but never relinks.
  QList<Query*> details;
  for (const QPointer<DataSource>& source : std::as_const(m_dataSources)) {
    if (source) details.append(source->Details());
  }
  for (Query* detail : std::as_const(details)) {
    if (detail != this && detail->Active()) detail->CheckBrowseMode();
  }
}

void Query::addDataSource(DataSource* source) {
  if (!m_dataSources.contains(source)) m_dataSources.append(source);
}

void Query::removeDataSource(DataSource* source) {
  m_dataSources.removeIf([source](const QPointer<DataSource>& s) { return !s || s == source; });
}

}  // namespace db
