#pragma once
// The in-memory table every data set of the module is: fields, rows, the
// current record, the states inactive/browse/edit/insert with their events,
// and a change log of posted edits. Plain queries (TQuery) fill it from
// their own statement, a batch of rows at a time as they are needed; client
// data sets through a provider, all at once.
#include "data/dataset/field.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSqlQuery;
class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum class TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// Identifies a record for as long as it is in the data set.
using TBookmark = quint64;

// The rows of an open result not read yet.
class TRowCursor {
public:
    virtual ~TRowCursor() = default;
    // The next row; false when there is none left. Throws EDatabaseError.
    virtual bool next(QList<QVariant> &row) = 0;
};

class TDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TDataSet &)>;

    explicit TDataSet(const QString &name = QString());
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // The component name, used in error texts and captions.
    const QString &Name() const { return name_; }

    // Fields are made from the result's columns at the first open (repeated
    // names get "_1", "_2", ...) and kept, with their flags and handlers,
    // while later opens return the same columns; other columns replace them.
    int FieldCount() const { return int(fields_.size()); }
    TField *Fields(int index) const { return fields_[index].get(); }
    // Names are compared without regard to case.
    TField *FindField(const QString &name) const;
    // Throws EModuleError "<data set>: Field '<name>' not found".
    TField &FieldByName(const QString &name) const;

    bool Active() const { return state_ != TDataSetState::dsInactive; }
    // Rows read per round trip: an open reads the first batch, and the rest
    // comes when moving, searching, counting or a view needs it.
    static constexpr int kFetchBatch = 50;
    // Rows a query reads at open and per request afterwards (views ask for
    // this many more as they scroll).
    int PacketRecords = kFetchBatch;
    // Every row of the result has been read.
    bool AllFetched() const { return !cursor_; }
    // Reads up to count more rows; returns how many came.
    int FetchMore(int count = kFetchBatch);
    void FetchAll();
    TDataSetState State() const { return state_; }
    // A field was set since the edit or insert began.
    bool Modified() const { return modified_; }

    // Fills the rows; AfterOpen, then AfterScroll when there is a row.
    void Open();
    // Drops the rows, the change log and any pending edit.
    void Close();
    void SetActive(bool active) { active ? Open() : Close(); }

    // Navigation. Moving posts a modified edit or insert and cancels an
    // unmodified one first.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const;
    // Rows, not counting one being inserted (reads every row).
    int RecordCount() const;
    // 1-based position of the current record; 0 when there is none.
    int RecNo() const;
    void SetRecNo(int recNo);
    // keyFields separated by ";", values one per field (a QVariantList for
    // several fields). Numbers compare as numbers whatever their types.
    bool Locate(const QString &keyFields, const QVariant &values, TLocateOptions options = {});
    // resultFields (";"-separated) of the first matching row, without moving;
    // Null when none matches.
    QVariant Lookup(const QString &keyFields, const QVariant &values, const QString &resultFields) const;
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    void GotoBookmark(TBookmark bookmark);

    // Editing. Edit in edit or insert state does nothing; on an empty data
    // set it inserts.
    void Insert();
    void Append();
    void Edit();
    // Runs BeforePost and AfterPost even when nothing changed.
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified edit or insert, cancels an unmodified one.
    void CheckBrowseMode();

    // Posted changes not yet written anywhere.
    int ChangeCount() const;
    TUpdateStatus UpdateStatus() const;
    // Drops every change, restoring the rows as fetched.
    void CancelUpdates();
    // Takes the changes as the rows' original state (nothing is written).
    void MergeChangeLog();

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Client-side filter: while Filtered, rows the filter refuses are out of
    // navigation, searches, counts and views. Switching it on or off, or
    // setting another filter while on, reads every row and goes to the first
    // one; reopening applies it again. Refused while changes are pending,
    // which hidden rows would keep out of the change log.
    using TFilterRecordEvent = std::function<bool(const TDataSet &, const QList<QVariant> &values)>;
    void SetFilter(TFilterRecordEvent filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // Client-side index: the rows in the order of these fields (";"-
    // separated, ascending, Null first), read all; empty: as fetched.
    // Reopening keeps it. The same rules as the filter apply.
    void SetIndexFieldNames(const QString &fieldNames);
    const QString &IndexFieldNames() const { return indexFieldNames_; }
    // Goes to the first row whose index fields are not less than values; to
    // the last row when all are less. Needs an index.
    void FindNearest(const QVariant &values);

    // Events, each with the data set as argument. A handler refuses the
    // operation by throwing (EAbort for a silent refusal).
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
    TDataSetNotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh;

    // Row access for views, by index in the data set's order (0-based;
    // includes a row being inserted), without moving the current record.
    // Only rows read so far count; FetchMore brings the next ones.
    int RowCount() const { return int(rows_.size()); }
    QVariant RowValue(int row, int field) const;
    TBookmark RowBookmark(int row) const;
    int RowOfBookmark(TBookmark bookmark) const;
    // Index of the current record, -1 when there is none.
    int CurrentRow() const { return current_; }
    // Makes row the current record as a grid does when the operator clicks:
    // a pending edit is posted or cancelled, scroll events run.
    void GotoRow(int row);
    // Changes whenever rows or values may have changed (opened, closed, read,
    // edited, reloaded): views compare it to know whether their caches hold.
    quint64 ChangeStamp() const { return stamp_; }

protected:
    struct Record;
    // The rows a data set is filled with, and what describes its columns.
    struct TFetched {
        struct Column {
            QString name;
            TFieldType type = TFieldType::ftUnknown;
            int size = -1, precision = -1, scale = -1;
            bool required = false;
            QString origin;
            TProviderFlags flags = TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere;
        };
        QList<Column> columns;
        QList<QList<QVariant>> rows;
        // Rows after these, read when needed; null when rows holds them all.
        std::shared_ptr<TRowCursor> rest;
    };
    // Fetches the rows; the data set is inactive while this runs.
    virtual TFetched fetchRows() = 0;
    // Reads the first rows of a result (firstRows < 0: all of them), columns
    // typed by the connection's mapping rules; the query goes with the rest.
    static TFetched readResult(QSqlQuery query, int firstRows = -1);
    // The result of another open data set, with its fields' flags.
    static TFetched copyOf(const TDataSet &source);

    Record *currentRecord() const;
    Record *recordAt(int row) const { return rows_[row].get(); }
    QList<TField *> fieldList(const QString &names) const;
    // The key fields by their flags.
    QList<TField *> keyFields() const;
    // Rows of the change log in the order the changes were made; deleted
    // ones included.
    QList<Record *> changeLog() const;
    // After a row was written: its values become the original ones.
    void acceptChange(Record *record);
    // Drops the row's change as CancelUpdates would, for that row only.
    void revertChange(Record *record);
    // Replaces the row's values (a row read again); drops it when values is
    // empty.
    void replaceRow(Record *record, const QList<QVariant> &values);
    // Values of a row as now, as fetched, and its status.
    static const QList<QVariant> &valuesOf(const Record *record);
    static const QList<QVariant> &originalOf(const Record *record);
    static TUpdateStatus statusOf(const Record *record);
    bool inLog(const Record *record) const;
    static TBookmark bookmarkOf(const Record *record);
    // A row still in the data set or awaiting its deletion; nullptr when gone.
    Record *recordOfBookmark(TBookmark bookmark) const;
    // A row whose original state is now the given one, still changed to values.
    void setRowState(Record *record, const QList<QVariant> &original, const QList<QVariant> &values);
    void checkActive() const;
    void checkBrowseState(const char *operation) const;
    // Reloads the rows, keeping the current record by key (or position).
    void reload();

    // While a refused row is reconciled the fields show its values.
    struct TReconcileView {
        // By bookmark: the handler may drop the row (cancelling every change).
        TBookmark record = 0;
        QList<QVariant> newValues; // Unassigned: not changed by the row
        QList<QVariant> curValues; // Unassigned: not known or not changed in the table
    };
    TReconcileView *reconcile_ = nullptr;
    // The row being reconciled while it still exists.
    Record *reconcileRecord() const { return reconcile_ ? recordOfBookmark(reconcile_->record) : nullptr; }

    void notifyDataSetChanged();
    void notifyRecordChanged(TField *field);
    // Rows up to count read when the result has them; whether there are that many.
    bool ensureRows(int count) const;

private:
    friend class TField;
    friend class TDataSource;

    QVariant fieldValue(const TField &field) const;
    void setFieldValue(TField &field, const QVariant &value);
    QVariant fieldOldValue(const TField &field) const;
    QVariant fieldNewValue(const TField &field) const;
    void setFieldNewValue(TField &field, const QVariant &value);
    QVariant fieldCurValue(const TField &field) const;

    void bindFields(const TFetched &fetched);
    void beginInsertAppend();
    void endInsertAppend(int position);
    void scrollTo(int row);
    int findRow(const QList<TField *> &fields, const QVariantList &values, TLocateOptions options) const;
    std::unique_ptr<Record> makeRecord(const QList<QVariant> &values);
    void readMore(int count);
    void dropRecord(const Record *record);
    void clearRows();

    void notifyActive();
    void notifyFetched(int from);
    void touch();
    void notifyScrolled();
    void notifyState();
    // Filter and index over the rows read so far (callers read them all).
    void arrangeRows();
    // Filter or index changed: rows arranged again from the first one.
    void rearrange();
    void addSource(TDataSource *source);
    void removeSource(TDataSource *source);

    QString name_;
    std::vector<std::unique_ptr<TField>> fields_;
    // Case-folded name -> field.
    QHash<QString, TField *> fieldsByName_;
    std::vector<std::unique_ptr<Record>> rows_;
    std::vector<std::unique_ptr<Record>> deleted_;
    // Rows the filter refuses, out of rows_ while it is on.
    std::vector<std::unique_ptr<Record>> filteredOut_;
    TFilterRecordEvent filter_;
    bool filtered_ = false;
    QString indexFieldNames_;
    // Every record alive (in rows_ or deleted_) by its bookmark.
    std::unordered_map<TBookmark, Record *> byBookmark_;
    std::shared_ptr<TRowCursor> cursor_;
    quint64 stamp_ = 0;
    TDataSetState state_ = TDataSetState::dsInactive;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool modified_ = false;
    QList<QVariant> editBackup_;
    int disableCount_ = 0;
    bool changedWhileDisabled_ = false;
    quint64 nextBookmark_ = 1;
    quint64 nextChange_ = 1;
    QList<TDataSource *> sources_;
    bool updatingData_ = false;
};

// "<data set>: <message>", the way data set errors name their data set.
QString DataSetMessage(const TDataSet &dataSet, const QString &message);
