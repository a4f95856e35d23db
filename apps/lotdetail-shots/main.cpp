// Pictures of the lot detail's registration editing on the sample database,
// for a look by eye: a destination change refused on a closed lot with its
// message on screen, the grid after a destination change went through, and
// a sex corrected from the keyboard (F2, typing, Enter, Down posts it).
// The anomaly tab, the occurrence tab and the deletion question have pictures
// of their own (anomalies.cpp, occurrences.cpp).
// Writes PNG files into the folder given (the current one by default). Needs
// a display (xvfb-run).
#include "../common/samplebrowser.h"
#include "../common/samplesession.h"
#include "shots.h"
#include "data/globallibrary.h"
#include "data/settings.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dbgridmodel.h"
#include "forms/base/guard.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

// Picks a destination in the first row as the operator does, grabbing the
// screen while a message is up.
void pickDestination(TF_ManutencaoBrincosDetalhe &detail, int destino, const QString &messageShot, bool &ok)
{
    if (!messageShot.isEmpty()) {
        QTimer::singleShot(600, [&ok, messageShot] {
            QWidget *box = QApplication::activeModalWidget();
            ok = shots::save(QGuiApplication::primaryScreen()->grabWindow(0), messageShot) && box && ok;
            if (auto *m = qobject_cast<QMessageBox *>(box))
                m->accept();
        });
    }
    TDBGridModel &model = detail.cxGridGTA->Model();
    guarded([&] { model.SetCellValue(0, model.ColumnOfField(QStringLiteral("ID_TIPIFICACAO")), destino); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    SampleSession sample;

    bool ok = true;
    {
        TF_ManutencaoBrincos browser;
        showSampleBrowser(browser);
        {
            // The sample's lots are closed: the change is refused.
            TF_ManutencaoBrincosDetalhe detail(browser);
            detail.move(0, 0);
            detail.Show();
            QTest::qWait(300);
            pickDestination(detail, 3, out.filePath(QStringLiteral("lotdetail-refused.png")), ok);
            detail.cds_Brincos.Cancel();
        }
        // The first lot not closed yet: the change goes through.
        hostdb::Session::open(sample.path)->execute(
            QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = 1"));
        {
            TF_ManutencaoBrincosDetalhe detail(browser);
            detail.move(0, 0);
            detail.Show();
            pickDestination(detail, 3, QString(), ok);
            QTest::qWait(300);
            ok = shots::save(detail.grab(), out.filePath(QStringLiteral("lotdetail-destination.png"))) && ok;

            // From the keyboard: the second row's sex typed over, Enter, then
            // Down to the next row, which posts it.
            TDBGrid *grid = detail.cxGridGTA;
            // The detail is modal over the browser for the operator.
            browser.hide();
            detail.activateWindow();
            QApplication::setActiveWindow(&detail);
            if (!QTest::qWaitForWindowActive(&detail))
                std::fprintf(stderr, "keyboard: the detail did not become the active window\n");
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(1, grid->Model().ColumnOfField(QStringLiteral("SEXO"))));
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::qWait(100);
            QWidget *editor = QApplication::focusWidget();
            if (editor)
                QTest::keyClicks(editor, QStringLiteral("F"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::qWait(100);

            QTest::keyClick(grid, Qt::Key_Down);
            QTest::qWait(300);
            const hostdb::Result r = hostdb::Session::open(sample.path)->execute(
                QStringLiteral("SELECT SEXO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 2"));
            const QString stored = r.rows.empty() ? QString() : r.rows.front().value(0).toString();
            std::fprintf(stderr, "keyboard: row 2 sex stored %s, focused row %d\n", qPrintable(stored), grid->FocusedDisplayRow() + 1);
            ok = shots::save(detail.grab(), out.filePath(QStringLiteral("lotdetail-keyboard.png"))) && ok;
        }
        ok = anomalyShots(browser, sample.path, out) && ok;
        ok = occurrenceShots(browser, sample.path, out) && ok;
    }
    return ok ? 0 : 1;
}
