// Round trips of the lot detail on a 500-registration lot: its opening, a
// row change and a pick-list drop-down, each also timed with a modelled 20 ms
// per round trip. Prints figures only; nothing is asserted.
#include "benchsession.h"

#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Messages are counted, never shown.
class BenchDialogs : public Dialogs {
public:
    // Each question gets OK at once, so a measured step goes on without an operator; the text is
    // kept for run() to print.
    TModalResult MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        messages << text;
        return TModalResult::OK;
    }
    TModalResult OsMessageBox(const QString &text, const QString &, TMessageBoxIcon, TMsgDlgButtons) override
    {
        messages << text;
        return TModalResult::OK;
    }
    void ShowException(const QString &message) override { messages << message; }
    void Beep() override {}
    void PlaySound(const QString &) override {}
    QStringList messages;
};

// Round trips of step, then its time at 20 ms per round trip.
void measure(QSqlDatabase db, const char *what, const std::function<void()> &step)
{
    // step runs twice, first without delay and then with it, so it must be repeatable. The
    // counters start from zero here to leave out earlier work.
    QMetaObject::invokeMethod(db.driver(), "resetCounters");
    QElapsedTimer t;
    t.start();
    step();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // Read before the second run, so the figures belong to the first one alone.
    const qlonglong trips = db.driver()->property("roundTrips").toLongLong();
    const qlonglong statements = db.driver()->property("statementsExecuted").toLongLong();
    const qlonglong rows = db.driver()->property("rowsFetched").toLongLong();
    db.driver()->setProperty("latencyMs", 20);
    t.restart();
    step();
    const double slow = double(t.nsecsElapsed()) / 1e9;
    // Preparation between two measurements runs without the delay.
    db.driver()->setProperty("latencyMs", 0);
    std::printf("  %-20s %4lld round trips (%lld statements, %lld rows), %.3f s; at 20 ms per round trip %.3f s\n",
                what, trips, statements, rows, seconds, slow);
}

bool run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 15);
    try {
        hostdb::InitOptions init;
        // Ten days earlier than the generated day: 5 December 2026 for 15 December.
        init.date = day.addDays(-10);
        hostdb::createDatabase(path, init);
        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day;
        options.lots = 1;
        options.animals = 500;
        hostdb::generateDay(*owner, options);
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Returns before the handlers are replaced, so there is nothing to put back.
        return false;
    }
    TGlobal_Library lib;
    bench::useStandIn(lib, QDir(dir.path()), path);
    BenchDialogs answers;
    Dialogs *previousDialogs = setDialogs(&answers);
    // The handler yields 0 for any dialog without waiting for input.
    const TModalHandler previousModal = setModalHandler([](QDialog *) { return 0; });
    bool ok = true;
    try {
        lib.OpenDBXConnection();
        QSqlDatabase db = lib.DBXConnection();
        db.driver()->setProperty("latencyMs", 0);
        {
            // browser and the details live in this block, so they are destroyed before the
            // connection closes.
            TF_ManutencaoBrincos browser;
            browser.ShowModal();
            browser.cxDateEditDataAbate->SetDate(day);
            browser.B_LocalizaClick();
            // Drops what the browser's own opening reported; the list printed at the end starts
            // here.
            answers.messages.clear();
            measure(db, "opening", [&] {
                // Built inside the step, so both runs open a new detail, and its construction and
                // destruction are timed too.
                TF_ManutencaoBrincosDetalhe detail(browser);
                detail.Show();
            });
            TF_ManutencaoBrincosDetalhe detail(browser);
            detail.Show();
            std::printf("  (lot of %d registrations)\n",
                        int(detail.cds_Brincos.FieldByName(QStringLiteral("TOTAL_ABATIDO")).AsInteger()));
            int row = 0;
            // The first run moves to display row 1, the second to row 2; with a fixed row the
            // second run would stay where it already is.
            measure(db, "row change", [&] { detail.cxGridGTA->FocusDisplayRow(++row); });
            measure(db, "pick-list drop-down", [&] { detail.DTVGtaNUMERO_DIAPropertiesInitPopup(); });
        }
        lib.CloseDBXConnection();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        ok = false;
    }
    for (const QString &m : answers.messages)
        std::printf("  message: %s\n", m.toUtf8().constData());
    setModalHandler(previousModal);
    setDialogs(previousDialogs);
    // lib is local to this function, so the global pointer must not outlive it.
    Global_Library = nullptr;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so the variable has to be set
    // before it. A value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    return run() ? 0 : 1;
}
