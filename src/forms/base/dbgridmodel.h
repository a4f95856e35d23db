#pragma once
// The table model of the module's data grids: one row per row of the data
// set behind a data source, one column per grid column. It reads rows without
// moving the data set, and writes a cell by making its row current and
// setting the field, as a data-aware control does.
#include "data/dataset/datasource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;

enum class TDBGridColumnKind { Text, CheckBox, Combo, Lookup, ButtonEdit };

// One entry of a fixed-item combo column: what the list shows, what the field
// stores.
struct TDBGridComboItem {
    QString Text;
    QVariant Value;
};

class TDBGridColumn {
public:
    TDBGridColumn(const QString &fieldName, TDBGridColumnKind kind) : FieldName(fieldName), Kind(kind) {}
    TDBGridColumn(const TDBGridColumn &) = delete;
    TDBGridColumn &operator=(const TDBGridColumn &) = delete;

    QString FieldName;
    TDBGridColumnKind Kind;
    // Empty: the field's display label.
    QString Caption;
    // Pixels; 0 leaves the view's width.
    int Width = 0;
    bool Visible = true;
    bool ReadOnly = false;
    // Header click sorts by this column.
    bool Sortable = true;
    // Horizontal placement of the cell text; none: numbers to the right,
    // everything else to the left.
    Qt::Alignment Alignment;
    // Typed text goes to the field in upper case.
    bool UpperCase = false;
    // A grid that shrinks its columns to fit leaves this one as it is.
    bool KeepWidth = false;
    // A value chosen in the cell is posted at once instead of when the row is left.
    bool ImmediatePost = false;

    // Check box.
    QVariant ValueChecked = 1;
    QVariant ValueUnchecked = 0;

    // Fixed-item combo.
    QList<TDBGridComboItem> Items;

    // Lookup drop-down: the field holds a KeyField value of ListDataSet, the
    // cell shows ListField of that row.
    TDataSet *ListDataSet = nullptr;
    QString KeyField;
    QString ListField;
    // A key the list does not hold shows as itself instead of empty: for
    // lists that offer only the values still free.
    bool ShowUnlistedKey = false;
    // Runs just before the list opens (the screens reload the list there).
    std::function<void(TDBGridColumn &)> OnBeforeDropDown;
    // Caption over the entries of a drop-down list; empty: no caption line.
    QString ListCaption;

    // Button edit.
    int ButtonCount = 1;
    // The cell opens its editor on any row, also without auto edit, so that
    // its buttons can be pressed on stored rows; typing or a button puts the
    // row into edit and the screen's save rules decide.
    bool EditsStoredRows = false;
    std::function<void(TDBGridColumn &, int buttonIndex)> OnButtonClick;

    // A value entered in the cell, before it reaches the field; may change it
    // or refuse it by throwing (EAbort after the handler's own message).
    std::function<void(TDBGridColumn &, QVariant &value)> OnValidate;
    // The field took a value entered in the cell (before an immediate post).
    std::function<void(TDBGridColumn &)> OnEditValueChanged;
};

// Colours of one data row; an invalid colour keeps the view's own.
struct TDBGridRowStyle {
    QColor Background;
    QColor Foreground;
};

class TDBGridModel : public QAbstractTableModel, public TDataLink {
    Q_OBJECT
public:
    enum Role {
        // The value the proxy sorts by: the field's value, or the shown text
        // for a lookup column.
        SortRole = Qt::UserRole + 1,
        // The text an editor starts with.
        EditTextRole,
        // The data row of a cell, also through a proxy.
        DataRowRole,
    };

    explicit TDBGridModel(QObject *parent = nullptr);
    ~TDBGridModel() override;

