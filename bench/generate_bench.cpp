// How long the stand-in takes to make a new database with its sample and to
// generate a 5,000-registration slaughter day (lots of at most 500) into it.
// Prints figures only; nothing is asserted.
#include "hostdb/engine/database.h"
#include "hostdb/engine/error.h"
#include "hostdb/engine/session.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const QDate day(2026, 12, 15);
    try {
        QElapsedTimer timer;
        timer.start();
        hostdb::InitOptions init;
        init.date = day;
        hostdb::createDatabase(path, init);
        const double initSeconds = double(timer.nsecsElapsed()) / 1e9;

        auto owner = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day.addDays(10);
        options.lots = 12;
        options.animals = 5000;
        options.company = 1;
        options.seed = 1;
        timer.restart();
        const QStringList lines = hostdb::generateDay(*owner, options);
        const double generateSeconds = double(timer.nsecsElapsed()) / 1e9;

        std::printf("init with the sample content: %.3f s\n", initSeconds);
        std::printf("generate %d registrations in %d lots: %.3f s (%.0f registrations/s)\n", options.animals, options.lots, generateSeconds,
                    options.animals / generateSeconds);
        for (const QString &line : lines)
            std::printf("  %s\n", line.toUtf8().constData());
    } catch (const hostdb::DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
