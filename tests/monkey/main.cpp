// The keyboard monkey's program. Without arguments it runs sessions of
// seeded random operator input on the loaded module for MONKEY_SECONDS (or
// --seconds), each session in a process of its own on a copy of a fresh
// sample database; on the first finding (a crash, a sanitizer report, a
// check that failed) it cuts the session's steps down to the fewest that
// still fail the same way, writes them to a file and fails.
//
//   monkey [--seconds S] [--seed N] [--session-seconds S] [--steps N]
//   monkey --replay FILE [--verbose]        the steps of a file, here
//   monkey --replay-steps "Y key F2;Y key Down" [--verbose]
//   monkey --shrink FILE                    cuts a failing file down
#include "monkey.h"

#include "hostdb/engine/database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Starts monkey sessions as child processes of this same program, sorts each child's end into an
// Outcome, and turns the first failure into a short steps file. main serves as such a child,
// replays steps in its own process, cuts a given file down or loops over seeds, depending on its
// arguments. The kind string is the identity of a failure: shrinking, reporting and the ignore
// list all compare it. A failing session goes through report, which replays it, cuts it down,
// replays the result and writes it out. program, workDir and templateDb must be set before the
// first runChild, which puts them into the child's command line.
struct Outcome {
    QString kind;   // empty: clean
    QString detail;
    int step = 0;   // the failing step (findings); 0: the last one run
    int steps = 0;  // steps run (clean runs)
    QString errors; // the sanitizer's report, where there is one
};

// This executable's own path, taken in main; runChild starts it again with --child.
QString program;
// The temporary folder shared with the children. It holds the sample database, the step logs and
// the candidate file, and goes when main returns.
QString workDir;
// Made once per run; a session works on its own copy, so that each one starts from the same data.
QString templateDb;
bool verbose = false;

