#pragma once
// The rules a slaughter registration of the lot detail goes through when it
// is posted: whether anything relevant changed, the row brought in line with
// the lot, a changed destination carried into the anomaly history and the
// carcass weighing, the D.I.A. verification and the age class; what follows
// the written post; and the defaults of a new row. No display: a refusal is
// returned for the screen to show.
//
// Every check that can refuse a post runs before anything is written, so a
// refused post leaves the database as it was and a retry writes once.
#include "forms/eartags/lotdetail/classification.h"
#include "forms/eartags/lotdetail/diaverification.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

class TDataSet;

namespace lotdetail {

// The browser's lot as the rules read it.
struct LotRow {
    QVariant idLoteAbate;
    QVariant data;
    QVariant codigoEmpresa;
    int abateEncerrado = 0;
    int utilizaCronologia = 0;
};

// A post the rules refuse, and how the screen shows it before the silent abort.
struct Refusal {
    enum class Form {
        Warning,     // warning dialog with an OK button
        Error,       // message box ".:: Erro ::." with the error icon
        Advertencia, // message box ".:: Advertência ::." with the warning icon
    };
    Form form = Form::Warning;
    QString text;
    // The edit is cancelled (the row back to its values before the edit) first.
    bool cancelEdit = false;
};

class RegistrationRules {
public:
    // Statements run on the named connection; DBXConnection when empty.
    explicit RegistrationRules(const QString &connectionName = QString());

    // Loaded by the screen when it shows.
    int versaoRastreabilidade = 0;
    // UTILIZA_DESCLASSIFICACAO_BANDA is 1: bands A and B have their own destinations.
    bool bandMode = false;
    // ACERTO_POR_IDADE_ANIMAL of the purchase parameters.
    int acertoPorIdadeAnimal = 0;
    // The lot destination's sigla, for the D.I.A. checks that apply there.
    QString siglaProcedencia;

    Classification classification;
    DiaVerification verification;

    // Inserting, or in edit state with one of the eight relevant fields changed.
    static bool RegistroFoiAlterado(const TDataSet &registros);

    // The checks and writes of a relevant post, the row in edit or insert
    // state. Returns the refusal when one applies; nothing has been written
    // then. vUltimoPontoControle is the screen's last control point: written
    // into the row, and "CAL" once the D.I.A. verification recorded an anomaly.
    std::optional<Refusal> AntesDeGravar(TDataSet &registros, const LotRow &lot, QString &vUltimoPontoControle);

    // After the row was applied: the chronology check when it applies, then
    // the pH classification.
    void DepoisDeAplicar(const TDataSet &registros, const LotRow &lot) const;

    // The defaults of a row just inserted: key, lot values, the next
    // sequence and badge of the slaughter date (numbered within the company
    // when sequenceCompany is not 0, else across every company).
    void NovoRegistro(TDataSet &registros, const LotRow &lot, const QDate &slaughterDate, int sequenceCompany) const;

    // The statements, one each.
    std::optional<QVariant> ChaveDia(const QString &numeroDia) const;
    struct Disqualification {
        int condenacao = 0;
        QString motivo;
        QString pontoControle;
    };
    Disqualification Desclassificacao(const QVariant &idTipificacao) const;
    QString SiglaDestino(const QVariant &idDestinoAbate) const;
    bool DestinoAtivo(const QVariant &idTipificacao) const;
    void AtualizaPesagem(bool bandB, qint64 idTipificacao, qint64 idCarcacaPesagem) const;
    bool IdadePermitida(const QVariant &idEspecie, const QVariant &idIdade) const;
    void VerificaCronologia(double idDia, const QString &brinco, double idLoteAbate) const;
    void ClassificaPH(double idRegistroAbate) const;

    static constexpr char kSemDia[] = "Sem DIA";

private:
    struct Band;
    std::optional<Refusal> checkDestination(const TDataSet &registros, const LotRow &lot, const Band &band) const;
    void changeDestination(TDataSet &registros, const Band &band) const;

    QString connectionName_;
};

} // namespace lotdetail
