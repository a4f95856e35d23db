/*
 * Shows a TDataSet as a Qt table model and writes edits back to it. Notices from the data set
 * arrive through the data link and become model signals, while edits run from setData through
 * SetCellValue and EditCell to the field. rowCount_ is the number of rows the views have been told
 * of; it can lag behind the data set, so the handlers compare the two and reload when they
 * disagree. While updating_ is above zero notices are dropped, and the last EndUpdate makes up for
 * them with one reload. Texts of lookup columns come from indexes that are rebuilt when the list's
 * change stamp moves.
 */
#include "forms/base/dbgridmodel.h"

#include "data/dataset/dataset.h"
#include "data/dataset/field.h"
#include "data/errors.h"
#include "forms/base/guard.h"

#include <QBrush>
#include <algorithm>
#include <optional>

namespace {

// Texts and numbers are the keys lookup lists have; a key of another type
// is searched in the list instead.
bool indexable(const TField &key)
{
    return key.DataType() == TFieldType::ftString || IsNumericType(key.DataType());
}

// A value as the key of a lookup list's index: equal when the list's search
// would find one with the other (numbers as numbers, texts as written).
std::optional<QString> indexKey(const TField &key, const QVariant &value)
{
    // A null key gets no index entry, so neither a null in the list nor one in the grid can match.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    if (key.DataType() == TFieldType::ftString)
        return value.toString();
    try {
        // Seventeen significant digits keep different doubles apart, while integer 5 and 5.0 both
        // become "5".
        return QString::number(key.Coerce(value).toDouble(), 'g', 17);
    } catch (const EModuleError &) {
        // A value the key field cannot take is treated as not listed instead of breaking off the
        // painting.
        return std::nullopt;
    }
}

} // namespace

TDBGridModel::TDBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// The link leaves its source in TDataLink's destructor.
TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource *source)
{
    // Setting the same source again must not add a second link.
    if (source == source_)
        return;
    beginResetModel();
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    // Counted inside the reset, so the views never see the new source with the old number of rows.
    // No source or a closed set gives 0.
    rowCount_ = DataSet() && DataSet()->Active() ? DataSet()->RowCount() : 0;
    endResetModel();
    // Sent after the reset because a reset makes the views lose their current cell.
    emit currentRowChanged(DataSet() ? DataSet()->CurrentRow() : -1);
}

TDataSet *TDBGridModel::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

// The reference stays good while further columns are added, since each column is allocated on its
// own; it ends with ClearColumns.
TDBGridColumn &TDBGridModel::AddColumn(const QString &fieldName, TDBGridColumnKind kind)
{
    const int at = int(columns_.size());
    beginInsertColumns(QModelIndex(), at, at);
    columns_.push_back(std::make_unique<TDBGridColumn>(fieldName, kind));
    endInsertColumns();
    emit columnsChanged();
    return *columns_.back();
}

// The old columns go even when there is no data set to make new ones from. Fields that are not
// visible get no column.
void TDBGridModel::CreateColumnsFromFields()
{
    ClearColumns();
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField *field = ds->Fields(i);
        if (field->Visible)
            AddColumn(field->FieldName());
    }
}

void TDBGridModel::ClearColumns()
{
    lookupIndexes_.clear();
    // With no columns the range below would be 0 to -1, which Qt does not accept.
    if (columns_.empty())
        return;
    beginRemoveColumns(QModelIndex(), 0, int(columns_.size()) - 1);
    columns_.clear();
    endRemoveColumns();
    emit columnsChanged();
}

