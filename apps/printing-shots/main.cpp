// A picture of the print dialog over the lot detail on the sample database,
// for a look by eye: two registrations marked, the dialog as the print
// button opens it. Writes printing-dialog.png into the folder given (the
// current one by default). Needs a display (xvfb-run).
#include "../common/samplesession.h"
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "labels/f_mensagem.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    SampleSession sample;

    bool ok = false;
    TF_ManutencaoBrincos browser;
    // The browser's own opening, then shown without blocking.
    setModalHandler([](QDialog *) { return int(QDialog::Rejected); });
    browser.ShowModal();
    setModalHandler({});
    browser.show();
    browser.cxDateEditDataAbate->SetDate(QDate::currentDate());
    browser.B_LocalizaClick();
    browser.cds_brincos->FocusDisplayRow(0);

    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.move(0, 0);
    detail.Show();
    browser.hide();
    for (int row : {1, 2}) {
        detail.cxGridGTA->FocusDisplayRow(row);
        detail.cbEtiquetasPropertiesEditValueChanged();
    }
    QTest::qWait(300);

    // The dialog as the print button shows it; the screen is taken while it is up.
    TF_Mensagem7 dialog(&detail);
    dialog.SetMensagem(QStringLiteral("Selecione a porta da Impressora                 "));
    dialog.ComboBox1->setVisible(true);
    dialog.p_manutencao = true;
    QTimer::singleShot(600, [&] {
        const QString file = out.filePath(QStringLiteral("printing-dialog.png"));
        ok = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        dialog.reject();
    });
    dialog.ShowModal();
    return ok ? 0 : 1;
}
