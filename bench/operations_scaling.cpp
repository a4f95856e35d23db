// How the lot detail's and printing's work grows: each operation on the same
// 500-registration lot of days of 500 / 5,000 / 20,000 registrations (the
// day's size must not matter), and on lots of 50 / 500 / 5,000
// registrations of a 5,000-registration day (linear at most). The screen
// thread's CPU time is what counts (load on the machine does not change it);
// the wall time is beside it, without modelled latency. Each figure is the
// best of up to three runs.
#include "operations.h"

#include "../tests/labels/printerstandin.h"
#include "benchsession.h"

#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"
#include "hostdb/engine/session.h"

#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace operations {

namespace {

// Registrations marked for a print run; each gets the template layout's six labels.
constexpr int kPrinted = 20;
constexpr int kLabelsPerRegistration = 6;

// Counts the calling thread's CPU time only, so waiting adds nothing and work on other threads
// does not show. 1 s and 500,000,000 ns give 1,500 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A negative time means not measured yet, which lets measureCost and the print loop accept their
// first run whatever it costs.
struct Cost {
    double cpuMs = -1;
    double wallMs = -1;
};

// Best of up to runs runs; one run when it is long enough not to need more.
Cost measureCost(const std::function<void()> &op, int runs = 3)
{
    Cost best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuMs();
        op();
        const double cpu = threadCpuMs() - cpu0;
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        // The run with the least CPU time wins and brings its own wall time along, so the wall
        // figure need not be the shortest one seen.
        if (best.cpuMs < 0 || cpu < best.cpuMs)
            best = {cpu, ms};
        // The test is on the run just made: by default an operation of 1,600 ms CPU runs once, one
        // of 400 ms three times.
        if (cpu > 1500)
            break;
    }
    return best;
}

// Order matters: measureDay stores and scalingTable picks by index, and the per-label figure stays
// last so that the loop over the first eight leaves it out. The text is also the key in Costs.
const char *const kOperations[] = {
    "lot detail: opening",
    "lot detail: row change",
    "lot detail: D.I.A. drop-down",
    "lot detail: ear-tag drop-down",
    "lot detail: post a changed ear tag",
    "marks: Selecionar Todos",
    "marks: Desmarcar Todos",
    "marks: Inverter Seleção",
    "printing: per label (template layout)",
};

using Costs = std::map<std::string, Cost>;

