// The printer output channel: what reaches a file, a device-like FIFO and a
// network label printer, the names each kind of output sends to a print job
// or refuses, and the operator's message for each failing step.
#include "labels/printerport.h"

#include "printerstandin.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using labels::EnviaTextoImpressora;
using labels::OutputKind;
using labels::PortMap;
using labels::PortTarget;
using labels::PrinterPort;
using testsupport::PrinterListener;
using testsupport::closedPort;

namespace {

// Returns the operator's text of an EModuleError, or a marker when the call succeeds, so one
// comparison covers both outcomes. An exception of another type passes through and fails the test.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EModuleError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// The marker separates a file that was never created from one that was created and left empty.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

} // namespace

TEST(PrinterPortTest, NamesLeadWhereTheSettingsAndTheKindOfOutputSay)
{
    const PortMap ports{{QStringLiteral("LPT1"), QStringLiteral("/dev/usb/lp0")},
                        {QStringLiteral("ZEBRA"), QStringLiteral("tcp://10.0.0.5:9100")}};
    using K = PortTarget::Kind;
    // TSPRN is a print job for each of the three kinds of output, PRN for GRF files only; for the
    // other two, PRN is a file of that name. Names are looked up in the map without regard to
    // case, so "lpt1" finds LPT1. A name with no entry, such as COM9, becomes the file path
    // itself.
    const struct {
        const char *name;
        OutputKind kind;
        K target;
        const char *where;
    } cases[] = {
        {"TSPRN", OutputKind::LabelText, K::PrintJob, ""},
        {"TSPRN", OutputKind::FieldListLines, K::PrintJob, ""},
        {"TSPRN", OutputKind::GrfFile, K::PrintJob, ""},
        {"PRN", OutputKind::GrfFile, K::PrintJob, ""},
        {"PRN", OutputKind::LabelText, K::File, "PRN"},
        {"PRN", OutputKind::FieldListLines, K::File, "PRN"},
        {"lpt1", OutputKind::LabelText, K::File, "/dev/usb/lp0"},
        {"ZEBRA", OutputKind::FieldListLines, K::Network, "10.0.0.5:9100"},
        {"COM9", OutputKind::LabelText, K::File, "COM9"},
        {"GENERIC", OutputKind::LabelText, K::File, "GENERIC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(int(c.kind)));
        const PortTarget t = labels::resolvePort(QString::fromLatin1(c.name), c.kind, ports);
        EXPECT_EQ(t.kind, c.target);
        // Path, host and port are compared only for the kind of target that uses them; a print job
        // has nothing more to check than its kind.
        if (c.target == K::File) {
            EXPECT_EQ(t.path, QString::fromLatin1(c.where));
        }
        if (c.target == K::Network) {
            EXPECT_EQ(t.host + u':' + QString::number(t.port), QString::fromLatin1(c.where));
        }
    }
    // GRF files never go to the port named GENERIC; a network target needs its port.
    EXPECT_THROW(labels::resolvePort(QStringLiteral("GENERIC"), OutputKind::GrfFile, ports), labels::EPortError);
    EXPECT_THROW(labels::resolvePort(QStringLiteral("X"), OutputKind::LabelText,
                                     {{QStringLiteral("X"), QStringLiteral("tcp://host")}}),
                 labels::EPortError);
}

TEST(PrinterPortTest, EachLabelIsOneOpeningOfItsTextAndCrLfInUtf8)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lp0"));
    const PortMap ports{{QStringLiteral("LPT1"), file}};
    // Each call opens and closes the target by itself. If opening truncated a regular file, only
    // the third label would be left.
    for (const char *label : {"^XA^FDBoi é 1^FS^XZ", "^XA^FD2^FS^XZ", "^XA^FD3^FS^XZ"})
        EnviaTextoImpressora(QString::fromUtf8(label), QStringLiteral("LPT1"), ports);
    // A regular file is appended to: three labels leave three labels, "é" as C3 A9.
    EXPECT_EQ(contentOf(file), QByteArray("^XA^FDBoi \xC3\xA9 1^FS^XZ\r\n^XA^FD2^FS^XZ\r\n^XA^FD3^FS^XZ\r\n"));

    // Blank text opens nothing: the file is not even created.
    const QString untouched = dir.filePath(QStringLiteral("lp1"));
    // Blank covers the empty text, spaces, and a mix of line ends and tabs, so a text made of
    // nothing but a line end is not sent either.
    for (const char *blank : {"", "   ", "\r\n\t "})
        EnviaTextoImpressora(QString::fromLatin1(blank), QStringLiteral("LPT2"),
                             {{QStringLiteral("LPT2"), untouched}});
    EXPECT_FALSE(QFile::exists(untouched));
}