// Sorts the child's end in a fixed order: time-out, printed finding, finding exit code, clean
// exit, and whatever is left as a crash. The order matters, since the last part takes for granted
// that the earlier cases are ruled out.
Outcome runChild(const QStringList &arguments, int timeoutSeconds)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(QStringList{QStringLiteral("--child"), QStringLiteral("--database"), templateDb, QStringLiteral("--work"), workDir} +
                   arguments);
    p.start();
    Outcome o;
    // waitForFinished counts in milliseconds: a limit of 220 seconds becomes 220000.
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        p.kill();
        // kill() returns before the process is gone; the wait without a limit makes sure that it
        // has ended before p is destroyed.
        p.waitForFinished(-1);
        o.kind = QStringLiteral("hang");
        o.detail = QStringLiteral("no answer within %1 s").arg(timeoutSeconds);
        return o;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // These patterns must match what Session::finding and Session::run print. MultilineOption lets
    // ^ and $ match at each line, so other output around them does no harm. "MONKEY-FINDING
    // anomaly-lost 42: text" gives kind "anomaly-lost", step 42 and detail "text".
    static const QRegularExpression found(QStringLiteral("^MONKEY-FINDING (\\S+) (\\d+): (.*)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression count(QStringLiteral("^MONKEY-STEPS (\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression shown(QStringLiteral("^MONKEY-SHOWN (.*)$"), QRegularExpression::MultilineOption);
    if (const auto m = found.match(out); m.hasMatch()) {
        o.kind = m.captured(1);
        o.step = m.captured(2).toInt();
        o.detail = m.captured(3);
        if (const auto s = shown.match(out); s.hasMatch())
            o.detail += QStringLiteral("\n  messages shown last: ") + s.captured(1);
        return o;
    }
    // The exit code alone says finding, with no line to read: the first output line serves as
    // detail, and step stays 0, so report keeps all the steps.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == monkey::kFindingExit) {
        o.kind = QStringLiteral("finding");
        o.detail = out.trimmed().split(QLatin1Char('\n')).value(0);
        return o;
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
        if (const auto m = count.match(out); m.hasMatch())
            o.steps = m.captured(1).toInt();
        return o;
    }
    // A crash or a sanitizer's report: the process ended on its own. The
    // kind names the report, so that cutting down keeps to the same one.
    const QStringList lines = err.split(QLatin1Char('\n'));
    // The name ends at the first character that is no word character or hyphen: "ERROR:
    // AddressSanitizer: heap-use-after-free on ..." becomes the kind
    // "crash-asan-heap-use-after-free".
    static const QRegularExpression asan(QStringLiteral("ERROR: AddressSanitizer: ([\\w-]+)"));
    QString signature = QStringLiteral("exit");
    int first = -1;
    // The first line recognised decides the signature and ends the loop; reports further down
    // don't change it.
    for (int i = 0; i < lines.size() && first < 0; ++i) {
        const QString &l = lines[i];
        if (const auto m = asan.match(l); m.hasMatch())
            signature = QStringLiteral("asan-") + m.captured(1);
        else if (l.contains(QLatin1String("runtime error")))
            signature = QStringLiteral("ubsan");
        else if (l.contains(QLatin1String("ERROR: LeakSanitizer: detected memory leaks")))
            signature = QStringLiteral("leak");
        else if (l.contains(QLatin1String("LeakSanitizer has encountered a fatal error")) || l.startsWith(QLatin1String("Tracer caught signal")))
            signature = QStringLiteral("lsan-fatal");
        else if (l.contains(QLatin1String("terminate called")))
            signature = QStringLiteral("terminate");
        else
            continue;
        first = i;
    }
    // Only when no line was recognised. A normal exit with some other code keeps "exit", so a
    // session that returns 2 is reported as "crash-exit".
    if (first < 0 && p.exitStatus() == QProcess::CrashExit)
        signature = QStringLiteral("signal");
    o.kind = QStringLiteral("crash-") + signature;
    o.detail = first >= 0 ? lines[first].trimmed() : QStringLiteral("exit code %1, status %2").arg(p.exitCode()).arg(int(p.exitStatus()));
    // From the recognised line on, at most 40 lines; without one, the last 40, so 100 lines start
    // at index 60. The max keeps the start at 0 for shorter output.
    if (first >= 0)
        o.errors = lines.mid(first, 40).join(QLatin1Char('\n'));
    else
        o.errors = lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(QLatin1Char('\n'));
    return o;
}

// The header goes out as it is, so it must bring its own "#" and line breaks for Step::parse to
// skip it. False means that the file could not be opened.
bool writeSteps(const QString &path, const QList<monkey::Step> &steps, const QString &header)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(header.toUtf8());
    for (const monkey::Step &s : steps)
        f.write((s.line() + QLatin1Char('\n')).toUtf8());
    return true;
}

Outcome replayChild(const QList<monkey::Step> &steps)
{
    // One file name is enough, because the replays run one after the other and each overwrites the
    // last candidate.
    const QString file = QDir(workDir).filePath(QStringLiteral("candidate.steps"));
    writeSteps(file, steps, {});
    // The limit grows with the list: 50 steps get 120 + 100 = 220 seconds, 600 steps get 1320.
    return runChild({QStringLiteral("--replay"), file}, 120 + 2 * int(steps.size()));
}

// Delta debugging: drops parts of the steps while the run still fails the
// same way, in ever smaller parts, down to single steps.
QList<monkey::Step> shrink(QList<monkey::Step> steps, const QString &kind, double seconds, int *runs)
{
    // The time is checked between replays only, so a replay already begun runs to its end even
    // when the time is up.
    QElapsedTimer clock;
    clock.start();
    auto stillFails = [&](const QList<monkey::Step> &candidate) {
        ++*runs;
        const Outcome o = replayChild(candidate);
        if (verbose)
            std::fprintf(stderr, "shrink: %lld steps -> %s\n", qlonglong(candidate.size()), o.kind.isEmpty() ? "clean" : qPrintable(o.kind));
        // Only the kind is compared. Step number and detail may differ, since both shift when
        // steps are dropped.
        return o.kind == kind;
    };
    int parts = 2;
    while (steps.size() >= 2 && clock.elapsed() < seconds * 1000) {
        const int size = int(steps.size());
        // Rounded up, so that the chunks cover the whole list: 10 steps in 4 parts give chunks of
        // 3, starting at 0, 3, 6 and 9, the last with a single step.
        const int chunk = (size + parts - 1) / parts;
        bool cut = false;
        for (int start = 0; start < size && clock.elapsed() < seconds * 1000; start += chunk) {
            QList<monkey::Step> rest = steps.mid(0, start) + steps.mid(start + chunk);
            // An empty candidate is not tried, so at least one step is left over.
            if (!rest.isEmpty() && stillFails(rest)) {
                steps = rest;
                // One part fewer keeps the chunk size about the same: 12 steps in 4 parts of 3
                // become 9 steps in 3 parts of 3. The scan then starts again from the front of the
                // shorter list.
                parts = std::max(parts - 1, 2);
                cut = true;
                break;
            }
        }
        if (!cut) {
            // With as many parts as steps, each step was tried alone and none could go: the list
            // can't get shorter this way.
            if (parts >= size)
                break;
            // Capped at the number of steps: 5 steps in 4 parts go on with 5 parts, not 8.
            parts = std::min(parts * 2, size);
        }
    }
    return steps;
}

