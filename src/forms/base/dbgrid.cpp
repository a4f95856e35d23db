/*
 * Shows the rows of a data set in a table view and keeps the view's current cell and the data
 * set's current row in step. Cells pass from TDBGridModel through TDBGridSortModel to the view, so
 * a row number is either a data row or a display row and must be converted through the proxy. A
 * move made in the grid writes the open editor, moves the data set, then shows the row the data
 * set is really on; a move made in the data set arrives in followDataSet. The flag following_
 * marks the view's own catching up, and wantedColumn_ carries the column over reloads.
 */
#include "forms/base/dbgrid.h"

#include "data/dataset/dataset.h"
#include "forms/base/guard.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

void TDBGridSortModel::setSourceModel(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    dropKeys();
    // Connected before the base class, so the keys are gone before it sorts again.
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::dataChanged, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::rowsInserted, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::columnsInserted, this, &TDBGridSortModel::dropKeys);
        connect(source, &QAbstractItemModel::columnsRemoved, this, &TDBGridSortModel::dropKeys);
    }
    QSortFilterProxyModel::setSourceModel(source);
}

// A valid index has a column of 0 or more, so the -1 makes the next comparison in lessThan read
// the keys again even when the row count is unchanged.
void TDBGridSortModel::dropKeys()
{
    keys_.clear();
    textKeys_.clear();
    keysColumn_ = -1;
}

// The first comparison of a sort reads the keys of the whole column, and later ones look them up
// by source row. Both indexes belong to the source model, not to the proxy. The cache members are
// mutable because the base class declares this method const.
bool TDBGridSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QAbstractItemModel *source = sourceModel();
    // The column test catches a sort by another column. The row count test keeps the lookups below
    // within the lists.
    if (keysColumn_ != left.column() || keys_.size() != source->rowCount()) {
        keys_.clear();
        textKeys_.clear();
        keys_.reserve(source->rowCount());
        textKeys_.reserve(size_t(source->rowCount()));
        const QCollator collator; // the order of localeAwareCompare
        for (int row = 0; row < source->rowCount(); ++row) {
            keys_.append(source->index(row, left.column()).data(sortRole()));
            const QVariant &key = keys_.back();
            if (key.typeId() == QMetaType::QString && !key.isNull())
                textKeys_.emplace_back(collator.sortKey(key.toString()));
            else
                textKeys_.emplace_back(std::nullopt);
        }
        // Set after the loop, so the keys count as belonging to this column once they are
        // complete.
        keysColumn_ = left.column();
    }
    const QVariant &l = keys_[left.row()];
    const QVariant &r = keys_[right.row()];
    const auto &lText = textKeys_[size_t(left.row())];
    const auto &rText = textKeys_[size_t(right.row())];
    if (lText && rText) {
        if (const int c = lText->compare(*rText); c != 0)
            return c < 0;
        // Texts the collation takes as equal keep the order localeAwareCompare gives them.
        return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
    }
    // Two nulls compare as equal: the result is false in both directions, as a sort requires. A
    // null against 5 gives true and 5 against a null gives false, so nulls come first ascending
    // and last descending.
    const bool lNull = l.isNull() || !l.isValid();
    const bool rNull = r.isNull() || !r.isValid();
    if (lNull || rNull)
        return lNull && !rNull;
    if (l.typeId() == QMetaType::QString && r.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
    // Values of types that have no common order, such as a number and a text that is no number,
    // come back as Unordered and are compared by their texts below.
    const QPartialOrdering order = QVariant::compare(l, r);
    if (order != QPartialOrdering::Unordered)
        return order == QPartialOrdering::Less;
    return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
}

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent), model_(new TDBGridModel(this)), proxy_(new TDBGridSortModel(this))
{
    // The model and the proxy are children of the grid and live as long as it does. The proxy has
    // its source before the view gets the proxy, so the view does not see a change of source.
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(TDBGridModel::SortRole);
    // Through this hook the model can have a cell editor that is still open written into its
    // field.
    model_->OnUpdateData = [this] { PostEditor(); };
    setModel(proxy_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSortingEnabled(false); // header clicks are ours: some columns do not sort
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    verticalHeader()->hide();
    // One line per row: columns are sized to their texts instead.
    setWordWrap(false);
    // Compact rows, as data grids have: the text and a small margin.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyRowHeight();
    // Widths depend on the texts shown, so they are worked out again when the rows change. These
    // connections come after setModel, and Qt calls slots in the order they were connected, so the
    // view has taken in the change before fitColumns measures it.
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, [this] { fitColumns(); });
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, [this] { fitColumns(); });

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::headerClicked);
    connect(model_, &TDBGridModel::currentRowChanged, this, &TDBGrid::followDataSet);
    connect(model_, &TDBGridModel::columnsChanged, this, &TDBGrid::rebuildDelegates);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!OnCellClick || !index.isValid())
            return;
        TDBGridColumn &column = Column(index.column());
        guarded([&] { OnCellClick(*this, column); });
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) {
        if (OnDblClick)
            guarded([&] { OnDblClick(*this); });
    });
}

