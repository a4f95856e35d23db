// Pictures of the "Anomalias" tab with the company disqualifying per half:
// a registration with a few anomalies in both bands, the question asked
// before a new anomaly is copied to the marked registrations, and the tab
// after the copy was typed in from the keyboard and saved.
#include "shots.h"

#include "forms/base/dbgrid.h"
#include "forms/base/dbgridmodel.h"
#include "forms/base/guard.h"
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

namespace {

const QString kId = QStringLiteral("ID_REGISTRO_ABATE");

int displayRowOf(TDBGrid *grid, int registro)
{
    for (int row = 0; row < grid->DisplayRowCount(); ++row)
        if (grid->RowValue(row, kId).toInt() == registro)
            return row;
    return -1;
}

// Ticks the registration's mark as a click on its box does.
void markRegistration(TF_ManutencaoBrincosDetalhe &detail, int registro)
{
    TDBGrid *grid = detail.cxGridGTA;
    const int row = displayRowOf(grid, registro);
    if (row < 0)
        return;
    TDBGridModel &model = grid->Model();
    guarded([&] { model.SetCellValue(grid->DataRowOfDisplayRow(row), model.ColumnOfField(QStringLiteral("ETIQUETA")), 1); });
    guarded([&] {
        if (detail.cds_Brincos.State() != TDataSetState::dsBrowse)
            detail.cds_Brincos.Post();
    });
}

// The cell of a field in the focused row: F2, the text, Enter.
void typeCell(TDBGrid *grid, const QString &field, const QString &text)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(grid->FocusedDisplayRow(), grid->Model().ColumnOfField(field)));
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::qWait(100);
    if (QWidget *editor = QApplication::focusWidget()) {
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTest::qWait(100);
}

void insertAnomaly(hostdb::Session &db, int id, int registro, const char *motivo, const char *resultado, const char *ponto,
                   const char *banda)
{
    db.execute(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                              "RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) VALUES (%1, %2, '%3', '%4', '%5', '%6', 1)")
                   .arg(id)
                   .arg(registro)
                   .arg(QLatin1String(motivo), QLatin1String(resultado), QLatin1String(ponto), QLatin1String(banda)));
}

} // namespace

bool anomalyShots(TF_ManutencaoBrincos &browser, const QString &databasePath, const QDir &out)
{
    bool ok = true;
    auto db = hostdb::Session::open(databasePath);
    // Registration 30 carries CIS in both halves; two more at other points.
    insertAnomaly(*db, 9001, 30, "HEM", "EX", "DIF", "A");
    insertAnomaly(*db, 9002, 30, "LESAO", "EX", "CUR", "AB");

    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.move(0, 0);
    detail.Show();
    // The detail is modal over the browser for the operator.
    browser.hide();
    detail.activateWindow();
    QApplication::setActiveWindow(&detail);
    if (!QTest::qWaitForWindowActive(&detail))
        std::fprintf(stderr, "anomalies: the detail did not become the active window\n");
    detail.PageControl1->setCurrentWidget(detail.tabAnomalias);
    detail.cxGridGTA->FocusDisplayRow(displayRowOf(detail.cxGridGTA, 30));
    QTest::qWait(300);
    ok = shots::save(detail.grab(), out.filePath(QStringLiteral("anomalies-band-mode.png"))) && ok;

    // Two registrations marked: "Incluir Anomalia" asks before copying.
    markRegistration(detail, 2);
    markRegistration(detail, 3);
    detail.cxGridGTA->FocusDisplayRow(displayRowOf(detail.cxGridGTA, 2));
    QTest::qWait(200);
    bool asked = false;
    QTimer::singleShot(600, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        asked = box != nullptr;
        ok = shots::save(QGuiApplication::primaryScreen()->grabWindow(0), out.filePath(QStringLiteral("anomalies-copy-question.png"))) &&
             ok;
        if (box && box->button(QMessageBox::Yes))
            box->button(QMessageBox::Yes)->click();
        else if (box)
            box->accept();
    });
    detail.b_adicionaAnomalia->click();
    const bool open = detail.cds_HistoricoAnomalia.State() == TDataSetState::dsInsert;
    std::fprintf(stderr, "copy question %s, new row %s\n", asked ? "shown" : "NOT shown", open ? "open" : "NOT open");
    ok = asked && open && ok;

    // A message the steps below do not expect is written down and closed.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(m->text()));
            ok = shots::save(QGuiApplication::primaryScreen()->grabWindow(0), out.filePath(QStringLiteral("anomalies-unexpected.png"))) &&
                 false;
            m->accept();
        }
    });
    watch.start(1000);

    // The new row typed in: half B, motive HEM; then "Gravar Anomalia". The
    // question took the activation with it.
    detail.activateWindow();
    QApplication::setActiveWindow(&detail);
    if (!QTest::qWaitForWindowActive(&detail))
        std::fprintf(stderr, "anomalies: the detail did not become the active window again\n");
    typeCell(detail.cxGrid1, QStringLiteral("BANDA"), QStringLiteral("B"));
    typeCell(detail.cxGrid1, QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QStringLiteral("hem"));
    ok = shots::save(detail.grab(), out.filePath(QStringLiteral("anomalies-typed.png"))) && ok;
    detail.SpeedButton1->click();
    QTest::qWait(300);
    const hostdb::Result r =
        db->execute(QStringLiteral("SELECT ID_REGISTRO_ABATE, BANDA, NVL(PONTO_CONTROLE, '-'), RESULTADO_CLASSIFICACAO "
                                   "FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'HEM' AND ID_REGISTRO_ABATE IN (2, 3) "
                                   "ORDER BY 1"));
    std::fprintf(stderr, "copy: %d rows of HEM stored on registrations 2 and 3\n", int(r.rows.size()));
    for (const auto &row : r.rows)
        std::fprintf(stderr, "  registration %s half %s point %s result %s\n", qPrintable(row.value(0).toString()),
                     qPrintable(row.value(1).toString()), qPrintable(row.value(2).toString()), qPrintable(row.value(3).toString()));
    ok = r.rows.size() == 2 && ok;
    ok = shots::save(detail.grab(), out.filePath(QStringLiteral("anomalies-after-copy.png"))) && ok;
    browser.show();
    return ok;
}
