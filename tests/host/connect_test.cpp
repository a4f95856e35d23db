// DBSyncXE and SetEmpresa through the loaded library: the connection text,
// the company it sets, how failures reach the host, and the application
// context the module makes or borrows.
#include "module_fixture.h"

#include <QLocale>
#include <QWidget>

using hosttest::ModuleTest;

namespace {

// The four company texts run on one loaded module with no LibExit between them, so every connect
// after the first also replaces an open connection. Text that is no number, empty text and a
// missing entry all have to end as company 0, without a message.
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
        // Asked of the database rather than of the module, so the value seen is the one the
        // session really holds.
        const QVariant company = session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL"));
        // A null QVariant also converts to 0.0, so without this check the three rows expecting 0
        // would pass even if no company had been set.
        EXPECT_FALSE(company.isNull());
        EXPECT_EQ(company.toDouble(), c.expected);
    }
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

// "DEFAULT COMPANY" is read in the workstation's number format.
TEST_F(ModuleTest, HostDefaultCompanyInTheWorkstationFormat)
{
    // A default-constructed QLocale copies the current default. QLocale::setDefault acts on the
    // whole process, so the copy is put back after the loop to keep later tests in their own
    // format.
    const QLocale saved;
    // The same text changes meaning with the locale: "1.5" is 1.5 in the C locale, but in
    // Brazilian Portuguese the dot groups thousands and one digit after it is no valid group, so
    // the result is 0. "1.500" is a valid group there and gives 1500. A trailing blank is
    // tolerated, a trailing letter makes the whole text 0.
    const struct {
        QLocale locale;
        const char *text;
        double company;
    } cases[] = {{QLocale::c(), "1,500", 1500},
                 {QLocale::c(), "1.5", 1.5},
                 {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.500", 1500},
                 {QLocale(QLocale::Portuguese, QLocale::Brazil), "1,5", 1.5},
                 {QLocale(QLocale::Portuguese, QLocale::Brazil), "1.5", 0},
                 {QLocale::c(), "12 ", 12},
                 {QLocale::c(), "1x", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale.name().toStdString() << " [" << c.text << "]");
        // Has to come before connect, because the company text is converted while the connection
        // is being made.
        QLocale::setDefault(c.locale);
        connect(QLatin1String(c.text));
        EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), c.company);
    }
    QLocale::setDefault(saved);
}

// Names regardless of case, the first of repeated names, nothing trimmed and
// any line ending.
TEST_F(ModuleTest, HostConnectionTextRules)
{
    const QString user = QLatin1String(hostdb::SampleCredentials::user);
    const QString password = QLatin1String(hostdb::SampleCredentials::password);
    // The rows also vary the line ending: \n, a lone \r and \r\n. In the refused rows the company
    // is never compared, so its 0 is only a filler.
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
        // Clears what the previous row left, so that the count of exactly one message below
        // belongs to this row alone.
        scripted.Reset();
        if (!c.connects)
            scripted.Expect(TMessageKind::Exception);
        // The temporary byte array lives until the end of this statement, so the pointer is valid
        // for the call but not after it.
        DBSyncXE(0, 0, c.text.toLocal8Bit().constData());
        // The third row is refused right after the second one connected, so a false here also
        // shows that a failed call does not leave the earlier session open.
        EXPECT_EQ(sessionOpen(), c.connects);
        if (c.connects) {
            EXPECT_STREQ(ModuleLastError(), "");
            EXPECT_EQ(session(QStringLiteral("SELECT USER FROM DUAL")).toString(), user);
            EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), c.company);
        } else {
            // The failure reaches the default error display, with its text kept for the host.
            const auto shown = scripted.Messages(TMessageKind::Exception);
            // Fatal on purpose: the next lines index the first message, which an empty list does
            // not have.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_FALSE(shown[0].text.isEmpty());
            EXPECT_EQ(QString::fromLocal8Bit(ModuleLastError()), shown[0].text);
        }
        EXPECT_FALSE(scripted.Pending());
    }
}

TEST_F(ModuleTest, HostSetEmpresaChangesTheSessionCompany)
{
    // Starts from 12 so that reading 5 afterwards can only come from SetEmpresa and not from the
    // connection text.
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
    // User and password in the connection text stay correct; only the role password in the
    // settings is wrong. The failure therefore comes after the logon, and the session must still
    // end up closed.
    writeSettings(wrong);
    scripted.Expect(TMessageKind::Exception);
    DBSyncXE(0, 0, connectionText().constData());
    EXPECT_FALSE(sessionOpen());
    const QString error = QString::fromLocal8Bit(ModuleLastError());
    EXPECT_TRUE(error.startsWith(QLatin1String("ORA-"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("invalid password for role"))) << error.toStdString();
    // The error text is displayed and handed to the host, so the role password must not appear in
    // it.
    EXPECT_FALSE(error.contains(wrong));
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text, error);
}

