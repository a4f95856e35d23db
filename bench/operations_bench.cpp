// Round trips of every screen operation against what its steps require.
//
// For each operation: the statements the screen's steps run for that data
// (counted from the steps, the first rows of a query coming back with its
// statement), the round trips the stand-in counted, their ratio (target: at
// most 1.1), and the time the operation took with a modelled 2 ms per round
// trip. Prints a table; nothing is asserted.
//
// Then the scaling table (operations_scaling.cpp). "--table" prints only the
// first table, "--scaling" only the scaling one.
#include "benchsession.h"
#include "operations.h"

#include "forms/base/dialogs.h"
#include "forms/base/modal.h"


#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins"));

    const QStringList args = app.arguments();
    const bool table = !args.contains(QStringLiteral("--scaling"));
    const bool scaling = !args.contains(QStringLiteral("--table"));
    QTemporaryDir dir;
    bench::BenchDialogs answers;
    Dialogs *previousDialogs = setDialogs(&answers);
    const TModalHandler previousModal = setModalHandler([](QDialog *) { return 0; });
    std::vector<operations::Row> rows;
    int status = 0;
    if (table) try {
        operations::Day day = operations::makeDay(QDir(dir.path()), 5000, 500);
        TGlobal_Library lib;
        bench::useStandIn(lib, QDir(dir.path()), day.path);
        lib.OpenDBXConnection();
        operations::browserRows(lib, day, rows);
        operations::lotDetailRows(lib, day, rows);
        operations::registrationRows(lib, day, rows);
        operations::movesRows(lib, day, rows);
        operations::anomalyRows(lib, day, rows);
        operations::grfRows(lib, day, rows);
        operations::printingRows(lib, day, rows);
        lib.CloseDBXConnection();
        Global_Library = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    if (table) {
        operations::print(rows);
        for (const QString &m : answers.messages)
            std::printf("message: %s\n", m.toUtf8().constData());
    }
    if (scaling && status == 0) {
        answers.messages.clear();
        try {
            operations::scalingTable(QDir(dir.path()));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
        std::printf("%lld messages shown during the scaling runs%s\n", static_cast<long long>(answers.messages.size()),
                    answers.messages.isEmpty() ? "" : ", the first:");
        if (!answers.messages.isEmpty())
            std::printf("  %s\n", answers.messages.first().toUtf8().constData());
    }
    setModalHandler(previousModal);
    setDialogs(previousDialogs);
    return status;
}