// Every operation on the first lot of a generated day of dayRegistrations in lots of lotSize.
Costs measureDay(const QDir &parent, int dayRegistrations, int lotSize)
{
    const QString name = QStringLiteral("day%1-lot%2").arg(dayRegistrations).arg(lotSize);
    parent.mkpath(name);
    const QDir dir(parent.filePath(name));
    const Day day = makeDay(dir, dayRegistrations, lotSize);
    Costs costs;

    TGlobal_Library lib;
    bench::useStandIn(lib, dir, day.path);
    lib.OpenDBXConnection();
    {
        // The listener comes first because the port scope needs its port. The enclosing block ends
        // all these objects before the connection is closed.
        testsupport::PrinterListener printer;
        PortScope ports(printer.port());
        const TModalHandler previous = setModalHandler(answerPrintDialog());
        TF_ManutencaoBrincos browser;
        showDay(browser, day);
        // The lot open for editing, with the template layout for its labels.
        const QVariant lot = browser.Main_CDS.FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value();
        {
            auto owner = hostdb::Session::open(day.path);
            owner->execute(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = %1")
                               .arg(lot.toLongLong()));
            owner->execute(QStringLiteral("UPDATE VORPA_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 1, "
                                          "QUANTIDADE_ETIQUETAS = 1 WHERE CODIGO_EMPRESA = 1"));
        }
        // The browser read its lots before the updates, so it searches again; the detail then
        // opens on the lot focused here.
        browser.B_LocalizaClick();
        browser.cds_brincos->FocusDisplayRow(0);

        std::unique_ptr<TF_ManutencaoBrincosDetalhe> detail;
        // The detail lives outside the lambda because the later operations work on the last one
        // opened. From the second run on, closing the previous detail is part of the measured
        // time.
        costs[kOperations[0]] = measureCost([&] {
            detail.reset();
            detail = std::make_unique<TF_ManutencaoBrincosDetalhe>(browser);
            detail->Show();
        });
        const int rows = detail->cxGridGTA->DisplayRowCount();
        if (rows != lotSize)
            std::printf("%s: the lot shows %d registrations, not %d\n", qPrintable(name), rows, lotSize);
        // Alternates between display rows 1 and 2 so that each run moves the focus: the three runs
        // go to 1, 2 and 1.
        int toRow = 1;
        costs[kOperations[1]] = measureCost([&] {
            detail->cxGridGTA->FocusDisplayRow(toRow);
            toRow = toRow == 1 ? 2 : 1;
        });
        costs[kOperations[2]] = measureCost([&] { detail->DTVGtaNUMERO_DIAPropertiesInitPopup(); });
        costs[kOperations[3]] = measureCost([&] { detail->DTVGtaNUMERO_BRINCOPropertiesInitPopup(); });
        detail->cxGridGTA->FocusDisplayRow(std::min(10, rows - 1));
        int tag = 0;
        // The counter rises before each use, so the runs post BENCH000001, BENCH000002 and
        // BENCH000003, and none repeats the tag of the one before.
        costs[kOperations[4]] = measureCost([&] {
            detail->cds_Brincos.Edit();
            detail->cds_Brincos.FieldByName(QStringLiteral("NUMERO_BRINCO"))
                .SetAsString(QStringLiteral("BENCH%1").arg(++tag, 6, 10, QLatin1Char('0')));
            detail->cds_Brincos.Post();
        });
        costs[kOperations[5]] = measureCost([&] { detail->b_SelecionarTodosClick(); });
        costs[kOperations[6]] = measureCost([&] { detail->b_DesmarcarTodosClick(); });
        costs[kOperations[7]] = measureCost([&] { detail->b_InverterSelecaoClick(); });

        // The first registrations marked, the rest not; printed, then per label.
        const auto markFirst = [&] {
            detail->b_DesmarcarTodosClick();
            for (int row = 0; row < std::min(kPrinted, rows); ++row) {
                detail->cxGridGTA->FocusDisplayRow(row);
                detail->cds_Brincos.Edit();
                detail->cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(1);
                detail->cds_Brincos.Post();
            }
        };
        const int labels = std::min(kPrinted, rows) * kLabelsPerRegistration;
        Cost print;
        for (int i = 0; i < 3; ++i) {
            markFirst();
            // The listener's connections add up over the three runs, so each run is judged by its
            // increase, one connection for each label: with 120 there before, the second run waits
            // for 240.
            const size_t before = printer.connections().size();
            const Cost run = measureCost([&] { detail->b_ImprimeClick(); }, 1);
            // One run only per measurement: the marks go with the reload.
            if (print.cpuMs < 0 || run.cpuMs < print.cpuMs)
                print = run;
            if (printer.waitFor(before + size_t(labels)).size() - before != size_t(labels))
                std::printf("%s: the printer did not get %d labels\n", qPrintable(name), labels);
        }
        costs[kOperations[8]] = {print.cpuMs / labels, print.wallMs / labels};
        detail.reset();
        setModalHandler(previous);
    }
    lib.CloseDBXConnection();
    // lib ends with this function, so the global pointer is cleared rather than left to outlive
    // it; the next measured day sets up its own library.
    Global_Library = nullptr;
    return costs;
}

// The exponent of growth between two sizes: 0 for constant cost, 1 for linear, 2 for quadratic.
// From 2 ms at 50 rows to 200 ms at 5,000 it is log 100 / log 100 = 1. A time of zero or less has
// no logarithm and gives 0.
double slope(double from, double to, double sizeFrom, double sizeTo)
{
    return from > 0 && to > 0 ? std::log(to / from) / std::log(sizeTo / sizeFrom) : 0;
}

