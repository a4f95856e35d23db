// host-demo run as a person runs it from a script: it loads the built module,
// and with --screenshot grabs what the module shows, closes it and ends by
// itself.
#include "hostdb/engine/database.h"
#include "hostdb/engine/session.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "../labels/printerstandin.h"

namespace {

struct DemoRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class HostDemoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file(const QString &name) const { return dir.filePath(name); }

    // Without a display: no platform chosen, no X or Wayland server.
    DemoRun run(const QStringList &arguments, bool display = true, const QString &settingsVariable = QString())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
        }
        // host-demo writes its own settings; none may leak in from outside.
        env.remove(QStringLiteral("MANUTENCAOBRINCOS_SETTINGS"));
        if (!settingsVariable.isEmpty())
            env.insert(QStringLiteral("MANUTENCAOBRINCOS_SETTINGS"), settingsVariable);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(HOST_DEMO_PATH), arguments);
        DemoRun result;
        // Only a guard against a hung child; host-demo has its own timeout.
        result.finished = process.waitForFinished(300000);
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    // The stand-in's server clock runs this many seconds off the workstation's.
    static void setServerClockOffset(const QString &path, qint64 seconds)
    {
        hostdb::setServerClockShift(*hostdb::Session::open(path), seconds);
    }

    // A grabbed window: a PNG of a size a dialog can have (an empty dialog is 100 x 30).
    static void expectWindowPicture(const QString &path)
    {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_GT(QFileInfo(path).size(), 0);
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_GE(image.width(), 100);
        EXPECT_GE(image.height(), 30);
        EXPECT_LE(image.width(), 8000);
        EXPECT_LE(image.height(), 8000);
    }

    QTemporaryDir dir;
};

TEST_F(HostDemoTest, MissingDatabaseIsCreatedAndTheScreenIsCapturedAndClosed)
{
    const QString database = file(QStringLiteral("new/host.db"));
    const QString shot = file(QStringLiteral("shots/screen.png"));
    ASSERT_FALSE(QFileInfo::exists(database));

    const DemoRun r = run({QStringLiteral("--database"), database, QStringLiteral("--screenshot"), shot});

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(database).isFile());
    EXPECT_TRUE(r.out.contains(QStringLiteral("created %1").arg(database))) << r.out.toStdString();
    // "captured: <title of the grabbed window> -> <file>"
    const QStringList captured = r.out.split(QLatin1Char('\n')).filter(QStringLiteral("captured: "));
    ASSERT_EQ(captured.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(captured[0].contains(QStringLiteral("Consulta de Rastreabilidade"))) << captured[0].toStdString();
    EXPECT_TRUE(captured[0].endsWith(QStringLiteral(" -> %1").arg(shot))) << captured[0].toStdString();
    expectWindowPicture(shot);
}

// Every message box on the way is grabbed to a picture of its own and closed,
// so the run ends by itself; the failure reaches the exit code and stderr.
TEST_F(HostDemoTest, MessageBoxesOnTheWayAreCapturedAndClosed)
{
    const struct {
        const char *name;
        std::optional<qint64> clockOffset;
        QStringList arguments;
        QString message;
        QString failure;
    } cases[] = {
        // The module shows the clock warning instead of the screen.
        {"server clock five hours ahead", 5 * 3600, {},
         QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
         QStringLiteral("the module showed no screen to capture")},
        {"server clock five hours behind", -5 * 3600, {},
         QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
         QStringLiteral("the module showed no screen to capture")},
        // The default error display, with the module's text kept for the host.
        {"wrong password", std::nullopt, {QStringLiteral("--password"), QStringLiteral("errada")},
         QStringLiteral("ORA-01017"), QStringLiteral("the module failed: ORA-01017")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString database = file(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".db"));
        hostdb::InitOptions init;
        init.date = QDate::currentDate();
        hostdb::createDatabase(database, init);
        if (c.clockOffset)
            setServerClockOffset(database, *c.clockOffset);
        const QString shot = file(QStringLiteral("screen.png"));
        const QString message = file(QStringLiteral("screen-msg1.png"));
        QFile::remove(shot);
        QFile::remove(message);

        const DemoRun r = run(QStringList{QStringLiteral("--database"), database, QStringLiteral("--screenshot"), shot}
                              + c.arguments);

        ASSERT_TRUE(r.finished);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(c.failure)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("created "))) << "an existing database is used as it is";
        const QString printed = QStringLiteral("message: %1").arg(c.message);
        EXPECT_TRUE(r.out.contains(printed)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("-> %1").arg(message))) << r.out.toStdString();
        expectWindowPicture(message);
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("screen-msg2.png"))));
        EXPECT_FALSE(QFileInfo::exists(shot));
        EXPECT_FALSE(r.out.contains(QStringLiteral("captured: "))) << r.out.toStdString();
    }
}