TDBGrid::~TDBGrid()
{
    // The delegates point at columns the model owns.
    for (int i = 0; i < delegates_.size(); ++i)
        setItemDelegateForColumn(i, nullptr);
    // Children of the grid are destroyed after this body has run, so model_ and its columns still
    // exist while the delegates go.
    qDeleteAll(delegates_);
    delegates_.clear();
}

void TDBGrid::SetDataSource(TDataSource *source) { model_->SetDataSource(source); }

TDBGridColumn &TDBGrid::AddColumn(const QString &fieldName, TDBGridColumnKind kind)
{
    return model_->AddColumn(fieldName, kind);
}

TDBGridColumn *TDBGrid::ColumnByField(const QString &fieldName) const
{
    const int column = model_->ColumnOfField(fieldName);
    return column >= 0 ? &model_->Column(column) : nullptr;
}

void TDBGrid::UpdateColumns() { model_->ColumnsChanged(); }

// Makes one delegate per column and applies visibility and width from the column. The old
// delegates are taken off the view first and released last, through the event loop, because this
// can run while one of them is still on the call stack.
void TDBGrid::rebuildDelegates()
{
    QList<TDBGridDelegate *> old = delegates_;
    delegates_.clear();
    // Goes by the old number of delegates: when 5 columns become 3, positions 3 and 4 must be
    // cleared too, or the view would keep pointers to deleted delegates.
    for (int i = 0; i < old.size(); ++i)
        setItemDelegateForColumn(i, nullptr);
    for (int i = 0; i < model_->ColumnCount(); ++i) {
        TDBGridColumn &column = model_->Column(i);
        TDBGridDelegate *delegate = CreateDBGridDelegate(model_, &column, this);
        delegates_.append(delegate);
        setItemDelegateForColumn(i, delegate);
        setColumnHidden(i, !column.Visible);
        if (column.Width > 0)
            setColumnWidth(i, column.Width);
    }
    // The sorted column is kept as a number, which has no meaning once there are fewer columns
    // than that.
    if (sortColumn_ >= model_->ColumnCount())
        ClearSort();
    // Columns added after the source: the view can show the current record only now.
    if (!currentIndex().isValid() && DataSet() && DataSet()->Active())
        followDataSet(DataSet()->CurrentRow());
    // An editor may still be closing on an old delegate.
    for (TDBGridDelegate *delegate : old)
        delegate->deleteLater();
    // Widths and visibility were just reset: share the room out again.
    fitColumns();
}

// The open editor is written before the switch, while the grid still takes edits.
void TDBGrid::SetReadOnly(bool readOnly)
{
    if (readOnly && state() == QAbstractItemView::EditingState)
        PostEditor();
    model_->SetReadOnly(readOnly);
}