void printAxis(const char *title, const char *unit, const int sizes[3], const Costs costs[3])
{
    std::printf("\n%s\n", title);
    std::printf("%-40s %27s %27s %7s %7s %6s\n", "operation", "CPU ms", "wall ms", "growth", "growth", "slope");
    std::printf("%-40s %8d %8d %9d %8d %8d %9d %7s %7s %6s\n", unit, sizes[0], sizes[1], sizes[2], sizes[0], sizes[1],
                sizes[2], "1st-2nd", "2nd-3rd", "");
    for (const char *op : kOperations) {
        // at() throws for an absent key, so each Costs must hold every name in kOperations. Growth
        // and slope come from CPU time only, and the slope spans the first and third sizes,
        // passing over the middle one.
        const Cost &a = costs[0].at(op), &b = costs[1].at(op), &c = costs[2].at(op);
        std::printf("%-40s %8.2f %8.2f %9.2f %8.2f %8.2f %9.2f %7.2f %7.2f %6.2f\n", op, a.cpuMs, b.cpuMs, c.cpuMs, a.wallMs,
                    b.wallMs, c.wallMs, b.cpuMs / a.cpuMs, c.cpuMs / b.cpuMs, slope(a.cpuMs, c.cpuMs, sizes[0], sizes[2]));
    }
}

} // namespace

void scalingTable(const QDir &dir)
{
    const int days[3] = {500, 5000, 20000};
    const int lots[3] = {50, 500, 5000};
    Costs byDay[3];
    Costs byLot[3];
    for (int i = 0; i < 3; ++i) {
        byDay[i] = measureDay(dir, days[i], 500);
        std::fprintf(stderr, "day of %d measured\n", days[i]);
    }
    // The middle lot size is the same measurement as the middle day size, 5,000 registrations in
    // lots of 500, so five days are generated instead of six. The loop filling byDay has to come
    // first.
    byLot[1] = byDay[1];
    byLot[0] = measureDay(dir, 5000, lots[0]);
    byLot[2] = measureDay(dir, 5000, lots[2]);

    printAxis("Scaling by the day's size: the same 500-registration lot (best of 3, no latency; slope over 500-20,000)",
              "registrations of the day", days, byDay);
    printAxis("Scaling by the lot's size on a 5,000-registration day (slope over 50-5,000)", "registrations of the lot", lots,
              byLot);

    std::printf("\nTargets (CPU time)\n");
    const auto target = [](const QString &what, double value, double limit, const char *unit) {
        std::printf("%-78s %9.2f %-3s (limit %g) %s\n", qPrintable(what), value, unit, limit, value <= limit ? "holds" : "MISSED");
    };
    // These five names are plain ASCII, as QLatin1String needs; the loops below use fromUtf8 for
    // the accented one. From 10 ms on the small day, 12 ms on the large one gives 1.2 and holds,
    // 14 ms gives 1.4 and misses.
    for (int i : {0, 4, 2, 3, 8}) {
        const char *op = kOperations[i];
        target(QStringLiteral("%1: 20,000-registration day / 500-registration day").arg(QLatin1String(op)),
               byDay[2].at(op).cpuMs / byDay[0].at(op).cpuMs, 1.3, "x");
    }
    // Ten times the rows may cost up to twelve times the CPU time: linear growth with a fifth to
    // spare.
    target(QStringLiteral("lot detail: opening, 5,000-registration lot / 500-registration lot"),
           byLot[2].at(kOperations[0]).cpuMs / byLot[1].at(kOperations[0]).cpuMs, 12, "x");
    for (int i : {5, 6, 7})
        target(QStringLiteral("%1 at 5,000 rows").arg(QString::fromUtf8(kOperations[i])), byLot[2].at(kOperations[i]).cpuMs, 20,
               "ms");
    for (int i = 0; i < 8; ++i)
        target(QStringLiteral("%1 on the 20,000-registration day").arg(QString::fromUtf8(kOperations[i])),
               byDay[2].at(kOperations[i]).cpuMs, 100, "ms");
}

} // namespace operations
