// Print jobs on a real scheduler: cupsd started by the test in a folder of
// its own, a raw queue as the default destination whose device is the
// network printer stand-in, so the bytes each job delivers can be compared
// with what was sent.
#include "labels/fieldlist.h"
#include "labels/printerport.h"

#include "printerstandin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

using labels::EnviaTextoImpressora;
using labels::OutputKind;
using labels::PrinterPort;
using testsupport::PrinterListener;

namespace {

// SetUp skips the test when no executable is at this path, so a machine without cupsd reports
// skips, not failures.
constexpr char kSchedulerProgram[] = "/usr/sbin/cupsd";
// Used only to administer the queue. The tests print to TSPRN or PRN, so their jobs get here
// because this queue is the default destination.
constexpr char kQueue[] = "ETIQUETAS";

// Searches just these two folders, not PATH, and gives an empty string when the program is in
// neither; SetUp checks lpadmin that way.
QString executable(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// A scheduler of the test's own: configuration, spool, logs and socket in a
// temporary folder; stopped when the object goes.
class Scheduler {
public:
    explicit Scheduler(const QString &folder) : dir_(folder) {}
    // Asks the scheduler to end, then kills it if it is still there after 5 s. The second wait
    // lets it be gone before the folder holding its spool and socket is removed.
    ~Scheduler()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }

    // Serves as the Listen address, the -h argument and CUPS_SERVER. CUPS takes a server name that
    // starts with a slash as a local socket, so the folder given to the constructor must be an
    // absolute path.
    QString socket() const { return dir_.filePath(QStringLiteral("cups.sock")); }

    // Empty when it answers; else what went wrong.
    QString start()
    {
        for (const char *sub : {"spool", "cache", "state", "tmp", "log", "ppd"})
            dir_.mkpath(QLatin1String(sub));
        // The scheduler refuses folders others may write and its helpers run unprivileged.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
        const QString root = dir_.path();
        // The socket is the only Listen line, so no TCP port is taken and a system scheduler can
        // run alongside. The open policy lets lpadmin, cupsreject and cupsaccept work without a
        // password.
        write(QStringLiteral("cupsd.conf"), QStringLiteral("Listen %1\n"
                                                           "LogLevel info\n"
                                                           "Browsing No\n"
                                                           "WebInterface No\n"
                                                           "DefaultAuthType None\n"
                                                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                           "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                                           "  </Limit>\n</Policy>\n")
                                                .arg(socket()));
        // One arg() call fills every %1 with the folder. The ErrorLog path must stay the one log()
        // reads, or failure messages lose the scheduler's log.
        write(QStringLiteral("cups-files.conf"), QStringLiteral("ServerRoot %1\n"
                                                                "RequestRoot %1/spool\n"
                                                                "TempDir %1/tmp\n"
                                                                "CacheDir %1/cache\n"
                                                                "StateDir %1/state\n"
                                                                "ErrorLog %1/log/error_log\n"
                                                                "AccessLog %1/log/access_log\n"
                                                                "PageLog %1/log/page_log\n"
                                                                "FileDevice Yes\n")
                                                     .arg(root));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // With -f cupsd stays in the foreground, so process_ is the scheduler itself and the
        // destructor can stop it. Without it cupsd would detach and outlive the test.
        process_.start(QLatin1String(kSchedulerProgram),
                       {QStringLiteral("-f"), QStringLiteral("-c"), dir_.filePath(QStringLiteral("cupsd.conf")),
                        QStringLiteral("-s"), dir_.filePath(QStringLiteral("cups-files.conf"))});
        if (!process_.waitForStarted(5000))
            return QStringLiteral("cupsd did not start: ") + process_.errorString();
        // 200 rounds with a 50 ms pause give the scheduler at least 10 s, plus the time the lpstat
        // calls take.
        for (int i = 0; i < 200; ++i) {
            if (process_.state() == QProcess::NotRunning)
                return QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(process_.readAll()) + log();
            // The socket file can exist before anything answers on it, so lpstat decides; testing
            // for the file first saves pointless calls. "scheduler is not running" does not
            // contain "is running", so the match cannot take a no for a yes.
            if (QFileInfo::exists(socket()) && run("lpstat", {QStringLiteral("-r")}).contains(QLatin1String("is running")))
                return QString();
            QThread::msleep(50);
        }
        return QStringLiteral("cupsd does not answer") + log();
    }

    // Output of a client program pointed at this scheduler; the exit code in *ok.
    QString run(const char *program, QStringList arguments, bool *ok = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The answers are read in English.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        // Prepending in this order puts -h first: {"-r"} becomes {"-h", socket, "-r"}. The client
        // programs read options in order, so the server has to be named before the others act.
        arguments.prepend(socket());
        arguments.prepend(QStringLiteral("-h"));
        p.start(executable(program), arguments);
        // A program that cannot start or takes over 15 s makes this false, and *ok with it. The
        // exit status is checked as well because an exit code means nothing after a crash.
        const bool done = p.waitForFinished(15000);
        if (ok)
            *ok = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return QString::fromLocal8Bit(p.readAll());
    }

    QString log() const
    {
        // The leading newline sets the log apart from the message it is appended to; a log that
        // cannot be opened yields an empty string.
        QFile f(dir_.filePath(QStringLiteral("log/error_log")));
        return f.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    void write(const QString &name, const QString &text)
    {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    QDir dir_;
    QProcess process_;
};

// Googletest builds a new fixture for each test, so each has its own listener, folder and
// scheduler, and a queue left refusing jobs cannot affect the next test. A job goes through
// libcups to the scheduler's socket, then through the queue's network backend to printer, where
// the test reads it.
class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(QLatin1String(kSchedulerProgram)).isExecutable())
            GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
        ASSERT_FALSE(executable("lpadmin").isEmpty()) << "cupsd is installed without its client programs";
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/socket")))
            << "cupsd is installed without its network backend";
        ASSERT_TRUE(dir.isValid());
        scheduler = std::make_unique<Scheduler>(dir.path());
        const QString problem = scheduler->start();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

        // A raw queue: the printer stand-in gets the bytes of each job unchanged.
        bool ok = false;
        // The place of -E matters: after -p it enables the queue and makes it accept jobs, while
        // before -p it would ask for encryption. The port is already known because printer is
        // constructed before SetUp runs.
        const QString out = scheduler->run("lpadmin", {QStringLiteral("-p"), QLatin1String(kQueue), QStringLiteral("-E"),
                                                       QStringLiteral("-v"),
                                                       QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()),
                                                       QStringLiteral("-m"), QStringLiteral("raw")},
                                           &ok);
        ASSERT_TRUE(ok) << out.toStdString();
        const QString def = scheduler->run("lpadmin", {QStringLiteral("-d"), QLatin1String(kQueue)}, &ok);
        ASSERT_TRUE(ok) << def.toStdString();

        // libcups keeps the server it found first; this process talks to ours.
        savedServer = qgetenv("CUPS_SERVER");
        // libcups keeps its server setting per thread: the call below covers this thread, the
        // variable any thread or child process that first uses libcups later.
        qputenv("CUPS_SERVER", QFile::encodeName(scheduler->socket()));
        cupsSetServer(QFile::encodeName(scheduler->socket()).constData());
    }

