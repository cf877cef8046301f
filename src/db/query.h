#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/clienthandle.h"
#include "db/connection.h"
#include "db/datasetnotices.h"
#include "db/field.h"
#include "db/querycursor.h"
#include "db/rowstore.h"
#include "db/rowwrite.h"
#include "db/sqlmessage.h"
#include "db/sqlshape.h"

namespace db {

class Query;
class RowPosting;
struct TableInfo;

// What data-aware widgets bind to: it names a dataset and passes on its
// notices, so a widget can be pointed at another dataset without rewiring.
// A detail dataset follows the DataSource of its master, so the two name each
// other and are declared together; what only a DataSource does is defined in
// db/datasource.cpp.
class DataSource : public QObject {
  Q_OBJECT

 public:
  explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
  ~DataSource() override;

  Query* DataSet() const;
  void setDataSet(Query* dataSet);
  // The datasets whose MasterSource this is.
  QList<Query*> Details() const;

 signals:
  void dataSetChanged();
  void rowsAboutToBeInserted(int first, int last);
  void rowsInserted(int first, int last);
  void rowsAboutToBeRemoved(int first, int last);
  void rowsRemoved(int first, int last);
  void rowsFetched(int first, int count);
  void recordChanged(int row);
  void stateChanged();
  void currentChanged(int row);
  // The data source now names another dataset.
  void dataSetReplaced();

 private:
  friend class Query;
  void addDetail(Query* detail);
  void removeDetail(Query* detail);

  QPointer<Query> m_dataSet;
  QList<QPointer<Query>> m_details;
};

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Where a row stood in the result, and its key, so that it can be found again
// after a re-read even when rows before it came or went.
struct Bookmark {
  qint64 position = -1;
  QVariantList key;
  bool isEmpty() const { return position < 0; }
};

// A dataset over one SELECT: rows are read lazily as far as they are needed and
// kept compactly on the client; each post or delete is one statement on the one
// table of the FROM clause, located by its primary key and committed at once;
// a delete commits together with what its BeforeDelete handler deleted first.
// Each row is read with its record version, so a post or delete changes the
// row only as it was read: one another user changed or deleted meanwhile is a
// conflict that keeps the user's input, never a silent overwrite.
// With a MasterSource it shows only the rows whose LinkedFields value equals the
// master's current MasterFields value: each time that value changes the query
// is run again for it alone, as a derived table restricted by one parameter,
// so the server answers from its index however large the table is.
class Query : public DataSetNotices, public FieldValues, public ConnectedDataSet {
  Q_OBJECT

 public:
  using Event = std::function<void(Query&)>;

  explicit Query(QObject* parent = nullptr);
  ~Query() override;

  // Settings
  db::Connection* Connection() const { return m_connection; }
  void setConnection(db::Connection* connection);
  QString SQL() const { return m_shape.sql(); }
  void setSQL(const QString& sql);
  DataSource* MasterSource() const { return m_masterSource; }
  void setMasterSource(DataSource* source);
  QString MasterFields() const { return m_masterFields; }
  void setMasterFields(const QString& names) { m_masterFields = names; }
  QString LinkedFields() const { return m_linkedFields; }
  void setLinkedFields(const QString& names) { m_linkedFields = names; }
  // Narrows and orders the rows shown without touching SQL: Filter is a
  // condition on the result's columns with a ? for each of FilterParams, Order
  // an ORDER BY list; empty for none. Both apply from the next Open or
  // Refresh, to the query as a derived table, so the server uses its indexes
  // and rows are still read lazily. Reading a posted row again ignores them:
  // a row just posted stays shown until the next Refresh.
  QString Filter() const { return m_shape.filter(); }
  QVariantList FilterParams() const { return m_shape.filterParams(); }
  void setFilter(const QString& condition, const QVariantList& params = {});
  // Or, served by the indexes the keys' own SELECT uses: only the rows whose
  // `column` is among the values `keysSql` (one column, a ? for each of
  // `params`) returns. The server reads the keys first and each row by its
  // key, so a condition over several tables needs no scan of this one.
  void setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params = {});
  QString KeyFilter() const { return m_shape.keysSql(); }
  // The statement of the rows shown, filtered, without their order: for
  // counting them.
  QString FilteredSQL() const { return selectSql(false); }
  QVariantList FilteredParams() const { return m_shape.keysParams() + m_shape.filterParams(); }
  QString Order() const { return m_shape.order(); }
  void setOrder(const QString& orderBy) { m_shape.setOrder(orderBy); }
  // Runs the server's part of a Refresh (running the statement and reading
  // the first rows), which a filter or an order can make long. The runner
  // may run it on another thread while the caller's events go on; meanwhile
  // the dataset is Busy: it shows the rows it had, to be looked at, has no
  // current row and refuses every operation.
  using Runner = std::function<void(const std::function<void()>& work)>;
  void setRefreshRunner(Runner runner) { m_refreshRunner = std::move(runner); }
  bool Busy() const { return m_busy; }

