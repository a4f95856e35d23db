#include "forms/eartags/lotdetail/traceabilitycodes.h"

#include "forms/eartags/lotdetail/statements.h"

TraceabilityCodes::TraceabilityCodes()
{
    Q_SiglaRastreabilidade.SetSQL(QString::fromUtf8(lotdetail::Q_SiglaRastreabilidade));
    Q_SiglaRastreabilidade.ParamByName(QStringLiteral("ID_DESTINO_ABATE")).DataType = TFieldType::ftFloat;
}

void TraceabilityCodes::Load(const QVariant &idDestinoAbate, TSiglaRastreabilidade &codes)
{
    Q_SiglaRastreabilidade.Close();
    Q_SiglaRastreabilidade.ParamByName(QStringLiteral("ID_DESTINO_ABATE"))
        .SetValue(idDestinoAbate.isNull() ? QVariant() : QVariant(idDestinoAbate.toDouble()));
    Q_SiglaRastreabilidade.Open();
    if (Q_SiglaRastreabilidade.IsEmpty()) {
        codes.NR = QStringLiteral("NR");
        codes.SB = QStringLiteral("SB");
        codes.SB_EX = QStringLiteral("SB-EX");
        return;
    }
    const TField &sigla = Q_SiglaRastreabilidade.FieldByName(QStringLiteral("SIGLA"));
    const TField &identificacao = Q_SiglaRastreabilidade.FieldByName(QStringLiteral("IDENTIFICACAO_SIGLA"));
    for (Q_SiglaRastreabilidade.First(); !Q_SiglaRastreabilidade.Eof(); Q_SiglaRastreabilidade.Next()) {
        const QString s = sigla.AsString();
        if (s == QLatin1String("NR"))
            codes.NR = identificacao.AsString();
        else if (s == QLatin1String("SB"))
            codes.SB = identificacao.AsString();
        else if (s == QLatin1String("SB-EX"))
            codes.SB_EX = identificacao.AsString();
    }
}
