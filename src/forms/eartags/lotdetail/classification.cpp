/*
 * Works out what a motive means at the lot's destination, keeps the anomaly rows of a
 * registration, and decides which D.I.A. checks a saved registration needs. Results are written
 * into the caller's current row or returned, while inserts, marks and removals go straight to the
 * database. BuscaResultadoMotivo depends on SiglaRastreabilidade and rebaixamentoProcedencia,
 * which must be loaded beforehand. VerificaAnomaliasDIA compares old and current field values, so
 * it has to run while the row still holds its pending changes.
 */
#include "forms/eartags/lotdetail/classification.h"

#include "data/dataset/query.h"
#include "forms/eartags/lotdetail/binds.h"
#include "forms/eartags/lotdetail/statements.h"

namespace lotdetail {

namespace {

// Before the edit the field held a value, and it is another one now.
bool textChanged(const TField &f)
{
    // A field that was null before does not count as changed, so filling it in for the first time
    // triggers nothing here. Old and current value are compared as the field's own text, so both
    // get the same formatting.
    const QVariant old = f.OldValue();
    return !old.isNull() && f.TextOf(old) != f.AsString();
}

bool numberChanged(const TField &f)
{
    const QVariant old = f.OldValue();
    if (old.isNull())
        return false;
    const QVariant now = f.Value();
    // A current null reads as 0: going from 5 to null is a change, going from 0 to null is not.
    return old.toDouble() != (now.isNull() ? 0.0 : now.toDouble());
}

// The D.I.A. number also counts as changed when it had none before: a
// registration without a D.I.A. is checked whatever is typed.
bool diaNumberChanged(const TField &f)
{
    const QVariant old = f.OldValue();
    return old.isNull() || f.TextOf(old) != f.AsString();
}

} // namespace

Classification::Classification(const QString &connectionName) : connectionName_(connectionName) {}

// The row must be in edit or insert state, because its fields are written here. The control point
// is read from that row rather than passed in, so it has to be filled before the call. Posting the
// row is left to the caller.
QVariant Classification::BuscaResultadoMotivo(TDataSet &historicoAnomalia, double idRegistroAbate,
                                              const QString &brinco, const QString &motivo, const QString &banda,
                                              double idLoteAbate) const
{
    const QVariant pontoControle = historicoAnomalia.FieldByName(QStringLiteral("PONTO_CONTROLE")).Value();

    TQuery q(QStringLiteral("Q_BuscaResultadoMotivo"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(classification::BuscaResultadoMotivo));
    bindNumber(q, "id_lote_abate", idLoteAbate);
    bindText(q, "motivo", motivo);
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    bindText(q, "ponto_controle", pontoControle.toString());
    bindText(q, "banda", banda);
    q.Open();

    const bool found = !q.IsEmpty();
    // The rule's own result is used only when a row was found and its DESCLASSIFICA is 1. A motive
    // without a rule and one whose rule does not disqualify both end in the other branch.
    if (found && q.FieldByName(QStringLiteral("DESCLASSIFICA")).AsInteger() == 1) {
        historicoAnomalia.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO"))
            .SetAsString(q.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString());
    } else {
        // The ear tag field can hold one of the destination's codes instead of a number. An animal
        // tagged with the NR or SB code gets "NR"; one with any other tag gets "EX".
        const bool unidentified = brinco == SiglaRastreabilidade.NR || brinco == SiglaRastreabilidade.SB;
        historicoAnomalia.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO"))
            .SetAsString(unidentified ? QStringLiteral("NR") : QStringLiteral("EX"));
    }

    // An existing row keeps the PROCEDENCIA it was stored with. On a new row it is filled from the
    // query whenever a rule was found, even one that does not disqualify, and cleared otherwise so
    // that no value from an earlier motive remains.
    if (historicoAnomalia.State() == TDataSetState::dsInsert) {
        TField &procedencia = historicoAnomalia.FieldByName(QStringLiteral("PROCEDENCIA"));
        if (!found)
            procedencia.Clear();
        else if (rebaixamentoProcedencia != 0)
            procedencia.SetValue(q.FieldByName(QStringLiteral("DESCRICAO_PROC_REBAIXADA")).Value());
        else
            procedencia.SetValue(q.FieldByName(QStringLiteral("DESCRICAO")).Value());
    }
    return pontoControle;
}

bool Classification::ExisteAnomalia(const QString &motivo, const QString &banda, double idRegistroAbate) const
{
    TQuery q(QStringLiteral("Q_ExisteAnomalia"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(classification::ExisteAnomalia));
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    bindText(q, "motivo", motivo);
    bindText(q, "banda", banda);
    q.Open();
    return !q.IsEmpty();
}

// Shared by removal and marking, which differ only in their pair of statements. Band "T" selects
// the statement for all bands; any other band, "AB" included, is bound as it stands to the
// one-band statement.
void Classification::runAnomalyBlock(const char *oneBand, const char *allBands, const QString &motivo,
                                     const QString &banda, double idRegistroAbate) const
{
    const bool everyBand = banda == QLatin1String(kTodasBandas);
    TQuery q;
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(everyBand ? allBands : oneBand));
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    bindText(q, "motivo_desclassificacao", motivo);
    // Bound only for the one-band statement; the other one is run without a band parameter.
    if (!everyBand)
        bindText(q, "banda", banda);
    q.ExecSQL();
}

void Classification::ExcluiHistoricoAnomalia(const QString &motivo, const QString &banda, double idRegistroAbate) const
{
    runAnomalyBlock(classification::ExcluiHistoricoAnomalia, classification::ExcluiHistoricoAnomaliaTodasBandas, motivo,
                    banda, idRegistroAbate);
}

void Classification::MarcaAnomaliaManual(const QString &motivo, const QString &banda, double idRegistroAbate) const
{
    runAnomalyBlock(classification::MarcaAnomaliaManual, classification::MarcaAnomaliaManualTodasBandas, motivo, banda,
                    idRegistroAbate);
}

void Classification::InsereAnomalia(double idRegistroAbate, const QString &resultadoClassificacao,
                                    const QString &motivo, const QString &pontoControle, const QString &banda) const
{
    TQuery q(QStringLiteral("Q_InsereAnomalia"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(classification::Q_InsereAnomalia));
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    bindText(q, "resultado_classificacao", resultadoClassificacao);
    bindText(q, "motivo_desclassificacao", motivo);
    bindText(q, "ponto_controle", pontoControle);
    bindText(q, "banda", banda);
    q.ExecSQL();
}

void Classification::AtualizaMotivoRegistroAbate(const QString &motivo, double idRegistroAbate) const
{
    TQuery q;
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(classification::AtualizaMotivoRegistroAbate));
    bindText(q, "motivo_desclassificacao", motivo);
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    q.ExecSQL();
}

// Having no rule is kept apart from having a rule that does not disqualify. VerificaAnomaliasDIA
// leaves its flags untouched on nullopt, but sets the flag to false when desclassifica is 0.
std::optional<MotiveRule> Classification::motiveRule(const QString &siglaDestino, const QString &siglaMotivo) const
{
    TQuery q(QStringLiteral("Q_MotivoDesclassifica"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(Q_MotivoDesclassifica));
    bindText(q, "sigla_destino", siglaDestino);
    bindText(q, "sigla_motivo", siglaMotivo);
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return MotiveRule{int(q.FieldByName(QStringLiteral("DESCLASSIFICA")).AsInteger()),
                      q.FieldByName(QStringLiteral("RESULTADO_CLASSIFICACAO")).AsString()};
}

// The order of the four blocks matters. The ear tag rule comes first and switches the sex, age and
// breed checks on as a default; each later block may then replace that default with its own rule.
// Running it last would overwrite what the specific rules decided.
DiaChecks Classification::VerificaAnomaliasDIA(const TDataSet &registros, const QString &siglaProcedencia) const
{
    const TField &brinco = registros.FieldByName(QStringLiteral("NUMERO_BRINCO"));
    const TField &dia = registros.FieldByName(QStringLiteral("NUMERO_DIA"));
    const TField &sexo = registros.FieldByName(QStringLiteral("SEXO"));
    const TField &idade = registros.FieldByName(QStringLiteral("ID_IDADE"));
    const TField &raca = registros.FieldByName(QStringLiteral("ID_RACA"));
    // A changed D.I.A. number takes part in all four conditions, because a different document
    // means that everything compared with it must be judged again.
    const bool diaChanged = diaNumberChanged(dia);

    DiaChecks d;
    // A rule is looked up only when its fields changed.
    std::optional<MotiveRule> rule;
    // The lookup sits inside the condition, so short-circuiting skips the query when nothing
    // changed, and the block runs only when a rule exists. If only the ear tag changed, the other
    // three checks stay on with empty result texts, because their own rules are not looked up.
    if ((textChanged(brinco) || diaChanged) && (rule = motiveRule(siglaProcedencia, QStringLiteral("B#D.I.A.")))) {
        d.validaAnomaliaDIA = rule->desclassifica == 1;
        d.resultadoDesclassificacaoDIA = rule->resultadoClassificacao;
        d.validaAnomaliaSEXO = true;
        d.validaAnomaliaIDADE = true;
        d.validaAnomaliaRACA = true;
    }
    // When the D.I.A. number changed and the destination has no "S#D.I.A." rule,
    // validaAnomaliaSEXO keeps the true set above; a rule with DESCLASSIFICA 0 turns it off.
    if ((textChanged(sexo) || diaChanged) && (rule = motiveRule(siglaProcedencia, QStringLiteral("S#D.I.A.")))) {
        d.validaAnomaliaSEXO = rule->desclassifica == 1;
        d.resultadoDesclassificacaoSexo = rule->resultadoClassificacao;
    }
    if ((numberChanged(idade) || diaChanged) && (rule = motiveRule(siglaProcedencia, QStringLiteral("I#D.I.A.")))) {
        d.validaAnomaliaIDADE = rule->desclassifica == 1;
        d.resultadoDesclassificacaoIdade = rule->resultadoClassificacao;
    }
    if ((numberChanged(raca) || diaChanged) && (rule = motiveRule(siglaProcedencia, QStringLiteral("R#D.I.A.")))) {
        d.validaAnomaliaRACA = rule->desclassifica == 1;
        d.resultadoDesclassificacaoRaca = rule->resultadoClassificacao;
    }
    // Depends on the ear tag rule alone. If only the sex was edited, that rule was not looked up,
    // validaAnomaliaDIA is still false and the form is "GTA", so the sex is judged by the GTA's
    // head counts.
    d.formaClassificacao = d.validaAnomaliaDIA ? QStringLiteral("DIA") : QStringLiteral("GTA");
    return d;
}

} // namespace lotdetail
