// A picture of the print dialog over the lot detail on the sample database,
// for a look by eye: two registrations marked, the dialog as the print
// button opens it, and the label "Visualizar" shows from it. Writes
// printing-dialog.png and printing-preview.png into the folder given (the
// current one by default). Needs a display (xvfb-run).
#include "../common/samplebrowser.h"
#include "../common/samplesession.h"
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "labels/f_mensagem.h"
#include "labels/f_visualizaetiqueta.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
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
    showSampleBrowser(browser);

    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.move(0, 0);
    detail.Show();
    browser.hide();
    for (int row : {1, 2}) {
        detail.cxGridGTA->FocusDisplayRow(row);
        detail.cbEtiquetasPropertiesEditValueChanged();
    }
    QTest::qWait(300);

    // The print button as the operator presses it: Yes to the question, the
    // dialog taken, "Visualizar" pressed and the label's window taken, then
    // the dialog left without OK (nothing printed).
    int pictures = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else {
                std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
                box->accept();
            }
            return;
        }
        const auto grab = [&](const char *name) {
            const QString file = out.filePath(QLatin1String(name));
            const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file);
            std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
            pictures += saved;
        };
        if (auto *dialog = qobject_cast<TF_Mensagem7 *>(modal)) {
            if (pictures == 0) {
                grab("printing-dialog.png");
                dialog->chkTraserio->setChecked(false);
                QTimer::singleShot(0, dialog->btnVisualizar, [dialog] { dialog->btnVisualizar->click(); });
            } else {
                dialog->reject();
                steps.stop();
            }
        } else if (auto *look = qobject_cast<TF_VisualizaEtiqueta *>(modal)) {
            grab("printing-preview.png");
            look->reject();
        }
    });
    steps.start(600);
    detail.b_Imprime->click();
    ok = pictures == 2;
    return ok ? 0 : 1;
}