  // Persistent fields; only these are exposed, in index order. Without any,
  // Open makes one for each result column.
  Field* addField(const FieldDef& def) { return m_fieldList.add(def, Active()); }
  const std::vector<std::unique_ptr<Field>>& Fields() const { return m_fieldList.persistent(); }
  int FieldCount() const { return static_cast<int>(m_fieldList.persistent().size()); }
  Field* FindField(const QString& fieldName) const { return m_fieldList.find(fieldName); }
  Field* FieldByName(const QString& fieldName) const;  // throws when missing
  // A field over a result column that the persistent fields leave out: not
  // among Fields() and not counted, so the dataset still exposes exactly its
  // persistent fields, yet a form can read and set that column. It may be
  // added while open (the column must then be in the result); its Index()
  // follows the persistent fields'. Adding the same column again returns it.
  Field* addHiddenField(const FieldDef& def);
  Field* FindHiddenField(const QString& fieldName) const { return m_fieldList.findHidden(fieldName); }
  // A persistent or hidden field by its Index(); nullptr when there is none.
  Field* FieldAt(int index) const { return m_fieldList.at(index); }

  // Events
  Event BeforePost, AfterPost, BeforeDelete, AfterDelete, BeforeInsert, AfterInsert, AfterEdit, AfterCancel,
      AfterScroll, AfterOpen, BeforeClose, AfterClose;

  // Opening and state
  void Open();
  void Close();
  bool Active() const { return m_state != DataSetState::dsInactive; }
  void Refresh() { reread(true); }
  // The same, landing on `place` where it still exists (the current row may
  // be gone, as after a cancelled re-read).
  void Refresh(const Bookmark& place) { reread(true, &place); }
  // Reads the rows again and stands on the first, as opening does: after a
  // new filter or order, where looking for the old row could read them all.
  void Requery() { reread(false); }
  // Reads the current row again and stays on it. Only that row is read, by its
  // key; a detail reads the few rows of its master row again. Throws "Bookmark
  // was not found" when the row is gone, which it then no longer shows.
  void RefreshRecord();
  // Throws the conflict a post or delete would meet when the current row was
  // changed or deleted by another user since it was read.
  void CheckUnchanged();
  DataSetState State() const { return m_state; }
  bool IsEmpty() const { return RowCount() == 0; }
  bool CanModify() const { return Active(); }

  // Navigation
  void First();
  void Prior() { MoveBy(-1); }
  void Next() { MoveBy(1); }
  void Last();
  int MoveBy(int distance);
  bool Bof() const { return m_bof; }
  bool Eof() const { return m_eof; }
  int RecNo() const { return m_current + 1; }  // 1-based; 0 without a current row
  // Reads every remaining row first; the row being inserted is not counted.
  int RecordCount();

  // Editing
  void Insert();
  void Append();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Posts a row with changes, cancels a row without; nothing in browse state.
  // The details' rows are settled the same way first, as they belong to this
  // dataset's current row; moving, posting, re-reading and deleting all do so.
  void CheckBrowseMode();
  bool Modified() const { return m_modified; }

  Bookmark GetBookmark() const;
  void GotoBookmark(const Bookmark& bookmark);  // throws "Bookmark was not found"

  // For grids: the rows known so far (the row being inserted included), reading
  // more on request, and values of any shown row without moving the cursor.
  int RowCount() const;
  bool CanFetchMore() const { return Active() && !m_busy && !m_cursor.fetchedAll(); }
  void FetchMore(int rows) { fetch(std::max(rows, 1)); }
  int CurrentRow() const { return m_current; }  // 0-based, -1 without a current row
  void MoveTo(int row);
  QVariant FieldValueAt(int row, int fieldIndex) const;
  bool IsInsertRow(int row) const { return m_state == DataSetState::dsInsert && row == m_insertRow; }

  // Values of the current row, by field index.
  QVariant fieldValue(int fieldIndex) const override { return FieldValueAt(m_current, fieldIndex); }
  void setFieldValue(int fieldIndex, const QVariant& value) override;

  // Statements sent to write rows since opening (for tests and diagnostics).
  qint64 StatementsSent() const { return m_statementsSent; }
  // Rows read from the server since the last open or refresh (a detail counts
  // the rows of every master row it read), and bytes held for them.
  qint64 RowsFetched() const { return m_rowsFetched; }
  std::size_t BytesHeld() const;
  // The server's plan for the statement the dataset reads with, while it is
  // prepared (a detail's as long as the dataset is open); for tests and diagnostics.
  QString Plan() const;

 signals:
  // Besides the notices to controls (see DataSetNotices):
  // A row was written to the table: right after its statement ran, so a
  // delete's inside its transaction (see Connection::InTransactionScope),
  // before anything re-reads.
  void rowWritten(const db::RowWrite& write);
  // The current row is about to be deleted: inside the delete's transaction,
  // before BeforeDelete, while all that goes with the row is still stored.
  void aboutToDelete();

