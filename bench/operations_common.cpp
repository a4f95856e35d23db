/*
 * Builds the generated database, brings a browser to one of its lots, and times single operations
 * for the benches' tables. The day must exist before a browser can show it, and a measured row is
 * set against its required count only when printed. The driver's latency and counters belong to
 * the connection, not to an operation, so each measurement sets them itself.
 */
#include "operations.h"

#include "forms/base/dbgrid.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <QElapsedTimer>
#include <cstdio>

namespace operations {

Day makeDay(const QDir &dir, int registrations, int lotSize)
{
    Day day;
    day.path = dir.filePath(QStringLiteral("operations.db"));
    day.date = QDate(2026, 12, 15);
    day.registrations = registrations;
    day.lotSize = lotSize;
    hostdb::InitOptions init;
    init.date = day.date.addDays(-10);
    hostdb::createDatabase(day.path, init);
    auto owner = hostdb::Session::open(day.path);
    hostdb::GenerateOptions options;
    options.date = day.date;
    options.animals = registrations;
    // Whole division: 5000 registrations in lots of 500 give 10 lots, and a remainder adds no lot.
    // lotSize must not be 0.
    options.lots = registrations / lotSize;
    options.maxLotSize = std::max(options.maxLotSize, lotSize);
    hostdb::generateDay(*owner, options);
    return day;
}

void showDay(TF_ManutencaoBrincos &browser, const Day &day, int lotRow)
{
    browser.ShowModal();
    browser.cxDateEditDataAbate->SetDate(day.date);
    browser.B_LocalizaClick();
    browser.cds_brincos->FocusDisplayRow(lotRow);
}

Row measure(QSqlDatabase db, const QString &operation, int required, const std::function<void()> &op)
{
    QSqlDriver *driver = db.driver();
    QMetaObject::invokeMethod(driver, "resetCounters");
    driver->setProperty("latencyMs", kLatencyMs);
    QElapsedTimer t;
    t.start();
    op();
    Row row;
    row.milliseconds = double(t.nsecsElapsed()) / 1e6;
    driver->setProperty("latencyMs", 0);
    row.operation = operation;
    row.required = required;
    row.trips = driver->property("roundTrips").toLongLong();
    return row;
}

void print(const std::vector<Row> &rows)
{
    std::printf("%-62s %9s %11s %6s %12s\n", "operation", "required", "round trips", "ratio",
                "ms at 2 ms/rt");
    for (const Row &r : rows) {
        // A required count of 0 gives ratio 0 and is never flagged. With 19 required, 20 trips
        // give 1.05 and pass, while 21 give 1.105 and are marked.
        const double ratio = r.required > 0 ? double(r.trips) / r.required : 0;
        std::printf("%-62s %9d %11lld %6.2f %12.1f%s\n", r.operation.toUtf8().constData(), r.required, r.trips, ratio,
                    r.milliseconds, ratio > 1.1 ? "  over target" : "");
    }
}

} // namespace operations
