/*
 * Keeps two lists: the occurrences of one registration, which can be edited, and the codes to
 * choose from. The constructor wires them without opening; the reopen methods load them.
 */
#include "forms/eartags/lotdetail/occurrencelist.h"

#include "data/dataset/flags.h"
#include "forms/eartags/lotdetail/statements.h"

OccurrenceList::OccurrenceList()
{
    Q_OcorrenciaQualidade.SetSQL(QString::fromUtf8(lotdetail::Q_OcorrenciaQualidade));
    Q_OcorrenciaQualidade.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).DataType = TFieldType::ftFloat;
    Q_OcorrenciaQualidade.AfterOpen = [this](TDataSet &d) { Q_OcorrenciaQualidadeAfterOpen(d); };
    dsp_OcorrenciaQualidade.UpdateTableName = QStringLiteral("VORPA_PEC.REGISTRO_ABATE_OCORRENCIA");
    // Updates find their row by key alone, so they rely on the key flag that
    // Q_OcorrenciaQualidadeAfterOpen sets.
    dsp_OcorrenciaQualidade.UpdateMode = TUpdateMode::upWhereKeyOnly;
    cds_OcorrenciaQualidade.SetProvider(&dsp_OcorrenciaQualidade);

    Q_Ocorrencia.SetSQL(QString::fromUtf8(lotdetail::Q_Ocorrencia));
    cds_Ocorrencia.SetProvider(&dsp_Ocorrencia);
}

void OccurrenceList::Q_OcorrenciaQualidadeAfterOpen(TDataSet &DataSet)
{
    SetFlagKey(DataSet, {QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA")});
    SetFlagField(DataSet, {QStringLiteral("CODIGO")}, {});
}

void OccurrenceList::ReopenOccurrences(qint64 idRegistroAbate)
{
    // The parameter changes while the list is closed, so the next open fetches the new
    // registration's rows.
    cds_OcorrenciaQualidade.Close();
    Q_OcorrenciaQualidade.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).SetAsFloat(double(idRegistroAbate));
    cds_OcorrenciaQualidade.Open();
}

void OccurrenceList::ReopenCodes()
{
    cds_Ocorrencia.Close();
    cds_Ocorrencia.Open();
}

void OccurrenceList::RecarregaOcorrencias(qint64 idRegistroAbate)
{
    ReopenOccurrences(idRegistroAbate);
    ReopenCodes();
}

void OccurrenceList::PostPending()
{
    // Post is valid only while editing or inserting; a closed or merely browsed list is left
    // alone.
    const TDataSetState s = cds_OcorrenciaQualidade.State();
    if (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert)
        cds_OcorrenciaQualidade.Post();
}
