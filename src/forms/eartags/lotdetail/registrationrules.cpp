/*
 * Decides whether an edited or inserted registration may be posted and carries its side effects
 * into other tables. AntesDeGravar aligns the row with its lot, runs the checks and then updates
 * anomaly history and weighing; DepoisDeAplicar runs the database procedures that need the stored
 * row. Changes are detected by comparing each field's old and current value, so the row must still
 * be in its edit or insert state before the post. The small query methods each open their own
 * TQuery on the connection named at construction.
 */
#include "forms/eartags/lotdetail/registrationrules.h"

#include "data/dataset/dataset.h"
#include "data/dataset/query.h"
#include "data/helpers.h"
#include "forms/eartags/lotdetail/binds.h"
#include "forms/eartags/lotdetail/statements.h"

namespace lotdetail {

namespace {

// Empty text and Null are the same value here.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    // The text comparison lets values of different types match when they read the same, such as
    // the integer 5 and the text "5".
    return a == b || a.toString() == b.toString();
}

bool changed(const TField &f)
{
    // Going from Null to empty text, or back, is no change, so merely passing through a blank cell
    // triggers no rule.
    return !sameValue(f.OldValue(), f.Value());
}

bool editing(const TDataSet &d)
{
    // Inserts do not count, so a new row skips the whole edit block of AntesDeGravar and meets
    // only the age rules.
    return d.State() == TDataSetState::dsEdit;
}

qint64 integerOr0(const QVariant &v)
{
    // Goes through double because the dataset's numbers may be floating point; a fraction is cut
    // off, so 7.9 gives 7.
    return v.isNull() ? 0 : qint64(v.toDouble());
}

const char kClosedLotDestination[] = "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!";
const char kClosedLotAge[] = "Atenção! Não é possível alterar a Idade em Lotes com Abate Encerrado!";
const char kAgeNotAllowed[] = "Idade não permitida para o gênero informado";

} // namespace

// What differs between the two bands' destination changes.
struct RegistrationRules::Band {
    bool b = false;
    const char *field;
    QString inactiveText;
    // The two bands differ outside band mode: removal then covers kTodasBandas, while a new
    // anomaly row is stored as "AB".
    QString removalBand;
    QString anomalyBand;
    const char *classFinalField;
};

RegistrationRules::RegistrationRules(const QString &connectionName)
    : classification(connectionName), verification(connectionName), connectionName_(connectionName)
{
}

bool RegistrationRules::RegistroFoiAlterado(const TDataSet &registros)
{
    if (registros.State() == TDataSetState::dsInsert)
        return true;
    if (registros.State() != TDataSetState::dsEdit)
        return false;
    // Only what the operator can decide about the animal is listed. Fields that AntesDeGravar
    // fills in itself, such as DATA_ABATE or ULTIMO_PONTO_ATUALIZADO, are left out, so they never
    // make a row relevant by themselves.
    for (const char *field : {"numero_dia", "numero_brinco", "id_tipificacao", "id_tipificacao_b", "situacao", "sexo",
                              "id_idade", "id_raca"}) {
        if (changed(registros.FieldByName(QLatin1String(field))))
            return true;
    }
    return false;
}

std::optional<Refusal> RegistrationRules::checkDestination(const TDataSet &registros, const LotRow &lot,
                                                           const Band &band) const
{
    // Tested before the activity check, so in a closed lot even clearing the destination is
    // refused.
    if (lot.abateEncerrado == 1)
        return Refusal{Refusal::Form::Warning, QString::fromUtf8(kClosedLotDestination), false};
    const QVariant destino = registros.FieldByName(QLatin1String(band.field)).Value();
    // An emptied destination passes, since there is nothing to look up. An inactive one asks the
    // screen to cancel the edit, which puts the former destination back.
    if (!sameValue(destino, QVariant()) && !DestinoAtivo(destino))
        return Refusal{Refusal::Form::Error, band.inactiveText, true};
    return std::nullopt;
}

