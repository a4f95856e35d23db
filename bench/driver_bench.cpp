// Cost of the driver on a large day: the lot detail's registration query for
// every lot of a generated 5,000-registration day, through QSqlQuery, first
// with no latency, then with a modelled network latency per round trip.
// Then a whole day of the 43-column registration table three ways: SQLite's
// C API on the engine's translated text, the engine, and the driver, with
// their ratios. Prints figures only; nothing is asserted.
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
#include <cstdio>
#include <sqlite3.h>

namespace {

// Every column of every registration of the generated day.
const char *kWholeDay = "SELECT * FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = TO_DATE('25/12/2026', 'DD/MM/YYYY') "
                        "ORDER BY ID_REGISTRO_ABATE";

// Best of a few runs, in seconds.
template <typename F> double best(F &&f)
{
    double best = 1e9;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

void wideSelect(hostdb::Session &owner, QSqlDatabase &db)
{
    const QString text = QString::fromLatin1(kWholeDay);
    db.driver()->setProperty("latencyMs", 0);
    // The statement SQLite runs for it, read value by value in its own types.
    const QByteArray sql = owner.d()->parse(text)->translation->sql.toUtf8();
    qint64 rows = 0, columns = 0, checksum = 0;
    const double c = best([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(owner.handle(), sql.constData(), int(sql.size()), &st, nullptr);
        rows = 0;
        columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, i); break;
                case SQLITE_FLOAT: checksum += qint64(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT:
                case SQLITE_BLOB:
                    checksum += sqlite3_column_text(st, i) ? sqlite3_column_bytes(st, i) : 0;
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
    });
    qint64 engineRows = 0;
    const double e = best([&] { engineRows = qint64(owner.execute(text).rows.size()); });
    qint64 driverRows = 0;
    const double d = best([&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(text);
        const int n = q.record().count();
        driverRows = 0;
        while (q.next()) {
            ++driverRows;
            for (int i = 0; i < n; ++i)
                checksum += q.value(i).isNull() ? 0 : 1;
        }
    });
    std::printf("whole day, %lld rows x %lld columns: SQLite C API %.1f ms, engine %.1f ms (%.2fx), "
                "driver %.1f ms (%.2fx SQLite)%s\n",
                static_cast<long long>(rows), static_cast<long long>(columns), c * 1e3, e * 1e3, e / c, d * 1e3, d / c,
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
            wideSelect(*owner, db);
        } catch (const hostdb::DbError &e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
