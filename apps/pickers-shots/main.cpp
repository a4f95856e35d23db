// Pictures of the search dialogs on the sample database, for a look by eye:
// the lookup dialog over the motive list with a search applied, and the
// multiple-selection dialog with some rows marked. Writes PNG files into the
// folder given (the current one by default). Needs a display (xvfb-run).
#include "../common/samplesession.h"
#include "data/globallibrary.h"
#include "data/settings.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/modal.h"
#include "forms/base/pesquisaglobal7.h"
#include "forms/base/pesquisaglobal_vp.h"
#include "forms/eartags/lotdetail/statements.h"

#include "hostdb/engine/database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

bool grab(QWidget *w, const QString &file)
{
    QTest::qWait(300);
    const bool ok = w->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    SampleSession sample;

    bool ok = true;
    TF_PesquisaGlobal_vp lookup;
    setModalHandler([&](QDialog *d) {
        d->show();
        lookup.Word_Search->setText(QStringLiteral("d.i.a"));
        lookup.B_LocalizaClick();
        ok = grab(d, out.filePath(QStringLiteral("pickers-lookup-motives.png"))) && ok;
        return int(QDialog::Rejected);
    });
    lookup.Open(QString::fromUtf8(lotdetail::MotivoPesquisa), 1, 2, 3, pgStyle::pgWordSearch, -1);

    TF_PesquisaGlobal7Report report;
    report.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 SEL, SIGLA, DESCRICAO, ATIVO FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO ORDER BY SIGLA");
    report.parametrosPesquisa.utilizaMultiplasSelecao = true;
    report.resize(620, 480);
    setModalHandler([&](QDialog *d) {
        d->show();
        QTest::qWait(200);
        report.Inativos->setChecked(true);
        report.B_LocalizaClick();
        for (const char *sigla : {"CIS", "HEM", "PH"}) {
            if (report.cdsPesquisa.Locate(QStringLiteral("SIGLA"), QString::fromLatin1(sigla))) {
                report.cdsPesquisa.Edit();
                report.cdsPesquisa.FieldByName(QStringLiteral("SEL")).SetValue(1);
                report.cdsPesquisa.Post();
            }
        }
        ok = grab(d, out.filePath(QStringLiteral("pickers-multiselect.png"))) && ok;
        return int(QDialog::Rejected);
    });
    report.Open();
    setModalHandler({});
    return ok ? 0 : 1;
}