void RegistrationRules::changeDestination(TDataSet &registros, const Band &band) const
{
    const TField &destino = registros.FieldByName(QLatin1String(band.field));
    const double registro = registros.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsFloat();

    // The old destination's motive goes, in the band's removal band.
    const QVariant antes = destino.OldValue();
    // With an old destination 12 and a new one 15, the motive of 12 is removed. When there was no
    // old destination, the motive of 15 is used, so an earlier row of it is cleared before the
    // insert below can add another.
    const Disqualification velho = Desclassificacao(sameValue(antes, QVariant()) ? destino.Value() : antes);
    // Marking comes before deleting, because afterwards no row would be left to mark.
    classification.MarcaAnomaliaManual(velho.motivo, band.removalBand, registro);
    classification.ExcluiHistoricoAnomalia(velho.motivo, band.removalBand, registro);

    // A condemning destination records its motive when the final
    // classification's destination disqualifies for it.
    const Disqualification novo = Desclassificacao(destino.Value());
    if (novo.condenacao == 1) {
        const QString sigla = SiglaDestino(registros.FieldByName(QLatin1String(band.classFinalField)).Value());
        // The rule is looked up by the final classification's destination, not by the lot's. When
        // no rule exists for that pair of destination and motive, nothing is recorded.
        const std::optional<MotiveRule> rule = classification.motiveRule(sigla, novo.motivo);
        if (rule && rule->desclassifica == 1)
            classification.InsereAnomalia(registro, QStringLiteral("NE"), novo.motivo, novo.pontoControle,
                                          band.anomalyBand);
    }

    // The weighing follows every destination change, condemning or not. An empty destination or
    // weighing link is passed as 0.
    AtualizaPesagem(band.b, integerOr0(destino.Value()),
                    integerOr0(registros.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).Value()));
}