    void TearDown() override
    {
        // Null drops the name set in SetUp, so libcups looks up its default again at the next use.
        cupsSetServer(nullptr);
        // A null array means the variable was not set, an empty one that it was set to nothing;
        // the two are restored differently.
        if (savedServer.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", savedServer);
        scheduler.reset();
    }

    // Returns the module error's text, or a marker no real message should equal when the call
    // succeeds. Other exception types pass through and fail the test.
    static QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const EModuleError &e) {
            return e.Message();
        }
        return QStringLiteral("<no error>");
    }

    // Members are destroyed in reverse order, so the scheduler goes before the folder it works in
    // and the printer it delivers to.
    PrinterListener printer;
    QTemporaryDir dir;
    std::unique_ptr<Scheduler> scheduler;
    QByteArray savedServer;
};

} // namespace

// Two calls must give two jobs, each ending in an added CR LF, with é sent as the bytes C3 A9. The
// second call's lower-case port name has to reach the same queue.
TEST_F(PrintJobTest, EachTemplateLabelIsOneRawJobInUtf8)
{
    EnviaTextoImpressora(QStringLiteral("^XA^FDBoi é 1^FS^XZ"), QStringLiteral("TSPRN"), {});
    EnviaTextoImpressora(QStringLiteral("^XA^FD2^FS^XZ"), QStringLiteral("tsprn"), {});
    const std::vector<QByteArray> jobs = printer.waitFor(2);
    ASSERT_EQ(jobs.size(), 2u) << scheduler->log().toStdString();
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDBoi \xC3\xA9 1^FS^XZ\r\n"));
    EXPECT_EQ(jobs[1], QByteArray("^XA^FD2^FS^XZ\r\n"));
}

