#pragma once
// Data-aware controls outside grids: a label showing a field of the current
// record, and a drop-down list over a list data set whose key value is the
// selection.
#include "data/dataset/datasource.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

class QButtonGroup;
class QRadioButton;
class TDataSet;
class TField;

// One field of a data source's current record, for a control that shows it
// and lets the operator change it.
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;
    ~TFieldDataLink() override;
    TFieldDataLink(const TFieldDataLink &) = delete;
    TFieldDataLink &operator=(const TFieldDataLink &) = delete;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return source_; }
    void SetFieldName(const QString &name);
    const QString &FieldName() const { return fieldName_; }
    // The bound field of an open data set; nullptr otherwise.
    TField *Field() const;
    // The field's value in the current record; null without one.
    QVariant Value() const;
    // Readies the current record for a change the operator makes: false
    // when it may not change (no field, read-only, or not being edited
    // while the source does not edit on typing).
    bool Edit();

    // The shown value may have changed: the control shows Value() again.
    std::function<void()> OnDataChange;

private:
    void ActiveChanged() override { changed(); }
    void DataSetChanged() override { changed(); }
    void DataSetScrolled() override { changed(); }
    void RecordChanged(TField *field) override;
    void changed()
    {
        if (OnDataChange)
            OnDataChange();
    }

    TDataSource *source_ = nullptr;
    QString fieldName_;
};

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

    // Bound to a field (optional): the key shown follows the field of the
    // source's current record, and a choice is written into that field.
    void SetDataSource(TDataSource *source) { fieldLink_.SetDataSource(source); }
    TDataSource *DataSource() const { return fieldLink_.DataSource(); }
    void SetDataField(const QString &field) { fieldLink_.SetFieldName(field); }
    const QString &DataField() const { return fieldLink_.FieldName(); }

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
    TFieldDataLink fieldLink_;
};

// Radio buttons for the values of a field of the source's current record:
// the button whose value the field holds is checked (none for any other
// value), and checking one writes its value into the field.
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source) { link_.SetDataSource(source); }
    TDataSource *DataSource() const { return link_.DataSource(); }
    void SetDataField(const QString &field) { link_.SetFieldName(field); }
    const QString &DataField() const { return link_.FieldName(); }

    // One button per caption, in Columns columns (filled row by row); the
    // value stored for a button is its entry in Values, else its caption.
    void SetItems(const QStringList &items);
    const QStringList &Items() const { return items_; }
    void SetValues(const QStringList &values);
    const QStringList &Values() const { return values_; }
    void SetColumns(int columns);
    int Columns() const { return columns_; }

    QRadioButton *Button(int index) const { return buttons_.value(index); }
    // The checked button; -1 when none is.
    int ItemIndex() const;

private:
    QString valueOf(int index) const;
    void rebuild();
    void refresh();
    void chosen(int index);

    TFieldDataLink link_;
    QButtonGroup *group_ = nullptr;
    QList<QRadioButton *> buttons_;
    QStringList items_;
    QStringList values_;
    int columns_ = 1;
};
