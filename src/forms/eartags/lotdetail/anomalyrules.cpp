/*
 * Decides whether an anomaly may be stored or removed, and writes its D.I.A.-level record and the
 * pH reclassification. CheckSave and CheckRemoval run small lookups one after another and return
 * the first refusal, or nullopt when the row may go ahead. The public switches controlPoints and
 * bandMode decide which checks take part, so they have to be set before the checks run. Nothing is
 * cached between calls: an answer reflects the database at that moment. The writing methods check
 * nothing themselves, so a refusal has to be dealt with before they are called.
 */
#include "forms/eartags/lotdetail/anomalyrules.h"

#include "data/dataset/query.h"
#include "data/helpers.h"
#include "forms/eartags/lotdetail/classification.h"
#include "forms/eartags/lotdetail/statements.h"

namespace lotdetail {

namespace {

// The type is set apart from the value because an empty text goes in as a null QVariant, which
// carries no type of its own.
void setText(TQuery &q, const char *name, const QString &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftString;
    p.SetValue(value.isEmpty() ? QVariant() : QVariant(value));
}

void setFloat(TQuery &q, const char *name, double value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftFloat;
    p.SetAsFloat(value);
}

// These three codes judge the animal before it is split into halves, which is why CheckSave
// accepts only band "AB" for them.
bool isWholeCarcassPoint(const QString &ponto)
{
    return ponto == QLatin1String("CUR") || ponto == QLatin1String("CAL") || ponto == QLatin1String("CRO");
}

AnomalyRefusal atencao(const char *text, bool silentForCopies = false)
{
    return {AnomalyRefusal::Form::Atencao, QString::fromUtf8(text), silentForCopies};
}

} // namespace

AnomalyRules::AnomalyRules(const QString &connectionName) : connectionName_(connectionName) {}

// The comparison is exact, so the code must arrive trimmed, as CheckSave passes it. "CUR" gives "
// AND NVL(M.VISIB_CURRAL, 0) = 1"; NVL makes a null column count as not visible. The result starts
// with AND and uses the alias M, so it fits only at the end of a statement that already has a
// condition and names the motive table M. The column name comes from the fixed table here, not
// from the caller's text.
QString AnomalyRules::VisibilityLine(const QString &pontoControle)
{
    static const struct {
        const char *ponto;
        const char *column;
    } lines[] = {{"CUR", "VISIB_CURRAL"}, {"CAL", "VISIB_CALHA"},       {"CRO", "VISIB_CRONOLOGIA"}, {"DIF", "VISIB_DIF"},
                 {"FIN", "VISIB_CLASSFINAL"}, {"CAM", "VISIB_CAMARA"}, {"PH", "VISIB_PH"}};
    for (const auto &l : lines)
        if (pontoControle == QLatin1String(l.ponto))
            return QStringLiteral("   AND NVL(M.%1, 0) = 1").arg(QLatin1String(l.column));
    return {};
}

// Adds the same visibility line as MotivoAtivo, so the search and the check on save filter by
// control point alike. Without control points, or with a code VisibilityLine does not know, the
// statement stays unfiltered.
QString AnomalyRules::MotiveSearchSQL(const QString &pontoControle) const
{
    QString sql = QString::fromUtf8(MotivoPesquisa);
    const QString line = controlPoints ? VisibilityLine(pontoControle) : QString();
    if (!line.isEmpty())
        sql += QLatin1Char('\n') + line;
    return sql;
}

AnomalyRefusal AnomalyRules::EditRefusal()
{
    return {AnomalyRefusal::Form::Warning,
            QString::fromUtf8("Opreração não Permitida!\nExclua a Anomalia e Insira Novamente ."), false};
}

// The order matters: the first failing check supplies the message, and later ones rely on earlier
// ones having passed. The motive is known to be non-empty before any lookup uses it, and the
// control point to be present before its visibility is tested. The row is only read until the band
// is settled near the end.
std::optional<AnomalyRefusal> AnomalyRules::CheckSave(TDataSet &anomalia, const AnomalyOwner &owner,
                                                      const Classification &classification) const
{
    const QString motivo = anomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString();
    // Trimmed because the code is compared exactly further on, and a padded "CUR " would match no
    // control point.
    const QString ponto = anomalia.FieldByName(QStringLiteral("PONTO_CONTROLE")).AsString().trimmed();
    TField &banda = anomalia.FieldByName(QStringLiteral("BANDA"));

    if (motivo.isEmpty())
        return atencao("Informe um Motivo!");
    // An empty control point adds no visibility filter here, so an active motive passes and the
    // row is stopped by the control point check below, with the message that fits.
    if (!MotivoAtivo(motivo, ponto))
        return atencao("Motivo não cadastrado ou inativo!", true);
    if (classification.ExisteAnomalia(motivo, banda.AsString(), owner.idRegistroAbate))
        return atencao("Este Motivo já foi Informado para esta Sequência de Abate ", true);
    if (controlPoints && ponto.isEmpty())
        return atencao("É Necessário informar o Ponto de Controle");
    if (controlPoints && !MotivoVisivel(motivo, ponto))
        return atencao("É Necessário informar um motivo compativel com a visibilidade do Ponto de Controle");
    if (isWholeCarcassPoint(ponto) && banda.AsString().trimmed() != QLatin1String("AB"))
        return atencao(" Para o Ponto de Controle Curral, Calha ou Cronologia, é necessário informar a banda \"AB\" - "
                       "(Ambas) ");
    // Written only after the refusals above, so a row they turn down keeps the band it came with.
    // The condemnation check below can still refuse once the band has been changed.
    if (!bandMode)
        banda.SetAsString(QStringLiteral("AB"));
    // Applies only to a new row of a registration that already has a typification; an id of 0
    // stands for none. A condemning motive then has to come in through the typification.
    if (anomalia.State() == TDataSetState::dsInsert && owner.idTipificacao != 0 && MotivoCondenacao(motivo))
        return AnomalyRefusal{AnomalyRefusal::Form::Warning,
                              QString::fromUtf8("Esta Anomalia não pode ser Inserida!  \n Altere a Tipificação"), false};
    return std::nullopt;
}

// The typification is tested first, so its message wins when both reasons apply. Nothing is
// deleted here; nullopt only means that the removal may go ahead.
std::optional<AnomalyRefusal> AnomalyRules::CheckRemoval(const QString &motivo, const AnomalyOwner &owner) const
{
    if (owner.idTipificacao != 0) {
        const double tipificacao = TipificacaoDoMotivo(motivo);
        // TipificacaoDoMotivo gives 0 for a motive without a typification, so ids of 0 must never
        // be compared as equal. With idTipificacao 12, idTipificacaoB 0 and a motive giving 0, the
        // first test fails (0 against 12) and the guard on the second stops 0 from matching 0, so
        // the removal is not refused here.
        if (tipificacao == owner.idTipificacao || (owner.idTipificacaoB != 0 && tipificacao == owner.idTipificacaoB))
            return AnomalyRefusal{AnomalyRefusal::Form::Warning,
                                  QString::fromUtf8("Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação"), false};
    }
    if (MotivoNaGta(motivo, owner.idLoteAbate))
        return AnomalyRefusal{AnomalyRefusal::Form::Warning,
                              QString::fromUtf8("Esta Anomalia não pode ser Excluida, pois foi desclassificada o lote na "
                                                "GTA!  \n Altere a GTA."),
                              false};
    return std::nullopt;
}

// The motive counts as active when the statement returns a row. With control points in use it must
// also be visible at the given point, so an active motive hidden there gives false as well.
bool AnomalyRules::MotivoAtivo(const QString &motivo, const QString &pontoControle) const
{
    QString sql = QString::fromUtf8(anomalyrules::MotivoAtivo);
    const QString line = controlPoints ? VisibilityLine(pontoControle) : QString();
    // The line has to be added before SetSQL, since the query gets its complete text in one call.
    if (!line.isEmpty())
        sql += QLatin1Char('\n') + line;
    TQuery q(QStringLiteral("Q_MotivoAtivo"));
    q.ConnectionName = connectionName_;
    q.SetSQL(sql);
    setText(q, "MOTIVO", motivo);
    q.Open();
    return !q.IsEmpty();
}

// The list of accepted VISIBILIDADE values is built into the condition, while the motive is passed
// as the value searched for. A null result means no active motive with a fitting visibility, and
// gives false.
bool AnomalyRules::MotivoVisivel(const QString &motivo, const QString &pontoControle) const
{
    // The whole-carcass corral takes the motives of the animal on foot.
    const QString visibilidade =
        pontoControle == QLatin1String("CUR") ? QStringLiteral(" 'A', 'P' ") : QStringLiteral("'A', 'B'");
    return !BuscaValor(QStringLiteral("VORPA_PEC.MOTIVO_DESCLASSIFICACAO"), QStringLiteral("SIGLA"),
                       QStringLiteral("SIGLA"), QStringLiteral("ATIVO = 1 AND VISIBILIDADE IN ( ") + visibilidade + QLatin1Char(')'),
                       motivo)
                .isNull();
}

bool AnomalyRules::MotivoCondenacao(const QString &motivo) const
{
    TQuery q(QStringLiteral("Q_MotivoCondenacao"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::MotivoCondenacao));
    setText(q, "motivo_desclassificacao", motivo);
    q.Open();
    return !q.IsEmpty();
}

// Returns 0 both when there is no row and when the column is null; CheckRemoval relies on 0
// meaning no typification.
double AnomalyRules::TipificacaoDoMotivo(const QString &motivo) const
{
    TQuery q(QStringLiteral("Q_TipificacaoDoMotivo"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::TipificacaoDoMotivo));
    setText(q, "motivo_desclassificacao", motivo);
    q.Open();
    return q.IsEmpty() ? 0.0 : q.FieldByName(QStringLiteral("ID_TIPIFICACAO_GADO")).Value().toDouble();
}

bool AnomalyRules::MotivoNaGta(const QString &motivo, double idLoteAbate) const
{
    TQuery q(QStringLiteral("Q_MotivoNaGta"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::MotivoNaGta));
    setText(q, "sigla", motivo);
    setFloat(q, "id_lote_abate", idLoteAbate);
    q.Open();
    return !q.IsEmpty();
}

// Runs the same statement that DiaVerification uses for its history and takes the first row, so
// the order of that statement decides which motive governs.
QString AnomalyRules::MotivoGovernante(double idRegistroAbate) const
{
    TQuery q(QStringLiteral("Q_VerificaDesclassificacao"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(diaverification::Q_VerificaDesclassificacao));
    setFloat(q, "id_registro_abate", idRegistroAbate);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString();
}

void AnomalyRules::InsereAnomaliaDIA(double idDia, const QString &resultado, const QString &motivo) const
{
    TQuery q(QStringLiteral("Q_InseriAnomaliaDIA"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::Q_InseriAnomaliaDIA));
    setFloat(q, "ID_DIA", idDia);
    setText(q, "MOTIVO", motivo);
    setText(q, "RESULTADO_CLASSIFICACAO", resultado);
    q.ExecSQL();
}

void AnomalyRules::ExcluiAnomaliaDIA(double idDia, const QString &motivo) const
{
    TQuery q(QStringLiteral("Q_ExcluiAnomaliaDIA"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::Q_ExcluiAnomaliaDIA));
    setFloat(q, "ID_DIA", idDia);
    setText(q, "MOTIVO_DESCLASSIFICACAO", motivo);
    q.ExecSQL();
}

void AnomalyRules::ExcluiDiaDoMotivo(double idDia, const QString &motivo) const
{
    TQuery q(QStringLiteral("Q_ExcluiDiaDoMotivo"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::ExcluiDiaDoMotivo));
    setFloat(q, "id_dia", idDia);
    setText(q, "sigla", motivo);
    q.ExecSQL();
}

// Only the exact texts "A" and "B" name a half; "AB", an empty band or a padded "A " all give 0.
int AnomalyRules::PhBandCode(const QString &banda)
{
    if (banda == QLatin1String("A"))
        return 1;
    if (banda == QLatin1String("B"))
        return 2;
    return 0;
}

void AnomalyRules::ClassificaPH(double idRegistroAbate, const QString &banda) const
{
    TQuery q(QStringLiteral("Q_ClassificaPH"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(anomalyrules::Q_ClassificaPH));
    setFloat(q, "p_id_registro_abate", idRegistroAbate);
    // Bound by hand because the band code is an integer, while setFloat would send it as a float.
    TParam &p = q.ParamByName(QStringLiteral("banda"));
    p.DataType = TFieldType::ftInteger;
    p.SetValue(PhBandCode(banda));
    q.ExecSQL();
}

} // namespace lotdetail