// Three lines written between open and close arrive as a single job. The empty line still adds its
// CR LF, and é is the single byte E9 here, where the template labels send two.
TEST_F(PrintJobTest, FieldListLinesOfARegistrationAreOneJobInTheCodePage)
{
    labels::FieldListPort port(QStringLiteral("TSPRN"), {}, QStringLiteral("Windows-1252"));
    port.open();
    port.writeLine(QStringLiteral("CRACHA: 1001/1 é"));
    port.writeLine(QString());
    port.writeLine(QStringLiteral("PESO: 147,30 KG"));
    port.close();
    const std::vector<QByteArray> jobs = printer.waitFor(1);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->log().toStdString();
    EXPECT_EQ(jobs[0], QByteArray("CRACHA: 1001/1 \xE9\r\n\r\nPESO: 147,30 KG\r\n"));
}

TEST_F(PrintJobTest, GrfFilesOnPrnArriveByteForByte)
{
    // Every byte value, as a graphics file may hold them.
    QByteArray file;
    for (int i = 0; i < 256; ++i)
        file.append(char(i));
    // 256 values repeated 64 times make 16384 bytes, with zeros, CR and LF among them, so text
    // conversion or an added line end would show in the comparison.
    file = file.repeated(64);
    PrinterPort port(QStringLiteral("PRN"), OutputKind::GrfFile, {});
    // Checked before opening, so a PRN resolved to something other than a print job fails here and
    // not as a missing delivery.
    ASSERT_EQ(port.target().kind, labels::PortTarget::Kind::PrintJob);
    port.open();
    port.write(file);
    port.close();
    const std::vector<QByteArray> jobs = printer.waitFor(1);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->log().toStdString();
    EXPECT_EQ(jobs[0], file);
}

TEST_F(PrintJobTest, ADestinationRefusingJobsFailsAtOpeningAndSendsNothing)
{
    bool ok = false;
    // The queue stays the default destination but takes no new jobs, so the failure comes from the
    // refusal and not from a missing printer.
    const QString out = scheduler->run("cupsreject", {QLatin1String(kQueue)}, &ok);
    ASSERT_TRUE(ok) << out.toStdString();
    EXPECT_EQ(messageOf([] { EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("TSPRN"), {}); }),
              QStringLiteral("Problemas ao abrir a porta TSPRN da impressora !"));

    // The field-list lines see the scheduler's own reason.
    labels::FieldListPort lines(QStringLiteral("TSPRN"), {}, QStringLiteral("Windows-1252"));
    const QString reason = messageOf([&] { lines.open(); });
    // The wording belongs to the scheduler, so the test only requires that some error was raised.
    EXPECT_NE(reason, QStringLiteral("<no error>"));
    EXPECT_FALSE(lines.isOpen());

    // Accepting again, the next label goes through: nothing of the refused ones was queued.
    scheduler->run("cupsaccept", {QLatin1String(kQueue)}, &ok);
    ASSERT_TRUE(ok);
    EnviaTextoImpressora(QStringLiteral("^XA^FDok^FS^XZ"), QStringLiteral("TSPRN"), {});
    // The listener has been collecting since SetUp, so a refused "^XA^XZ" that had been queued
    // would turn up here too and break the count or the comparison.
    const std::vector<QByteArray> jobs = printer.waitFor(1);
    ASSERT_EQ(jobs.size(), 1u) << scheduler->log().toStdString();
    EXPECT_EQ(jobs[0], QByteArray("^XA^FDok^FS^XZ\r\n"));
}
