// The lot browser: its first show and a reload of the day.
#include "operations.h"

#include "forms/base/dbcontrols.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"

namespace operations {

void browserRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.registrations);
    TF_ManutencaoBrincos browser;
    // Base show: the session's permissions and the lot list with no parameters
    // yet (its after-open stops without a company); the session's company; the
    // companies; the search (lots, unfinished-slaughter check, reorganization
    // check); the database user and the user's rights.
    rows.push_back(measure(db, QStringLiteral("browser: first show") + size, 9, [&] { browser.ShowModal(); }));
    browser.cxDateEditDataAbate->SetDate(day.date);
    // The lots, the unfinished-slaughter check, the reorganization check.
    rows.push_back(measure(db, QStringLiteral("browser: reload (Localizar)") + size, 3, [&] { browser.B_LocalizaClick(); }));
}

} // namespace operations
