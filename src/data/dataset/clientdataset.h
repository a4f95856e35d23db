#pragma once
// A data set filled from a query through a provider. Posted edits stay in
// the change log until ApplyUpdates writes them through the provider.
#include "data/dataset/dataset.h"
#include "data/dataset/params.h"
#include "data/dataset/provider.h"

#include <functional>

enum class TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

class ClientDataSet : public TDataSet {
public:
    using TReconcileErrorEvent =
        std::function<void(ClientDataSet &, const EUpdateError &, TUpdateKind, TReconcileAction &)>;

    explicit ClientDataSet(const QString &name = QString()) : TDataSet(name) {}

    void SetProvider(TDataSetProvider *provider) { provider_ = provider; }
    TDataSetProvider *Provider() const { return provider_; }

    // Parameters named here are handed to the provider's query at every
    // open; a name the query uses can be asked for before any is declared.
    TParams &Params() { return params_; }
    TParam &ParamByName(const QString &name);

    // Fetches the rows again and keeps the current record (by key when the
    // data set has key fields, else by position). Refused while the change
    // log holds changes, which would be lost.
    void Refresh();
    // Reads the current record again from the database.
    void RefreshRecord();

    // Writes the change log through the provider in the order the changes
    // were made; returns the rows that failed. Each refused row goes to
    // OnReconcileError, whose action is honoured; without a handler the
    // first refusal is thrown and its row stays in the change log. After
    // more than maxErrors failures (-1: no limit) the rest stays unapplied.
    int ApplyUpdates(int maxErrors);

    TReconcileErrorEvent OnReconcileError;

protected:
    TFetched fetchRows() override;

private:
    bool applyRow(Record *record, int &errors);
    TDeltaRow deltaOf(const Record *record) const;
    void readAgain(Record *record);
    bool readByKey(Record *record, const QList<TField *> &keys, const QList<QVariant> &source);
    // The provider's query with this data set's parameters handed over.
    TQuery &providerQuery();

    TDataSetProvider *provider_ = nullptr;
    TParams params_;
};
