#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/clienthandle.h"
#include "db/connection.h"
#include "db/datasource.h"
#include "db/field.h"
#include "db/rowstore.h"
#include "db/rowwrite.h"
#include "db/sqlmessage.h"

namespace db {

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
class Query : public QObject {
  Q_OBJECT

 public:
  using Event = std::function<void(Query&)>;

  explicit Query(QObject* parent = nullptr);
  ~Query() override;

  // Settings
  db::Connection* Connection() const { return m_connection; }
  void setConnection(db::Connection* connection);
  QString SQL() const { return m_sql; }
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
  QString Filter() const { return m_filter; }
  QVariantList FilterParams() const { return m_filterParams; }
  void setFilter(const QString& condition, const QVariantList& params = {});
  // Or, served by the indexes the keys' own SELECT uses: only the rows whose
  // `column` is among the values `keysSql` (one column, a ? for each of
  // `params`) returns. The server reads the keys first and each row by its
  // key, so a condition over several tables needs no scan of this one.
  void setKeyFilter(const QString& column, const QString& keysSql, const QVariantList& params = {});
  QString KeyFilter() const { return m_keysSql; }
  // The statement of the rows shown, filtered, without their order: for
  // counting them.
  QString FilteredSQL() const { return selectSql(false); }
  QVariantList FilteredParams() const { return m_keysParams + m_filterParams; }
  QString Order() const { return m_order; }
  void setOrder(const QString& orderBy) { m_order = orderBy; }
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
  Field* addField(const FieldDef& def);
  const std::vector<std::unique_ptr<Field>>& Fields() const { return m_fields; }
  int FieldCount() const { return static_cast<int>(m_fields.size()); }
  Field* FindField(const QString& fieldName) const;
  Field* FieldByName(const QString& fieldName) const;  // throws when missing
  // A field over a result column that the persistent fields leave out: not
  // among Fields() and not counted, so the dataset still exposes exactly its
  // persistent fields, yet a form can read and set that column. It may be
  // added while open (the column must then be in the result); its Index()
  // follows the persistent fields'. Adding the same column again returns it.
  Field* addHiddenField(const FieldDef& def);
  Field* FindHiddenField(const QString& fieldName) const;
  // A persistent or hidden field by its Index(); nullptr when there is none.
  Field* FieldAt(int index) const;

  // Events
  Event BeforePost, AfterPost, BeforeDelete, AfterDelete, BeforeInsert, AfterInsert, AfterEdit, AfterCancel,
      AfterScroll, AfterOpen, BeforeClose, AfterClose;

  // Opening and state
  void Open();
  void Close();
  bool Active() const { return m_state != DataSetState::dsInactive; }
  void Refresh();
  // The same, landing on `place` where it still exists (the current row may
  // be gone, as after a cancelled re-read).
  void Refresh(const Bookmark& place);
  // Reads the rows again and stands on the first, as opening does: after a
  // new filter or order, where looking for the old row could read them all.
  void Requery();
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
  void Prior();
  void Next();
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

  // Nested and balanced: controls see one change when the outermost resumes.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return m_disableCount > 0; }

  // For grids: the rows known so far (the row being inserted included), reading
  // more on request, and values of any shown row without moving the cursor.
  int RowCount() const;
  bool CanFetchMore() const;
  void FetchMore(int rows);
  int CurrentRow() const { return m_current; }  // 0-based, -1 without a current row
  void MoveTo(int row);
  QVariant FieldValueAt(int row, int fieldIndex) const;
  bool IsInsertRow(int row) const { return m_state == DataSetState::dsInsert && row == m_insertRow; }

  // Values of the current row, by field index.
  QVariant fieldValue(int fieldIndex) const;
  void setFieldValue(int fieldIndex, const QVariant& value);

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
  // A row was written to the table: right after its statement ran, so a
  // delete's inside its transaction (see Connection::InTransactionScope),
  // before anything re-reads.
  void rowWritten(const db::RowWrite& write);
  // The current row is about to be deleted: inside the delete's transaction,
  // before BeforeDelete, while all that goes with the row is still stored.
  void aboutToDelete();

 private:
  friend class DataSource;
  enum class Notice { DataSet, State, Current };
  enum class RowChange { Insert, Remove };
  struct TableInfo;

