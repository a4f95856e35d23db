// Round trips of every screen operation against what its steps require.
//
// For each operation: the statements the screen's steps run for that data
// (counted from the steps, the first rows of a query coming back with its
// statement), the round trips the stand-in counted, their ratio (target: at
// most 1.1), and the time the operation took with a modelled 2 ms per round
// trip. Prints a table; nothing is asserted.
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

    QTemporaryDir dir;
    bench::BenchDialogs answers;
    Dialogs *previousDialogs = setDialogs(&answers);
    const TModalHandler previousModal = setModalHandler([](QDialog *) { return 0; });
    std::vector<operations::Row> rows;
    int status = 0;
    try {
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
    operations::print(rows);
    for (const QString &m : answers.messages)
        std::printf("message: %s\n", m.toUtf8().constData());
    setModalHandler(previousModal);
    setDialogs(previousDialogs);
    return status;
}
