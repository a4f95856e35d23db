#include "forms/eartags/lotdetail/labelprinting.h"

#include "data/errors.h"
#include "data/helpers.h"
#include "forms/eartags/lotdetail/companyparameters.h"
#include "forms/eartags/lotdetail/statements.h"
#include "labels/fieldlist.h"

namespace lotdetail {

namespace {

// A column of the first row holds a value; false without the column or a row.
bool firstRowHas(const TDataSet &dados, const char *field, bool *column = nullptr)
{
    const TField *f = dados.FindField(QLatin1String(field));
    if (column)
        *column = f != nullptr;
    if (!f || dados.RecordCount() == 0)
        return false;
    const QVariant v = dados.RowValue(0, f->Index());
    return !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString layoutKeyText(qint64 key)
{
    return QString::number(key);
}

} // namespace

QString FiltraPecasBandas(const QString &statement, const TDataSet &dados)
{
    bool hasBanda = false;
    bool hasOrigem = false;
    const bool banda = firstRowHas(dados, "BANDA", &hasBanda);
    const bool origem = firstRowHas(dados, "ORIGEM", &hasOrigem);
    if (!hasBanda || (!banda && !origem))
        return statement;
    QString sql = QLatin1String(labelprinting::kFiltroInicio) + statement + QLatin1String(labelprinting::kFiltroFim);
    if (banda)
        sql += QLatin1String(labelprinting::kFiltroBanda);
    if (origem)
        sql += QLatin1String(labelprinting::kFiltroOrigem);
    return sql;
}

LabelPrinting::LabelPrinting(CompanyParameters &parameters) : parameters_(parameters) {}

void LabelPrinting::bind(const LabelJob &job)
{
    // Every label statement takes the slaughter date; the rest only when it asks.
    TParam &data = Q_SQL.ParamByName(QStringLiteral("DATA_ABATE"));
    data.DataType = TFieldType::ftDate;
    data.SetAsDateOrNull(job.dataAbate);
    if (TParam *p = Q_SQL.FindParam(QStringLiteral("EMPRESA"))) {
        p->DataType = TFieldType::ftFloat;
        p->SetValue(job.empresa.isNull() ? QVariant() : QVariant(job.empresa.toDouble()));
    }
    if (TParam *p = Q_SQL.FindParam(QStringLiteral("BANDA"))) {
        p->DataType = TFieldType::ftString;
        p->SetAsString(QStringLiteral("AB"));
    }
    if (TParam *p = Q_SQL.FindParam(QStringLiteral("CRACHA"))) {
        p->DataType = TFieldType::ftString;
        p->SetValue(job.cracha.isEmpty() ? QVariant() : QVariant(job.cracha));
    }
    if (TParam *p = Q_SQL.FindParam(QStringLiteral("ID_CARCACA_PESAGEM"))) {
        p->DataType = TFieldType::ftFloat;
        p->SetValue(job.idCarcacaPesagem.isNull() ? QVariant() : QVariant(job.idCarcacaPesagem.toDouble()));
    }
}

std::optional<QString> LabelPrinting::GeraEtiquetas(const LabelJob &job, TLabelProgress *progress)
{
    parameters_.Open(job.empresa);
    TQuery &q = parameters_.Q_Parametros;
    if (q.IsEmpty())
        return QString::fromUtf8(kSemParametros);
    const qint64 layout = q.FieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO")).AsInteger();
    const int copias = int(q.FieldByName(QStringLiteral("QUANTIDADE_ETIQUETAS")).AsInteger());
    if (q.FieldByName(QStringLiteral("LAYOUT_ATIVO")).AsInteger() == 0)
        return QString::fromUtf8(kLayoutInativo1) + layoutKeyText(layout) + QString::fromUtf8(kLayoutInativo2);
    const bool template_ = q.FieldByName(QStringLiteral("NOVO_LAYOUT")).AsInteger() == 1;

    const QVariant statement = BuscaValor(QStringLiteral("VORPA_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                                          QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("ATIVO = 1"),
                                          layoutKeyText(layout));
    if (statement.isNull() || statement.toString().trimmed().isEmpty())
        throw EModuleError(QStringLiteral("O Comando SQL do Layout Etiqueta (%1) não foi encontrado entre os layouts "
                                          "ativos. Por favor verifique.")
                               .arg(layoutKeyText(layout)));
    const QString sql = statement.toString();

    Q_SQL.Close();
    Q_SQL.SetSQL(sql);
    bind(job);
    Q_SQL.Open();
    const QString printed = FiltraPecasBandas(sql, Q_SQL);

    if (template_) {
        ImprimeLayoutEtiquetaQuery(progress, Q_SQL, job.porta, printed, double(layout));
    } else {
        labels::FieldListPort port(job.porta);
        // The composed statement keeps the parameters and their values.
        ImprimeLayoutCampos(port, Q_SQL, printed, copias, double(layout), progress);
    }
    Q_SQL.Close();
    AtualizaImpressaoEtiqueta(job.cracha.trimmed(), job.imprimiu, job.empresa.toDouble(), job.dataAbate);
    return std::nullopt;
}

} // namespace lotdetail
