// A picture of the registration entry window on the sample database, for a
// look by eye: opened over the lot detail of the day's first lot, as its
// record control shows it, at the second registration. Writes
// detailitem.png into the folder given (the current one by default). Needs
// a display (xvfb-run).
#include "../common/samplebrowser.h"
#include "../common/samplesession.h"
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpdatacontrol.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    SampleSession sample;

    bool ok = false;
    TF_ManutencaoBrincos browser;
    showSampleBrowser(browser);

    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.move(0, 0);
    detail.Show();
    detail.cds_Brincos.Next();

    // The record control shows the window modally: the picture is taken
    // while it is up, over the lot detail.
    setModalHandler([&](QDialog *dialog) {
        dialog->show();
        dialog->raise();
        QTest::qWait(400);
        const QString file = out.filePath(QStringLiteral("detailitem.png"));
        ok = dialog->grab().save(file);
        std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
        return int(QDialog::Rejected);
    });
    detail.vpDataControl1->CreateFormDetail();
    setModalHandler({});
    return ok ? 0 : 1;
}