int TDBGridModel::ColumnOfField(const QString &fieldName) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// To be called after column properties were changed directly, since the columns themselves tell
// the model nothing.
void TDBGridModel::ColumnsChanged()
{
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    if (rowCount_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
    emit columnsChanged();
}

void TDBGridModel::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// Looked up by name on each call, so no field pointer is kept that could outlive a change of the
// data set's fields.
TField *TDBGridModel::fieldOf(const TDBGridColumn &column) const
{
    TDataSet *ds = DataSet();
    return ds ? ds->FindField(column.FieldName) : nullptr;
}

QVariant TDBGridModel::rawValue(int row, const TField &field) const
{
    TDataSet *ds = field.DataSet();
    // Rows the view still shows while the data set changes under disabled controls.
    if (!ds || !ds->Active() || row < 0 || row >= ds->RowCount())
        return QVariant();
    return ds->RowValue(row, field.Index());
}

QString TDBGridModel::fieldText(int row, const TField &field) const
{
    return field.DisplayTextOf(rawValue(row, field));
}

// Maps each key of the list to its display text, so that painting a cell does not search the list.
// Returns null when a field is missing or the key type is not indexable. The caller must have made
// sure that ListDataSet is set.
const TDBGridModel::LookupIndex *TDBGridModel::lookupIndex(const TDBGridColumn &column) const
{
    TDataSet *list = column.ListDataSet;
    const TField *key = list->FindField(column.KeyField);
    const TField *shown = list->FindField(column.ListField);
    if (!key || !shown || !indexable(*key))
        return nullptr;
    // Columns with the same list, key field and list field share one index.
    auto it = std::find_if(lookupIndexes_.begin(), lookupIndexes_.end(), [&](const LookupIndex &i) {
        return i.list == list && i.keyField == column.KeyField && i.listField == column.ListField;
    });
    // Reading the whole list changes its stamp: read first, then compare.
    list->FetchAll();
    if (it != lookupIndexes_.end() && it->stamp == list->ChangeStamp())
        return &*it;
    if (it == lookupIndexes_.end())
        it = lookupIndexes_.insert(lookupIndexes_.end(), LookupIndex{list, column.KeyField, column.ListField, 0, {}});
    // Rebuilt as a whole, because the stamp tells that the list has changed but not where.
    it->texts.clear();
    for (int r = 0; r < list->RowCount(); ++r) {
        // The first row with a key is the one a search finds.
        if (const auto k = indexKey(*key, list->RowValue(r, key->Index())); k && !it->texts.contains(*k))
            it->texts.insert(*k, shown->TextOf(list->RowValue(r, shown->Index())));
    }
    // Stored after the rows were read, so the next call with an unchanged list returns the index
    // as it is.
    it->stamp = list->ChangeStamp();
    return &*it;
}

// A null key shows nothing. A key without a match shows itself if ShowUnlistedKey is set, so 7
// appears as "7"; otherwise the cell shows the list field's text for null, or nothing while the
// list is closed.
QString TDBGridModel::lookupText(const TDBGridColumn &column, const QVariant &key) const
{
    TDataSet *list = column.ListDataSet;
    if (key.isNull() || !key.isValid())
        return QString();
    if (!list || !list->Active())
        return column.ShowUnlistedKey ? key.toString() : QString();
    const TField *shown = list->FindField(column.ListField);
    if (!shown)
        return QString();
    if (const LookupIndex *index = lookupIndex(column)) {
        // The key field needs no check here: lookupIndex returns an index only when it exists.
        const auto k = indexKey(*list->FindField(column.KeyField), key);
        const auto found = k ? index->texts.constFind(*k) : index->texts.constEnd();
        if (found != index->texts.constEnd())
            return *found;
        return column.ShowUnlistedKey ? key.toString() : shown->TextOf(QVariant());
    }
    // Reached for key types without an index, such as dates; the list is then searched for each
    // cell.
    const QVariant text = list->Lookup(column.KeyField, key, column.ListField);
    return column.ShowUnlistedKey && text.isNull() ? key.toString() : shown->TextOf(text);
}

// Both values are brought to the field's type before comparing. Null equals only null, so an empty
// field is not taken for 0, and a value the field cannot take equals nothing.
bool TDBGridModel::sameValue(const TField &field, const QVariant &a, const QVariant &b) const
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull;
    try {
        return field.Coerce(a) == field.Coerce(b);
    } catch (const EModuleError &) {
        return false;
    }
}

bool TDBGridModel::isChecked(const TDBGridColumn &column, const TField &field, const QVariant &value) const
{
    return sameValue(field, value, column.ValueChecked);
}

QString TDBGridModel::CellText(int row, int column) const
{
    if (column < 0 || column >= columnCount())
        return QString();
    const TDBGridColumn &c = Column(column);
    const TField *field = fieldOf(c);
    if (!field)
        return QString();
    if (c.Kind == TDBGridColumnKind::Lookup)
        return lookupText(c, rawValue(row, *field));
    // A value that none of the items has falls through to the field's own text, so it stays
    // visible.
    if (c.Kind == TDBGridColumnKind::Combo) {
        const QVariant value = rawValue(row, *field);
        for (const TDBGridComboItem &item : c.Items)
            if (sameValue(*field, item.Value, value))
                return item.Text;
    }
    return fieldText(row, *field);
}

