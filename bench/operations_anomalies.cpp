// The anomalies of the lot detail on a 500-registration lot: one anomaly
// added, the same copied to 10, 100 and 400 marked registrations, and one
// motive removed from 100 marked registrations.
#include "operations.h"

#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

namespace operations {

namespace {

// The checks of a save: the motive's result, its activity (with the point's
// visibility), the duplicate, the visibility class, the condemnation query
// (the carcass is typified); then the apply, the D.I.A. verification of
// traceability version 2 (the D.I.A. and the anomaly history), the governing
// motive and its write.
constexpr int kSave = 5 + 1 + 2 + 2;
// A move of the registration grid: the row's anomalies, occurrences and occurrence codes.
constexpr int kMove = 3;
// Each copy: the move, the new row's key, its save.
constexpr int kCopy = kMove + 1 + kSave;
// Each removal: the typification and GTA checks, the marking, the D.I.A.-level
// row, the deletion's apply.
constexpr int kRemoval = 2 + 1 + 1 + 1;

void mark(TF_ManutencaoBrincosDetalhe &detail, int count)
{
    for (int row = 0; row < detail.cxGridGTA->DisplayRowCount(); ++row) {
        detail.cxGridGTA->FocusDisplayRow(row);
        detail.cds_Brincos.Edit();
        detail.cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(row < count ? 1 : 0);
        detail.cds_Brincos.Post();
    }
    detail.cxGridGTA->FocusDisplayRow(0);
}

void add(TF_ManutencaoBrincosDetalhe &detail, const char *ponto, const char *motivo)
{
    detail.b_adicionaAnomaliaClick();
    detail.cds_HistoricoAnomalia.FieldByName(QStringLiteral("PONTO_CONTROLE")).SetValue(QLatin1String(ponto));
    detail.cds_HistoricoAnomalia.FieldByName(QStringLiteral("BANDA")).SetValue(QStringLiteral("A"));
    detail.cds_HistoricoAnomalia.FieldByName(QStringLiteral("MOTIVO_DESCLASSIFICACAO")).SetValue(QLatin1String(motivo));
    detail.SpeedButton1Click();
}

} // namespace

void anomalyRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    TF_ManutencaoBrincos browser;
    showDay(browser, day);
    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.Show();
    detail.cxGridGTA->FocusDisplayRow(0);
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.lotSize);

    // The new row's key, its save and the list reloaded.
    rows.push_back(measure(db, QStringLiteral("anomalies: add one") + size, 1 + kSave + 1,
                           [&] { add(detail, "DIF", "HEM"); }));

    const struct {
        int marked;
        const char *motivo;
    } copies[] = {{10, "PESO"}, {100, "ABS"}, {400, "CONT"}};
    for (const auto &c : copies) {
        mark(detail, c.marked);
        // The operator's row, then each marked registration (the first has it
        // already: its copy stops at the duplicate after the motive's result
        // and activity), and the move back.
        const int required = 1 + kSave + (c.marked - 1) * kCopy + (kMove + 1 + 3) + kMove + 1;
        rows.push_back(measure(db, QStringLiteral("anomalies: copy to %1 marked").arg(c.marked) + size, required,
                               [&] { add(detail, "FIN", c.motivo); }));
        if (c.marked != 100)
            continue;
        // Each marked registration: the move, then the removal of the copied motive.
        detail.cds_HistoricoAnomalia.Locate(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QLatin1String(c.motivo));
        rows.push_back(measure(db, QStringLiteral("anomalies: remove from 100 marked") + size,
                               100 * (kMove + kRemoval), [&] { detail.b_excluiAnomaliaClick(); }));
    }
}

} // namespace operations
