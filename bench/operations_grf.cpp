// The GRF upload from the lot detail: opening the package dialog, choosing
// the files and sending the sample layout's files to a port.
#include "operations.h"

#include "data/helpers.h"
#include "data/settings.h"
#include "forms/base/vpfiltro.h"
#include "forms/base/dbgrid.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "labels/f_impressaogrf.h"
#include "labels/f_portaimpressao.h"

#include <QFile>

namespace operations {

void grfRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    // PORT.INI lives in the current folder; the port it names goes to a file.
    const QString previous = QDir::currentPath();
    const QDir folder = QFileInfo(day.path).absoluteDir();
    QDir::setCurrent(folder.path());
    const QString ini = QFile::decodeName(qgetenv(kSettingsEnvironmentVariable));
    {
        QFile f(ini);
        f.open(QIODevice::Append);
        f.write(QStringLiteral("[Ports]\nZEBRA=%1\n").arg(folder.filePath(QStringLiteral("zebra.out"))).toUtf8());
    }
    WritePortIni(folder.filePath(QLatin1String(kPortIniFileName)), QStringLiteral("ZEBRA"));

    TF_ManutencaoBrincos browser;

    showDay(browser, day);
    TF_ManutencaoBrincosDetalhe detail(browser);
    detail.Show();

    // The session's company, its parameters, key 99 emptied and filled; the
    // dialog's packages, layouts and linked packages.
    rows.push_back(measure(db, QStringLiteral("GRF: package dialog from \"Carregar GRF\""), 2 + 2 + 3,
                           [&] { detail.B_CarregarGRFClick(); }));

    TF_ImpressaoGRF7 packages(&detail);
    packages.Show();
    int chosen = 0;
    for (int row = 0; row < packages.Q_Grf.RowCount(); ++row)
        chosen += packages.Q_Grf.RowValue(row, packages.Q_Grf.FieldByName(QStringLiteral("SELECIONADO")).Index()).toInt();
    // Key 1 emptied, one insert per chosen package, the files.
    rows.push_back(measure(db, QStringLiteral("GRF: \"Arquivos\" (%1 packages)").arg(chosen), 1 + chosen + 1,
                           [&] { packages.btnConfirmarClick(); }));

    TF_ImpressaoGRF7_Enviar files(&packages);
    files.sPorta = QStringLiteral("ZEBRA");
    const int count = packages.Q_GrfItem.RecordCount();
    // Per file: its content and the record of its sending.
    rows.push_back(measure(db, QStringLiteral("GRF: send the layout's files (%1 files)").arg(count), 2 * count,
                           [&] { files.btnConfirmarClick(); }));
    QDir::setCurrent(previous);
}

} // namespace operations