std::optional<Refusal> RegistrationRules::AntesDeGravar(TDataSet &registros, const LotRow &lot,
                                                        QString &vUltimoPontoControle)
{
    // Without band mode this one destination stands for the whole carcass, hence the different
    // message and bands.
    const Band bandA{false,
                     "ID_TIPIFICACAO",
                     bandMode ? QStringLiteral("O Destino Banda A está inativo. Verifique")
                              : QStringLiteral("O Destino está inativo. Verifique"),
                     bandMode ? QStringLiteral("A") : QString::fromLatin1(Classification::kTodasBandas),
                     bandMode ? QStringLiteral("A") : QStringLiteral("AB"),
                     "PROCEDENCIA_CLASSFINAL"};
    const Band bandB{true, "ID_TIPIFICACAO_B", QStringLiteral("O Destino Banda B está inativo. Verifique"),
                     QStringLiteral("B"), QStringLiteral("B"), "PROCEDENCIA_CLASSFINAL_B"};

    // The checks set these flags and the writes at the end read them. The two phases stay apart
    // because the anomaly statements commit by themselves, so a refusal after them could not be
    // undone.
    bool changeA = false;
    bool changeB = false;
    bool verify = false;
    if (editing(registros)) {
        TField &ponto = registros.FieldByName(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"));
        // Assigned only when different, so an unchanged control point does not turn up as a
        // modified field.
        if (ponto.AsString() != vUltimoPontoControle)
            ponto.SetAsString(vUltimoPontoControle);

        // The grid edits the D.I.A. by number while the table stores its key, so the key is
        // derived here. The pick list offers "Sem DIA" with key 0, but the row stores Null for it.
        TField &idDia = registros.FieldByName(QStringLiteral("ID_DIA"));
        const QString numeroDia = registros.FieldByName(QStringLiteral("NUMERO_DIA")).AsString();
        if (numeroDia != QLatin1String(kSemDia)) {
            if (const std::optional<QVariant> key = ChaveDia(numeroDia))
                idDia.SetValue(*key);
        } else {
            idDia.Clear();
        }

        // The lot's date and company overwrite whatever the row held, keeping registration and lot
        // in step.
        registros.FieldByName(QStringLiteral("DATA_ABATE")).SetValue(lot.data);
        registros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(lot.codigoEmpresa);

        // Every refusal first, in the order the rules give them.
        changeA = changed(registros.FieldByName(QLatin1String(bandA.field)));
        if (changeA) {
            if (auto refusal = checkDestination(registros, lot, bandA))
                return refusal;
        }
        // Outside band mode ID_TIPIFICACAO_B is ignored, even if its value differs.
        changeB = bandMode && changed(registros.FieldByName(QLatin1String(bandB.field)));
        if (changeB) {
            if (auto refusal = checkDestination(registros, lot, bandB))
                return refusal;
        }
        verify = versaoRastreabilidade == 2;
        if (verify) {
            // The checks must be handed over before Verifica runs. The same verification object is
            // used again by Grava below, once nothing can refuse the post any more.
            verification.checks = classification.VerificaAnomaliasDIA(registros, siglaProcedencia);
            if (std::optional<QString> duplicate = verification.Verifica(registros, lot.idLoteAbate.toDouble()))
                return Refusal{Refusal::Form::Advertencia, *duplicate, false};
        }
    }

    const TField &idade = registros.FieldByName(QStringLiteral("ID_IDADE"));
    // Applies to inserts as well as edits. A closed lot blocks the age only when ages also settle
    // the purchase (acertoPorIdadeAnimal 1); otherwise just the species rule counts.
    if (registros.State() == TDataSetState::dsInsert || changed(idade)) {
        if (lot.abateEncerrado == 1 && acertoPorIdadeAnimal == 1)
            return Refusal{Refusal::Form::Warning, QString::fromUtf8(kClosedLotAge), false};
        if (!IdadePermitida(registros.FieldByName(QStringLiteral("ID_ESPECIE")).Value(), idade.Value()))
            return Refusal{Refusal::Form::Error, QString::fromUtf8(kAgeNotAllowed), false};
    }

    // Only now the writes, in the rules' order.
    if (changeA)
        changeDestination(registros, bandA);
    if (changeB)
        changeDestination(registros, bandB);
    if (verify && verification.Grava(registros))
        vUltimoPontoControle = QStringLiteral("CAL");
    return std::nullopt;
}

void RegistrationRules::DepoisDeAplicar(const TDataSet &registros, const LotRow &lot) const
{
    // Version 1 checks chronology here, after the row is stored, whereas version 2 verifies in
    // AntesDeGravar. An animal without a D.I.A. takes part only when its ear tag is the SB_EX
    // identification, and then 0 is sent as the D.I.A. key.
    const QVariant idDia = registros.FieldByName(QStringLiteral("ID_DIA")).Value();
    const QString brinco = registros.FieldByName(QStringLiteral("NUMERO_BRINCO")).AsString();
    if (versaoRastreabilidade == 1 && lot.utilizaCronologia == 1 &&
        (!idDia.isNull() || brinco == verification.SiglaRastreabilidade.SB_EX)) {
        VerificaCronologia(idDia.isNull() ? 0.0 : idDia.toDouble(), brinco,
                           registros.FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsFloat());
    }
    ClassificaPH(registros.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsFloat());
}

void RegistrationRules::NovoRegistro(TDataSet &registros, const LotRow &lot, const QDate &slaughterDate,
                                     int sequenceCompany) const
{
    // The statement is an aggregate without grouping, so it returns one row even for a date with
    // no registrations: sequence 1 and badge "1/1". That is why the result is read without an
    // emptiness test.
    TQuery q(QStringLiteral("Q_SequencialAbate"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::Q_SequencialAbate));
    q.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftDate;
    q.ParamByName(QStringLiteral("DATA")).SetAsDateOrNull(slaughterDate);
    bindNumber(q, "CODIGO_EMPRESA", sequenceCompany);
    q.Open();

    registros.FieldByName(QStringLiteral("ID_REGISTRO_ABATE"))
        .SetAsFloat(ProximoValorSequencia(QStringLiteral("VORPA_PEC.SQ_REGISTRO_ABATE")));
    registros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(lot.codigoEmpresa);
    registros.FieldByName(QStringLiteral("DATA_ABATE")).SetValue(lot.data);
    registros.FieldByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(lot.idLoteAbate);
    registros.FieldByName(QStringLiteral("SEQUENCIA_ABATE")).SetValue(q.FieldByName(QStringLiteral("SEQUENCIAL_ABATE")).Value());
    registros.FieldByName(QStringLiteral("CRACHA")).SetValue(q.FieldByName(QStringLiteral("CRACHA")).Value());
    registros.FieldByName(QStringLiteral("MANUAL")).SetAsInteger(1);
    // CODIGO_IDADE is one of RegistrationList's screen-only fields, so this default is shown but
    // not stored; ID_IDADE is not filled here.
    registros.FieldByName(QStringLiteral("CODIGO_IDADE")).SetAsInteger(1);
    registros.FieldByName(QStringLiteral("SEXO")).SetAsString(QStringLiteral("M"));
}

std::optional<QVariant> RegistrationRules::ChaveDia(const QString &numeroDia) const
{
    TQuery q(QStringLiteral("Q_ChaveDia"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::ChaveDia));
    bindText(q, "NUMERO_DIA", numeroDia);
    q.Open();
    // No value means the number is unknown, and AntesDeGravar then leaves ID_DIA untouched.
    if (q.IsEmpty())
        return std::nullopt;
    return q.FieldByName(QStringLiteral("ID_DIA")).Value();
}

RegistrationRules::Disqualification RegistrationRules::Desclassificacao(const QVariant &idTipificacao) const
{
    TQuery q(QStringLiteral("Q_Desclassificacao"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::Q_Desclassificacao));
    // Empty text is turned into Null, which matches no row. The result is then the default with
    // condenacao 0, so an empty destination never counts as condemning.
    bindNumber(q, "id_tipificacao_gado", sameValue(idTipificacao, QVariant()) ? QVariant() : idTipificacao);
    q.Open();
    Disqualification d;
    if (q.IsEmpty())
        return d;
    d.condenacao = int(q.FieldByName(QStringLiteral("CONDENACAO")).AsInteger());
    d.motivo = q.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).AsString();
    d.pontoControle = q.FieldByName(QStringLiteral("PONTO_CONTROLE")).AsString();
    return d;
}

