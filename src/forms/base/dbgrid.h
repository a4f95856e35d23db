#pragma once
// The data grid of the module's screens: a table view over a data source,
// sorted by header clicks, whose current row is the data set's current
// record. Screens walk its rows in display order (after sorting) and read the
// texts the columns show.
#include "forms/base/dbgriddelegates.h"
#include "forms/base/dbgridmodel.h"

#include <QCollator>
#include <QRect>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QPainter;

class TDBGridSortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSourceModel(QAbstractItemModel *source) override;

protected:
    // Nulls first, numbers as numbers, texts in the locale's order.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // The sort values of the sorted column by source row, read once per sort
    // instead of twice per comparison; dropped when the source changes.
    mutable QList<QVariant> keys_;
    // Texts compare by their collation keys, made once with the keys.
    mutable std::vector<std::optional<QCollatorSortKey>> textKeys_;
    mutable int keysColumn_ = -1;
    void dropKeys();
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // The source must outlive the grid (or be replaced first).
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return model_->DataSource(); }
    TDataSet *DataSet() const { return model_->DataSet(); }
    TDBGridModel &Model() const { return *model_; }
    TDBGridSortModel &SortModel() const { return *proxy_; }

    // Columns. After changing a column's fields, call UpdateColumns.
    TDBGridColumn &AddColumn(const QString &fieldName, TDBGridColumnKind kind = TDBGridColumnKind::Text);
    void CreateColumnsFromFields() { model_->CreateColumnsFromFields(); }
    void ClearColumns() { model_->ClearColumns(); }
    int ColumnCount() const { return model_->ColumnCount(); }
    TDBGridColumn &Column(int index) const { return model_->Column(index); }
    // nullptr when no column shows the field.
    TDBGridColumn *ColumnByField(const QString &fieldName) const;
    // Applies captions, widths, visibility and kinds.
    void UpdateColumns();

    // The grid's editing switch; read-only grids never open an editor.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return model_->ReadOnly(); }
    // Columns fill the grid's width, each in proportion to what its header
    // and texts need, so that nothing is cut while there is room.
    void SetFitColumns(bool fit);
    // With fitted columns: columns wider together than the grid shrink in
    // proportion instead of scrolling (designed widths on a narrower grid),
    // except those that keep their width.
    bool ShrinkToFit = false;

    // Sorting by one column; a header click toggles ascending and descending.
    void SortByField(const QString &fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    void ClearSort();
    // The sorted column's field, empty when unsorted.
    QString SortField() const;
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // The rows come sorted from the database: a header click only tells
    // OnSortChanged, which reopens the data set in the new order.
    bool ServerSideSort = false;
    std::function<void(TDBGrid &, const QString &fieldName, Qt::SortOrder order)> OnSortChanged;

    // Rows in display order.
    int DisplayRowCount() const;
    int DataRowOfDisplayRow(int displayRow) const;
    // -1 when the data row is not shown.
    int DisplayRowOfDataRow(int dataRow) const;
    // The text a field's column shows in a row (the field's text when no
    // column shows it).
    QString DisplayText(int displayRow, const QString &fieldName) const;
    // A field's value in a row, column or not.
    QVariant RowValue(int displayRow, const QString &fieldName) const;
    // Display row of the focused row, -1 when none.
    int FocusedDisplayRow() const;
    // Focuses a row; the data set moves to it.
    void FocusDisplayRow(int displayRow);

    // The column of the focused cell, nullptr when none.
    TDBGridColumn *FocusedColumn() const;
    // Focuses the field's column; it stays the column rows are focused in when
    // the grid has no row yet or the data set is reopened.
    void SetFocusedColumn(const QString &fieldName);

    // Writes an open cell editor into its field, as leaving the cell does.
    void PostEditor();

    // Hooks, run guarded.
    std::function<void(TDBGrid &)> OnDblClick;
    std::function<void(TDBGrid &, TDBGridColumn &)> OnCellClick;
    // Colours of a data row.
    void SetRowStyle(std::function<TDBGridRowStyle(int dataRow)> style);

    // The grid as a report, for printing: a header line, then the visible
    // columns of the rows in display order from fromDisplayRow, as many as
    // fit on the page (at least one; an empty grid prints its header).
    // Returns the first row left for the next page (DisplayRowCount() when
    // all are done).
    int PaintReport(QPainter &painter, const QRect &page, int fromDisplayRow) const;
    // Height of one report line with the painter's font.
    int ReportLineHeight(const QPainter &painter) const;

    // Pixels of one data row: the font's text height and a small margin.
    static constexpr int kRowMargin = 4;
    int RowHeight() const;

    // Holds repaints and data set notices; EndUpdate rereads once.
    void BeginUpdate();
    void EndUpdate();

    using QTableView::edit;

    // Moves the focus to the first editable cell of the current row and
    // opens its editor (a new row is typed into at once).
    void EditFirstCell();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // Esc with no cell editor open gives up the row's pending edit. Moving
    // keys are the grid's own (see navigate).
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void reset() override;
    bool viewportEvent(QEvent *event) override;

private:
    // Posting a row may reload every row of the grid, so no model index may
    // be held across it: a move writes the open editor, then works out the
    // target from the fresh rows, moves the data set, and lets the view
    // follow the row the data set is on. Returns false when there is
    // nowhere to go.
    bool navigate(CursorAction action, Qt::KeyboardModifiers modifiers, bool openEditor);
    // The data set to a data row; the view then shows the data set's row in
    // the column asked for, or in the column being left when the move was
    // refused.
    void moveDataSet(int dataRow, int column, int fromColumn);
    void showRow(int dataRow, int column);
    QWidget *openEditor() const;
    // The cursor move of a moving key, as the base view maps it.
    static std::optional<CursorAction> cursorActionOf(const QKeyEvent &event, bool tabKeys);
    void followDataSet(int dataRow);
    void headerClicked(int section);
    void rebuildDelegates();
    void applyRowHeight();
    int firstVisibleColumn() const;
    // The column a row is focused in when no cell is current.
    int startColumn() const;
    QString focusedField_;
    // The column the operator is in; kept while the rows are reloaded.
    int wantedColumn_ = -1;
    // The cell of the open editor.
    QPersistentModelIndex editing_;

    TDBGridModel *model_;
    TDBGridSortModel *proxy_;
    QList<TDBGridDelegate *> delegates_;
    // Set while the view follows the data set, so that it does not move it back.
    bool following_ = false;
    bool fit_ = false;
    void fitColumns();
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
