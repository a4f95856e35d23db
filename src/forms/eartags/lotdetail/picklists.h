#pragma once
// The grid's D.I.A. and ear-tag pick lists: what the lot's GTAs brought that
// no registration of the lot uses yet, the current registration's own value
// and the entries for animals without a D.I.A. or ear tag.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

#include <QDate>
#include <QVariant>

class PickLists {
public:
    PickLists();
    PickLists(const PickLists &) = delete;
    PickLists &operator=(const PickLists &) = delete;

    TQuery Q_Dia{QStringLiteral("Q_Dia")};
    TDataSetProvider dsp_Dia{&Q_Dia, QStringLiteral("dsp_Dia")};
    ClientDataSet cds_Dia{QStringLiteral("cds_Dia")};
    TDataSource ds_Dia{&cds_Dia};

    TQuery Q_NumeroBrinco{QStringLiteral("Q_NumeroBrinco")};
    TDataSetProvider Dsp_NumeroBrinco{&Q_NumeroBrinco, QStringLiteral("Dsp_NumeroBrinco")};
    ClientDataSet cds_NumeroBrinco{QStringLiteral("cds_NumeroBrinco")};
    TDataSource ds_NumeroBrinco{&cds_NumeroBrinco};

    // Both lists again for a lot, company and day, seen from one registration
    // (0: none) whose own D.I.A. and ear tag stay on offer.
    void Reload(qint64 lote, const QVariant &empresa, const QDate &data, qint64 idRegistroAbate);

private:
    static void bind(TQuery &query, qint64 lote, const QVariant &empresa, const QDate &data, qint64 idRegistroAbate);
};