// A field with a column gives the text its cell shows, for a lookup the list's text and not the
// key. Without a column the field's display text is used. FieldValue below gives the stored value
// in both cases.
QString TDBGridModel::FieldText(int row, const QString &fieldName) const
{
    const int column = ColumnOfField(fieldName);
    if (column >= 0)
        return CellText(row, column);
    const TDataSet *ds = DataSet();
    const TField *field = ds ? ds->FindField(fieldName) : nullptr;
    return field ? fieldText(row, *field) : QString();
}

QVariant TDBGridModel::FieldValue(int row, const QString &fieldName) const
{
    const TDataSet *ds = DataSet();
    const TField *field = ds ? ds->FindField(fieldName) : nullptr;
    return field ? rawValue(row, *field) : QVariant();
}

// Decides both the editable flag the views see and whether EditCell goes ahead, so the two cannot
// disagree.
bool TDBGridModel::CellEditable(int row, int column) const
{
    if (readOnly_ || column < 0 || column >= columnCount() || row < 0 || row >= rowCount_)
        return false;
    const TDBGridColumn &c = Column(column);
    const TField *field = fieldOf(c);
    // Only fields of kind fkData take input; other kinds are shown but not edited.
    if (c.ReadOnly || !field || field->ReadOnly || field->FieldKind() != TFieldKind::fkData)
        return false;
    const TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return false;
    // With AutoEdit and EditsStoredRows both off, row 3 takes typing only while the set is in edit
    // or insert state and row 3 is its current row.
    const bool editing = ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
    // Without AutoEdit only a row already being edited takes typing.
    return source_->AutoEdit || c.EditsStoredRows || (editing && row == ds->CurrentRow());
}

// Makes the row current and puts the set into edit, in that order, since Edit works on the current
// row. Every refusal is an EAbort, so a caller that gets a field back may write to it.
TField &TDBGridModel::EditCell(int row, int column)
{
    if (!CellEditable(row, column))
        throw EAbort();
    TDataSet *ds = DataSet();
    if (ds->CurrentRow() != row)
        ds->GotoRow(row);
    // Looked up after the move because the move can run handlers that change or close the data
    // set.
    TField *field = fieldOf(Column(column));
    // A refused move, or a handler that closed the set.
    if (ds->CurrentRow() != row || !field)
        throw EAbort();
    // A set already in edit or insert state is left as it is.
    if (ds->State() == TDataSetState::dsBrowse)
        ds->Edit();
    return *field;
}

// The order matters: upper case, OnValidate, writing the field, OnEditValueChanged, then the post.
// OnValidate thus sees the text in its final letter case, and an exception from it leaves the
// field unwritten, though the row is already in edit.
void TDBGridModel::SetCellValue(int row, int column, const QVariant &value)
{
    TField *field = &EditCell(row, column);
    TDataSet *ds = DataSet();
    TDBGridColumn &c = Column(column);
    QVariant v = value;
    if (c.UpperCase && v.typeId() == QMetaType::QString)
        v = v.toString().toUpper();
    if (c.OnValidate)
        c.OnValidate(c, v);
    // Text goes through the field's own conversion from a string, and an empty one clears the
    // field. Other types, such as a key picked from a list, are set as values.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text.isEmpty())
            field->Clear();
        else
            field->SetAsString(text);
    } else {
        field->SetValue(v);
    }
    if (c.OnEditValueChanged)
        c.OnEditValueChanged(c);
    // The state is asked again because a handler above may already have posted or cancelled the
    // row.
    if (c.ImmediatePost && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
        ds->Post();
}