// The cursor move of a moving key, as the base view maps it.
std::optional<QAbstractItemView::CursorAction> TDBGrid::cursorActionOf(const QKeyEvent &event, bool tabKeys)
{
    switch (event.key()) {
    case Qt::Key_Up:
        return QAbstractItemView::MoveUp;
    case Qt::Key_Down:
        return QAbstractItemView::MoveDown;
    case Qt::Key_Left:
        return QAbstractItemView::MoveLeft;
    case Qt::Key_Right:
        return QAbstractItemView::MoveRight;
    case Qt::Key_Home:
        return QAbstractItemView::MoveHome;
    case Qt::Key_End:
        return QAbstractItemView::MoveEnd;
    case Qt::Key_PageUp:
        return QAbstractItemView::MovePageUp;
    case Qt::Key_PageDown:
        return QAbstractItemView::MovePageDown;
    // Tab counts as a move only while the view has tab key navigation on. Otherwise there is no
    // action, and keyPressEvent leaves the key to the base class.
    case Qt::Key_Tab:
        if (tabKeys)
            return QAbstractItemView::MoveNext;
        break;
    case Qt::Key_Backtab:
        if (tabKeys)
            return QAbstractItemView::MovePrevious;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Handles two cases itself and leaves the rest to the base: Esc on a row with a pending edit, and
// the moving keys. With a cell editor open Esc is not taken here, so the first Esc can end the
// editor and the next one the row's edit.
void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    TDataSet *ds = DataSet();
    const bool pending = ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && pending
        && state() != QAbstractItemView::EditingState) {
        guarded([ds] { ds->Cancel(); });
        event->accept();
        return;
    }
    // Keys of the numeric pad carry an extra flag. Without it they move like the ordinary arrows,
    // and moveCursor sees the real modifiers, such as Ctrl, which changes what Home and End do.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Alt+arrows belong to the window system and to drop-down lists.
    if (const auto action = cursorActionOf(*event, tabKeyNavigation()); action && !(modifiers & Qt::AltModifier)) {
        // Tab from a cell editor opens the next cell's editor, as it does
        // from the editors that pass it on themselves.
        const bool tab = *action == MoveNext || *action == MovePrevious;
        // The editing state is read here, before the call, because navigate closes the editor
        // before it decides whether to open the next one.
        if (navigate(*action, modifiers, tab && state() == QAbstractItemView::EditingState))
            event->accept();
        else
            event->ignore(); // Tab at the grid's end goes on to the next control
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const QPersistentModelIndex cell(index);
    const bool opened = QTableView::edit(index, trigger, event);
    // The base also returns true when a delegate handles the event without opening an editor, so
    // the state is checked too. The persistent index follows its cell when rows move and becomes
    // invalid when the rows are reset.
    if (opened && state() == QAbstractItemView::EditingState && cell.isValid())
        editing_ = cell;
    return opened;
}

// The remembered cell comes before the current one because the two can differ: in currentChanged
// the current index is already the new cell while the editor still stands in the old one.
QWidget *TDBGrid::openEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    if (editing_.isValid())
        if (QWidget *editor = indexWidget(editing_))
            return editor;
    return currentIndex().isValid() ? indexWidget(currentIndex()) : nullptr;
}

// Tab and Backtab from an editor become a plain close followed by the grid's own navigate, which
// looks up the target after the post. Other hints go to the base, and editing_ is cleared once the
// view has really left the editing state.
void TDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base would move to the next cell with an index taken before the
    // move, and the move may post the row and reload every row.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        editing_ = QPersistentModelIndex();
        navigate(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier, true);
        return;
    }
    QTableView::closeEditor(editor, hint);
    if (state() != QAbstractItemView::EditingState)
        editing_ = QPersistentModelIndex();
}

