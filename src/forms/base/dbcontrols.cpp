/*
 * Ties a label, a drop-down and a radio group to data sets through links registered with a data
 * source. Notifications from the source make the control read its data again. In the other
 * direction, an operator's choice first asks the field link whether the record may change, then
 * sets the field; a refusal or an exception puts the field's own value back on display. The
 * drop-down holds two separate registrations, one for the list it offers and one for the optional
 * field it writes.
 */
#include "forms/base/dbcontrols.h"

#include "data/dataset/dataset.h"
#include "forms/base/guard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

// ------------------------------------------------------------ TFieldDataLink

TFieldDataLink::~TFieldDataLink()
{
    // The source holds a pointer to this link, so it must be dropped before the link is gone.
    if (source_)
        source_->RemoveLink(this);
}

void TFieldDataLink::SetDataSource(TDataSource *source)
{
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    changed();
}

void TFieldDataLink::SetFieldName(const QString &name)
{
    fieldName_ = name;
    changed();
}

TField *TFieldDataLink::Field() const
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // Looked up at every call, so no field pointer is kept across a close, a reopen or a change of
    // source.
    return ds && ds->Active() && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

QVariant TFieldDataLink::Value() const
{
    const TField *f = Field();
    if (!f)
        return QVariant();
    const TDataSet *ds = f->DataSet();
    // An empty set has no record to read, except while its first one is being inserted.
    if (ds->IsEmpty() && ds->State() != TDataSetState::dsInsert)
        return QVariant();
    return f->Value();
}

bool TFieldDataLink::Edit()
{
    TField *f = Field();
    if (!f || f->ReadOnly)
        return false;
    TDataSet &ds = *f->DataSet();
    if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
        return true;
    // AutoEdit matters only for starting an edit; a record already in edit or insert state was
    // accepted above.
    if (!source_->AutoEdit)
        return false;
    ds.Edit();
    return true;
}

void TFieldDataLink::RecordChanged(TField *field)
{
    // A null field counts as a change to the whole record; a change to another field is ignored.
    if (!field || field == Field())
        changed();
}

TDBText::TDBText(QWidget *parent) : QLabel(parent) {}

TDBText::~TDBText()
{
    if (source_)
        source_->RemoveLink(this);
}

void TDBText::SetDataSource(TDataSource *source)
{
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    refresh();
}

void TDBText::SetDataField(const QString &field)
{
    field_ = field;
    refresh();
}

void TDBText::refresh()
{
    TDataSet *ds = source_ ? source_->DataSet() : nullptr;
    const TField *f = ds && ds->Active() && !field_.isEmpty() ? ds->FindField(field_) : nullptr;
    setText(f && !ds->IsEmpty() ? f->DisplayText() : QString());
}

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    fieldLink_.OnDataChange = [this] {
        // Without an open bound field the key already chosen stays, instead of being blanked.
        if (fieldLink_.Field())
            SetKeyValue(fieldLink_.Value());
    };
    // Qt emits activated only for the operator's choice, so setCurrentIndex in SetKeyValue does
    // not come back here.
    connect(this, &QComboBox::activated, this, [this](int index) { guarded([this, index] { chosen(index); }); });
}

TDBLookupComboBox::~TDBLookupComboBox()
{
    if (source_)
        source_->RemoveLink(this);
}

TDataSet *TDBLookupComboBox::list() const
{
    return source_ ? source_->DataSet() : nullptr;
}

void TDBLookupComboBox::SetListSource(TDataSource *source)
{
    if (source_)
        source_->RemoveLink(this);
    source_ = source;
    if (source_)
        source_->AddLink(this);
    reload();
}

void TDBLookupComboBox::reload()
{
    loading_ = true;
    clear();
    TDataSet *ds = list();
    if (ds && ds->Active() && !KeyField.isEmpty() && !ListField.isEmpty()) {
        ds->FetchAll();
        const int key = ds->FieldByName(KeyField).Index();
        const TField &shown = ds->FieldByName(ListField);
        for (int row = 0; row < ds->RowCount(); ++row)
            addItem(shown.DisplayTextOf(ds->RowValue(row, shown.Index())), ds->RowValue(row, key));
    }
    // Must be cleared before SetKeyValue, which otherwise skips moving the list data set to the
    // kept key.
    loading_ = false;
    SetKeyValue(keyValue_);
}

