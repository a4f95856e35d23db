#pragma once
// The verification of a registration being saved against its animal
// identification document (D.I.A.): another registration of the slaughter
// date may not use the same D.I.A. or ear tag, and the automatic D.I.A.
// anomalies (ear tag, sex, age, breed) are recorded or withdrawn. No display:
// the caller shows the refusal and reads the flags.
//
// The reading steps and the writing steps are apart so that a save can run
// every refusal check before it writes anything. The writes commit one by
// one; a database error reaches the caller as EDatabaseError with the
// earlier writes kept.
#include "forms/eartags/lotdetail/classification.h"

#include <QString>
#include <optional>

class TDataSet;

namespace lotdetail {

class DiaVerification {
public:
    // Statements run on the named connection; DBXConnection when empty.
    explicit DiaVerification(const QString &connectionName = QString());

    // The lot destination's codes (set by the caller).
    TSiglaRastreabilidade SiglaRastreabilidade;
    // Which checks apply and their result codes for this row (set by the caller).
    DiaChecks checks;
    // What the last Verifica settled: each check holds.
    bool desclassificaDIA = false, desclassificaSEXO = false, desclassificaIDADE = false, desclassificaRACA = false;

    // Reads only. The current row of registros is in edit or insert state,
    // its ID_DIA already set from NUMERO_DIA. Returns the warning text when
    // another registration of the date uses the row's D.I.A. or ear tag (the
    // caller shows it with kAdvertencia and a warning icon, then aborts);
    // otherwise nullopt with the desclassifica* flags settled.
    std::optional<QString> Verifica(const TDataSet &registros, double idLoteAbate);

    // After a Verifica that refused nothing: records or removes the
    // anomalies of the checks that apply and sets the row's
    // MOTIVO_DESCLASSIFICACAO in memory. True when it inserted an anomaly
    // (the last control point is then "CAL").
    bool Grava(TDataSet &registros);

    // Verifica, then Grava when nothing was refused.
    std::optional<QString> GeraAnomaliasDIA(TDataSet &registros, double idLoteAbate, QString &vUltimoPontoControle);

    // One more animal of the row's sex would exceed what the lot's GTAs
    // declare of that sex. Only the kind "SEXO" is counted; any other is false.
    bool ExcedeQuantidadeGTA(const QString &tipo, const TDataSet &registros) const;

    static constexpr char kAdvertencia[] = ".:: Advertência ::.";
    static constexpr char kPontoControle[] = "CAL";
    static constexpr char kBanda[] = "AB";

private:
    // The D.I.A. found by Verifica; empty text and 0 when none.
    struct Dia {
        QVariant idDia;
        QString sexo;
        double idRaca = 0;
        QVariant idadeMeses = 0.0;
    };
    std::optional<QString> duplicateOf(const TDataSet &registros, const Dia &dia) const;
    double ageClassOf(const Dia &dia) const;

    QString connectionName_;
    Classification classification_;
};

} // namespace lotdetail
