#pragma once
// The anomaly rules of the lot detail: the checks an anomaly goes through
// before it is stored, the refusals of a removal, the D.I.A.-level anomaly
// record and the pH reclassification. No display: a refusal is returned for
// the screen to show.
//
// Every statement runs on its own query; a database error reaches the caller
// as EDatabaseError.
#include <QString>
#include <QVariant>
#include <QList>
#include <memory>
#include <optional>

class TDataSet;

// The anomaly a multi-registration loop copies or removes.
class TMotivoDesclassificacao {
public:
    QString SIGLA;
    QString RESULTADO;
    QString PONTO_CONTROLE;
    QString BANDA;
};

namespace lotdetail {

class Classification;

// An anomaly save or removal the rules refuse, and how the screen shows it.
struct AnomalyRefusal {
    enum class Form {
        Atencao, // message box "Atenção!" with the warning icon
        Warning, // warning dialog with an OK button
    };
    Form form = Form::Atencao;
    QString text;
    // Not shown while a copy of a multi-registration loop is saved.
    bool silentForCopies = false;
};

// The registration an anomaly belongs to, as the rules read it.
struct AnomalyOwner {
    double idRegistroAbate = 0;
    double idLoteAbate = 0;
    double idDia = 0;
    double idTipificacao = 0;
    double idTipificacaoB = 0;
    QString numeroBrinco;
};

class AnomalyRules {
public:
    // Statements run on the named connection; DBXConnection when empty.
    explicit AnomalyRules(const QString &connectionName = QString());

    // REBAIXAMENTO_PROCEDENCIA is 1: anomalies carry control points.
    bool controlPoints = false;
    // UTILIZA_DESCLASSIFICACAO_BANDA is 1: anomalies carry their half.
    bool bandMode = false;

    static constexpr char kAtencao[] = "Atenção!";

    // The motive catalogue's visibility line of a control point; empty for another code.
    static QString VisibilityLine(const QString &pontoControle);
    // The lookup statement of the motive search for a row at that control point.
    QString MotiveSearchSQL(const QString &pontoControle) const;

    // Checks of a save after the motive's result was looked up, in their
    // order (empty motive onwards). The row is the anomaly being posted; on
    // success its band is settled (always "AB" without band mode).
    std::optional<AnomalyRefusal> CheckSave(TDataSet &anomalia, const AnomalyOwner &owner,
                                            const Classification &classification) const;
    static AnomalyRefusal EditRefusal();

    // The refusals of deleting an anomaly of the motive: the typification's
    // motive, then a motive applied through the lot's GTA.
    std::optional<AnomalyRefusal> CheckRemoval(const QString &motivo, const AnomalyOwner &owner) const;

    // The single statements.
    bool MotivoAtivo(const QString &motivo, const QString &pontoControle) const;
    bool MotivoVisivel(const QString &motivo, const QString &pontoControle) const;
    bool MotivoCondenacao(const QString &motivo) const;
    double TipificacaoDoMotivo(const QString &motivo) const;
    bool MotivoNaGta(const QString &motivo, double idLoteAbate) const;
    // The governing motive of the registration; empty when it has none.
    QString MotivoGovernante(double idRegistroAbate) const;
    void InsereAnomaliaDIA(double idDia, const QString &resultado, const QString &motivo) const;
    void ExcluiAnomaliaDIA(double idDia, const QString &motivo) const;
    void ExcluiDiaDoMotivo(double idDia, const QString &motivo) const;
    // Band code of the reclassification: 1 for "A", 2 for "B", 0 otherwise.
    static int PhBandCode(const QString &banda);
    void ClassificaPH(double idRegistroAbate, const QString &banda) const;

private:
    QString connectionName_;
};

} // namespace lotdetail
