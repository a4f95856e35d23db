// Deployment settings: where the file is, what it holds, the defaults.
#include "data/errors.h"
#include "data/settings.h"

#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Gives each test a temporary directory of its own and clears the settings variable afterwards, so
// a path set by one test cannot redirect the next.
class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv(kSettingsEnvironmentVariable); }
    // Returns the path of the written file. The name is fixed and the file truncated, so a second
    // call within a test replaces the first text. QFile closes when it goes out of scope, which
    // flushes the bytes before the caller loads them.
    QString write(const QByteArray &text)
    {
        const QString file = dir.filePath(QStringLiteral("s.ini"));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, PathFromEnvironmentElseBesideTheModule)
{
    qputenv(kSettingsEnvironmentVariable, "/etc/manutencao/x.ini");
    EXPECT_EQ(deploymentSettingsPath(), QStringLiteral("/etc/manutencao/x.ini"));
    qunsetenv(kSettingsEnvironmentVariable);
    // Linked into this test program, the module is the program itself.
    const QFileInfo beside(deploymentSettingsPath());
    EXPECT_EQ(beside.fileName(), QLatin1String(kSettingsFileName));
    // argv[0] may be a relative path, so both sides are reduced to absolute directories before
    // they are compared.
    EXPECT_EQ(beside.absolutePath(), QFileInfo(QFile::decodeName(::testing::internal::GetArgvs()[0].c_str())).absolutePath());
}

TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    // Nothing creates this file in the fresh directory. Loading it still succeeds; the empty
    // password is refused only once checkedRolePassword asks for it.
    const TDeploymentSettings s = loadDeploymentSettings(dir.filePath(QStringLiteral("nenhum.ini")));
    EXPECT_EQ(s.DriverName, QStringLiteral("QOCI"));
    EXPECT_TRUE(s.RolePassword.isEmpty());
    EXPECT_TRUE(s.ErrorSound.isEmpty());
    EXPECT_THROW(checkedRolePassword(s), ESettingsError);
}

TEST_F(SettingsTest, ReadsDriverPasswordAndSound)
{
    // "#" is an identifier character of the password and must survive the INI reader.
    const TDeploymentSettings s = loadDeploymentSettings(
        write("[Database]\nDriver=QODBC\nRolePassword=\"AB#C$_9z\"\n[Sounds]\nError=/opt/sons/erro.wav\n"));
    EXPECT_EQ(s.DriverName, QStringLiteral("QODBC"));
    EXPECT_EQ(s.RolePassword, QStringLiteral("AB#C$_9z"));
    EXPECT_EQ(s.ErrorSound, QStringLiteral("/opt/sons/erro.wav"));
    EXPECT_EQ(checkedRolePassword(s), QStringLiteral("AB#C$_9z"));
}

TEST_F(SettingsTest, PortsMapTheOperatorsNamesInAnyCaseToTargets)
{
    // Names are folded to upper case, so com1 is found as COM1 and Zebra as ZEBRA, while the
    // targets keep their spelling and the blanks around "=" are dropped.
    const TDeploymentSettings s = loadDeploymentSettings(
        write("[Ports]\nLPT1=/dev/usb/lp0\ncom1 = /dev/ttyS0\nZebra=tcp://10.0.0.5:9100\n[Sounds]\nError=\n"));
    EXPECT_EQ(s.Ports, (QMap<QString, QString>{{QStringLiteral("LPT1"), QStringLiteral("/dev/usb/lp0")},
                                               {QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")},
                                               {QStringLiteral("ZEBRA"), QStringLiteral("tcp://10.0.0.5:9100")}}));
    // This write replaces s.ini, so the ports read above are gone and a file without a [Ports]
    // section yields an empty map.
    EXPECT_TRUE(loadDeploymentSettings(write("[Database]\nDriver=HOSTDB\n")).Ports.isEmpty());
}

TEST_F(SettingsTest, RolePasswordCharacters)
{
    // A password starts with an ASCII letter and goes on with letters, digits, "_", "$" or "#":
    // a_b$c#1 passes, 1ABC does not. The literal after \x81 is split because B and C would
    // otherwise be read as further hex digits.
    const struct {
        const char *value;
        bool accepted;
    } cases[] = {{"VPRL7K2M9Q4T8X3N6B1W5Z0H2J7D4", true}, {"a_b$c#1", true}, {"", false}, {"AB CD", false},
                 {"AB'CD", false}, {"AB;CD", false}, {"AB\"CD", false}, {"AB-CD", false}, {"AB\nCD", false},
                 {"\xc3\x81" "BC", false}, {"1ABC", false}, {"_ABC", false}, {"$ABC", false}, {"#ABC", false},
                 {"9VPRL7K2M9Q4T8X3N6B1W5Z0H2J7D", false}, {"Z9_$#", true}, {"x", true}};
    // Twelve non-empty values are refused, and their messages must collapse to a single element
    // here.
    std::set<QString> refusals;
    for (const auto &c : cases) {
        TDeploymentSettings s;
        s.FileName = QStringLiteral("x.ini");
        s.RolePassword = QString::fromUtf8(c.value);
        SCOPED_TRACE(c.value);
        if (c.accepted) {
            EXPECT_EQ(checkedRolePassword(s), s.RolePassword);
        } else {
            try {
                checkedRolePassword(s);
                ADD_FAILURE() << "accepted";
            } catch (const ESettingsError &e) {
                // The message must not reveal the password. The empty value is exempt because
                // every string contains the empty string.
                EXPECT_TRUE(s.RolePassword.isEmpty() || !e.Message().contains(s.RolePassword)) << e.what();
                // An empty password may have a wording of its own, so it stays out of the
                // comparison.
                if (!s.RolePassword.isEmpty())
                    refusals.insert(e.Message());
            }
        }
    }
    // One wording for every unusable value, whatever is wrong with it.
    EXPECT_EQ(refusals.size(), 1u);
}

} // namespace
