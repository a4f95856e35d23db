// Cost of the data-set layer on a large day: a client data set over every
// registration of a generated 5,000-registration day (open, locate, refresh),
// and posting and applying changes to 200 of them, reading one row again,
// field access by name, and a plain query read only as far as its first row.
// Prints figures only.
#include "benchsession.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/flags.h"
#include "data/dataset/query.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Reading the clock also restarts it, so each figure covers only the work since the previous call
// or restart.
double seconds(QElapsedTimer &t)
{
    const double s = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 25);
    try {
        hostdb::InitOptions init;
        init.date = QDate(2026, 12, 15);
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day;
        options.lots = 12;
        options.animals = 5000;
        hostdb::generateDay(*owner, options);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    TGlobal_Library lib;
    bench::useStandIn(lib, QDir(dir.path()), path);
    try {
        lib.OpenDBXConnection();
        TQuery query(QStringLiteral("Q_Registros"));
        query.SetSQL(QStringLiteral(
            "SELECT R.* FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L "
            "WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE AND L.DATA = :DATA ORDER BY R.ID_LOTE_ABATE, R.SEQUENCIA_ABATE"));
        query.ParamByName(QStringLiteral("DATA")).SetValue(QDateTime(day, QTime(0, 0)));
        // The key-only update mode below identifies a row by its key fields, so the key is marked
        // in this hook, which has to be in place before the client data set opens the query.
        query.AfterOpen = [](TDataSet &q) { SetFlagKey(q, {QStringLiteral("ID_REGISTRO_ABATE")}); };
        TDataSetProvider provider(&query);
        provider.UpdateMode = TUpdateMode::upWhereKeyOnly;
        ClientDataSet cds(QStringLiteral("cds_Registros"));
        cds.SetProvider(&provider);

        QElapsedTimer t;
        t.start();
        cds.Open();
        std::printf("open: %d rows x %d fields in %.3f s\n", cds.RecordCount(), cds.FieldCount(), seconds(t));
        int found = 0;
        // Rows are taken from the end in steps of 20: with 5,000 rows the indexes run from 4,999
        // down to 1,019. The set needs at least 3,981 rows, or the last index would be negative.
        for (int i = 0; i < 200; ++i)
            found += cds.Locate(QStringLiteral("CRACHA"), cds.RowValue(cds.RowCount() - 1 - i * 20,
                                                                          cds.FieldByName(QStringLiteral("CRACHA")).Index()))
                         ? 1
                         : 0;
        std::printf("200 locates on a text field: %d found in %.3f s\n", found, seconds(t));
        // The searches left the cursor elsewhere; from the first row, steps of 20 put the edits on
        // rows 0, 20 and so on up to 3,980.
        cds.First();
        for (int i = 0; i < 200; ++i) {
            cds.Edit();
            TField &imprimiu = cds.FieldByName(QStringLiteral("IMPRIMIU"));
            // A 1 becomes 0 and everything else becomes 1, so each post carries a real change for
            // ApplyUpdates to write.
            imprimiu.SetAsInteger(imprimiu.AsInteger() == 1 ? 0 : 1);
            cds.Post();
            cds.MoveBy(20);
        }
        std::printf("200 edits posted: %d changes in %.3f s\n", cds.ChangeCount(), seconds(t));
        const int errors = cds.ApplyUpdates(0);
        std::printf("ApplyUpdates: %d errors, %d changes left, %.3f s\n", errors, cds.ChangeCount(), seconds(t));
        cds.Refresh();
        std::printf("refresh (position kept by key): %d rows in %.3f s\n", cds.RecordCount(), seconds(t));

        QSqlDriver *driver = lib.DBXConnection().driver();
        const auto trips = [driver] { return driver->property("roundTrips").toLongLong(); };
        // Moves to a row in the middle before the clock and the round-trip counter are read, which
        // keeps the search out of both figures.
        cds.Locate(QStringLiteral("CRACHA"), cds.RowValue(cds.RowCount() / 2, cds.FieldByName(QStringLiteral("CRACHA")).Index()));
        t.restart();
        qlonglong before = trips();
        for (int i = 0; i < 20; ++i)
            cds.RefreshRecord();
        std::printf("20 RefreshRecord: %.3f s, %lld round trips each\n", seconds(t), (trips() - before) / 20);

        // Each name must be a column of the set, since the pointer FindField returns is
        // dereferenced directly. The factor 5 in the printed count has to follow the length of
        // this list.
        const char *names[] = {"ID_REGISTRO_ABATE", "CRACHA", "NUMERO_BRINCO", "SEQUENCIA_ABATE", "PROCEDENCIA_IMP_SEGUNDA_VIA_B"};
        qint64 sum = 0;
        for (int row = 0; row < cds.RowCount(); ++row)
            for (const char *name : names)
                sum += cds.FindField(QLatin1String(name))->Index() + row;
        std::printf("%d field lookups by name: %.3f s\n", cds.RowCount() * 5, seconds(t));

        TQuery check(QStringLiteral("Q_Check"));
        check.SetSQL(query.SQL());
        check.ParamByName(QStringLiteral("DATA")).SetValue(QDateTime(day, QTime(0, 0)));
        t.restart();
        before = trips();
        check.Open();
        // The emptiness test comes first so that a field is read only when there is a row. Nothing
        // here moves past that row, so the trips are those of opening and reading it.
        const bool any = !check.IsEmpty() && check.Fields(0)->AsInteger() > 0;
        std::printf("a query of %s rows read for its first row: %lld round trips, %.3f s\n", any ? "5,000" : "no",
                    trips() - before, seconds(t));
        // Using the sum keeps the compiler from dropping the lookup loop. Over 5,000 rows the row
        // numbers alone add up to 62,487,500, so the empty line is not printed.
        if (sum == 42)
            std::printf("\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Global_Library = nullptr;
    return 0;
}