 private:
  friend class DataSource;

  // What the connection asks of its datasets.
  void closeForConnection() override { Close(); }
  void rereadAfterRollback() override;
  int currentRowForControls() const override { return m_current; }
  void requireActive() const;
  void reread(bool keepPlace, const Bookmark* place = nullptr);
  void keepStatement() noexcept { m_cursor.keepStatement(isDetail(), m_connection); }
  void requireBrowse(const char* operation);
  bool isDetail() const { return m_masterSource != nullptr; }
  Query* master() const;
  // The statement rows are read with: the query itself, or as a derived table
  // under the link to the master, the filter and the order.
  QString selectSql(bool ordered = true) const;
  // Prepares the statement and learns its columns, and the linked column.
  void prepareStatement();
  // Runs the statement; a detail runs it for its master's current row.
  void openCursor();
  void closeCursor() noexcept;
  // Reads up to `rows` more rows; returns how many arrived. Without
  // `announce`, controls hear nothing of them: a reset notice follows.
  int fetch(int rows, bool announce = true);
  void fetchAll();
  bool ensureRow(int row);  // true when shown row `row` exists after reading on
  // The master's value a detail's rows belong to; none while the master has
  // no stored current row.
  std::optional<qint64> masterKey() const;
  // `anyway`: the master re-read or was replaced, so even the same master row
  // may have other rows now.
  void onMasterChanged(bool anyway);
  int columnOfField(int fieldIndex) const { return m_fieldList.column(fieldIndex); }
  int allFieldCount() const { return m_fieldList.allCount(); }
  QVariantList currentValues() const;
  RowStore::RowId rowIdAt(int row) const;
  QVariantList keyOf(RowStore::RowId id) const;
  void loadTableInfo();
  // Reads the query with its table's record version, where that can be added.
  void addRecordVersion();
  // Writes the current row to the table; only with a table and its key.
  RowPosting posting();
  // Tells what a write did; `before` and `after` hold every result column.
  void announceWrite(RowWrite::Kind kind, const QVariantList& key, const QVariantList& before,
                     const QVariantList& after);
  void moveCursor(int row, bool bof, bool eof);
  Bookmark bookmarkAt(int row) const;
  // The shown row a bookmark names, reading on as needed; -1 when it is gone.
  int locate(const Bookmark& bookmark);
  void setState(DataSetState state);
  void startInsert(int row);
  void postInsert();
  void postEdit();
  void removeShownRow(int row) { m_shown.erase(m_shown.begin() + row); }
  // Posts or cancels every detail's open row: they belong to the current row,
  // which is about to be left, changed or deleted. A detail's failed post stops
  // this dataset's operation before anything changed.
  void checkDetailsBrowseMode();
  // The data sources naming this dataset, kept by DataSource.
  void addDataSource(DataSource* source);
  void removeDataSource(DataSource* source);
  void fire(const Event& e) {
    if (e) e(*this);
  }

  QPointer<db::Connection> m_connection;
  SqlShape m_shape;
  QPointer<DataSource> m_masterSource;
  QList<QPointer<DataSource>> m_dataSources;
  QString m_masterFields;
  QString m_linkedFields;
  Runner m_refreshRunner;
  bool m_busy = false;
  FieldList m_fieldList;

  DataSetState m_state = DataSetState::dsInactive;
  int m_current = -1;
  bool m_bof = true;
  bool m_eof = true;
  bool m_modified = false;

  QueryCursor m_cursor;
  int m_readAhead = 0;

  RowStore m_rows;
  std::vector<RowStore::RowId> m_shown;  // shown rows in order
  // The rows shown while Busy: those read before the re-read began.
  RowStore m_rowsWhileBusy;
  std::vector<RowStore::RowId> m_shownWhileBusy;
  int m_linkedColumn = -1;
  // The master's value the shown detail rows were read for.
  std::optional<qint64> m_linkKey;

  std::shared_ptr<TableInfo> m_table;

  // The row being edited or inserted: values of every result column.
  QVariantList m_editValues;
  QVariantList m_editOriginal;
  int m_insertRow = -1;
  int m_rowBeforeInsert = -1;

  qint64 m_statementsSent = 0;
  qint64 m_rowsFetched = 0;
};

// What a dataset asks of the DataSources naming it and of its master's.

inline Query* DataSource::DataSet() const { return m_dataSet; }

inline QList<Query*> DataSource::Details() const {
  QList<Query*> details;
  for (const QPointer<Query>& d : m_details) {
    if (d) details.append(d);
  }
  return details;
}

inline void DataSource::addDetail(Query* detail) {
  if (!m_details.contains(detail)) m_details.append(detail);
}

inline void DataSource::removeDetail(Query* detail) {
  m_details.removeIf([detail](const QPointer<Query>& d) { return !d || d == detail; });
}

}  // namespace db
