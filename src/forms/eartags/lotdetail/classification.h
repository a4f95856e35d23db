#pragma once
// The classification routines of the lot detail: the result and destination
// a disqualification motive gives at the lot's destination, the anomaly rows
// of a registration in the database (existence, marking, removal), the
// registration's governing motive, and which D.I.A. checks apply when a
// registration is saved. They need no display: they take the connection,
// the data sets' current rows and the values the lot detail loaded.
//
// Every statement runs on its own query; a database error reaches the caller
// as EDatabaseError, and the blocks that write commit by themselves, so what
// was written before a later refusal stays written.
#include "forms/eartags/lotdetail/traceabilitycodes.h"

#include <QString>
#include <QVariant>
#include <optional>

class TDataSet;

namespace lotdetail {

// The lot destination's codes for "NR", "SB-EX" and "SB": the lot detail's type.
using ::TSiglaRastreabilidade;

// What VerificaAnomaliasDIA decides, read right afterwards by the D.I.A.
// verification: whether each check applies at the destination and the
// result its motive gives there.
struct DiaChecks {
    bool validaAnomaliaDIA = false;
    bool validaAnomaliaSEXO = false;
    bool validaAnomaliaIDADE = false;
    bool validaAnomaliaRACA = false;
    QString resultadoDesclassificacaoDIA;
    QString resultadoDesclassificacaoSexo;
    QString resultadoDesclassificacaoIdade;
    QString resultadoDesclassificacaoRaca;
    // "DIA" when the animal is judged against its D.I.A., "GTA" against the lot's GTA.
    QString formaClassificacao;
};

// A destination's rule for one motive (a row of Q_MotivoDesclassifica).
struct MotiveRule {
    int desclassifica = 0;
    QString resultadoClassificacao;
};

class Classification {
public:
    // Statements run on the named connection; DBXConnection when empty.
    explicit Classification(const QString &connectionName = QString());

    // The lot destination's codes, as the lot detail loaded them.
    TSiglaRastreabilidade SiglaRastreabilidade;
    // The company's REBAIXAMENTO_PROCEDENCIA; not 0: the carcass's
    // destination is downgraded per control point.
    int rebaixamentoProcedencia = 0;

    // On the current anomaly row (in edit or insert state): its
    // RESULTADO_CLASSIFICACAO from the lot destination's rule for the
    // motive, "EX" or "NR" when the motive does not disqualify there, and on
    // a row being inserted its PROCEDENCIA. Returns the row's control point,
    // which the lot detail keeps as the last one set.
    QVariant BuscaResultadoMotivo(TDataSet &historicoAnomalia, double idRegistroAbate, const QString &brinco,
                                  const QString &motivo, const QString &banda, double idLoteAbate) const;

    // The registration has the motive in that band; rows at CUR, CAL, CRO or
    // without a control point count in any band.
    bool ExisteAnomalia(const QString &motivo, const QString &banda, double idRegistroAbate) const;

    // Remove, or mark as the operator's own, the registration's rows of the
    // motive in one band, or in every band for band kTodasBandas.
    void ExcluiHistoricoAnomalia(const QString &motivo, const QString &banda, double idRegistroAbate) const;
    void MarcaAnomaliaManual(const QString &motivo, const QString &banda, double idRegistroAbate) const;
    static constexpr char kTodasBandas[] = "T";

    // Records an anomaly of the registration (the operator's own, committed
    // at once); an empty band is stored as "AB".
    void InsereAnomalia(double idRegistroAbate, const QString &resultadoClassificacao, const QString &motivo,
                        const QString &pontoControle, const QString &banda) const;

    // Writes the registration's governing motive; an empty one stores null.
    void AtualizaMotivoRegistroAbate(const QString &motivo, double idRegistroAbate) const;

    // The D.I.A. checks that apply to the current registration row (in edit
    // or insert state) at the lot's destination, by its sigla.
    DiaChecks VerificaAnomaliasDIA(const TDataSet &registros, const QString &siglaProcedencia) const;

    // The destination's rule for the motive; none when it has no rule.
    std::optional<MotiveRule> motiveRule(const QString &siglaDestino, const QString &siglaMotivo) const;

private:
    void runAnomalyBlock(const char *oneBand, const char *allBands, const QString &motivo, const QString &banda,
                         double idRegistroAbate) const;

    QString connectionName_;
};

} // namespace lotdetail