TEST(PrinterPortTest, ANetworkPrinterGetsOneConnectionPerLabel)
{
    // The listener takes whatever port is free, so it has to exist before the map that names its
    // port. The second label goes to "zebra" in small letters and must reach the same entry.
    PrinterListener printer;
    const PortMap ports{{QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port())}};
    EnviaTextoImpressora(QStringLiteral("^XA^FD1^FS^XZ"), QStringLiteral("ZEBRA"), ports);
    EnviaTextoImpressora(QStringLiteral("^XA^FDé^FS^XZ"), QStringLiteral("zebra"), ports);
    // The listener may still be reading the last connection.
    for (int i = 0; i < 200 && printer.connections().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<QByteArray> got = printer.connections();
    // Stops the test here when a connection is lacking, since the lines below index both.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], QByteArray("^XA^FD1^FS^XZ\r\n"));
    EXPECT_EQ(got[1], QByteArray("^XA^FD\xC3\xA9^FS^XZ\r\n"));
}

// A printer may take a label's bytes and still throw the job away, resetting the
// connection: only its orderly close, or its keeping quiet, counts the label as sent.
TEST(PrinterPortTest, ANetworkPrinterThatResetsTheConnectionFailsTheLabel)
{
    using B = PrinterListener::Behaviour;
    // With KeepOpen the listener reads the label and then neither answers nor closes, so the
    // sender has to give up waiting on its own and count that as success. With Reset it reads the
    // same bytes and then drops the connection, and the error appears only at the closing step.
    const struct {
        const char *name;
        B behaviour;
        const char *message;
    } cases[] = {
        {"closes", B::Record, "<no error>"},
        {"keeps the connection open", B::KeepOpen, "<no error>"},
        {"resets", B::Reset, "Problemas ao fechar a conexão com a impressora !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrinterListener printer(c.behaviour);
        const PortMap ports{{QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port())}};
        // The listener stores the bytes before it ends a connection, so a sender that saw the end
        // can be checked at once, with no waiting loop.
        EXPECT_EQ(messageOf([&] { EnviaTextoImpressora(QStringLiteral("^XA^FD1^FS^XZ"), QStringLiteral("ZEBRA"), ports); }),
                  QString::fromUtf8(c.message));
        // Every printer got the whole label: sending alone proves nothing.
        EXPECT_EQ(printer.connections(), std::vector<QByteArray>({QByteArray("^XA^FD1^FS^XZ\r\n")}));
    }
}

// Field-list lines and GRF files close their port themselves: a reset fails that closing too.
TEST(PrinterPortTest, AResetFailsTheClosingOfEveryKindOfOutput)
{
    for (const OutputKind kind : {OutputKind::LabelText, OutputKind::FieldListLines, OutputKind::GrfFile}) {
        SCOPED_TRACE(int(kind));
        for (const bool reset : {false, true}) {
            PrinterListener printer(reset ? PrinterListener::Behaviour::Reset : PrinterListener::Behaviour::Record);
            // Uses the port object directly, with two writes on one opening. The listener must see
            // one connection with both texts joined and no line end between them: the CR LF of the
            // other tests is added by EnviaTextoImpressora, not by write.
            PrinterPort port(QStringLiteral("ZEBRA"), kind,
                             {{QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port())}});
            port.open();
            port.write("^XA^FD1^FS^XZ");
            port.write("^XA^FD2^FS^XZ");
            // Only close() stands inside the try. An error from open or write would leave the test
            // as an exception, so a reset cannot pass by failing at an earlier step.
            bool failed = false;
            try {
                port.close();
            } catch (const labels::EPortError &e) {
                failed = true;
                EXPECT_EQ(e.step(), labels::EPortError::Step::Close);
            }
            EXPECT_EQ(failed, reset);
            EXPECT_EQ(printer.connections(), std::vector<QByteArray>({QByteArray("^XA^FD1^FS^XZ^XA^FD2^FS^XZ")}));
        }
    }
}