// Entries keep the order of the list's rows, and repeated keys or texts are not merged. A closed
// list or a missing field gives an empty result.
QList<TDBGridComboItem> TDBGridModel::LookupItems(const TDBGridColumn &column) const
{
    QList<TDBGridComboItem> items;
    TDataSet *list = column.ListDataSet;
    if (!list || !list->Active())
        return items;
    const TField *key = list->FindField(column.KeyField);
    const TField *shown = list->FindField(column.ListField);
    if (!key || !shown)
        return items;
    for (int r = 0; r < list->RowCount(); ++r)
        items.append({shown->TextOf(list->RowValue(r, shown->Index())), list->RowValue(r, key->Index())});
    return items;
}

// data asks for this once per colour role and cell, so the hook runs very often and should be
// quick.
TDBGridRowStyle TDBGridModel::rowStyle(int row) const
{
    if (!OnRowStyle)
        return {};
    try {
        return OnRowStyle(row);
    } catch (...) {
        // Painting goes on with the view's colours.
        return {};
    }
}

int TDBGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rowCount_; }

int TDBGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount_ || index.column() >= columnCount())
        return QVariant();
    // Answered before the field is looked up, so it also works for a column whose field does not
    // exist.
    if (role == DataRowRole)
        return index.row();
    const TDBGridColumn &c = Column(index.column());
    const TField *field = fieldOf(c);
    if (!field)
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, index.column());
    case Qt::EditRole:
        return rawValue(row, *field);
    // What an editor starts with. Text and button columns use the field's editing text; the others
    // use the text of the cell, because a combo compares typed text with the texts of its entries.
    case EditTextRole:
        return c.Kind == TDBGridColumnKind::Text || c.Kind == TDBGridColumnKind::ButtonEdit
                   ? field->TextOf(rawValue(row, *field))
                   : CellText(row, index.column());
    // Lookup and combo columns sort by what the operator reads, the rest by value, so that 10
    // comes after 9.
    case SortRole:
        if (c.Kind == TDBGridColumnKind::Lookup || c.Kind == TDBGridColumnKind::Combo)
            return CellText(row, index.column());
        return rawValue(row, *field);
    case Qt::CheckStateRole:
        if (c.Kind != TDBGridColumnKind::CheckBox)
            return QVariant();
        return isChecked(c, *field, rawValue(row, *field)) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (c.Kind == TDBGridColumnKind::CheckBox)
            return int(Qt::AlignCenter);
        // A horizontal alignment set on the column wins over the field type. Without one, numbers
        // go to the right, except in lookup and combo columns, which show a text in place of the
        // number.
        if (c.Alignment & Qt::AlignHorizontal_Mask)
            return int((c.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        if (IsNumericType(field->DataType()) && (c.Kind == TDBGridColumnKind::Text || c.Kind == TDBGridColumnKind::ButtonEdit))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        // An invalid colour becomes an empty variant, which leaves the choice to the view.
        const QColor color = rowStyle(row).Background;
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor color = rowStyle(row).Foreground;
        return color.isValid() ? QVariant(QBrush(color)) : QVariant();
    }
    default:
        return QVariant();
    }
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        const TDBGridColumn &c = Column(index.column());
        if (c.Kind != TDBGridColumnKind::CheckBox)
            return false;
        // Turns the check state into the value the column stores; any state other than Checked
        // stores ValueUnchecked.
        v = value.toInt() == Qt::Checked ? c.ValueChecked : c.ValueUnchecked;
    }
    // Set only once SetCellValue has returned, so a refused or failed write reports false. No
    // dataChanged is sent here; the data set's own notices lead to it.
    bool done = false;
    guarded([&] {
        SetCellValue(index.row(), index.column(), v);
        done = true;
    });
    return done;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row numbers start at 1: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    const TDBGridColumn &c = Column(section);
    if (!c.Caption.isEmpty())
        return c.Caption;
    const TField *field = fieldOf(c);
    return field ? field->DisplayLabel() : c.FieldName;
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CellEditable(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

// False during an update, since the notice about fetched rows would be dropped then.
bool TDBGridModel::canFetchMore(const QModelIndex &parent) const
{
    const TDataSet *ds = DataSet();
    return !parent.isValid() && !updating_ && ds && ds->Active() && !ds->AllFetched();
}

// At least one row is asked for, so a PacketRecords of 0 or less still makes progress.
void TDBGridModel::fetchMore(const QModelIndex &parent)
{
    // The rows arrive through RowsFetched.
    if (canFetchMore(parent))
        guarded([this] { DataSet()->FetchMore(std::max(1, DataSet()->PacketRecords)); });
}

// An open set is read to its end right away; for one opened later, Reload does it.
void TDBGridModel::SetFetchAll(bool fetchAll)
{
    fetchAll_ = fetchAll;
    if (fetchAll_ && DataSet() && DataSet()->Active() && !DataSet()->AllFetched())
        DataSet()->FetchAll(); // the rows arrive through RowsFetched
}

void TDBGridModel::Reload()
{
    TDataSet *ds = DataSet();
    // The remaining rows are fetched before the reset begins, so the views get the full count in
    // one go. Hold lowers updating_ again even if the fetch throws, and does so directly because
    // EndUpdate would start another Reload.
    if (fetchAll_ && ds && ds->Active() && !ds->AllFetched()) {
        // The fetch's own notice is this reload.
        struct Hold {
            int &count;
            ~Hold() { --count; }
        } hold{++updating_};
        ds->FetchAll();
    }
    beginResetModel();
    rowCount_ = ds && ds->Active() ? ds->RowCount() : 0;
    endResetModel();
    emit currentRowChanged(ds && ds->Active() ? ds->CurrentRow() : -1);
}

// Needed because a change in the list sends no notice to this model, which is linked to the grid's
// own data set. The texts themselves are renewed through the change stamp when the cells are next
// read.
void TDBGridModel::LookupListChanged(const TDataSet *list)
{
    if (rowCount_ == 0)
        return;
    for (int i = 0; i < columnCount(); ++i)
        if (Column(i).Kind == TDBGridColumnKind::Lookup && Column(i).ListDataSet == list)
            emit dataChanged(index(0, i), index(rowCount_ - 1, i));
}

void TDBGridModel::BeginUpdate() { ++updating_; }

// Updates nest: after two BeginUpdate calls only the second EndUpdate reloads. A surplus EndUpdate
// does nothing.
void TDBGridModel::EndUpdate()
{
    if (updating_ > 0 && --updating_ == 0)
        Reload();
}

void TDBGridModel::ActiveChanged()
{
    if (!updating_)
        Reload();
}

void TDBGridModel::DataSetChanged()
{
    if (!updating_)
        Reload();
}

// Rows added at the end are announced as an insertion, which lets the views keep selection and
// scroll position, unlike a reset.
void TDBGridModel::RowsFetched(int first)
{
    if (updating_)
        return;
    const TDataSet *ds = DataSet();
    const int rows = ds && ds->Active() ? ds->RowCount() : 0;
    // Anything but rows added after those the views know is a reload.
    if (first != rowCount_ || rows <= rowCount_) {
        Reload();
        return;
    }
    // With 50 rows known, first at 50 and 80 now in the set, rows 50 to 79 are inserted. The count
    // has to change between the begin and end calls.
    beginInsertRows(QModelIndex(), rowCount_, rows - 1);
    rowCount_ = rows;
    endInsertRows();
}

void TDBGridModel::DataSetScrolled()
{
    if (updating_)
        return;
    const TDataSet *ds = DataSet();
    emit currentRowChanged(ds ? ds->CurrentRow() : -1);
}

// The whole row is repainted whichever field changed, because calculated fields and the row's
// colours may depend on it.
void TDBGridModel::RecordChanged(TField *)
{
    if (updating_)
        return;
    const TDataSet *ds = DataSet();
    if (!ds)
        return;
    // An insert the model has not seen yet changes the row count.
    if (ds->RowCount() != rowCount_) {
        Reload();
        return;
    }
    const int row = ds->CurrentRow();
    if (row >= 0 && row < rowCount_ && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Starting an insert takes 10 rows to 11 and cancelling it goes back to 10; both show up as a
// difference in count and reload. Otherwise only the current row is repainted.
void TDBGridModel::StateChanged()
{
    if (updating_)
        return;
    const TDataSet *ds = DataSet();
    const int rows = ds && ds->Active() ? ds->RowCount() : 0;
    // Insert and cancel of an insert come and go with the state.
    if (rows != rowCount_) {
        Reload();
        return;
    }
    const int row = ds ? ds->CurrentRow() : -1;
    if (row >= 0 && row < rowCount_ && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TDBGridModel::UpdateData()
{
    if (OnUpdateData)
        OnUpdateData();
}
