#include "forms/base/dbcontrols.h"

#include "data/dataset/dataset.h"
#include "forms/base/guard.h"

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
    loading_ = false;
    SetKeyValue(keyValue_);
}

void TDBLookupComboBox::SetKeyValue(const QVariant &value)
{
    keyValue_ = value;
    int index = -1;
    if (!value.isNull())
        for (int i = 0; i < count() && index < 0; ++i)
            if (itemData(i) == value)
                index = i;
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
    SetKeyValue(itemData(index));
    emit KeyValueChanged();
}
