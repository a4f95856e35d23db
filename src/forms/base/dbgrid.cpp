#include "forms/base/dbgrid.h"

#include "data/dataset/dataset.h"
#include "forms/base/guard.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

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

void TDBGridSortModel::dropKeys()
{
    keys_.clear();
    textKeys_.clear();
    keysColumn_ = -1;
}

bool TDBGridSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QAbstractItemModel *source = sourceModel();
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
    const bool lNull = l.isNull() || !l.isValid();
    const bool rNull = r.isNull() || !r.isValid();
    if (lNull || rNull)
        return lNull && !rNull;
    if (l.typeId() == QMetaType::QString && r.typeId() == QMetaType::QString)
        return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
    const QPartialOrdering order = QVariant::compare(l, r);
    if (order != QPartialOrdering::Unordered)
        return order == QPartialOrdering::Less;
    return QString::localeAwareCompare(l.toString(), r.toString()) < 0;
}

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent), model_(new TDBGridModel(this)), proxy_(new TDBGridSortModel(this))
{
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(TDBGridModel::SortRole);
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

void TDBGrid::rebuildDelegates()
{
    QList<TDBGridDelegate *> old = delegates_;
    delegates_.clear();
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

void TDBGrid::SetReadOnly(bool readOnly)
{
    if (readOnly && state() == QAbstractItemView::EditingState)
        PostEditor();
    model_->SetReadOnly(readOnly);
}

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
    QTableView::keyPressEvent(event);
}

void TDBGrid::SetFitColumns(bool fit)
{
    fit_ = fit;
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitColumns();
}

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
    const Qt::SortOrder order =
        section == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    SortByField(Column(section).FieldName, order);
}

void TDBGrid::SortByField(const QString &fieldName, Qt::SortOrder order)
{
    const int column = model_->ColumnOfField(fieldName);
    if (column < 0)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    if (!ServerSideSort) {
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

void TDBGrid::SetFocusedColumn(const QString &fieldName)
{
    focusedField_ = fieldName;
    const int column = model_->ColumnOfField(fieldName);
    if (column < 0 || proxy_->rowCount() == 0)
        return;
    int row = currentIndex().isValid() ? currentIndex().row() : DisplayRowOfDataRow(DataSet() ? DataSet()->CurrentRow() : -1);
    if (row < 0)
        row = 0;
    setCurrentIndex(proxy_->index(row, column));
}

void TDBGrid::PostEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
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

void TDBGrid::EndUpdate()
{
    model_->EndUpdate();
    setUpdatesEnabled(true);
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base writes an open editor into the row being left first.
    QTableView::currentChanged(current, previous);
    if (following_ || !current.isValid())
        return;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int row = proxy_->mapToSource(current).row();
    if (row == ds->CurrentRow())
        return;
    guarded([&] { ds->GotoRow(row); });
    // A refused move (the row being left did not post) keeps the view on the data set's row.
    if (ds->Active() && ds->CurrentRow() != row)
        followDataSet(ds->CurrentRow());
}

void TDBGrid::followDataSet(int dataRow)
{
    if (following_)
        return;
    following_ = true;
    // The data set moved on its own: an open editor belongs to the row it left.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget *editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int displayRow = DisplayRowOfDataRow(dataRow);
    if (displayRow < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        const int column = currentIndex().isValid() ? currentIndex().column() : startColumn();
        const QModelIndex target = proxy_->index(displayRow, column);
        if (target != currentIndex())
            setCurrentIndex(target);
        else
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = false;
}

int TDBGrid::startColumn() const
{
    const int chosen = focusedField_.isEmpty() ? -1 : model_->ColumnOfField(focusedField_);
    return chosen >= 0 && !isColumnHidden(chosen) ? chosen : firstVisibleColumn();
}

int TDBGrid::firstVisibleColumn() const
{
    for (int i = 0; i < ColumnCount(); ++i)
        if (!isColumnHidden(i))
            return i;
    return 0;
}

int TDBGrid::ReportLineHeight(const QPainter &painter) const { return QFontMetrics(painter.font()).height() + 4; }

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
        ++row;
    } while (row < rows && y + line <= page.bottom() + 1);
    return row;
}