    // The source must outlive the model (or be replaced first).
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return source_; }
    TDataSet *DataSet() const;

    TDBGridColumn &AddColumn(const QString &fieldName, TDBGridColumnKind kind = TDBGridColumnKind::Text);
    // One text column per visible field of the open data set.
    void CreateColumnsFromFields();
    void ClearColumns();
    int ColumnCount() const { return int(columns_.size()); }
    TDBGridColumn &Column(int index) const { return *columns_[index]; }
    // -1 when no column shows the field.
    int ColumnOfField(const QString &fieldName) const;
    // A column's caption, kind, items or list changed.
    void ColumnsChanged();

    // No cell can be edited (the grid's editing switch).
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return readOnly_; }

    // Colours per data row; nothing assigned: the view's colours.
    std::function<TDBGridRowStyle(int row)> OnRowStyle;
    // The data set is about to post: the view writes its open editor.
    std::function<void()> OnUpdateData;

    // Number of data rows the model shows.
    int DataRowCount() const { return rowCount_; }
    // The text a cell shows.
    QString CellText(int row, int column) const;
    // The text of a field in a row: its column's text when a column shows it,
    // else the field's own text.
    QString FieldText(int row, const QString &fieldName) const;
    QVariant FieldValue(int row, const QString &fieldName) const;
    // Writes a cell: the row becomes current, the data set goes into edit
    // when the source allows it, the column validates, the field takes the
    // value. Text is given to the field as text (empty text is Null). Throws
    // what the data set or the handlers throw; EAbort when the cell cannot be
    // edited.
    void SetCellValue(int row, int column, const QVariant &value);
    // The first half of it: the row current and in edit, as when the
    // operator starts changing a cell. Throws EAbort when it cannot be edited.
    TField &EditCell(int row, int column);
    // The cell's editable value is a key of its column's list: the lookup
    // list's rows as (key, shown text).
    QList<TDBGridComboItem> LookupItems(const TDBGridColumn &column) const;
    bool CellEditable(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows of the data set not read yet come as the view scrolls to them.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Rereads everything (rows, captions).
    void Reload();
    // Lookup lists are not watched: after one reloads, its columns are repainted here.
    void LookupListChanged(const TDataSet *list);
    // Every row of the data set is read whenever the rows are reread (a
    // sort in the view orders all of them, not those read so far).
    void SetFetchAll(bool fetchAll);
    // While updating, data set notices are held; EndUpdate rereads once.
    void BeginUpdate();
    void EndUpdate();

signals:
    // The data set's current record moved to this data row (-1: none).
    void currentRowChanged(int row);
    // Columns were added, removed or changed: views reapply widths and delegates.
    void columnsChanged();

private:
    // TDataLink
    void ActiveChanged() override;
    void DataSetChanged() override;
    void RowsFetched(int first) override;
    void DataSetScrolled() override;
    void RecordChanged(TField *field) override;
    void StateChanged() override;
    void UpdateData() override;

    TField *fieldOf(const TDBGridColumn &column) const;
    QVariant rawValue(int row, const TField &field) const;
    QString fieldText(int row, const TField &field) const;
    QString lookupText(const TDBGridColumn &column, const QVariant &key) const;
    bool sameValue(const TField &field, const QVariant &a, const QVariant &b) const;
    bool isChecked(const TDBGridColumn &column, const TField &field, const QVariant &value) const;
    TDBGridRowStyle rowStyle(int row) const;

    // The shown text of every key of a lookup list, made once per list and
    // made again when the list changes (reopened, reloaded, edited).
    struct LookupIndex {
        const TDataSet *list = nullptr;
        QString keyField, listField;
        quint64 stamp = 0;
        QHash<QString, QString> texts;
    };
    const LookupIndex *lookupIndex(const TDBGridColumn &column) const;
    mutable std::vector<LookupIndex> lookupIndexes_;

    TDataSource *source_ = nullptr;
    std::vector<std::unique_ptr<TDBGridColumn>> columns_;
    // The rows the views know of; changes only with a reset.
    int rowCount_ = 0;
    bool readOnly_ = false;
    bool fetchAll_ = false;
    int updating_ = 0;
};