  void requireActive() const;
  void reread(bool keepPlace, const Bookmark* place = nullptr);
  void keepStatement() noexcept;
  void requireBrowse(const char* operation);
  bool isDetail() const { return m_masterSource != nullptr; }
  Query* master() const;
  // The statement rows are read with: the query itself, or as a derived table
  // under the link to the master, the filter and the order.
  QString selectSql(bool ordered = true) const;
  // Prepares the statement and learns its columns; a detail's is the query
  // restricted to one value of its linked column.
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
  int columnOfField(int fieldIndex) const { return m_fieldColumns[static_cast<std::size_t>(fieldIndex)]; }
  int allFieldCount() const { return static_cast<int>(m_fields.size() + m_hiddenFields.size()); }
  int resultColumnOf(const Field& field) const;
  QVariantList currentValues() const;
  RowStore::RowId rowIdAt(int row) const;
  QVariantList keyOf(RowStore::RowId id) const;
  void loadTableInfo();
  // The statement rows are read with: the query plus its table's record
  // version, where that can be added.
  const QString& readSql() const { return m_readSql.isEmpty() ? m_sql : m_readSql; }
  void addRecordVersion();
  bool isVersionColumn(int column) const;
  // What locates the row being changed as it was read: its key, and its
  // record version or else the old values of `compared` columns. Appends
  // the parameters.
  QString rowAsRead(const QVariantList& original, const std::vector<int>& compared,
                    QVariantList& params) const;
  // Why a change located as read met no row: changed or deleted meanwhile.
  [[noreturn]] void raiseConflict(const QVariantList& key, bool deleting) const;
  // Runs a change of the current row, turning another user's uncommitted
  // change of it into the readable conflict.
  qint64 executeChange(const QString& sql, const QVariantList& params, const QVariantList& key,
                       QVariantList* returning = nullptr);
  QString rowName(const QVariantList& key) const;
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
  void removeShownRow(int row);
  void notify(Notice what);
  // Announces a row coming or going, makes the change (which must not throw)
  // and reports it done; while controls are suspended they hear of it later.
  void changeRows(RowChange kind, int row, const std::function<void()>& change);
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
  QString m_sql;
  QString m_readSql;  // empty: not found out yet, or no record version can be read
  bool m_readSqlKnown = false;
  QPointer<DataSource> m_masterSource;
  QList<QPointer<DataSource>> m_dataSources;
  QString m_masterFields;
  QString m_linkedFields;
  QString m_filter;
  QVariantList m_filterParams;
  QString m_order;
  QString m_keysColumn;
  QString m_keysSql;
  QVariantList m_keysParams;
  // The statement of the last read, kept after its cursor closed for the
  // next read of the same text on the same attachment.
  Handle<Firebird::IStatement> m_keptStatement;
  QString m_keptSql;
  quint64 m_keptAttachment = 0;
  QString m_statementSql;  // the text m_statement was prepared from
  Runner m_refreshRunner;
  bool m_busy = false;
  std::vector<std::unique_ptr<Field>> m_fields;
  std::vector<std::unique_ptr<Field>> m_hiddenFields;
  bool m_defaultFields = false;

  DataSetState m_state = DataSetState::dsInactive;
  int m_current = -1;
  bool m_bof = true;
  bool m_eof = true;
  bool m_modified = false;

  // The open cursor, while rows remain to be read.
  Handle<Firebird::ITransaction> m_readTransaction;
  Handle<Firebird::IStatement> m_statement;
  Handle<Firebird::IResultSet> m_cursor;
  OutputLayout m_layout;
  std::vector<unsigned char> m_buffer;
  bool m_fetchedAll = true;
  int m_readAhead = 0;
  // Rows of the store up to here came from the cursor; later ones were posted.
  RowStore::RowId m_rowsFromCursor = 0;
  // Keys of rows posted while the cursor is open, which it may bring again.
  QSet<QString> m_ownInserts;

  RowStore m_rows;
  std::vector<int> m_fieldColumns;       // field index (hidden ones too) -> result column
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

  int m_disableCount = 0;
  bool m_pendingNotice = false;
  qint64 m_statementsSent = 0;
  qint64 m_rowsFetched = 0;
};

}  // namespace db