void TDBLookupComboBox::SetKeyValue(const QVariant &value)
{
    keyValue_ = value;
    int index = -1;
    // With duplicate keys the first row wins; a null key selects nothing.
    if (!value.isNull())
        for (int i = 0; i < count() && index < 0; ++i)
            if (itemData(i) == value)
                index = i;
    // Restored rather than cleared, so a call made during a reload leaves the flag set.
    const bool wasLoading = loading_;
    loading_ = true;
    setCurrentIndex(index);
    loading_ = wasLoading;
    // The list data set stands on the chosen row.
    TDataSet *ds = list();
    if (index >= 0 && ds && ds->Active() && !loading_)
        ds->Locate(KeyField, itemData(index));
}

void TDBLookupComboBox::chosen(int index)
{
    if (loading_ || index < 0)
        return;
    // Without a bound field the choice only moves the list. With one, the field is written first,
    // and KeyValueChanged follows only if that succeeded.
    if (TField *f = fieldLink_.Field()) {
        const QVariant key = itemData(index);
        try {
            if (!fieldLink_.Edit()) {
                SetKeyValue(fieldLink_.Value());
                return;
            }
            f->SetValue(key);
        } catch (...) {
            // The field keeps its value, and so does the display.
            SetKeyValue(fieldLink_.Value());
            throw;
        }
    }
    SetKeyValue(itemData(index));
    emit KeyValueChanged();
}

// ------------------------------------------------------------ TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    group_ = new QButtonGroup(this);
    // Installs itself as the group box's layout, which rebuild relies on when it casts layout().
    new QGridLayout(this);
    link_.OnDataChange = [this] { refresh(); };
    // idClicked comes from clicks, not from setChecked, so refresh never writes to the field.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { guarded([this, id] { chosen(id); }); });
}

void TDBRadioGroup::SetItems(const QStringList &items)
{
    items_ = items;
    rebuild();
}

void TDBRadioGroup::SetValues(const QStringList &values)
{
    values_ = values;
    refresh();
}

void TDBRadioGroup::SetColumns(int columns)
{
    // At least 1, because rebuild divides by it.
    columns_ = qMax(1, columns);
    rebuild();
}

QString TDBRadioGroup::valueOf(int index) const
{
    // Values may be shorter than Items: with captions A, B, C and values 1, 2, index 2 yields C.
    return index < values_.size() ? values_[index] : items_.value(index);
}

int TDBRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TDBRadioGroup::rebuild()
{
    qDeleteAll(buttons_);
    buttons_.clear();
    auto *grid = static_cast<QGridLayout *>(layout());
    for (int i = 0; i < items_.size(); ++i) {
        auto *b = new QRadioButton(items_[i], this);
        // The id is the item's index, which chosen and ItemIndex depend on.
        group_->addButton(b, i);
        // With 2 columns, item 3 lands in row 1, column 1, counting from 0.
        grid->addWidget(b, i / columns_, i % columns_);
        buttons_ << b;
    }
    refresh();
}

void TDBRadioGroup::refresh()
{
    const QVariant value = link_.Value();
    int index = -1;
    if (!value.isNull())
        for (int i = 0; i < buttons_.size() && index < 0; ++i)
            if (valueOf(i) == value.toString())
                index = i;
    // An exclusive group cannot show no button checked.
    group_->setExclusive(false);
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(i == index);
    group_->setExclusive(true);
}

void TDBRadioGroup::chosen(int index)
{
    TField *f = link_.Field();
    try {
        if (!f || !link_.Edit()) {
            // The click has already checked the button, so the field's value must be shown again.
            refresh();
            return;
        }
        f->SetValue(valueOf(index));
    } catch (...) {
        refresh();
        throw;
    }
}