// The label of a registration drawn as the print dialog's "Visualizar" shows
// it, written to a PNG without printing or writing anything.
TEST_F(HostDemoTest, LabelPreviewWritesTheFirstLabelOfTheRegistrationAndPrintsNothing)
{
    const QString database = file(QStringLiteral("host.db"));
    hostdb::createDatabase(database, {});
    const auto state = [&] {
        const hostdb::Result r = hostdb::Session::open(database)->execute(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE IMPRIMIU = 1) || '/' || "
            "(SELECT COUNT(*) FROM VORPA_VEN.LAYOUT_EXP WHERE DATA_UTILIZACAO IS NOT NULL) || '/' || "
            "(SELECT COUNT(*) FROM VORPA.CLAUSULA_IN) FROM DUAL"));
        return r.rows.empty() ? QString() : r.rows.front().value(0).toString();
    };
    const QString before = state();
    const QString png = file(QStringLiteral("labels/seq3.png"));

    const DemoRun r = run({QStringLiteral("--database"), database, QStringLiteral("--label-preview"), QStringLiteral("3"), png});

    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("label: registration 3, 800 x 800 dots at 203 dpi -> %1").arg(png)))
        << r.out.toStdString();
    const QImage label(png);
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(label.size(), QSize(800, 800));
    // Something was drawn: not a blank page.
    int dark = 0;
    for (int y = 0; y < label.height(); y += 4)
        for (int x = 0; x < label.width(); x += 4)
            dark += qGray(label.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    EXPECT_EQ(state(), before) << "nothing marked printed, stamped or left in the IN-list table";

    // A sequence the lot lacks: a clear failure and no file.
    const QString none = file(QStringLiteral("labels/none.png"));
    const DemoRun missing =
        run({QStringLiteral("--database"), database, QStringLiteral("--label-preview"), QStringLiteral("9999:%1").arg(none)});
    ASSERT_TRUE(missing.finished);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no registration with slaughter sequence 9999 in the lot"))) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(none));
}

// The operator's settings file, named by the option or by the environment, is
// the one the module reads: its [Ports] send the labels printed with --print
// to a printer listening on the network, and the registrations are marked printed.
TEST_F(HostDemoTest, TheOperatorsSettingsFileLeadsThePrintedLabelsToItsPorts)
{
    const QString database = file(QStringLiteral("host.db"));
    hostdb::createDatabase(database, {});
    // Registrations marked printed, and with a second copy.
    const auto marks = [&] {
        const hostdb::Result r = hostdb::Session::open(database)->execute(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE IMPRIMIU = 1) || '/' || "
            "(SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE SEGUNDA_VIA = 1) FROM DUAL"));
        return r.rows.empty() ? QString() : r.rows.front().value(0).toString();
    };
    for (const bool byOption : {true, false}) {
        SCOPED_TRACE(byOption ? "--settings" : "MANUTENCAOBRINCOS_SETTINGS");
        testsupport::PrinterListener printer;
        const QString settings = file(QStringLiteral("operator.ini"));
        {
            QFile ini(settings);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\"%1\"\n[Ports]\nLPT1=tcp://127.0.0.1:%2\n")
                          .arg(QLatin1String(hostdb::SampleCredentials::rolePassword))
                          .arg(printer.port())
                          .toUtf8());
        }
        // Nothing printed yet: each run's marks are its own.
        hostdb::Session::open(database)->execute(QStringLiteral(
            "UPDATE VORPA_PEC.REGISTRO_ABATE SET IMPRIMIU = 0, SEGUNDA_VIA = NULL, USUARIO_SEGUNDA_VIA = NULL, "
            "DATA_IMP_SEGUNDA_VIA = NULL"));
        ASSERT_EQ(marks(), "0/0");
        QStringList arguments{QStringLiteral("--database"), database, QStringLiteral("--print"), QStringLiteral("1,2"),
                              QStringLiteral("--port"), QStringLiteral("LPT1")};
        if (byOption)
            arguments << QStringLiteral("--settings") << settings;
        const DemoRun r = run(arguments, true, byOption ? QString() : settings);

        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("settings: %1").arg(settings))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("printed: registrations 1, 2 to port LPT1"))) << r.out.toStdString();
        const std::vector<QByteArray> labels = printer.connections();
        ASSERT_GE(labels.size(), 2u);
        for (const QByteArray &label : labels) {
            EXPECT_TRUE(label.startsWith("^XA")) << label.left(40).toStdString();
            EXPECT_TRUE(label.trimmed().endsWith("^XZ")) << label.right(40).toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("LPT1")))) << "the port led to the printer, not to a file";
        EXPECT_EQ(marks(), "2/0") << "the two registrations marked printed";
    }

    // A settings file that is not there is refused before anything loads.
    const DemoRun missing = run({QStringLiteral("--database"), database, QStringLiteral("--settings"), file(QStringLiteral("none.ini"))});
    ASSERT_TRUE(missing.finished);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no settings file"))) << missing.err.toStdString();
}

TEST_F(HostDemoTest, HelpNeedsNoDisplay)
{
    for (const char *option : {"--help", "-h", "--help-all"}) {
        SCOPED_TRACE(option);
        const DemoRun r = run({QLatin1String(option)}, false);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Usage:"))) << r.out.toStdString();
        for (const char *listed : {"--database", "--screenshot", "--company"})
            EXPECT_TRUE(r.out.contains(QLatin1String(listed))) << listed;
        EXPECT_FALSE(r.err.contains(QStringLiteral("could not connect to display"))) << r.err.toStdString();
    }
}

} // namespace