// Before any DBSyncXE the connection was never made; after a failed one it is
// closed. Every export that needs it then fails with a text the operator
// understands, shown once and kept for the host; LibExit still releases.
TEST_F(ModuleTest, HostExportsWithoutAnOpenConnectionSayWhy)
{
    const QString noConnection = QStringLiteral("Não há conexão aberta com o banco de dados.");
    // Works on a copy of the valid text and swaps only the password. The search includes the
    // "PASSWORD=" prefix, so the same characters elsewhere in the text are left alone.
    QByteArray wrongUser = connectionText();
    wrongUser.replace(QByteArray("PASSWORD=") + hostdb::SampleCredentials::password, "PASSWORD=errada");
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString arrangeError; // the failure of the arranging DBSyncXE, if any
    } states[] = {
        {"never opened", [] {}, QString()},
        {"closed by a refused role",
         [this] {
             writeSettings(QStringLiteral("WRONGROLEPASSWORD123"));
             DBSyncXE(0, 0, connectionText().constData());
         },
         QStringLiteral("invalid password for role")},
        {"refused at logon", [&] { DBSyncXE(0, 0, wrongUser.constData()); }, QStringLiteral("ORA-01017")},
    };
    // The refused DBSyncXE stands last because it is the one call that tries to open a connection;
    // the other three meet the state just as it was arranged. Its wrong password fails at logon,
    // before the role matters, so the same error is expected even while the settings hold the
    // wrong role password.
    const struct {
        const char *name;
        std::function<void()> call;
        QString error; // the text shown and kept
    } exports[] = {
        {"SetEmpresa", [this] { SetEmpresa(5); }, noConnection},
        {"Ex_F_ManutencaoBrincos modal", [this] { Ex_F_ManutencaoBrincos(0, true); }, noConnection},
        {"Ex_F_ManutencaoBrincos not modal", [this] { Ex_F_ManutencaoBrincos(0, false); }, noConnection},
        {"DBSyncXE refused", [&] { DBSyncXE(0, 0, wrongUser.constData()); },
         QStringLiteral("ORA-01017: invalid username/password; logon denied")},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        // Each pass ends by unloading the library, so from the second on it is loaded again and
        // starts without a connection. The settings are rewritten first because the refused-role
        // state leaves a wrong password in them.
        if (!handle) {
            writeSettings(QLatin1String(hostdb::SampleCredentials::rolePassword));
            ASSERT_NO_FATAL_FAILURE(load());
        }
        scripted.Reset();
        if (!state.arrangeError.isEmpty())
            scripted.Expect(TMessageKind::Exception);
        state.arrange();
        const QString arranged = QString::fromLocal8Bit(ModuleLastError());
        // Every text contains the empty string, so for the state that was never opened this line
        // proves nothing; the comparison of the two isEmpty results after it is what demands that
        // no error is there.
        EXPECT_TRUE(arranged.contains(state.arrangeError)) << arranged.toStdString();
        EXPECT_EQ(arranged.isEmpty(), state.arrangeError.isEmpty());
        EXPECT_FALSE(sessionOpen());
        for (const auto &e : exports) {
            SCOPED_TRACE(e.name);
            scripted.Reset();
            scripted.Expect(TMessageKind::Exception);
            e.call();
            EXPECT_EQ(QString::fromLocal8Bit(ModuleLastError()), e.error);
            const auto shown = scripted.Messages(TMessageKind::Exception);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, e.error);
            // Counts messages of every kind, so an additional warning or question beside the
            // exception would fail here.
            EXPECT_EQ(scripted.Messages().size(), 1) << "nothing but the error";
            for (QWidget *w : browsers())
                EXPECT_FALSE(w->isVisible()) << "a browser showed without a connection";
        }
        scripted.Reset();
        LibExit();
        // Set wherever a test calls LibExit itself. The error text is then read before unload,
        // while the module's functions can still be called.
        exited = true;
        EXPECT_STREQ(ModuleLastError(), "");
        unload();
    }
}

// A failed DBSyncXE leaves nothing in the way of the next one.
TEST_F(ModuleTest, HostConnectsAfterAFailedDBSyncXE)
{
    writeSettings(QStringLiteral("WRONGROLEPASSWORD123"));
    scripted.Expect(TMessageKind::Exception);
    DBSyncXE(0, 0, connectionText().constData());
    EXPECT_STRNE(ModuleLastError(), "");
    // The settings must be right again before the second attempt, or it would be refused for the
    // same reason as the first.
    writeSettings(QLatin1String(hostdb::SampleCredentials::rolePassword));
    connect(QStringLiteral("7"));
    EXPECT_TRUE(sessionOpen());
    SetEmpresa(9);
    EXPECT_STREQ(ModuleLastError(), "");
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 9.0);
}

// The host has no application object: the module makes one with a hidden
// owner window and takes both away at LibExit, connection included.
TEST_F(ModuleTest, HostWithoutApplicationGetsOneUntilLibExit)
{
    // The precondition of the whole test: with an application already present, the one found after
    // connect would not have to be the module's.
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
    // Qt keeps connection names in a registry for the whole process, so the host can see whether
    // the module removed its own.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("DBXConnection")));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(ModuleTest, HostWithItsOwnApplicationKeepsIt)
{
    // QApplication keeps references to argc and argv, so both must outlive it. Declared before
    // app, they are destroyed after it.
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    connect();
    EXPECT_EQ(QCoreApplication::instance(), app.get());
    LibExit();
    exited = true;
    EXPECT_EQ(QCoreApplication::instance(), app.get());
    // The widget list can still be read after LibExit because the host's application is alive; no
    // owner window of the module may remain in it.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QLatin1String("ManutencaoBrincosOwner"));
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("DBXConnection")));
}

// Only the module's operations are visible to the host.
TEST_F(ModuleTest, HostSeesOnlyTheExports)
{
    // dlsym looks up raw symbol names, so the C++ functions are given in mangled form: _Z7dialogsv
    // is dialogs() without parameters. Changing a function's name or parameters changes its
    // symbol, and the entry here has to follow, since an unknown name yields null too.
    for (const char *internal : {"Global_Library", "_Z16DataHoraServidorv", "_Z7dialogsv", "_Z9showModalP7QDialog"})
        EXPECT_EQ(dlsym(handle, internal), nullptr) << internal;
}

} // namespace
