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
#include <cstring>
#include <malloc.h>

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

QStringList handles()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
}

int openHandles()
{
    return int(handles().size());
}

// What the handles opened since `before` point at.
QStringList newHandles(const QStringList &before)
{
    QStringList targets;
    for (const QString &fd : handles())
        if (!before.contains(fd))
            targets << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
    return targets;
}

// Bytes the allocator has handed out and not had back: what grows when
// something is leaked or kept, apart from the allocator's own caching.
long heapInUseKb()
{
    const struct mallinfo2 mi = mallinfo2();
    return long((mi.uordblks + mi.hblkhd) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int days = 10;
    bool line = true;
    bool faults = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-line"))
            line = false;
        else if (!std::strcmp(argv[i], "--no-faults"))
            faults = false;
        else
            days = std::max(1, atoi(argv[i]));
    }

    std::printf("day_soak: %d scripted days of 2,000 registrations in 20 lots, %s, %s\n", days,
                line ? "slaughter line writing" : "no slaughter line", faults ? "faults injected" : "no faults");
    std::printf("%4s %8s %6s %8s %11s %10s %10s %10s %8s %6s %8s %8s\n", "day", "seconds", "ops", "ops/s", "line writes", "heap kB", "RSS kB", "peak kB",
                "handles", "conns", "widgets", "problems");
    const QStringList handlesAtStart = handles();
    const int handlesBefore = int(handlesAtStart.size());
    long firstRss = 0;
    long lastRss = 0;
    long warmRss = 0;
    long firstHeap = 0;
    long lastHeap = 0;
    QMap<QString, qint64> trips;
    QMap<QString, int> ops;
    QMap<QString, qint64> required;
    bool clean = true;
    for (int d = 1; d <= days; ++d) {
        QTemporaryDir dir;
        acceptance::DayOptions options;
        options.library = QStringLiteral(MODULE_LIBRARY_PATH);
        options.workDir = dir.path();
        options.day = QDate::currentDate().addDays(-1);
        options.line = line;
        options.faults = faults;
        const QString path = dir.filePath(QStringLiteral("day.db"));
        acceptance::makeDayDatabase(path, options);
        const acceptance::DayReport report = acceptance::runDay(path, options);
        int count = 0;
        for (auto it = report.operations.cbegin(); it != report.operations.cend(); ++it) {
            count += it.value();
            ops[it.key()] += it.value();
            trips[it.key()] += report.roundTrips.value(it.key());
            required[it.key()] += report.required.value(it.key());
        }
        QFile::remove(path);
        const long rss = statusKb("VmRSS");
        const long heap = heapInUseKb();
        if (d == 1) {
            firstRss = rss;
            firstHeap = heap;
        }
        if (d == 2)
            warmRss = rss;
        lastRss = rss;
        lastHeap = heap;
        // Widgets still alive once the module is gone: its screens must all have gone with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("%4d %8.1f %6d %8.1f %11d %10ld %10ld %10ld %8d %6d %8lld %8lld\n", d, report.seconds, count,
                    report.seconds > 0 ? count / report.seconds : 0.0, report.lineWrites, heap, rss, statusKb("VmHWM"),
                    openHandles() - handlesBefore, report.connectionsLeft, static_cast<long long>(QApplication::allWidgets().size()),
                    static_cast<long long>(report.problems.size()));
        for (const QString &p : report.problems)
            std::printf("     problem: %s\n", qPrintable(p));
        clean = clean && report.problems.isEmpty() && report.unloaded;
        if (!report.unloaded)
            std::printf("     the module stayed loaded after LibExit\n");
        std::fflush(stdout);
    }
    // Against the statements the operation's steps require (target: a ratio of at most 1.1).
    std::printf("\nround trips per operation (all days), against what its steps require:\n");
    std::printf("  %-56s %5s %10s %10s %7s\n", "operation", "ops", "required", "trips", "ratio");
    qint64 allTrips = 0;
    qint64 allRequired = 0;
    for (auto it = ops.cbegin(); it != ops.cend(); ++it) {
        const qint64 t = trips.value(it.key());
        const qint64 r = required.value(it.key());
        if (r == 0) {
            // The operator's own moves: no operation's figure to set them against.
            std::printf("  %-56s %5d %10s %10.1f %7s\n", qPrintable(it.key()), it.value(), "-", double(t) / it.value(), "-");
            continue;
        }
        allTrips += t;
        allRequired += r;
        std::printf("  %-56s %5d %10.1f %10.1f %7.2f\n", qPrintable(it.key()), it.value(), double(r) / it.value(), double(t) / it.value(),
                    double(t) / r);
    }
    std::printf("  %-56s %5s %10lld %10lld %7.2f\n", "every operation with a figure", "", static_cast<long long>(allRequired),
                static_cast<long long>(allTrips), allRequired > 0 ? double(allTrips) / allRequired : 0.0);
    // The heap in use is what a leak would grow; resident memory also keeps
    // what the allocator holds on to, and the first day warms the caches.
    std::printf("\nheap in use after day 1: %ld kB, after day %d: %ld kB (%+ld kB, %+.1f kB per day)\n", firstHeap, days, lastHeap,
                lastHeap - firstHeap, days > 1 ? double(lastHeap - firstHeap) / (days - 1) : 0.0);
    std::printf("resident memory after day 1: %ld kB", firstRss);
    if (days > 2)
        std::printf(", after day 2: %ld kB, after day %d: %ld kB (%+.1f kB per day from day 2)", warmRss, days, lastRss,
                    double(lastRss - warmRss) / (days - 2));
    std::printf("\n");
    std::printf("handles left open after the last LibExit: %d; Qt SQL connections: %lld\n", openHandles() - handlesBefore,
                static_cast<long long>(QSqlDatabase::connectionNames().size()));
    for (const QString &h : newHandles(handlesAtStart))
        std::printf("  %s\n", qPrintable(h));
    return clean ? 0 : 1;
}