void TDBGrid::reset()
{
    // Rows reloaded under an open editor: hiding it would hand the focus to
    // the next control of the window, while the operator is in the grid.
    if (state() == QAbstractItemView::EditingState) {
        const QWidget *focus = QApplication::focusWidget();
        // The focus is taken only from a widget inside the viewport, so a reload does not pull it
        // away from another control. It must happen before the base reset, which releases the
        // editors.
        if (focus && viewport()->isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
    }
    editing_ = QPersistentModelIndex();
    QTableView::reset();
}

bool TDBGrid::navigate(CursorAction action, Qt::KeyboardModifiers modifiers, bool openEditorAfter)
{
    const QModelIndex here = currentIndex();
    if (here.isValid())
        wantedColumn_ = here.column();
    // Kept in a local because the post below can reload the rows and change wantedColumn_ through
    // followDataSet.
    const int fromColumn = wantedColumn_;
    PostEditor();
    // Only now: the post may have reloaded the rows.
    const QModelIndex next = moveCursor(action, modifiers);
    // At the edge moveCursor gives back the current cell, which counts as nowhere to go. The
    // caller then ignores the key, so it can pass to the parent.
    if (!next.isValid() || next == currentIndex() || !(model()->flags(next) & Qt::ItemIsEnabled))
        return false;
    const int dataRow = proxy_->mapToSource(next).row();
    const int column = next.column();
    TDataSet *ds = DataSet();
    // A change of row goes through the data set, which may refuse it. A move within the row
    // concerns the view alone, so showRow is enough.
    if (ds && ds->Active() && dataRow != ds->CurrentRow()) {
        moveDataSet(dataRow, column, fromColumn);
    } else {
        wantedColumn_ = column;
        showRow(dataRow, column);
    }
    // If the data set did not reach the target row, no editor is opened. The move still counts as
    // handled, so Tab does not leave the grid after a refused post.
    if (!openEditorAfter || (ds && ds->Active() && ds->CurrentRow() != dataRow))
        return true;
    const QModelIndex cell = currentIndex();
    if (cell.isValid() && cell.column() == column && (model()->flags(cell) & Qt::ItemIsEditable))
        edit(cell, QAbstractItemView::EditKeyPressed, nullptr);
    return true;
}

// Whether the move worked is read back from CurrentRow() afterwards. GotoRow can also leave the
// data set inactive, hence the second check of Active().
void TDBGrid::moveDataSet(int dataRow, int column, int fromColumn)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    if (dataRow != ds->CurrentRow())
        guarded([&] { ds->GotoRow(dataRow); });
    if (!ds->Active())
        return;
    // A refused post keeps the operator in the row and cell being left.
    const bool moved = ds->CurrentRow() == dataRow;
    // Going from row 5, column 2 to row 6, column 4: if the data set reaches row 6, column 4 is
    // shown; if it stays on row 5, the view returns to column 2. A fromColumn of -1 means no
    // column was being left, so the requested one is used.
    wantedColumn_ = moved || fromColumn < 0 ? column : fromColumn;
    showRow(ds->CurrentRow(), wantedColumn_);
}

void TDBGrid::showRow(int dataRow, int column)
{
    const int displayRow = DisplayRowOfDataRow(dataRow);
    if (displayRow < 0 || column < 0 || column >= proxy_->columnCount())
        return;
    const QModelIndex target = proxy_->index(displayRow, column);
    // The former value is put back rather than false, so a caller that had already set the flag
    // keeps it. While it is set, setCurrentIndex ends in the short branch of currentChanged and
    // does not move the data set again.
    const bool wasFollowing = following_;
    following_ = true;
    if (target != currentIndex())
        setCurrentIndex(target);
    else
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    following_ = wasFollowing;
}

void TDBGrid::EditFirstCell()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int displayRow = DisplayRowOfDataRow(ds->CurrentRow());
    if (displayRow < 0)
        return;
    setFocus(Qt::OtherFocusReason);
    for (int c = 0; c < proxy_->columnCount(); ++c) {
        const QModelIndex cell = proxy_->index(displayRow, c);
        if (isColumnHidden(c) || !(model()->flags(cell) & Qt::ItemIsEditable))
            continue;
        // A check box has no text to type into, so the search goes on to the next column.
        if (c < ColumnCount() && Column(c).Kind == TDBGridColumnKind::CheckBox)
            continue;
        wantedColumn_ = c;
        showRow(ds->CurrentRow(), c);
        edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr);
        return;
    }
}

