// The lookup dialog over a generated list of 1,000 to 100,000 rows, read a
// page at a time: round trips until the first page shows, rows held and the
// process's memory then, and the round trips of a narrowing search. Run it
// from a release build. Prints figures only; nothing is asserted.
#include "benchsession.h"

#include "forms/base/dialogs.h"
#include "forms/base/modal.h"
#include "forms/base/pesquisaglobal_vp.h"

#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Answers message boxes with OK and writes their text to stderr, so nothing waits for a user on
// the offscreen platform. The other calls that carry a message go through MessageDlg.
class BenchDialogs : public Dialogs {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return TModalResult::OK;
    }
    TModalResult OsMessageBox(const QString &text, const QString &, TMessageBoxIcon, TMsgDlgButtons) override
    {
        return MessageDlg(text, TMsgDlgType::Error, TMsgDlgButtons::OK);
    }
    void ShowException(const QString &message) override { MessageDlg(message, TMsgDlgType::Error, TMsgDlgButtons::OK); }
    void Beep() override {}
    void PlaySound(const QString &) override {}
};

// The driver counts on from its last resetCounters, so run takes the first page's figure as it
// stands and the search's as a difference.
qlonglong roundTrips(QSqlDatabase db)
{
    return db.driver()->property("roundTrips").toLongLong();
}

// Resident memory of the process in KiB (Linux), 0 elsewhere.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field is the resident size in pages, taken here as 4 KiB each: 2,500 pages give
    // 10,000 KiB.
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

bool run(int rows, int page)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    try {
        hostdb::createDatabase(path, {});
        auto owner = hostdb::Session::open(path);
        owner->execute(QStringLiteral("CREATE TABLE VORPA.TESTE_LISTA (CODIGO NUMBER(8) PRIMARY KEY, NOME VARCHAR2(40))"));
        // The cross join only supplies rows for ROWNUM to number. It yields the cube of the
        // table's row count, so a list of 100,000 needs at least 47 registrations there (47 × 47 ×
        // 47 = 103,823).
        owner->execute(QStringLiteral("INSERT INTO VORPA.TESTE_LISTA SELECT ROWNUM, 'ITEM ' || LPAD(ROWNUM, 6, '0') "
                                      "FROM VORPA_PEC.REGISTRO_ABATE A, VORPA_PEC.REGISTRO_ABATE B, VORPA_PEC.REGISTRO_ABATE C "
                                      "WHERE ROWNUM <= %1")
                           .arg(rows));
        owner->execute(QStringLiteral("COMMIT"));
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }

    TGlobal_Library lib;
    bench::useStandIn(lib, QDir(dir.path()), path);
    lib.OpenDBXConnection();
    QSqlDatabase db = lib.DBXConnection();

    const QString sql = QStringLiteral("SELECT CODIGO \"Código\", NOME \"Nome\" FROM VORPA.TESTE_LISTA");
    TF_PesquisaGlobal_vp dialog;
    qlonglong toFirstPage = 0, search = 0, searchStatements = 0, fetched = 0;
    int held = 0, found = 0;
    long memory = 0, memoryBefore = 0;
    double openMs = 0, searchMs = 0;
    QElapsedTimer timer;
    // Open runs this handler in place of a user, so the figures are taken while the dialog is up
    // and printed after Open returns. The opening's counters are read first, before the search
    // adds to them.
    setModalHandler([&](QDialog *) {
        toFirstPage = roundTrips(db);
        openMs = timer.nsecsElapsed() / 1e6;
        fetched = db.driver()->property("rowsFetched").toLongLong();
        held = dialog.cdsPesquisa.RowCount();
        memory = residentKiB() - memoryBefore;
        dialog.ComboBox1->setCurrentIndex(1);
        dialog.ComboBox2->setCurrentIndex(int(TOperador::Finalizado));
        // Padded to six digits like the generated names: for 1,000 rows the word is 000500, which
        // occurs in ITEM 000500 alone.
        dialog.Word_Search->setText(QStringLiteral("%1").arg(rows / 2, 6, 10, QLatin1Char('0')));
        const qlonglong before = roundTrips(db);
        const qlonglong statementsBefore = db.driver()->property("statementsExecuted").toLongLong();
        timer.restart();
        dialog.B_LocalizaClick();
        searchMs = timer.nsecsElapsed() / 1e6;
        search = roundTrips(db) - before;
        searchStatements = db.driver()->property("statementsExecuted").toLongLong() - statementsBefore;
        found = dialog.cdsPesquisa.RowCount();
        return int(QDialog::Rejected);
    });
    // Reset once the connection is open, so that connecting does not count towards the first
    // page's round trips.
    QMetaObject::invokeMethod(db.driver(), "resetCounters");
    memoryBefore = residentKiB();
    timer.start();
    dialog.Open(sql, 1, 2, 3, pgStyle::pgWordSearch, page);
    // The handler refers to this run's dialog and local variables, so it is removed before they go
    // out of scope.
    setModalHandler({});
    std::printf("%8d rows, page %3d: first page after %lld round trips (%.1f ms), %lld rows fetched, %d held, "
                "%+ld KiB resident; narrowing search %lld statement(s), %lld round trips (%.1f ms), %d found\n",
                rows, page, toFirstPage, openMs, fetched, held, memory, searchStatements, search, searchMs, found);
    lib.CloseDBXConnection();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));
    BenchDialogs dialogs;
    setDialogs(&dialogs);
    for (const int rows : {1000, 10000, 100000})
        if (!run(rows, 50))
            return 1;
    // The largest list again with a smaller page, to set against its 50-row figures.
    run(100000, 20);
    // dialogs is local to main, so its registration is cleared before it is destroyed.
    setDialogs(nullptr);
    return 0;
}
