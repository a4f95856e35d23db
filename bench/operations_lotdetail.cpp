// The lot detail on the day's first lot: its opening, a row change and a
// pick-list drop-down.
#include "operations.h"

#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

namespace operations {

void lotDetailRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    // The lot context: the browser on the day, at its first lot.
    TF_ManutencaoBrincos browser;
    showDay(browser, day);
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.lotSize);
    // Two configuration values, the registrations, the anomalies, the
    // browser company's parameters, occurrences and their codes, both pick
    // lists, age classes, breeds, both destination lists, the traceability
    // codes, the control points, the session's company, its parameters, the
    // GRF packages, the purchase parameter.
    rows.push_back(measure(db, QStringLiteral("lot detail: opening") + size, 19, [&] {
        TF_ManutencaoBrincosDetalhe detail(browser);
        detail.Show();
    }));
    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.Show();
    // The anomalies, the occurrences and the occurrence codes of the new row.
    rows.push_back(measure(db, QStringLiteral("lot detail: row change"), 3, [&] { detail.cxGridGTA->FocusDisplayRow(1); }));
    // Both pick lists seen from the current registration.
    rows.push_back(measure(db, QStringLiteral("lot detail: pick-list drop-down"), 2,
                           [&] { detail.DTVGtaNUMERO_DIAPropertiesInitPopup(); }));
}

} // namespace operations