bool TDBGrid::viewportEvent(QEvent *event)
{
    // A cell whose text is cut shows the whole of it as its tooltip.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex cell = indexAt(help->pos());
        if (cell.isValid()) {
            const QString text = cell.data(Qt::DisplayRole).toString();
            const QRect rect = visualRect(cell);
            // The style keeps a margin of the focus frame plus one pixel on each side of the text.
            // With a cell 100 wide and a frame margin of 2, the room is 100 - 2 * 3 = 94, so a
            // text of 95 pixels gets the tooltip.
            const int room = rect.width() - 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
            if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > room) {
                QToolTip::showText(help->globalPos(), text, viewport(), rect);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QTableView::viewportEvent(event);
}

// Interactive mode is set in both cases, since fitColumns sets the widths itself and the header
// must not resize sections on its own. Turning the fit off leaves the widths as they are.
void TDBGrid::SetFitColumns(bool fit)
{
    fit_ = fit;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitColumns();
}

// First collects the width each visible column wants, a fixed Width going before the measured one,
// then spreads the viewport's width over them. Hidden columns take no part.
void TDBGrid::fitColumns()
{
    if (!fit_ || !model())
        return;
    QHeaderView *header = horizontalHeader();
    const int n = model()->columnCount();
    QList<int> want(n, 0);
    qint64 total = 0;
    for (int c = 0; c < n; ++c) {
        if (isColumnHidden(c))
            continue;
        const int fixed = c < ColumnCount() ? Column(c).Width : 0;
        want[c] = fixed > 0 ? fixed : std::max(sizeHintForColumn(c), header->sectionSizeHint(c));
        total += want[c];
    }
    const int room = viewport()->width();
    if (total <= 0)
        return;
    // Spare room is shared out; without room the columns keep what they need
    // and the grid scrolls, unless it shrinks the columns that may shrink.
    qint64 kept = 0;
    if (ShrinkToFit && total > room)
        for (int c = 0; c < n && c < ColumnCount(); ++c)
            if (!isColumnHidden(c) && Column(c).KeepWidth)
                kept += want[c];
    // Growing: wants of 100 and 200 in a room of 450 become 150 and 300. Shrinking: wants of 100
    // (kept), 300 and 100 in a room of 300 leave 200 for the other 400, giving 100, 150 and 50. If
    // the kept columns alone fill the room, nothing shrinks and the grid scrolls.
    const bool grow = total < room;
    const bool shrink = ShrinkToFit && total > room && room - kept > 0 && total - kept > 0;
    int given = 0;
    int last = -1;
    for (int c = 0; c < n; ++c) {
        if (isColumnHidden(c))
            continue;
        int w = want[c];
        if (grow)
            w = int(qint64(want[c]) * room / total);
        else if (shrink && !(c < ColumnCount() && Column(c).KeepWidth))
            w = int(qint64(want[c]) * (room - kept) / (total - kept));
        header->resizeSection(c, w);
        given += w;
        last = c;
    }
    // Division rounds down: three columns of 100 in a room of 400 get 133 each, 399 together, and
    // the missing pixel goes to the last visible column.
    if ((grow || shrink) && last >= 0 && given < room)
        header->resizeSection(last, header->sectionSize(last) + room - given);
}

int TDBGrid::RowHeight() const
{
    return fontMetrics().height() + kRowMargin;
}

void TDBGrid::applyRowHeight()
{
    verticalHeader()->setDefaultSectionSize(RowHeight());
}

void TDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyRowHeight();
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void TDBGrid::headerClicked(int section)
{
    if (section < 0 || section >= ColumnCount() || !Column(section).Sortable)
        return;
    // A click on the column sorted ascending turns it to descending. A click on a column sorted
    // descending, or on another column, starts ascending.
    const Qt::SortOrder order =
        section == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    SortByField(Column(section).FieldName, order);
}

// An unknown field leaves the present sort alone. The sort state is stored before OnSortChanged
// runs, so the hook can already read SortField and SortOrder.
void TDBGrid::SortByField(const QString &fieldName, Qt::SortOrder order)
{
    const int column = model_->ColumnOfField(fieldName);
    if (column < 0)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (!ServerSideSort) {
        // The proxy can sort just the rows the model holds, so the model is switched to fetching
        // all of them first. ClearSort switches that off again.
        guarded([this] { model_->SetFetchAll(true); });
        proxy_->sort(column, order);
    }
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    if (OnSortChanged)
        guarded([&] { OnSortChanged(*this, Column(column).FieldName, order); });
}

QString TDBGrid::SortField() const
{
    return sortColumn_ >= 0 && sortColumn_ < ColumnCount() ? Column(sortColumn_).FieldName : QString();
}

void TDBGrid::ClearSort()
{
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    model_->SetFetchAll(false);
    // Sorting by column -1 puts the proxy back into the order of the source rows.
    proxy_->sort(-1);
    horizontalHeader()->setSortIndicatorShown(false);
}

int TDBGrid::DisplayRowCount() const { return proxy_->rowCount(); }

int TDBGrid::DataRowOfDisplayRow(int displayRow) const
{
    if (displayRow < 0 || displayRow >= proxy_->rowCount())
        return -1;
    return proxy_->mapToSource(proxy_->index(displayRow, 0)).row();
}

// Gives -1 for a row the proxy does not show, because mapFromSource then returns an invalid index,
// whose row is -1. Without columns there is no index to map, so that case is caught first.
int TDBGrid::DisplayRowOfDataRow(int dataRow) const
{
    if (dataRow < 0 || dataRow >= model_->rowCount() || model_->columnCount() == 0)
        return -1;
    return proxy_->mapFromSource(model_->index(dataRow, 0)).row();
}

QString TDBGrid::DisplayText(int displayRow, const QString &fieldName) const
{
    const int row = DataRowOfDisplayRow(displayRow);
    return row < 0 ? QString() : model_->FieldText(row, fieldName);
}

QVariant TDBGrid::RowValue(int displayRow, const QString &fieldName) const
{
    const int row = DataRowOfDisplayRow(displayRow);
    return row < 0 ? QVariant() : model_->FieldValue(row, fieldName);
}

int TDBGrid::FocusedDisplayRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// No direct call to the data set is needed: setCurrentIndex leads to currentChanged, which moves
// the data set. The column stays the current one, or startColumn when no cell is current.
void TDBGrid::FocusDisplayRow(int displayRow)
{
    if (displayRow < 0 || displayRow >= proxy_->rowCount() || proxy_->columnCount() == 0)
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : startColumn();
    setCurrentIndex(proxy_->index(displayRow, column));
}

TDBGridColumn *TDBGrid::FocusedColumn() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() >= ColumnCount())
        return nullptr;
    return &Column(current.column());
}

