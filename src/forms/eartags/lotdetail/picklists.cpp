/*
 * Keeps the grid's two pick lists filled: the constructor ties each client dataset to its query
 * through a provider, and Reload binds the same context to both queries and reads them again.
 */
#include "forms/eartags/lotdetail/picklists.h"

#include "forms/eartags/lotdetail/statements.h"

PickLists::PickLists()
{
    Q_Dia.SetSQL(QString::fromUtf8(lotdetail::Q_Dia));
    cds_Dia.SetProvider(&dsp_Dia);
    Q_NumeroBrinco.SetSQL(QString::fromUtf8(lotdetail::Q_NumeroBrinco));
    cds_NumeroBrinco.SetProvider(&Dsp_NumeroBrinco);
}

void PickLists::bind(TQuery &query, qint64 lote, const QVariant &empresa, const QDate &data, qint64 idRegistroAbate)
{
    query.ParamByName(QStringLiteral("LOTE")).SetAsFloat(double(lote));
    // A Null company stays Null instead of becoming 0. Null equals nothing in SQL, so the usage
    // subqueries then find no registration and every D.I.A. of the lot counts as free.
    TParam &company = query.ParamByName(QStringLiteral("EMPRESA"));
    company.DataType = TFieldType::ftFloat;
    company.SetValue(empresa.isNull() ? QVariant() : QVariant(empresa.toDouble()));
    TParam &day = query.ParamByName(QStringLiteral("DATA"));
    day.DataType = TFieldType::ftDate;
    day.SetAsDateOrNull(data);
    query.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).SetAsFloat(double(idRegistroAbate));
}

void PickLists::Reload(qint64 lote, const QVariant &empresa, const QDate &data, qint64 idRegistroAbate)
{
    cds_Dia.Close();
    Q_Dia.Close();
    bind(Q_Dia, lote, empresa, data, idRegistroAbate);
    cds_Dia.Open();

    cds_NumeroBrinco.Close();
    Q_NumeroBrinco.Close();
    bind(Q_NumeroBrinco, lote, empresa, data, idRegistroAbate);
    cds_NumeroBrinco.Open();
}