QString RegistrationRules::SiglaDestino(const QVariant &idDestinoAbate) const
{
    TQuery q(QStringLiteral("Q_Destino"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::Q_Destino));
    // Empty text becomes Null here too, so a registration without a final destination yields an
    // empty sigla.
    bindNumber(q, "id_destino_abate", sameValue(idDestinoAbate, QVariant()) ? QVariant() : idDestinoAbate);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("SIGLA")).AsString();
}

bool RegistrationRules::DestinoAtivo(const QVariant &idTipificacao) const
{
    // Looks up the destination's own key among active rows; a Null result covers both an inactive
    // destination and one that does not exist.
    return !BuscaValor(QStringLiteral("VORPA_PEC.TIPIFICACAO_GADO"), QStringLiteral("ID_TIPIFICACAO_GADO"),
                       QStringLiteral("ID_TIPIFICACAO_GADO"), QStringLiteral("ATIVO = 1"), idTipificacao)
                .isNull();
}

void RegistrationRules::AtualizaPesagem(bool bandB, qint64 idTipificacao, qint64 idCarcacaPesagem) const
{
    TQuery q(QStringLiteral("Q_Pesagem"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(bandB ? registrationrules::PesagemBandaB : registrationrules::PesagemBandaA));
    // The parameter name has to follow the statement chosen above, since each band's text names
    // its own column.
    bindInteger(q, bandB ? "ID_TIPIFICACAO_GADO_B" : "ID_TIPIFICACAO_GADO", idTipificacao);
    bindInteger(q, "ID_CARCACA_PESAGEM", idCarcacaPesagem);
    q.ExecSQL();
}

bool RegistrationRules::IdadePermitida(const QVariant &idEspecie, const QVariant &idIdade) const
{
    TQuery q(QStringLiteral("Q_ValidaIdade"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::Q_ValidaIdade));
    // A Null species matches neither half of the statement, so the age is refused. A Null age
    // passes only when the genus has no age rows at all.
    bindNumber(q, "id_especie", idEspecie);
    bindNumber(q, "id_idade", idIdade);
    q.Open();
    return !q.IsEmpty();
}

void RegistrationRules::VerificaCronologia(double idDia, const QString &brinco, double idLoteAbate) const
{
    TQuery q(QStringLiteral("Q_VerificaCronologia"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::Q_VerificaCronologia));
    bindNumber(q, "DIA", idDia);
    bindText(q, "NUMERO_BRINCO", brinco);
    bindNumber(q, "ID_LOTE_ABATE", idLoteAbate);
    // The block ends in COMMIT, which also commits other work pending on the same connection, so
    // it belongs after the row has been applied.
    q.ExecSQL();
}

void RegistrationRules::ClassificaPH(double idRegistroAbate) const
{
    TQuery q(QStringLiteral("Q_ClassificaPH"));
    q.ConnectionName = connectionName_;
    q.SetSQL(QString::fromUtf8(registrationrules::ClassificaPH));
    bindNumber(q, "id_registro_abate", idRegistroAbate);
    // Unlike the chronology block, this one has no COMMIT of its own, so its changes depend on the
    // connection's transaction.
    q.ExecSQL();
}

} // namespace lotdetail
