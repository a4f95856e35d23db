#pragma once
// What connects controls to a data set: the data source, and the data links
// (grids, data-bound edits) that hear about the data set's changes through it.
#include <QList>

class TDataSet;
class TField;

class TDataLink {
public:
    virtual ~TDataLink();
    // The data set opened or closed, or the source points at another one.
    virtual void ActiveChanged() {}
    // Rows came, went or were reloaded; also once when controls are enabled again.
    virtual void DataSetChanged() {}
    // More rows of the result were read: they follow the rows already there,
    // from row first on. Nothing else changed.
    virtual void RowsFetched(int first) { (void)first, DataSetChanged(); }
    // Another record became the current one.
    virtual void DataSetScrolled() {}
    // The current record's values changed (field null: any of them).
    virtual void RecordChanged(TField *) {}
    // Browse, edit or insert.
    virtual void StateChanged() {}
    // The record being edited is about to be posted: write into its fields
    // what the control still holds (an open editor, unfinished typing).
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    class TDataSource *source_ = nullptr;
};

class TDataSource {
public:
    explicit TDataSource(TDataSet *dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource &) = delete;
    TDataSource &operator=(const TDataSource &) = delete;

    TDataSet *DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet *dataSet);
    // Typing into a bound control puts the data set in edit state.
    bool AutoEdit = true;

    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);
    const QList<TDataLink *> &Links() const { return links_; }

private:
    friend class TDataSet;
    TDataSet *dataSet_ = nullptr;
    QList<TDataLink *> links_;
};
