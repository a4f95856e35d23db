#pragma once
// Data-aware controls outside grids: a label showing a field of the current
// record, and a drop-down list over a list data set whose key value is the
// selection.
#include "data/dataset/datasource.h"

#include <QComboBox>
#include <QLabel>
#include <QVariant>

class TDataSet;

// Shows DataField of the data source's current record; empty when the data
// set is closed or empty. Follows scrolling, edits and reopening.
class TDBText : public QLabel, private TDataLink {
    Q_OBJECT

public:
    explicit TDBText(QWidget *parent = nullptr);
    ~TDBText() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return source_; }
    void SetDataField(const QString &field);
    const QString &DataField() const { return field_; }

private:
    void ActiveChanged() override { refresh(); }
    void DataSetChanged() override { refresh(); }
    void DataSetScrolled() override { refresh(); }
    void RecordChanged(TField *) override { refresh(); }
    void refresh();

    TDataSource *source_ = nullptr;
    QString field_;
};

// A drop-down over ListSource's rows: it shows ListField and its key value
// is KeyField of the chosen row. Not bound to any field: the list data set
// follows the choice (its current row is the chosen one).
class TDBLookupComboBox : public QComboBox, private TDataLink {
    Q_OBJECT

public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);
    ~TDBLookupComboBox() override;

    void SetListSource(TDataSource *source);
    TDataSource *ListSource() const { return source_; }
    QString KeyField;
    QString ListField;

    // Null when nothing is chosen. A key the list does not hold is kept,
    // with nothing shown.
    QVariant KeyValue() const { return keyValue_; }
    void SetKeyValue(const QVariant &value);

signals:
    // The operator chose another row.
    void KeyValueChanged();

private:
    void ActiveChanged() override { reload(); }
    void DataSetChanged() override { reload(); }
    // reload reads the whole list itself.
    void RowsFetched(int) override {}
    void reload();
    void chosen(int index);
    TDataSet *list() const;

    TDataSource *source_ = nullptr;
    QVariant keyValue_;
    bool loading_ = false;
};
