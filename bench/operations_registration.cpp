// The registration editing rules on a 500-registration lot: a changed ear tag,
// a band A destination change and a new row, each posted through the lot
// detail as the grid posts it.
#include "operations.h"

#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "hostdb/engine/session.h"

namespace operations {

namespace {

// What every applied post runs after the rules: the apply, the pH
// classification, the registrations refreshed, both pick lists, the
// registrations reopened, the row changes of that reopening (to the first
// row, then to the posted one: the row's anomalies, occurrences and
// occurrence codes each time) and the anomaly list.
constexpr int kAfterApply = 1 + 1 + 1 + 2 + 1 + 3 + 3 + 1;
// The browser's lots read again before a relevant post, with its check of the day.
constexpr int kLotsAgain = 2;

} // namespace

void registrationRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    TF_ManutencaoBrincos browser;
    browser.ShowModal();
    browser.cxDateEditDataAbate->SetDate(day.date);
    browser.B_LocalizaClick();
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.lotSize);

    {
        // The fourth lot goes to a destination without D.I.A. rules: the
        // verification reads the D.I.A. and searches the ear tag only.
        browser.cds_brincos->FocusDisplayRow(3);
        TF_ManutencaoBrincosDetalhe detail(browser);
        detail.Show();
        detail.cxGridGTA->FocusDisplayRow(10);
        // The D.I.A. key, the ear tag's D.I.A. rule at the destination, the
        // D.I.A. of the lot, the ear-tag search, the remaining anomalies.
        rows.push_back(measure(db, QStringLiteral("registration: post a changed ear tag") + size,
                               kLotsAgain + 5 + kAfterApply, [&] {
                                   detail.cds_Brincos.Edit();
                                   detail.cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO"))
                                       .SetAsString(QStringLiteral("BENCH000001"));
                                   detail.cds_Brincos.Post();
                               }));
    }

    // The first lot open again, so its destinations may change.
    const QVariant lot = [&] {
        browser.cds_brincos->FocusDisplayRow(0);
        return browser.Main_CDS.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value();
    }();
    hostdb::Session::open(day.path)->execute(
        QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = %1").arg(lot.toLongLong()));
    browser.B_LocalizaClick();
    browser.cds_brincos->FocusDisplayRow(0);
    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.Show();
    detail.cxGridGTA->FocusDisplayRow(20);
    // The D.I.A. key, the destination's activity, the D.I.A. of the lot; the
    // old motive (its destination, marking, removal), the new one (its
    // destination, the final destination's sigla and rule, the anomaly), the
    // weighing; the remaining anomalies.
    rows.push_back(measure(db, QStringLiteral("registration: band A destination change") + size,
                           kLotsAgain + 3 + 3 + 4 + 1 + 1 + kAfterApply, [&] {
                               detail.cds_Brincos.Edit();
                               detail.cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO")).SetAsInteger(3);
                               detail.cds_Brincos.Post();
                           }));
    // The insert: the next sequence, the session's company, the next key; the
    // row's lists as it becomes current. The post: the age class, then the
    // apply and what follows it; with 501 rows the refresh and the reopening
    // each fetch a second batch.
    rows.push_back(measure(db, QStringLiteral("registration: new row") + size, 3 + 3 + kLotsAgain + 1 + kAfterApply + 2, [&] {
        detail.cds_Brincos.Append();
        detail.cds_Brincos.FieldByName(QStringLiteral("ID_IDADE")).SetAsInteger(2);
        detail.cds_Brincos.FieldByName(QStringLiteral("ID_ESPECIE")).SetAsInteger(1);
        detail.cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO")).SetAsString(QStringLiteral("BENCH000002"));
        detail.cds_Brincos.Post();
    }));
}

} // namespace operations
