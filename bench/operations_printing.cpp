// Carcass labels of 100 marked registrations of a 500-registration lot, sent
// to a network label printer stand-in: once with the template layout (six
// labels a registration) and once with the field-list layout (two halves of
// six lines a registration). Besides the round trips, the time per label,
// to set against the printer's own (about 0.35 s a label at 12 inches per
// second).
#include "operations.h"

#include "../tests/labels/printerstandin.h"

#include "data/settings.h"
#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "labels/f_mensagem.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace operations {

namespace {

constexpr int kMarked = 100;

// The print dialog's OK: the IN-list keys 1 and 2 cleared, then three
// pieces and two bands (each band by letter and by number).
constexpr int kDialogOk = 2 + 3 + 4;
// Each registration of a template layout: the company's label parameters,
// the layout's statement, the statement opened for the badge, the printer's
// resolution, the layout, the wrapped statement, the usage date, the marking.
constexpr int kTemplateRegistration = 3 + 4 + 1;
// Each registration of a field-list layout: parameters, statement, opened,
// the layout's fields, the composed statement, the usage date, the marking.
constexpr int kFieldListRegistration = 3 + 3 + 1;
// Afterwards the registrations again (all rows come with the statement),
// the row change handling of the reopening and of the return to the
// current registration (anomalies, occurrences, occurrence codes each), and
// the current registration's anomalies.
constexpr int kReload = 1 + 3 + 3 + 1;
// "Visualizar" of a template layout: parameters, statement, opened for the
// badge; the printer's resolution, the layout, its first label's rows; the
// graphics of the layout's packages.
constexpr int kPreview = 3 + 3 + 1;

void mark(TF_ManutencaoBrincosDetalhe &detail, int count)
{
    for (int row = 0; row < detail.cxGridGTA->DisplayRowCount(); ++row) {
        detail.cxGridGTA->FocusDisplayRow(row);
        detail.cds_Brincos.Edit();
        detail.cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(row < count ? 1 : 0);
        detail.cds_Brincos.Post();
    }
    detail.cxGridGTA->FocusDisplayRow(0);
}

void ownerExec(const QString &path, const QString &sql)
{
    const QString name = QStringLiteral("operations-printing-owner");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TModalHandler answerPrintDialog()
{
    // The print dialog answers OK with port PRN and everything ticked.
    return [](QDialog *d) {
        if (auto *m = qobject_cast<TF_Mensagem7 *>(d)) {
            m->ComboBox1->setCurrentIndex(0);
            guarded([m] { m->SpeedButton1Click(); });
            return m->result();
        }
        return 0;
    };
}

PortScope::PortScope(quint16 port) : file_(deploymentSettingsPath())
{
    QFile f(file_);
    if (f.open(QIODevice::ReadOnly))
        saved_ = f.readAll();
    f.close();
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(saved_ + QStringLiteral("[Ports]\nPRN=tcp://127.0.0.1:%1\n").arg(port).toUtf8());
}

PortScope::~PortScope()
{
    QFile f(file_);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(saved_);
}

void printingRows(TGlobal_Library &lib, const Day &day, std::vector<Row> &rows)
{
    QSqlDatabase db = lib.DBXConnection();
    testsupport::PrinterListener printer;
    PortScope ports(printer.port());
    const TModalHandler previous = setModalHandler(answerPrintDialog());

    TF_ManutencaoBrincos browser;

    showDay(browser, day);
    const QString size = QStringLiteral(" (%1 registrations)").arg(day.lotSize);

    const struct {
        const char *name;
        int layout;
        int perRegistration;
        int labelsPerRegistration;
    } layouts[] = {
        {"template layout", 1, kTemplateRegistration, 6},
        {"field-list layout", 2, kFieldListRegistration, 2},
    };
    for (const auto &l : layouts) {
        ownerExec(day.path, QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = %1, "
                                           "QUANTIDADE_ETIQUETAS = 1 WHERE CODIGO_EMPRESA = 1")
                                .arg(l.layout));
        TF_ManutencaoBrincosDetalhe detail(browser);
        detail.Show();
        mark(detail, kMarked);
        const size_t before = printer.connections().size();
        // The right to print is read from the browser's permission query first.
        const int required = 1 + kDialogOk + kMarked * l.perRegistration + kReload;
        Row row = measure(db, QStringLiteral("printing: %1 marked, %2").arg(kMarked).arg(QLatin1String(l.name)) + size,
                          required, [&] { detail.b_ImprimeClick(); });
        rows.push_back(row);
        const int labels = kMarked * l.labelsPerRegistration;
        // Template labels arrive one connection each; field-list ones one connection a registration.
        const size_t expected = before + size_t(l.layout == 1 ? labels : kMarked);
        const size_t arrived = printer.waitFor(expected).size() - before;
        std::printf("%s: %d labels, %zu printer connections, %.2f ms a label (with %d ms a round trip)\n", l.name,
                    labels, arrived, row.milliseconds / labels, kLatencyMs);
    }

    // A look at the first marked registration's label before printing.
    {
        ownerExec(day.path, QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 1 WHERE CODIGO_EMPRESA = 1"));
        TF_ManutencaoBrincosDetalhe detail(browser);
        detail.Show();
        mark(detail, 1);
        const size_t before = printer.connections().size();
        rows.push_back(measure(db, QStringLiteral("printing: Visualizar, template layout") + size, kPreview, [&] {
            detail.VisualizaEtiqueta({1, 2, 3}, {QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("2")});
        }));
        if (printer.connections().size() != before)
            std::printf("Visualizar sent something to the printer!\n");
    }
    setModalHandler(previous);
}

} // namespace operations
