/*
 * Checks a registration against its D.I.A. when it is saved and brings its anomaly rows and motive
 * into line with the outcome. GeraAnomaliasDIA drives it: Verifica refuses duplicates and sets the
 * four desclassifica flags, then Grava turns those flags into anomaly rows. Both steps read the
 * member checks, which must hold the decision for the current row beforehand. The flags are shared
 * state between them, so Grava is meaningful only after Verifica has run for the same row.
 */
#include "forms/eartags/lotdetail/diaverification.h"

#include "data/dataset/query.h"
#include "forms/eartags/lotdetail/binds.h"
#include "forms/eartags/lotdetail/statements.h"

namespace lotdetail {

namespace {

// These codes must match the ones Classification::VerificaAnomaliasDIA looks up, because the
// result found there is stored under the motive named here.
const QString kMotivoDia = QStringLiteral("B#D.I.A.");
const QString kMotivoSexo = QStringLiteral("S#D.I.A.");
const QString kMotivoIdade = QStringLiteral("I#D.I.A.");
const QString kMotivoRaca = QStringLiteral("R#D.I.A.");

QString text(const TDataSet &d, const char *field)
{
    return d.FieldByName(QLatin1String(field)).AsString();
}

// Null reads as 0, as the field's number does.
double number(const QVariant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// The value before the edit and the value now differ; null equals only null.
bool differsFromOld(const TField &f)
{
    const QVariant old = f.OldValue();
    const QVariant now = f.Value();
    if (old.isNull() || now.isNull())
        return old.isNull() != now.isNull();
    return f.TextOf(old) != f.TextOf(now);
}

// Compared as numbers, so formatting cannot cause a difference. Unlike numberChanged in the
// classification, going from 0 to null counts as a change here.
bool numberDiffersFromOld(const TField &f)
{
    const QVariant old = f.OldValue();
    const QVariant now = f.Value();
    if (old.isNull() || now.isNull())
        return old.isNull() != now.isNull();
    return old.toDouble() != now.toDouble();
}

} // namespace

DiaVerification::DiaVerification(const QString &connectionName)
    : connectionName_(connectionName), classification_(connectionName)
{
}

// Returns the message of a duplicate, or nullopt once the flags are set. It only reads the row;
// the outcome stays in the members for Grava.
std::optional<QString> DiaVerification::Verifica(const TDataSet &registros, double idLoteAbate)
{
    // The flags outlive the call, so they are cleared first; a refusal for a duplicate then leaves
    // no flag from an earlier row.
    desclassificaDIA = desclassificaSEXO = desclassificaIDADE = desclassificaRACA = false;

    TQuery q(QStringLiteral("Q_VerificaDia"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(diaverification::Q_VerificaDia));
    bindText(q, "DIA", text(registros, "NUMERO_DIA"));
    bindNumber(q, "LOTE", idLoteAbate);
    q.Open();

    // Stays at its initial values when the lot has no such D.I.A.; the comparisons below still run
    // against it.
    Dia dia;
    const bool found = !q.IsEmpty();
    if (found) {
        dia.idDia = q.FieldByName(QStringLiteral("ID_DIA")).Value();
        dia.sexo = q.FieldByName(QStringLiteral("SEXO")).AsString();
        dia.idRaca = number(q.FieldByName(QStringLiteral("ID_RACA")).Value());
        dia.idadeMeses = q.FieldByName(QStringLiteral("IDADE_MESES")).Value();
        // A D.I.A. of no GTA of the lot is nobody's duplicate.
        if (auto refusal = duplicateOf(registros, dia))
            return refusal;
    }

    const QString brinco = text(registros, "NUMERO_BRINCO");
    // The ear tag is expected to repeat the D.I.A. number, and a tag holding the SB_EX code is
    // exempt. The flag is set whether or not the check applies; Grava looks at validaAnomaliaDIA
    // before acting on it.
    desclassificaDIA = brinco != text(registros, "NUMERO_DIA") && brinco != SiglaRastreabilidade.SB_EX;

    // Judged by "DIA", the sex must equal that of the document. Judged by "GTA", there is no
    // single animal to compare with, so the question is whether the lot already has all the heads
    // of that sex its GTA allows.
    if (checks.validaAnomaliaSEXO) {
        if (checks.formaClassificacao == QLatin1String("DIA"))
            desclassificaSEXO = dia.sexo != text(registros, "SEXO");
        else
            desclassificaSEXO = ExcedeQuantidadeGTA(QStringLiteral("SEXO"), registros);
    }
    if (checks.validaAnomaliaRACA)
        desclassificaRACA = number(registros.FieldByName(QStringLiteral("ID_RACA")).Value()) != dia.idRaca;
    if (checks.validaAnomaliaIDADE)
        desclassificaIDADE = number(registros.FieldByName(QStringLiteral("ID_IDADE")).Value()) != ageClassOf(dia);
    return std::nullopt;
}

// Searches for another registration with the same D.I.A. or the same ear tag. An inserted row is
// searched by D.I.A.; an edited one by D.I.A. if that changed, otherwise by ear tag if that
// changed, and not at all if neither did.
std::optional<QString> DiaVerification::duplicateOf(const TDataSet &registros, const Dia &dia) const
{
    const TField &idDia = registros.FieldByName(QStringLiteral("ID_DIA"));
    const TField &brinco = registros.FieldByName(QStringLiteral("NUMERO_BRINCO"));
    const bool byDia = registros.State() == TDataSetState::dsInsert || numberDiffersFromOld(idDia);
    // A new D.I.A. is searched alone: the ear tag is not, even when it changed too.
    if (!byDia && !differsFromOld(brinco))
        return std::nullopt;

    TQuery q(QStringLiteral("Q_RegistroAbate"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(diaverification::Q_RegistroAbate));
    // TIPO tells the statement which key to use, and the key not in use is bound as null. The
    // slaughter date and the row's own key are bound in both cases.
    bindText(q, "TIPO", byDia ? QStringLiteral("DIA") : QStringLiteral("BRINCO"));
    bindNumber(q, "ID_DIA", byDia ? dia.idDia : QVariant());
    bindText(q, "NUMERO_BRINCO", byDia ? QString() : brinco.AsString());
    bindTimeStamp(q, "DATA_ABATE", registros.FieldByName(QStringLiteral("DATA_ABATE")).Value());
    // A row without its key yet is compared with every stored one.
    bindNumber(q, "ID_REGISTRO_ABATE", number(registros.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value()));
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    if (byDia)
        return QStringLiteral("O DIA \"%1\" já existe!").arg(text(registros, "NUMERO_DIA"));
    return QStringLiteral("O Brinco \"%1\" já existe!").arg(brinco.AsString());
}

// Turns the document's age in months into an age class id that can be compared with ID_IDADE. No
// matching class gives 0, which equals a registration whose ID_IDADE is null, so that pair does
// not disqualify.
double DiaVerification::ageClassOf(const Dia &dia) const
{
    TQuery q(QStringLiteral("Q_PsqIdade"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(diaverification::Q_PsqIdade));
    TParam &mes = q.ParamByName(QStringLiteral("MES"));
    mes.DataType = TFieldType::ftInteger;
    mes.SetAsInteger(1);
    bindNumber(q, "IDADE_MESES", dia.idadeMeses);
    bindNumber(q, "CODIGO_IDADE", QVariant());
    q.Open();
    return q.IsEmpty() ? 0.0 : number(q.FieldByName(QStringLiteral("ID_IDADE")).Value());
}

// Returns true only if at least one anomaly row was inserted. MOTIVO_DESCLASSIFICACAO is changed
// in the caller's row, which must therefore accept edits and is not posted here.
bool DiaVerification::Grava(TDataSet &registros)
{
    // The registration needs its key by now: a null key reads as 0, and the anomaly statements
    // would then work on registration 0.
    const double key = number(registros.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).Value());
    TField &motivo = registros.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO"));

    TQuery history(QStringLiteral("Q_VerificaDesclassificacao"));
    history.ConnectionName = connectionName_;
    history.SetSQL(QString::fromUtf8(diaverification::Q_VerificaDesclassificacao));
    bindNumber(history, "id_registro_abate", key);
    history.Open();

    bool inserted = false;
    // Handles one check. One that does not apply changes nothing; one that holds makes sure its
    // anomaly exists and sets the motive; one that does not hold removes its anomaly and falls
    // back to what the history still has. As each holding check overwrites the motive, the last of
    // D.I.A., sex, age and breed to hold wins, unless a later check that fails resets it from the
    // history.
    const auto settle = [&](bool applies, bool holds, const QString &m, const QString &resultado) {
        if (!applies)
            return;
        if (holds) {
            // Saving the same row again finds the anomaly already there, so no second one is added
            // and inserted stays false, but the motive is still set.
            if (!classification_.ExisteAnomalia(m, QLatin1String(kBanda), key)) {
                classification_.InsereAnomalia(key, resultado, m, QLatin1String(kPontoControle), QLatin1String(kBanda));
                inserted = true;
                // The history just gained a row: a later check that does not
                // hold must see it, or it would clear the motive set here.
                history.Close();
                history.Open();
            }
            motivo.SetAsString(m);
            return;
        }
        // With no history there is nothing to mark or remove, so clearing the motive is enough.
        if (history.IsEmpty()) {
            motivo.Clear();
            return;
        }
        // Marking has to come before the removal, which takes away the rows it works on. The
        // history is then reopened so that the motive comes from what is left: if a "B#D.I.A." row
        // remains after the sex anomaly is removed, the motive becomes "B#D.I.A.".
        classification_.MarcaAnomaliaManual(m, QLatin1String(kBanda), key);
        classification_.ExcluiHistoricoAnomalia(m, QLatin1String(kBanda), key);
        history.Close();
        history.Open();
        if (history.IsEmpty())
            motivo.Clear();
        else
            motivo.SetAsString(history.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString());
    };

    // Settled before the missing D.I.A. is considered, because this flag compares the ear tag with
    // the number and needs no document. The three flags dropped next still go through settle, so
    // anomalies left from an earlier save are removed.
    settle(checks.validaAnomaliaDIA, desclassificaDIA, kMotivoDia, checks.resultadoDesclassificacaoDIA);
    // Without a D.I.A. there is nothing to compare sex, age and breed with.
    if (registros.FieldByName(QStringLiteral("ID_DIA")).IsNull())
        desclassificaSEXO = desclassificaIDADE = desclassificaRACA = false;
    settle(checks.validaAnomaliaSEXO, desclassificaSEXO, kMotivoSexo, checks.resultadoDesclassificacaoSexo);
    settle(checks.validaAnomaliaIDADE, desclassificaIDADE, kMotivoIdade, checks.resultadoDesclassificacaoIdade);
    settle(checks.validaAnomaliaRACA, desclassificaRACA, kMotivoRaca, checks.resultadoDesclassificacaoRaca);
    return inserted;
}

// A duplicate stops the save before any anomaly is written. The last control point is replaced
// only when a new row was inserted; otherwise the caller's value stays.
std::optional<QString> DiaVerification::GeraAnomaliasDIA(TDataSet &registros, double idLoteAbate,
                                                         QString &vUltimoPontoControle)
{
    if (auto refusal = Verifica(registros, idLoteAbate))
        return refusal;
    if (Grava(registros))
        vUltimoPontoControle = QLatin1String(kPontoControle);
    return std::nullopt;
}

// Adds this animal to the lot's stored count and compares the total with the GTA. With 10 males
// allowed and 10 stored, a new male gives 10 + 1 - 0 = 11 and exceeds; editing one of those stored
// males gives 10 + 1 - 1 = 10 and does not. Changing a stored female to male gives 11 and exceeds.
bool DiaVerification::ExcedeQuantidadeGTA(const QString &tipo, const TDataSet &registros) const
{
    if (tipo != QLatin1String("SEXO"))
        return false;
    const QVariant lote = registros.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value();

    TQuery gta(QStringLiteral("Q_Gta"));
    gta.ConnectionName = connectionName_;
    gta.SetSQL(QString::fromUtf8(diaverification::Q_Gta));
    bindNumber(gta, "ID_LOTE_ABATE", lote);
    gta.Open();

    TQuery abatidos(QStringLiteral("Q_FaixaAnimaisAbatidos"));
    abatidos.ConnectionName = connectionName_;
    abatidos.SetSQL(QString::fromUtf8(diaverification::Q_FaixaAnimaisAbatidos));
    bindNumber(abatidos, "ID_LOTE_ABATE", lote);
    abatidos.Open();

    // The stored count holds this animal already when its stored sex is the same.
    const bool editing = registros.State() == TDataSetState::dsEdit;
    const QString before = registros.FieldByName(QStringLiteral("SEXO")).OldValue().toString();
    const bool wasMale = editing && before == QLatin1String("M");
    const bool wasFemale = editing && before == QLatin1String("F");

    // A missing row or a null column counts as 0. A lot without GTA quantities is therefore
    // exceeded by its first animal, since 0 + 1 is more than 0.
    const auto sum = [](const TQuery &q, const char *column) {
        return q.IsEmpty() ? 0.0 : number(q.FieldByName(QLatin1String(column)).Value());
    };
    const QString sexo = text(registros, "SEXO");
    if (sexo == QLatin1String("M"))
        return sum(abatidos, "QTD_MACHO") + 1 - (wasMale ? 1 : 0) > sum(gta, "QTD_MACHO");
    if (sexo == QLatin1String("F"))
        return sum(abatidos, "QTD_FEMEA") + 1 - (wasFemale ? 1 : 0) > sum(gta, "QTD_FEMEA");
    // A sex other than "M" or "F", an empty one included, has no quantity to compare with and
    // never exceeds.
    return false;
}

} // namespace lotdetail
