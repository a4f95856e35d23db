// Round trips of the lot browser on a large day: its first show, and the
// reload ("Localizar") of a day whose whole slaughter sequence was
// reorganized, at 5,000 and 20,000 registrations. The time of the reload is
// printed as measured and with a modelled 20 ms per round trip.
// Prints figures only; nothing is asserted.
#include "benchsession.h"

#include "forms/base/dialogs.h"
#include "forms/base/modal.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/vpfiltro.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The handle is passed by value, but copies of a QSqlDatabase share one connection, so this reads
// the live driver's counter. A driver without the property would give 0, not an error.
qlonglong roundTrips(QSqlDatabase db)
{
    return db.driver()->property("roundTrips").toLongLong();
}

// Called by name through the meta-object system, so the bench needs no header of the driver.
void resetCounters(QSqlDatabase db)
{
    QMetaObject::invokeMethod(db.driver(), "resetCounters");
}

// Builds a new database of the given size in a temporary folder and prints the figures for it.
// False means that an exception ended the set-up or the measuring; messages from the module are
// printed but do not fail the run.
bool run(int animals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 15);
    try {
        hostdb::InitOptions init;
        init.date = day.addDays(-10);
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day;
        // Integer division: 5,000 animals give 12 lots and 20,000 give 50. The floor of 12 holds
        // for anything below 5,200.
        options.lots = std::max(12, animals / 400);
        options.animals = animals;
        hostdb::generateDay(*owner, options);
        // Each lot's animals slaughtered in reverse: the reorganization renumbers the whole day.
        hostdb::Binds binds;
        binds.named.insert(QStringLiteral("D"), QDateTime(day, QTime(0, 0)));
        // Numbers 1, 2, 3 become 999999, 999998, 999997: the order turns round and no two animals
        // end up sharing a number they did not share before.
        owner->execute(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 1000000 - SEQUENCIA_ABATE "
                                      "WHERE DATA_ABATE = :D"),
                       binds);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    TGlobal_Library lib;
    bench::useStandIn(lib, QDir(dir.path()), path);
    bench::BenchDialogs answers;
    // Both handlers are kept and put back at the end, because answers lives on this function's
    // stack.
    Dialogs *previousDialogs = setDialogs(&answers);
    const TModalHandler previousModal = setModalHandler([](QDialog *) { return 0; });
    bool ok = true;
    try {
        lib.OpenDBXConnection();
        QSqlDatabase db = lib.DBXConnection();
        // No modelled delay during the first show, the reorganization and the first timed reload.
        db.driver()->setProperty("latencyMs", 0);
        {
            // The inner block destroys the browser and the history query before the connection is
            // closed.
            TF_ManutencaoBrincos browser;
            resetCounters(db);
            browser.ShowModal();
            std::printf("%6d registrations: first show %lld round trips\n", animals, roundTrips(db));
            browser.cxDateEditDataAbate->SetDate(day);
            browser.B_LocalizaClick();
            browser.b_ReorganizarClick();
            QSqlQuery history(db);
            history.prepare(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H, VORPA_PEC.REGISTRO_ABATE R "
                                           "WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.REORGANIZAR_SEQUENCIA = 1 "
                                           "AND R.DATA_ABATE = :D"));
            history.bindValue(QStringLiteral(":D"), QDateTime(day, QTime(0, 0)));
            history.exec();
            // A count always returns a row, so -1 in the printout means that the query itself
            // failed.
            const qlonglong renumbered = history.next() ? history.value(0).toLongLong() : -1;
            history.finish();

            // Reset after the history query, so that the trips printed belong to the reload alone.
            resetCounters(db);
            QElapsedTimer t;
            t.start();
            browser.B_LocalizaClick();
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            const qlonglong trips = roundTrips(db);
            // The same reload again, now slowed: 50 round trips, for example, would add about one
            // second. Only its time is used; the trips printed come from the first reload.
            db.driver()->setProperty("latencyMs", 20);
            resetCounters(db);
            t.restart();
            browser.B_LocalizaClick();
            const double slow = double(t.nsecsElapsed()) / 1e9;
            db.driver()->setProperty("latencyMs", 0);
            std::printf("        reorganized (%lld renumbered), undo %s: reload %lld round trips, %.3f s; "
                        "at 20 ms per round trip %.3f s\n",
                        renumbered, browser.b_DesfazerReorganizacao->isEnabled() ? "enabled" : "disabled", trips,
                        seconds, slow);
        }
        lib.CloseDBXConnection();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        ok = false;
    }
    // Reached after an exception too, so the messages gathered up to then are still printed.
    for (const QString &m : answers.messages)
        std::printf("        message: %s\n", m.toUtf8().constData());
    setModalHandler(previousModal);
    setDialogs(previousDialogs);
    // lib is local as well; the global pointer must not outlive it.
    Global_Library = nullptr;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QApplication is constructed, which picks the platform then. A value set
    // from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    // The first size that fails ends the bench with exit code 1, and a larger one is not tried.
    for (int animals : {5000, 20000})
        if (!run(animals))
            return 1;
    return 0;
}