// The field is remembered by name, so startColumn can find it again after the columns have been
// rebuilt. The row is the current one, else the data set's, else the first.
void TDBGrid::SetFocusedColumn(const QString &fieldName)
{
    focusedField_ = fieldName;
    const int column = model_->ColumnOfField(fieldName);
    wantedColumn_ = column;
    if (column < 0 || proxy_->rowCount() == 0)
        return;
    int row = currentIndex().isValid() ? currentIndex().row() : DisplayRowOfDataRow(DataSet() ? DataSet()->CurrentRow() : -1);
    if (row < 0)
        row = 0;
    setCurrentIndex(proxy_->index(row, column));
}

// Does nothing when no editor is open. Callers must not use plain model indexes taken before this
// call, since the commit can reload the rows.
void TDBGrid::PostEditor()
{
    if (QWidget *editor = openEditor()) {
        // The commit may reload the rows and release the editor; closing a
        // released editor only ends the editing state.
        const QPointer<QWidget> alive(editor);
        commitData(editor);
        if (alive && state() == QAbstractItemView::EditingState)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBGrid::SetRowStyle(std::function<TDBGridRowStyle(int dataRow)> style)
{
    model_->OnRowStyle = std::move(style);
    viewport()->update();
}

void TDBGrid::BeginUpdate()
{
    setUpdatesEnabled(false);
    model_->BeginUpdate();
}

// Reverse order of BeginUpdate: the model catches up while painting is still off, so the screen
// shows the finished state at once.
void TDBGrid::EndUpdate()
{
    model_->EndUpdate();
    setUpdatesEnabled(true);
}

// With following_ set the view is only catching up, so the column is noted and the data set is
// left alone. Otherwise this is the operator's move: the open editor is posted, then moveDataSet
// takes the data set to the row and brings the view back if it refuses.
void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (following_ || !current.isValid()) {
        QTableView::currentChanged(current, previous);
        if (current.isValid())
            wantedColumn_ = current.column();
        return;
    }
    // Row and columns are taken as plain numbers before the post, because numbers outlive a reload
    // and the indexes do not.
    const int dataRow = proxy_->mapToSource(current).row();
    const int column = current.column();
    const int fromColumn = previous.isValid() ? previous.column() : wantedColumn_;
    const QPersistentModelIndex held(current);
    // The open editor is written before the base sees the move: its post
    // may reload the rows, and then neither index may be used again.
    PostEditor();
    if (held.isValid())
        QTableView::currentChanged(current, previous);
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active()) {
        wantedColumn_ = column;
        return;
    }
    moveDataSet(dataRow, column, fromColumn);
}

