// Cost of the driver on a large day: the lot detail's registration query for
// every lot of a generated 5,000-registration day, through QSqlQuery, first
// with no latency, then with a modelled network latency per round trip.
// Then the 43-column registration table, a whole day of it and all of it,
// three ways: SQLite's C API on SQLite's own text, the engine, and the
// driver, in CPU time over alternating pairs. Prints figures only; nothing
// is asserted.
#include "forms/eartags/lotdetail/statements.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"
#include "hostdb/engine/sessionprivate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <sqlite3.h>
#include <vector>

namespace {

// Every column of every registration of the generated day, and of the whole table.
const char *kWholeDay = "SELECT * FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = TO_DATE('25/12/2026', 'DD/MM/YYYY') "
                        "ORDER BY ID_REGISTRO_ABATE";
const char *kWholeTable = "SELECT * FROM VORPA_PEC.REGISTRO_ABATE";
// The same as SQLite's own SQL would ask for them (dates are stored as ISO text).
const char *kWholeDaySqlite = "SELECT * FROM \"VORPA_PEC.REGISTRO_ABATE\" WHERE DATA_ABATE = '2026-12-25 00:00:00' "
                              "ORDER BY ID_REGISTRO_ABATE";
const char *kWholeTableSqlite = "SELECT * FROM \"VORPA_PEC.REGISTRO_ABATE\"";

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <typename F> double cpuOf(F &&f)
{
    const double start = threadCpuSeconds();
    f();
    return threadCpuSeconds() - start;
}

// Reads every value in SQLite's own types, as a program on its C API would.
qint64 sqliteRead(sqlite3 *db, const char *sql, qint64 &columns, qint64 &checksum)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    qint64 rows = 0;
    columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: checksum += qint64(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const unsigned char *text = sqlite3_column_text(st, i);
                checksum += text ? sqlite3_column_bytes(st, i) + text[0] : 0;
                break;
            }
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// Every value read through QSqlQuery as the module reads them.
qint64 driverRead(QSqlDatabase &db, const QString &text, qint64 &checksum)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(text);
    const int n = q.record().count();
    qint64 rows = 0;
    while (q.next()) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            checksum += v.isNull() ? 0 : 1;
        }
    }
    return rows;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// SQLite's C API and the driver take turns, pair after pair, in the thread's
// CPU time: whatever else the machine does weighs on both sides alike.
void wideSelect(hostdb::Session &owner, QSqlDatabase &db, const char *what, const char *text, const char *sqliteText)
{
    db.driver()->setProperty("latencyMs", 0);
    constexpr int kPairs = 15;
    qint64 rows = 0, columns = 0, checksum = 0, driverRows = 0, engineRows = 0;
    std::vector<double> c, d, e, ratios;
    for (int i = 0; i < kPairs; ++i) {
        c.push_back(cpuOf([&] { rows = sqliteRead(owner.handle(), sqliteText, columns, checksum); }));
        d.push_back(cpuOf([&] { driverRows = driverRead(db, QString::fromLatin1(text), checksum); }));
        e.push_back(cpuOf([&] { engineRows = qint64(owner.execute(QString::fromLatin1(text)).rows.size()); }));
        ratios.push_back(d.back() / c.back());
    }
    std::printf("%s, %lld rows x %lld columns (CPU, %d alternating pairs): SQLite C API %.1f ms, engine %.1f ms (%.2fx), "
                "driver %.1f ms; driver / SQLite: median of the pairs %.2fx, totals %.2fx%s\n",
                what, static_cast<long long>(rows), static_cast<long long>(columns), kPairs, median(c) * 1e3, median(e) * 1e3,
                median(e) / median(c), median(d) * 1e3, median(ratios),
                std::accumulate(d.begin(), d.end(), 0.0) / std::accumulate(c.begin(), c.end(), 0.0),
                engineRows == rows && driverRows == rows ? "" : " ROW COUNTS DIFFER");
    if (checksum == 42)
        std::printf("\n"); // keeps the reads from being optimised away
}

void run(QSqlDatabase &db, const QList<QVariant> &lots, int latencyMs)
{
    db.driver()->setProperty("latencyMs", latencyMs);
    QMetaObject::invokeMethod(db.driver(), "resetCounters");
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    QSqlQuery q(db);
    q.prepare(QString::fromUtf8(lotdetail::Q_Brincos));
    for (const QVariant &lot : lots) {
        q.bindValue(QStringLiteral(":ID_LOTE_ABATE"), lot.toDouble());
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return;
        }
        while (q.next())
            ++rows;
    }
    const double s = double(timer.nsecsElapsed()) / 1e9;
    std::printf("latency %3d ms: %lld lots, %lld rows in %.3f s; %lld statements, %lld round trips\n", latencyMs,
                static_cast<long long>(lots.size()), static_cast<long long>(rows), s,
                db.driver()->property("statementsExecuted").toLongLong(), db.driver()->property("roundTrips").toLongLong());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 15);
    try {
        hostdb::InitOptions init;
        init.date = day;
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day.addDays(10);
        options.lots = 12;
        options.animals = 5000;
        hostdb::generateDay(*owner, options);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), QStringLiteral("bench"));
        db.setDatabaseName(path);
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
        QList<QVariant> lots;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT ID_LOTE_ABATE FROM VORPA_PEC.LOTE_ABATE WHERE DATA = :D ORDER BY SEQUENCIA"));
        q.bindValue(QStringLiteral(":D"), day.addDays(10));
        q.exec();
        while (q.next())
            lots << q.value(0);
        run(db, lots, 0);
        run(db, lots, 0);
        run(db, lots, 2);
        try {
            auto owner = hostdb::Session::open(path);
            wideSelect(*owner, db, "whole day", kWholeDay, kWholeDaySqlite);
            wideSelect(*owner, db, "whole table", kWholeTable, kWholeTableSqlite);
        } catch (const hostdb::DbError &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
