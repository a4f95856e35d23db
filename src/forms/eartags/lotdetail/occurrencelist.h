#pragma once
// The quality occurrences of the current registration and the occurrence
// codes the occurrence grid offers.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

class OccurrenceList {
public:
    OccurrenceList();
    OccurrenceList(const OccurrenceList &) = delete;
    OccurrenceList &operator=(const OccurrenceList &) = delete;

    TQuery Q_OcorrenciaQualidade{QStringLiteral("Q_OcorrenciaQualidade")};
    TDataSetProvider dsp_OcorrenciaQualidade{&Q_OcorrenciaQualidade, QStringLiteral("dsp_OcorrenciaQualidade")};
    ClientDataSet cds_OcorrenciaQualidade{QStringLiteral("cds_OcorrenciaQualidade")};
    TDataSource ds_OcorrenciaQualidade{&cds_OcorrenciaQualidade};

    TQuery Q_Ocorrencia{QStringLiteral("Q_Ocorrencia")};
    TDataSetProvider dsp_Ocorrencia{&Q_Ocorrencia, QStringLiteral("dsp_Ocorrencia")};
    ClientDataSet cds_Ocorrencia{QStringLiteral("cds_Ocorrencia")};
    TDataSource ds_Ocorrencia{&cds_Ocorrencia};

    // The occurrences of a registration (0: none).
    void ReopenOccurrences(qint64 idRegistroAbate);
    void ReopenCodes();
    // The occurrences of a registration, then the code list.
    void RecarregaOcorrencias(qint64 idRegistroAbate);
    // Posts an occurrence being edited or inserted.
    void PostPending();

private:
    void Q_OcorrenciaQualidadeAfterOpen(TDataSet &DataSet);
};
