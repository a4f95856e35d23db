#pragma once
// The anomalies recorded against the current registration, and the control
// points the anomaly grid offers.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

class AnomalyList {
public:
    AnomalyList();
    AnomalyList(const AnomalyList &) = delete;
    AnomalyList &operator=(const AnomalyList &) = delete;

    TQuery Q_HistoricoAnomalia{QStringLiteral("Q_HistoricoAnomalia")};
    TDataSetProvider Dsp_HistoricoAnomalia{&Q_HistoricoAnomalia, QStringLiteral("Dsp_HistoricoAnomalia")};
    ClientDataSet cds_HistoricoAnomalia{QStringLiteral("cds_HistoricoAnomalia")};
    TDataSource ds_HistoricoAnomalia{&cds_HistoricoAnomalia};

    TQuery Q_PontoControle{QStringLiteral("Q_PontoControle")};
    TDataSetProvider dspPontoControle{&Q_PontoControle, QStringLiteral("dspPontoControle")};
    ClientDataSet cdsPontoControle{QStringLiteral("cdsPontoControle")};
    TDataSource dsPontoControle{&cdsPontoControle};

    // The anomalies of a registration (0: none).
    void Reopen(qint64 idRegistroAbate);
    void ReopenControlPoints();
    // Posts an anomaly being edited or inserted.
    void PostPending();

private:
    void Q_HistoricoAnomaliaAfterOpen(TDataSet &DataSet);
};
