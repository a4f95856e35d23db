// DBSyncXE and SetEmpresa through the loaded library: the connection text,
// the company it sets, how failures reach the host, and the application
// context the module makes or borrows.
#include "module_fixture.h"

#include <QWidget>

using hosttest::ModuleTest;

namespace {

TEST_F(ModuleTest, HostConnectsAndCompanyComesFromDefaultCompany)
{
    const struct {
        const char *name;
        std::optional<QString> company;
        double expected;
    } cases[] = {{"12", QStringLiteral("12"), 12}, {"abc", QStringLiteral("abc"), 0}, {"empty", QString(), 0},
                 {"missing", std::nullopt, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.company);
        EXPECT_TRUE(sessionOpen());
        EXPECT_EQ(session(QStringLiteral("SELECT USER FROM DUAL")).toString(),
                  QLatin1String(hostdb::SampleCredentials::user));
        const QVariant company = session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL"));
        EXPECT_FALSE(company.isNull());
        EXPECT_EQ(company.toDouble(), c.expected);
    }
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// Names regardless of case, the first of repeated names, nothing trimmed and
// any line ending.
TEST_F(ModuleTest, HostConnectionTextRules)
{
    const QString user = QLatin1String(hostdb::SampleCredentials::user);
    const QString password = QLatin1String(hostdb::SampleCredentials::password);
    const struct {
        const char *name;
        QString text;
        bool connects;
        double company;
    } cases[] = {
        {"lower-case names",
         QStringLiteral("server name=%1\nuser name=%2\npassword=%3\ndefault company=7\n").arg(path, user, password),
         true, 7},
        {"first user name counts",
         QStringLiteral("SERVER NAME=%1\rUSER NAME=%2\rUSER NAME=NINGUEM\rPASSWORD=%3\rDEFAULT COMPANY=3")
             .arg(path, user, password),
         true, 3},
        {"second user name ignored",
         QStringLiteral("SERVER NAME=%1\r\nUSER NAME=NINGUEM\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n").arg(path, user, password),
         false, 0},
        {"other lines ignored",
         QStringLiteral("HOST=x\r\nSERVER NAME=%1\r\nLIXO\r\nUSER NAME=%2\r\nPASSWORD=%3\r\nDEFAULT COMPANY=5")
             .arg(path, user, password),
         true, 5},
        {"blanks around = leave the database empty",
         QStringLiteral("SERVER NAME = %1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n").arg(path, user, password), false, 0},
        {"blank after the value is part of it",
         QStringLiteral("SERVER NAME=%1\r\nUSER NAME=%2\r\nPASSWORD=%3 \r\n").arg(path, user, password), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        if (!c.connects)
            scripted.Expect(TMessageKind::Exception);
        DBSyncXE(0, 0, c.text.toLocal8Bit().constData());
        EXPECT_EQ(sessionOpen(), c.connects);
        if (c.connects) {
            EXPECT_STREQ(ModuleLastError(), "");
            EXPECT_EQ(session(QStringLiteral("SELECT USER FROM DUAL")).toString(), user);
            EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), c.company);
        } else {
            // The failure reaches the default error display, with its text kept for the host.
            const auto shown = scripted.Messages(TMessageKind::Exception);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(shown[0].text.isEmpty());
            EXPECT_EQ(QString::fromLocal8Bit(ModuleLastError()), shown[0].text);
        }
        EXPECT_FALSE(scripted.Pending());
    }
}

TEST_F(ModuleTest, HostSetEmpresaChangesTheSessionCompany)
{
    connect(QStringLiteral("12"));
    SetEmpresa(5);
    EXPECT_STREQ(ModuleLastError(), "");
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 5.0);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(ModuleTest, HostSetEmpresaWithoutConnectionIsReported)
{
    scripted.Expect(TMessageKind::Exception);
    SetEmpresa(5);
    EXPECT_STRNE(ModuleLastError(), "");
}

TEST_F(ModuleTest, HostWrongRolePasswordFailsWithTheDatabaseError)
{
    const QString wrong = QStringLiteral("WRONGROLEPASSWORD123");
    writeSettings(wrong);
    scripted.Expect(TMessageKind::Exception);
    DBSyncXE(0, 0, connectionText().constData());
    EXPECT_FALSE(sessionOpen());
    const QString error = QString::fromLocal8Bit(ModuleLastError());
    EXPECT_TRUE(error.startsWith(QLatin1String("ORA-"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("invalid password for role"))) << error.toStdString();
    EXPECT_FALSE(error.contains(wrong));
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text, error);
}

// The host has no application object: the module makes one with a hidden
// owner window and takes both away at LibExit, connection included.
TEST_F(ModuleTest, HostWithoutApplicationGetsOneUntilLibExit)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    connect();
    ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    QWidget *owner = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ManutencaoBrincosOwner"))
            owner = w;
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(owner->isVisible());
    EXPECT_EQ(std::string(hooks->ShortDateFormat()), "dd/mm/yyyy");

    LibExit();
    exited = true;
    EXPECT_STREQ(ModuleLastError(), "");
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("DBXConnection")));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(ModuleTest, HostWithItsOwnApplicationKeepsIt)
{
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    connect();
    EXPECT_EQ(QCoreApplication::instance(), app.get());
    LibExit();
    exited = true;
    EXPECT_EQ(QCoreApplication::instance(), app.get());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QLatin1String("ManutencaoBrincosOwner"));
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("DBXConnection")));
}

// Only the module's operations are visible to the host.
TEST_F(ModuleTest, HostSeesOnlyTheExports)
{
    for (const char *internal : {"Global_Library", "_Z16DataHoraServidorv", "_Z7dialogsv", "_Z9showModalP7QDialog"})
        EXPECT_EQ(dlsym(handle, internal), nullptr) << internal;
}

} // namespace
