/*
 * Keeps a data source, its data set and its links registered with each other from both ends, so
 * that a link or source being destroyed is struck off by its partners.
 */
#include "data/dataset/datasource.h"

#include "data/dataset/dataset.h"

TDataLink::~TDataLink()
{
    if (source_)
        source_->RemoveLink(this);
}

TDataSource::TDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    for (TDataLink *link : links_)
        link->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addSource(this);
    // The loop runs over a copy, so a handler that adds or removes links changes links_ and not
    // the list being walked.
    const QList<TDataLink *> links = links_;
    for (TDataLink *link : links)
        link->ActiveChanged();
}

void TDataSource::AddLink(TDataLink *link)
{
    if (link->source_ == this)
        return;
    if (link->source_)
        link->source_->RemoveLink(link);
    link->source_ = this;
    links_.append(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    if (link->source_ != this)
        return;
    links_.removeAll(link);
    link->source_ = nullptr;
}
