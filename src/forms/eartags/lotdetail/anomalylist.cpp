/*
 * Keeps two independent lists, a registration's anomalies and the control points, each read by a
 * query through a provider into a client dataset. The constructor only wires them; the owner loads
 * each with its reopen method.
 */
#include "forms/eartags/lotdetail/anomalylist.h"

#include "data/dataset/flags.h"
#include "forms/eartags/lotdetail/statements.h"

AnomalyList::AnomalyList()
{
    Q_HistoricoAnomalia.SetSQL(QString::fromUtf8(lotdetail::Q_HistoricoAnomalia));
    Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).DataType = TFieldType::ftFloat;
    Q_HistoricoAnomalia.AfterOpen = [this](TDataSet &d) { Q_HistoricoAnomaliaAfterOpen(d); };
    Dsp_HistoricoAnomalia.UpdateTableName = QStringLiteral("VORPA_PEC.HISTORICO_ANOMALIA");
    // Updates find their row by key alone, so the key flag set in Q_HistoricoAnomaliaAfterOpen is
    // essential to them.
    Dsp_HistoricoAnomalia.UpdateMode = TUpdateMode::upWhereKeyOnly;
    cds_HistoricoAnomalia.SetProvider(&Dsp_HistoricoAnomalia);
    // The anomaly grid is edited only through its buttons.
    ds_HistoricoAnomalia.AutoEdit = false;

    Q_PontoControle.SetSQL(QString::fromUtf8(lotdetail::Q_PontoControle));
    cdsPontoControle.SetProvider(&dspPontoControle);
}

void AnomalyList::Q_HistoricoAnomaliaAfterOpen(TDataSet &DataSet)
{
    SetFlagKey(DataSet, {QStringLiteral("ID_HISTORICO_ANOMALIA")});
    SetFlagField(DataSet, {QStringLiteral("PROCEDENCIA"), QStringLiteral("DESCRICAO_PONTO_CONTROLE")}, {});
}

void AnomalyList::Reopen(qint64 idRegistroAbate)
{
    cds_HistoricoAnomalia.Close();
    // Set between closing and opening, because the new id takes effect only when the query runs
    // again.
    Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).SetAsFloat(double(idRegistroAbate));
    cds_HistoricoAnomalia.Open();
}

void AnomalyList::ReopenControlPoints()
{
    cdsPontoControle.Close();
    cdsPontoControle.Open();
}

void AnomalyList::PostPending()
{
    // In any other state nothing is pending, so callers need not check first.
    const TDataSetState s = cds_HistoricoAnomalia.State();
    if (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert)
        cds_HistoricoAnomalia.Post();
}
