// The scripted slaughter day (tests/acceptance) ten times in one process:
// the module loaded, driven through its screens beside the slaughter line,
// unloaded again, each day on a fresh database. Prints per day the
// operations per second, round trips per operation kind, resident memory
// and the file handles and connections left after LibExit.
#include "operatorday.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
long statusKb(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openHandles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int days = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    std::printf("day_soak: %d scripted days of 2,000 registrations in 20 lots, slaughter line writing, faults injected\n", days);
    std::printf("%4s %8s %6s %8s %11s %10s %10s %8s %6s %8s %8s\n", "day", "seconds", "ops", "ops/s", "line writes", "RSS kB", "peak kB",
                "handles", "conns", "widgets", "problems");
    const int handlesBefore = openHandles();
    long firstRss = 0;
    long lastRss = 0;
    QMap<QString, qint64> trips;
    QMap<QString, int> ops;
    bool clean = true;
    for (int d = 1; d <= days; ++d) {
        QTemporaryDir dir;
        acceptance::DayOptions options;
        options.library = QStringLiteral(MODULE_LIBRARY_PATH);
        options.workDir = dir.path();
        options.day = QDate::currentDate().addDays(-1);
        const QString path = dir.filePath(QStringLiteral("day.db"));
        acceptance::makeDayDatabase(path, options);
        const acceptance::DayReport report = acceptance::runDay(path, options);
        int count = 0;
        for (auto it = report.operations.cbegin(); it != report.operations.cend(); ++it) {
            count += it.value();
            ops[it.key()] += it.value();
            trips[it.key()] += report.roundTrips.value(it.key());
        }
        QFile::remove(path);
        const long rss = statusKb("VmRSS");
        if (d == 1)
            firstRss = rss;
        lastRss = rss;
        // Widgets still alive once the module is gone: its screens must all have gone with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("%4d %8.1f %6d %8.1f %11d %10ld %10ld %8d %6d %8lld %8lld\n", d, report.seconds, count,
                    report.seconds > 0 ? count / report.seconds : 0.0, report.lineWrites, rss, statusKb("VmHWM"),
                    openHandles() - handlesBefore, report.connectionsLeft, static_cast<long long>(QApplication::allWidgets().size()),
                    static_cast<long long>(report.problems.size()));
        for (const QString &p : report.problems)
            std::printf("     problem: %s\n", qPrintable(p));
        clean = clean && report.problems.isEmpty() && report.unloaded;
        if (!report.unloaded)
            std::printf("     the module stayed loaded after LibExit\n");
        std::fflush(stdout);
    }
    std::printf("\nround trips per operation (all days):\n");
    for (auto it = ops.cbegin(); it != ops.cend(); ++it)
        std::printf("  %-50s %5d ops  %7.1f round trips each\n", qPrintable(it.key()), it.value(), double(trips.value(it.key())) / it.value());
    std::printf("\nresident memory after day 1: %ld kB, after day %d: %ld kB (%+ld kB, %+.1f kB per day)\n", firstRss, days, lastRss,
                lastRss - firstRss, days > 1 ? double(lastRss - firstRss) / (days - 1) : 0.0);
    std::printf("handles left open after the last LibExit: %d; Qt SQL connections: %lld\n", openHandles() - handlesBefore,
                static_cast<long long>(QSqlDatabase::connectionNames().size()));
    return clean ? 0 : 1;
}
