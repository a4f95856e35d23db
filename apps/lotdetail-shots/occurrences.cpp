// Pictures of the "Ocorrências Qualidade" tab on a registration with quality
// occurrences, and of the question "Exclui DIA do Lote." asks before a
// registration goes (answered No: nothing deleted).
#include "shots.h"

#include "forms/base/dbgrid.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "hostdb/engine/session.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

// True only if both pictures were written, the question came up and the lot's registration count
// did not change. The browser is hidden while the detail is on screen and shown again at the end,
// so the caller gets it back visible.
bool occurrenceShots(TF_ManutencaoBrincos &browser, const QString &databasePath, const QDir &out)
{
    bool ok = true;
    auto db = hostdb::Session::open(databasePath);
    // The first lot's registration with the most occurrences.
    const hostdb::Result withMost = db->execute(QStringLiteral(
        "SELECT R.ID_REGISTRO_ABATE, COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.REGISTRO_ABATE_OCORRENCIA O "
        "WHERE O.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND R.ID_LOTE_ABATE = 1 GROUP BY R.ID_REGISTRO_ABATE ORDER BY 2 DESC, 1"));
    // With no occurrence in lot 1 the join gives no row, and registration 1 stands in. Ties on the
    // count go to the lowest ID through the second sort key.
    const int registro = withMost.rows.empty() ? 1 : withMost.rows.front().value(0).toInt();

    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.move(0, 0);
    detail.Show();
    browser.hide();
    detail.PageControl1->setCurrentWidget(detail.tabOcorrencias);
    TDBGrid *grid = detail.cxGridGTA;
    for (int row = 0; row < grid->DisplayRowCount(); ++row)
        if (grid->RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toInt() == registro)
            grid->FocusDisplayRow(row);
    QTest::qWait(300);
    std::fprintf(stderr, "occurrences: registration %d shows %d rows\n", registro,
                 detail.cxGridOcorrenciaQualidade->DisplayRowCount());
    ok = shots::save(detail.grab(), out.filePath(QStringLiteral("occurrences-tab.png"))) && ok;

    // "Exclui DIA do Lote.": the question taken, answered No.
    const auto count = [&] {
        // Queried anew on each call. COUNT(*) without GROUP BY gives one row even for an empty
        // lot, so front() has something to return.
        return db->execute(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1")).rows.front().value(0).toInt();
    };
    const int before = count();
    bool asked = false;
    // Armed before the click: the question holds click() in its own event loop, and the timer has
    // to fire in there to take the picture and answer.
    QTimer::singleShot(600, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        asked = box != nullptr;
        ok = shots::save(QGuiApplication::primaryScreen()->grabWindow(0), out.filePath(QStringLiteral("deletion-question.png"))) && ok;
        // A box without a No button is rejected instead, so that click() returns either way.
        if (box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        else if (box)
            box->reject();
    });
    detail.b_Exclui->click();
    std::fprintf(stderr, "deletion question %s; registrations of the lot %d before, %d after\n", asked ? "shown" : "NOT shown", before,
                 count());
    // A question that never came up fails the step even when the count is unchanged.
    ok = asked && count() == before && ok;
    browser.show();
    return ok;
}