QString outputDir()
{
    const QString dir = qEnvironmentVariable("MONKEY_OUT");
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

// Reports a failing session: replayed, cut down, written to a file.
int report(const Outcome &first, quint64 seed, QList<monkey::Step> steps, double shrinkSeconds)
{
    // Steps count from 1, so failing at step 12 keeps the first 12, the failing one included. A
    // crash or hang has step 0 and keeps the whole list.
    if (first.step > 0 && first.step < steps.size())
        steps = steps.mid(0, first.step);
    std::printf("monkey: seed %llu: %s at step %d of %lld: %s\n", static_cast<unsigned long long>(seed), qPrintable(first.kind),
                first.step > 0 ? first.step : int(steps.size()), qlonglong(steps.size()), qPrintable(first.detail));
    if (!first.errors.isEmpty())
        std::printf("%s\n", qPrintable(first.errors));
    // Cutting down can take minutes; the flush shows the first report before that, also when
    // stdout is a pipe.
    std::fflush(stdout);
    int runs = 0;
    QList<monkey::Step> shortest = steps;
    // The steps must fail the same way on a replay first. If they don't, no candidate's result
    // would mean anything, and the list is written whole.
    const Outcome again = replayChild(steps);
    ++runs;
    if (again.kind != first.kind) {
        std::printf("monkey: the replay of the %lld steps ended %s: kept as they are\n", qlonglong(steps.size()),
                    again.kind.isEmpty() ? "clean" : qPrintable(again.kind));
    } else {
        shortest = shrink(steps, first.kind, shrinkSeconds, &runs);
    }
    // One more run, not counted in runs, so that the detail printed and saved belongs to the steps
    // kept and not to the longer session.
    const Outcome last = replayChild(shortest);
    const QString file = QDir(outputDir()).filePath(QStringLiteral("monkey-%1.steps").arg(seed));
    // Each line break in the detail gets a "# " after it, or its further lines would be read as
    // steps. Both strings go into one arg() call, so a "%3" inside the kind is not filled in.
    writeSteps(file, shortest,
               QStringLiteral("# keyboard monkey, seed %1: %2\n# %3\n").arg(seed).arg(first.kind, QString(last.detail).replace(QLatin1Char('\n'), QStringLiteral("\n# "))));
    std::printf("monkey: %lld steps still fail (%s; %d replays); they are in %s:\n", qlonglong(shortest.size()),
                qPrintable(last.kind.isEmpty() ? QStringLiteral("clean now?") : last.kind), runs, qPrintable(file));
    for (const monkey::Step &s : shortest)
        std::printf("  %s\n", qPrintable(s.line()));
    std::printf("monkey: %s\n", qPrintable(last.detail));
    if (!last.errors.isEmpty())
        std::printf("%s\n", qPrintable(last.errors));
    std::printf("monkey: replay with: %s --replay %s [--verbose]\n", qPrintable(program), qPrintable(file));
    std::fflush(stdout);
    return 1;
}

void makeTemplate()
{
    hostdb::InitOptions init;
    // Today's date, because Session::showDay types the current date into the browser to find this
    // sample day.
    init.date = QDate::currentDate();
    init.force = true;
    hostdb::createDatabase(templateDb, init);
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before QApplication is built, which reads them to choose and load
    // the platform plugin. A value the caller has set stays.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_PLUGIN_PATH"))
        qputenv("QT_PLUGIN_PATH", MONKEY_PLUGIN_ROOT);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({QCommandLineOption(QStringLiteral("child")),
                       {QStringLiteral("seed"), QStringLiteral("first seed"), QStringLiteral("n")},
                       {QStringLiteral("seconds"), QStringLiteral("whole run"), QStringLiteral("s")},
                       {QStringLiteral("session-seconds"), QStringLiteral("one session"), QStringLiteral("s")},
                       {QStringLiteral("steps"), QStringLiteral("steps of one session"), QStringLiteral("n")},
                       {QStringLiteral("replay"), QStringLiteral("steps file"), QStringLiteral("file")},
                       {QStringLiteral("replay-steps"), QStringLiteral("steps, ';' between"), QStringLiteral("steps")},
                       {QStringLiteral("shrink"), QStringLiteral("steps file to cut down"), QStringLiteral("file")},
                       {QStringLiteral("shrink-seconds"), QStringLiteral("time for cutting down"), QStringLiteral("s")},
                       {QStringLiteral("log"), QStringLiteral("steps log"), QStringLiteral("file")},
                       {QStringLiteral("database"), QStringLiteral("sample database"), QStringLiteral("file")},
                       {QStringLiteral("work"), QStringLiteral("work folder"), QStringLiteral("dir")},
                       QCommandLineOption(QStringLiteral("verbose"))});
    parser.process(app);
    program = QCoreApplication::applicationFilePath();
    verbose = parser.isSet(QStringLiteral("verbose"));

    monkey::RunOptions options;
    options.library = QStringLiteral(MODULE_LIBRARY_PATH);
    options.verbose = verbose;
    // Read before the --child branch, since replayChild passes both options to its child. The flag
    // is separate from the list, so that an empty file replays nothing instead of starting a
    // random run.
    if (parser.isSet(QStringLiteral("replay"))) {
        options.replay = monkey::readSteps(parser.value(QStringLiteral("replay")));
        options.replaying = true;
    } else if (parser.isSet(QStringLiteral("replay-steps"))) {
        options.replay = monkey::parseSteps(parser.value(QStringLiteral("replay-steps")));
        options.replaying = true;
    }

    // Options not given come out as empty strings or 0. A replaying child gets no time or step
    // limit this way, which does no harm: nextStep checks those for generated runs only.
    if (parser.isSet(QStringLiteral("child"))) {
        options.database = parser.value(QStringLiteral("database"));
        options.workDir = parser.value(QStringLiteral("work"));
        options.seed = parser.value(QStringLiteral("seed")).toULongLong();
        options.seconds = parser.value(QStringLiteral("seconds")).toDouble();
        options.maxSteps = parser.value(QStringLiteral("steps")).toInt();
        options.stepLog = parser.value(QStringLiteral("log"));
        return monkey::runSession(options);
    }

    // Reached by the parent only; a child has returned above and works in the parent's folder.
    QTemporaryDir temp(QDir::temp().filePath(QStringLiteral("monkey-XXXXXX")));
    workDir = temp.path();
    templateDb = QDir(workDir).filePath(QStringLiteral("sample.db"));
    makeTemplate();

    if (options.replaying) {
        // Here, in this process, so that a debugger sees it.
        options.database = templateDb;
        options.workDir = workDir;
        options.seconds = 1e9;
        const int rc = monkey::runSession(options);
        std::printf("monkey: %lld steps replayed, clean\n", qlonglong(options.replay.size()));
        return rc;
    }

    // The option goes before the environment variable, and that before the default; the settings
    // below follow the same order.
    const double shrinkSeconds = parser.isSet(QStringLiteral("shrink-seconds")) ? parser.value(QStringLiteral("shrink-seconds")).toDouble()
                                 : qEnvironmentVariableIsSet("MONKEY_SHRINK_SECONDS")
                                     ? qEnvironmentVariable("MONKEY_SHRINK_SECONDS").toDouble()
                                     : 300;
    if (parser.isSet(QStringLiteral("shrink"))) {
        const QList<monkey::Step> steps = monkey::readSteps(parser.value(QStringLiteral("shrink")));
        const Outcome first = replayChild(steps);
        if (first.kind.isEmpty()) {
            std::printf("monkey: the %lld steps run clean\n", qlonglong(steps.size()));
            return 0;
        }
        // No seed is known for a file, so 0 stands in and the result is named monkey-0.steps.
        return report(first, 0, steps, shrinkSeconds);
    }

    const double seconds = parser.isSet(QStringLiteral("seconds")) ? parser.value(QStringLiteral("seconds")).toDouble()
                           : qEnvironmentVariableIsSet("MONKEY_SECONDS") ? qEnvironmentVariable("MONKEY_SECONDS").toDouble()
                                                                          : 90;
    const double sessionSeconds = parser.isSet(QStringLiteral("session-seconds")) ? parser.value(QStringLiteral("session-seconds")).toDouble() : 60;
    const int maxSteps = parser.isSet(QStringLiteral("steps")) ? parser.value(QStringLiteral("steps")).toInt() : 600;
    // Without a seed the clock gives one from 0 to 999999; it is printed with the result, so that
    // the run can be repeated.
    quint64 seed = parser.isSet(QStringLiteral("seed"))          ? parser.value(QStringLiteral("seed")).toULongLong()
                   : qEnvironmentVariableIsSet("MONKEY_SEED") ? qEnvironmentVariable("MONKEY_SEED").toULongLong()
                                                              : quint64(QDateTime::currentMSecsSinceEpoch() % 1000000);
    const quint64 firstSeed = seed;
    // The children inherit the variable and pass over their own findings by it. This list is for
    // kinds that only the parent can name, such as "hang" or "crash-signal".
    const QStringList ignored = qEnvironmentVariable("MONKEY_IGNORE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QElapsedTimer clock;
    clock.start();
    int sessions = 0;
    qint64 steps = 0;
    do {
        const double left = seconds - clock.elapsed() / 1000.0;
        // Never under 5 seconds: with 20 seconds left a 60-second session gets 20, with 2 left it
        // gets 5, so the whole run may end a little late.
        const double session = std::max(5.0, std::min(sessionSeconds, left));
        // The child writes each step here before it runs it, so the log can be replayed after a
        // crash too.
        const QString log = QDir(workDir).filePath(QStringLiteral("steps-%1.txt").arg(seed));
        // The 180 seconds on top leave room for loading, the last step and closing down: a
        // 60-second session may take 240.
        const Outcome o = runChild({QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--seconds"), QString::number(session),
                                    QStringLiteral("--steps"), QString::number(maxSteps), QStringLiteral("--log"), log},
                                   int(session) + 180);
        // The replay runs only for this one kind. If it doesn't end clean, the outcome goes on to
        // the branches below like any other.
        if (o.kind == QLatin1String("crash-lsan-fatal") && replayChild(monkey::readSteps(log)).kind.isEmpty()) {
            // The leak checker's own thread failed at the exit of a clean run; the same steps again ran clean.
            std::printf("monkey: seed %llu: the leak checker failed at exit and not on the replay; passed by\n",
                        static_cast<unsigned long long>(seed));
        } else if (!o.kind.isEmpty() && ignored.contains(o.kind)) {
            std::printf("monkey: seed %llu: %s (ignored): %s\n", static_cast<unsigned long long>(seed), qPrintable(o.kind), qPrintable(o.detail));
        } else if (!o.kind.isEmpty()) {
            return report(o, seed, monkey::readSteps(log), shrinkSeconds);
        }
        ++sessions;
        steps += o.steps;
        if (verbose)
            std::fprintf(stderr, "monkey: seed %llu clean, %d steps\n", static_cast<unsigned long long>(seed), o.steps);
        // Raised after the session, so the last seed run is seed - 1 in the summary.
        ++seed;
    } while (clock.elapsed() < seconds * 1000);
    std::printf("monkey: %d sessions (seeds %llu-%llu), %lld steps in %.0f s, nothing found\n", sessions,
                static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(seed - 1), steps, clock.elapsed() / 1000.0);
    return 0;
}