TEST(PrinterPortTest, FailingStepsGiveTheOperatorTheirOwnMessages)
{
    QTemporaryDir dir;
    const QString readOnly = dir.filePath(QStringLiteral("readonly"));
    {
        // The file is created empty while it can still be written, and only then made read-only.
        // Its content is compared at the end to show that no byte got in.
        QFile f(readOnly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ::chmod(readOnly.toLocal8Bit().constData(), 0444);
    // A blocking open for writing on a FIFO waits until somebody reads it, so this case also shows
    // that the port is opened without blocking; otherwise the test would hang here instead of
    // getting a message.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const bool root = ::geteuid() == 0; // root writes read-only files
    // BAD differs from ZEBRA in having no port number. It is refused when the name is resolved,
    // before any connection is tried, and so has a message of its own, "abrir conexão com a
    // porta", while a refused connection reads like any other port that does not open.
    const PortMap ports{{QStringLiteral("LPT1"), fifo},
                        {QStringLiteral("LPT2"), readOnly},
                        {QStringLiteral("LPT3"), dir.filePath(QStringLiteral("no/such/folder/lp"))},
                        {QStringLiteral("ZEBRA"), QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort())},
                        {QStringLiteral("BAD"), QStringLiteral("tcp://127.0.0.1")}};
    const struct {
        const char *port;
        const char *message;
    } cases[] = {
        {"LPT1", "Problemas ao abrir a porta LPT1 da impressora !"},   // a FIFO nobody reads
        {"LPT3", "Problemas ao abrir a porta LPT3 da impressora !"},   // a folder that is not there
        {"ZEBRA", "Problemas ao abrir a porta ZEBRA da impressora !"}, // connection refused
        {"BAD", "Problemas ao abrir conexão com a porta BAD da impressora !"},
        {"LPT2", "Problemas ao abrir a porta LPT2 da impressora !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        if (root && QLatin1String(c.port) == QLatin1String("LPT2"))
            continue;
        EXPECT_EQ(messageOf([&] { EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QString::fromLatin1(c.port), ports); }),
                  QString::fromUtf8(c.message));
    }
    EXPECT_EQ(contentOf(readOnly), QByteArray());

    // A device that takes no data: the write step fails.
    EXPECT_EQ(messageOf([&] {
                  // On Linux /dev/full can be opened, but every write to it fails as if the disk
                  // were full. That gets past the opening step and singles out the message for
                  // sending.
                  EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("FULL"),
                                       {{QStringLiteral("FULL"), QStringLiteral("/dev/full")}});
              }),
              QStringLiteral("Problemas ao enviar dados para a impressora !"));
}

TEST(PrinterPortTest, APrintJobThatCannotStartIsAFailureNeverAPrintedLabel)
{
    // A scheduler that is not there: no default destination.
    const QByteArray saved = qgetenv("CUPS_SERVER");
    QTemporaryDir dir;
    // The environment belongs to the whole process, so the old value is put back before the result
    // is compared and before other tests run.
    qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath(QStringLiteral("no-scheduler.sock"))));
    const QString message = messageOf([] { EnviaTextoImpressora(QStringLiteral("^XA^XZ"), QStringLiteral("TSPRN"), {}); });
    // A null value means that the variable was not set at all, which differs from set but empty.
    // Writing back an empty string would leave the variable defined where it was not before.
    if (saved.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", saved);
    EXPECT_EQ(message, QStringLiteral("Problemas ao abrir a porta TSPRN da impressora !"));
}