void TDBGrid::followDataSet(int dataRow)
{
    if (following_)
        return;
    following_ = true;
    // The data set moved on its own: an open editor belongs to the row it left.
    if (state() == QAbstractItemView::EditingState) {
        // The editor is closed without commitData, so its text is not written into the row the
        // data set has moved to.
        if (QWidget *editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int displayRow = DisplayRowOfDataRow(dataRow);
    if (displayRow < 0) {
        // Clearing the current cell does not touch wantedColumn_, so the operator's column is
        // found again when rows come back.
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        // Rows reloaded under the operator keep the column the operator is in.
        int column = currentIndex().isValid() ? currentIndex().column() : wantedColumn_;
        if (column < 0 || column >= proxy_->columnCount() || isColumnHidden(column))
            column = startColumn();
        const QModelIndex target = proxy_->index(displayRow, column);
        if (target != currentIndex())
            setCurrentIndex(target);
        else
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Plain false is right here, since the method returns at the top when the flag was already
    // set.
    following_ = false;
}

int TDBGrid::startColumn() const
{
    const int chosen = focusedField_.isEmpty() ? -1 : model_->ColumnOfField(focusedField_);
    return chosen >= 0 && !isColumnHidden(chosen) ? chosen : firstVisibleColumn();
}

// Gives 0 when there is no visible column, so callers need to check that a column exists at all.
int TDBGrid::firstVisibleColumn() const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    return 0;
}

int TDBGrid::ReportLineHeight(const QPainter &painter) const { return QFontMetrics(painter.font()).height() + 4; }

// Draws the header and then rows from fromDisplayRow down to the page's end. The caller passes the
// returned row in for the next page and is done when it equals DisplayRowCount().
int TDBGrid::PaintReport(QPainter &painter, const QRect &page, int fromDisplayRow) const
{
    QList<int> columns;
    int totalWidth = 0;
    for (int i = 0; i < ColumnCount(); ++i) {
        if (isColumnHidden(i))
            continue;
        columns << i;
        totalWidth += std::max(1, columnWidth(i));
    }
    const int rows = DisplayRowCount();
    if (columns.isEmpty())
        return rows;
    // The view's widths, scaled to the page.
    QList<QRect> cells;
    int x = page.left();
    for (int i : columns) {
        // Columns of 100 and 300 pixels on a page 2000 wide become 500 and 1500. Counting each
        // column as at least 1 wide keeps totalWidth above zero for the division.
        const int w = int(qint64(std::max(1, columnWidth(i))) * page.width() / totalWidth);
        cells << QRect(x, 0, w, 0);
        x += w;
    }
    const int line = ReportLineHeight(painter);
    auto paintLine = [&](int y, const std::function<QString(int)> &text) {
        for (int k = 0; k < columns.size(); ++k) {
            const QRect r(cells[k].left() + 2, y, cells[k].width() - 4, line);
            painter.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine, text(columns[k]));
        }
    };
    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    int y = page.top();
    paintLine(y, [&](int column) { return proxy_->headerData(column, Qt::Horizontal).toString(); });
    // Brings back the ordinary font for the rows. The line height was measured with that font,
    // before the bold one was set.
    painter.restore();
    y += line;
    painter.drawLine(page.left(), y - 1, page.right(), y - 1);
    int row = std::max(0, fromDisplayRow);
    if (row >= rows)
        return rows;
    do {
        const int dataRow = DataRowOfDisplayRow(row);
        paintLine(y, [&](int column) { return model_->CellText(dataRow, column); });
        y += line;
        // The test comes after the first row, so each page takes at least one row and printing
        // moves on even on a very low page. QRect's bottom() is the last pixel inside, hence the +
        // 1: with top 0, height 100 and lines of 20, the header and four rows fit exactly.
        ++row;
    } while (row < rows && y + line <= page.bottom() + 1);
    return row;
}
