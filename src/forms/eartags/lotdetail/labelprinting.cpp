/*
 * Turns one registration's job into printed labels or into a preview of the first one. Both paths
 * start in prepare, which reads the company's parameters, loads the layout's SQL, binds it and
 * leaves Q_SQL open for the caller to close. The first opened row then decides which of the band
 * and piece filters apply: as SQL around the statement for printing, as a row test for the
 * preview. The two forms have to be kept in step. Printing ends by marking the registration; the
 * preview does not.
 */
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
    // Reported before the early return, so a result with no rows can still tell that the column
    // exists.
    if (column)
        *column = f != nullptr;
    if (!f || dados.RecordCount() == 0)
        return false;
    // An empty string counts as no value, but a number 0 or a single space counts as one.
    const QVariant v = dados.RowValue(0, f->Index());
    return !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString layoutKeyText(qint64 key)
{
    return QString::number(key);
}

// Which filters the printed statement gets, decided by the first row: none
// without a BANDA column; the band filter when BANDA has a value, the piece
// filter when ORIGEM has one.
struct Filtro {
    bool banda = false;
    bool origem = false;
};

// ORIGEM is looked at only when the BANDA column exists, even if that column is empty. BANDA null
// with ORIGEM 2 gives the piece filter alone; ORIGEM 2 without a BANDA column gives no filter.
Filtro filtroDaPrimeiraLinha(const TDataSet &dados)
{
    bool hasBanda = false;
    Filtro f;
    f.banda = firstRowHas(dados, "BANDA", &hasBanda);
    f.origem = hasBanda && firstRowHas(dados, "ORIGEM");
    return f;
}

} // namespace

QString FiltraPecasBandas(const QString &statement, const TDataSet &dados)
{
    const Filtro f = filtroDaPrimeiraLinha(dados);
    if (!f.banda && !f.origem)
        return statement;
    // The pieces must stay in this order: opening, statement, closing, then the band condition and
    // the piece condition, each only if its flag is set.
    QString sql = QLatin1String(labelprinting::kFiltroInicio) + statement + QLatin1String(labelprinting::kFiltroFim);
    if (f.banda)
        sql += QLatin1String(labelprinting::kFiltroBanda);
    if (f.origem)
        sql += QLatin1String(labelprinting::kFiltroOrigem);
    return sql;
}

LabelPrinting::LabelPrinting(CompanyParameters &parameters) : parameters_(parameters) {}

// Q_SQL must already hold the layout's SQL, since the parameters looked up here come from it. An
// optional parameter the statement lacks comes back as null and its block is skipped.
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
        // The text is the same for each job, as LabelJob carries no bands; choosing among them is
        // left to the filter.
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

// Missing parameters or an inactive layout come back as text, while a layout without usable SQL
// raises EModuleError. These checks come before Q_SQL is touched, so a refusal leaves the caller
// nothing to close.
std::optional<QString> LabelPrinting::prepare(const LabelJob &job, Prepared &p)
{
    parameters_.Open(job.empresa);
    TQuery &q = parameters_.Q_Parametros;
    if (q.IsEmpty())
        return QString::fromUtf8(kSemParametros);
    const qint64 layout = q.FieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO")).AsInteger();
    p.layout = layout;
    p.copias = int(q.FieldByName(QStringLiteral("QUANTIDADE_ETIQUETAS")).AsInteger());
    // For an inactive layout 12 the text begins "O Layout (12)".
    if (q.FieldByName(QStringLiteral("LAYOUT_ATIVO")).AsInteger() == 0)
        return QString::fromUtf8(kLayoutInativo1) + layoutKeyText(layout) + QString::fromUtf8(kLayoutInativo2);
    p.template_ = q.FieldByName(QStringLiteral("NOVO_LAYOUT")).AsInteger() == 1;

    const QVariant statement = BuscaValor(QStringLiteral("VORPA_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                                          QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("ATIVO = 1"),
                                          layoutKeyText(layout));
    // SQL made only of blanks is treated like a missing one and stopped here, with the layout key
    // in the message, rather than at Open.
    if (statement.isNull() || statement.toString().trimmed().isEmpty())
        throw EModuleError(QStringLiteral("O Comando SQL do Layout Etiqueta (%1) não foi encontrado entre os layouts "
                                          "ativos. Por favor verifique.")
                               .arg(layoutKeyText(layout)));
    const QString sql = statement.toString();

    // The order matters: the new SQL brings the parameters, bind fills them, and only then can the
    // query open.
    Q_SQL.Close();
    Q_SQL.SetSQL(sql);
    bind(job);
    Q_SQL.Open();
    p.sql = sql;
    // Needs the opened rows, because the filter choice is read from the first one. p.sql keeps the
    // unwrapped statement for the preview.
    p.printed = FiltraPecasBandas(sql, Q_SQL);
    return std::nullopt;
}

// NOVO_LAYOUT picks the path: 1 goes through the template, another value through the field list.
// Only the field list is handed the copy count here.
std::optional<QString> LabelPrinting::GeraEtiquetas(const LabelJob &job, TLabelProgress *progress)
{
    Prepared p;
    if (std::optional<QString> refusal = prepare(job, p))
        return refusal;
    if (p.template_) {
        ImprimeLayoutEtiquetaQuery(progress, Q_SQL, job.porta, p.printed, double(p.layout));
    } else {
        labels::FieldListPort port(job.porta);
        // The composed statement keeps the parameters and their values.
        ImprimeLayoutCampos(port, Q_SQL, p.printed, p.copias, double(p.layout), progress);
    }
    Q_SQL.Close();
    // Comes last so that an exception while sending skips the marking.
    AtualizaImpressaoEtiqueta(job.cracha.trimmed(), job.imprimiu, job.empresa.toDouble(), job.dataAbate);
    return std::nullopt;
}

LabelPreview LabelPrinting::Visualiza(const LabelJob &job, const QList<int> &pecas, const QStringList &bandas)
{
    LabelPreview preview;
    Prepared p;
    preview.refusal = prepare(job, p);
    if (preview.refusal)
        return preview;
    preview.layout = double(p.layout);
    // prepare left the query open, so this early exit has to close it.
    if (!p.template_) {
        Q_SQL.Close();
        preview.refusal = QString::fromUtf8(kSemVisualizacao);
        return preview;
    }
    // The filter the wrapped statement would apply, on the unwrapped rows:
    // decided by the first row, as the wrapping is.
    const Filtro filtro = filtroDaPrimeiraLinha(Q_SQL);
    // With both filters on, both tests must pass, and a null never does. For bandas {A} and pecas
    // {1}, a row A/1 is accepted while B/1 and A/2 are refused. An empty pecas list refuses each
    // row once the piece filter is on.
    const auto accept = [&](const TQuery &row) {
        if (filtro.banda) {
            const TField &banda = row.FieldByName(QStringLiteral("BANDA"));
            if (banda.IsNull() || !bandas.contains(banda.AsString()))
                return false;
        }
        if (filtro.origem) {
            const TField &origem = row.FieldByName(QStringLiteral("ORIGEM"));
            if (origem.IsNull() || !pecas.contains(int(origem.AsInteger())))
                return false;
        }
        return true;
    };
    // Takes p.sql rather than p.printed, because accept already does the filtering.
    const TPrimeiraEtiqueta first = PrimeiraEtiquetaQuery(Q_SQL, p.sql, preview.layout, accept);
    Q_SQL.Close();
    preview.found = first.encontrada;
    preview.zpl = first.texto;
    preview.dpi = first.dpi;
    return preview;
}

} // namespace lotdetail
