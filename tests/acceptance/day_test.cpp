// A slaughter day through the module as the host loads it: 2,000
// registrations in 20 lots, the operator working three open lots through
// the screens while the slaughter line writes, faults on the way, labels to
// the network printer, the day reorganized and undone. Every difference
// from what the day must have left is one line of the report.
#include "operatorday.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "acceptance";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

class DayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        options.library = QStringLiteral(MODULE_LIBRARY_PATH);
        options.workDir = dir.path();
        options.day = QDate::currentDate().addDays(-1);
        path = dir.filePath(QStringLiteral("day.db"));
        acceptance::makeDayDatabase(path, options);
    }

    QTemporaryDir dir;
    acceptance::DayOptions options;
    QString path;
};

TEST_F(DayTest, AWholeDayWithTheLineWritingLosesNothing)
{
    const acceptance::DayReport report = acceptance::runDay(path, options);

    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.join(QLatin1Char('\n')).toStdString() << "\n\nshown:\n"
                                           << report.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(report.lineWrites, 0) << "the line wrote while the operator worked";
    EXPECT_GT(report.sharedRows, 0) << "some ear tags were saved on rows the line had written to first";
    EXPECT_TRUE(report.unloaded) << "the module stayed loaded after LibExit";
    EXPECT_EQ(report.connectionsLeft, 0) << "connections left after LibExit";
    std::printf("slaughter line: %d writes; %d of the operator's saved rows had line writes first\n", report.lineWrites, report.sharedRows);
    for (auto it = report.operations.cbegin(); it != report.operations.cend(); ++it)
        std::printf("%-55s %3d  round trips %lld\n", qPrintable(it.key()), it.value(), report.roundTrips.value(it.key()));
}

} // namespace
