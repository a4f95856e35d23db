// The session object: connecting with the session set-up, the role password
// setting, SetEmpresa, the spare connection's parameters and SaveLog.
#include "localescope.h"
#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "data/dataset/sql.h"
#include "data/errors.h"
#include "data/helpers.h"

#include <QDir>
#include <QLocale>
#include <QSqlDriver>

using testsupport::SessionTest;

namespace {

TEST_F(SessionTest, ConnectRunsRoleNlsAndCompanyInThatOrder)
{
    connect(QStringLiteral("12"));
    ASSERT_TRUE(lib->Connected());
    // Three statements: role, NLS, company.
    EXPECT_EQ(lib->DBXConnection().driver()->property("statementsExecuted").toLongLong(), 3);
    // The role opens the host schemas, the NLS set-up the decimal comma.
    EXPECT_EQ(session(QStringLiteral("SELECT COUNT(*) FROM VORPA_FIS.EMPRESA")).toString().startsWith(QLatin1String("error")), false);
    EXPECT_EQ(session(QStringLiteral("SELECT TO_CHAR(1.5) FROM DUAL")).toString(), QStringLiteral("1,5"));
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 12.0);
}

TEST_F(SessionTest, CompanyComesFromDefaultCompanyText)
{
    const struct {
        std::optional<QString> text;
        double company;
    } cases[] = {{QStringLiteral("12"), 12}, {QStringLiteral("abc"), 0}, {QString(), 0}, {std::nullopt, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<missing>")).toStdString());
        lib->DBXConnectionParams().Params.clear();
        if (c.text)
            lib->DBXConnectionParams().SetValue(QStringLiteral("DEFAULT COMPANY"), *c.text);
        lib->OpenDBXConnection();
        const QVariant company = session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL"));
        EXPECT_FALSE(company.isNull());
        EXPECT_EQ(company.toDouble(), c.company);
    }
}

TEST(CompanyFromTextTest, UsesTheLocaleDecimalSeparator)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(CompanyFromText(QStringLiteral("7,5")), 7.5);
    EXPECT_EQ(CompanyFromText(QStringLiteral("3")), 3.0);
    EXPECT_EQ(CompanyFromText(QStringLiteral("1x")), 0.0);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(CompanyFromText(QStringLiteral("7.5")), 7.5);
    QLocale::setDefault(saved);
}

// A number in the workstation's format, group separators included; anything
// else is no company at all.
TEST(CompanyFromTextTest, WorkstationNumbersOrZero)
{
    const struct {
        const char *locale;
        const char *text;
        double company;
    } cases[] = {
        {"C", "1,500", 1500},     {"C", "1.5", 1.5},       {"C", "1,5", 0},       {"C", "12", 12},
        {"pt_BR", "1.500", 1500}, {"pt_BR", "1,5", 1.5},   {"pt_BR", "1.5", 0},   {"pt_BR", "1,500", 1.5},
        {"C", "12abc", 0},        {"C", "abc", 0},         {"C", "", 0},          {"C", "inf", 0},
        {"C", "nan", 0},          {"C", "1e999", 0},       {"C", "0x10", 0},      {"C", " 7 ", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " [" << c.text << "]");
        datatest::LocaleScope scope{QLocale(QLatin1String(c.locale))};
        EXPECT_EQ(CompanyFromText(QLatin1String(c.text)), c.company);
    }
}

TEST_F(SessionTest, DefaultCompanyWithGroupSeparatorsBindsTheWholeNumber)
{
    datatest::LocaleScope scope(QLocale::c());
    connect(QStringLiteral("1,500"));
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 1500.0);
}

// A statement on a connection that was never opened, or is closed, fails
// with a text that says so, never with an empty one or the driver layer's.
TEST_F(SessionTest, StatementsWithoutAnOpenConnectionSayWhy)
{
    const struct {
        const char *name;
        std::function<void()> run;
    } operations[] = {
        {"SetEmpresa", [this] { lib->SetEmpresa(3); }},
        {"DataHoraServidor", [] { DataHoraServidor(); }},
        {"EmpresaAtual", [] { EmpresaAtual(); }},
        {"query open",
         [] {
             TQuery q(QStringLiteral("Q_Teste"));
             q.SetSQL(QStringLiteral("SELECT 1 FROM DUAL"));
             q.Open();
         }},
        {"query ExecSQL",
         [] {
             TQuery q(QStringLiteral("Q_Teste"));
             q.SetSQL(QStringLiteral("BEGIN NULL; END;"));
             q.ExecSQL();
         }},
    };
    const struct {
        const char *name;
        std::function<void()> arrange;
    } states[] = {
        {"never opened", [] {}},
        {"closed",
         [this] {
             connect();
             lib->CloseDBXConnection();
         }},
        {"refused at logon",
         [this] {
             lib->DBXConnectionParams().Password = QStringLiteral("errada");
             EXPECT_THROW(connect(), EDatabaseError);
         }},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        state.arrange();
        for (const auto &op : operations) {
            SCOPED_TRACE(op.name);
            try {
                op.run();
                ADD_FAILURE() << "ran";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), noOpenConnectionText());
            }
        }
    }
    EXPECT_EQ(noOpenConnectionText(), QStringLiteral("Não há conexão aberta com o banco de dados."));
}

TEST_F(SessionTest, WrongRolePasswordFailsWithTheDatabaseMessageOnly)
{
    const QString wrong = QStringLiteral("WRONGROLEPASSWORD123");
    writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n").arg(wrong));
    try {
        connect();
        FAIL() << "connected with a wrong role password";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-"))) << e.what();
        EXPECT_FALSE(e.Message().contains(wrong)) << e.what();
        EXPECT_FALSE(e.Message().contains(QLatin1String("SET ROLE"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_FALSE(lib->Connected());
}

TEST_F(SessionTest, WrongUserPasswordFailsTheConnect)
{
    lib->DBXConnectionParams().Password = QStringLiteral("errada");
    EXPECT_THROW(connect(), EDatabaseError);
    EXPECT_FALSE(lib->Connected());
}

TEST_F(SessionTest, UnusableRolePasswordSettingIsRefusedBeforeConnecting)
{
    // A database that does not exist: reaching it would give another error.
    lib->DBXConnectionParams().Database = dir.filePath(QStringLiteral("nao-existe.db"));
    const QString cases[] = {
        QStringLiteral("[Database]\nDriver=HOSTDB\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\"ABC DEF\"\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\"X;DROP\"\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=AB'CD\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=AB-CD\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=\xc3\x81" "BCD\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=1ABCDEF\n"),
        QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=_ABCDEF\n"),
    };
    for (const QString &ini : cases) {
        SCOPED_TRACE(ini.toStdString());
        writeSettings(ini);
        try {
            connect();
            ADD_FAILURE() << "accepted";
        } catch (const ESettingsError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("senha do papel"))) << e.what();
            for (const char *part : {"ABC DEF", "DROP", "AB'CD", "AB-CD", "1ABCDEF", "_ABCDEF"})
                EXPECT_FALSE(e.Message().contains(QLatin1String(part))) << e.what();
        }
        EXPECT_FALSE(QSqlDatabase::contains(QLatin1String(kDBXConnectionName))
                     && lib->DBXConnection().isOpen());
    }
}

TEST_F(SessionTest, SetEmpresaChangesTheSessionCompany)
{
    connect(QStringLiteral("1"));
    lib->SetEmpresa(25);
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 25.0);
    lib->SetEmpresa(2.5);
    EXPECT_EQ(session(QStringLiteral("SELECT VORPA.PKG_VORPA.GET_EMPRESA FROM DUAL")).toDouble(), 2.5);
}

TEST_F(SessionTest, SetEmpresaWithoutConnectionRaises)
{
    EXPECT_THROW(lib->SetEmpresa(1), EDatabaseError);
}

TEST_F(SessionTest, SpareConnectionStaysClosedAndCopiesParametersWithoutBcd)
{
    connect(QStringLiteral("12"));
    EXPECT_FALSE(lib->SQLconectionThreadsConnected());
    EXPECT_TRUE(lib->SQLconectionThreadsParams().Database.isEmpty());

    lib->SQLconectionThreadsBeforeConnect();
    const TConnectionParams &p = lib->SQLconectionThreadsParams();
    EXPECT_EQ(p.DriverName, QStringLiteral("HOSTDB"));
    EXPECT_EQ(p.Database, path);
    EXPECT_EQ(p.UserName, lib->DBXConnectionParams().UserName);
    EXPECT_EQ(p.Password, lib->DBXConnectionParams().Password);
    EXPECT_EQ(p.Params, (QList<std::pair<QString, QString>>{{QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12")},
                                                            {QStringLiteral("EnableBCD"), QStringLiteral("False")}}));
    // The main connection's own parameters stay as they were.
    EXPECT_TRUE(lib->DBXConnectionParams().Value(QStringLiteral("EnableBCD")).isEmpty());
}

class SaveLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        lib.SetExecutableFolder(dir.path());
        lib.SetClock([this] { return now; });
    }
    QByteArray read(const QString &name) const
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("LogPDV/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    TGlobal_Library lib;
    QDateTime now{QDate(2024, 3, 5), QTime(14, 30, 7)};
};

TEST_F(SaveLogTest, LineFormatsByMarker)
{
    lib.SaveLog(QStringLiteral("INICIO da carga"), QString());
    lib.SaveLog(QStringLiteral("lote 15 lido"), QString());
    lib.SaveLog(QStringLiteral("CONFIMADO"), QString());           // "FIM" inside a word
    lib.SaveLog(QStringLiteral("INICIO e FIM juntos"), QString()); // start wins
    lib.SaveLog(QStringLiteral("FIM da carga"), QString());
    EXPECT_EQ(read(QStringLiteral("Notificacoes_240305.txt")),
              QByteArray("INICIO da carga\r\n"
                         "05/03/2024 14:30:07 - lote 15 lido\r\n"
                         "CONFIMADO\r\n\r\n"
                         "INICIO e FIM juntos\r\n"
                         "FIM da carga\r\n\r\n"));
}

TEST_F(SaveLogTest, FileNamedByNomeAndDayAndANewFileEachDay)
{
    lib.SaveLog(QStringLiteral("um"), QStringLiteral("Balanca"));
    lib.SaveLog(QStringLiteral("dois"), QStringLiteral("Balanca"));
    now = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1));
    lib.SaveLog(QStringLiteral("três"), QStringLiteral("Balanca"));
    EXPECT_EQ(read(QStringLiteral("Balanca240305.txt")),
              QByteArray("05/03/2024 14:30:07 - um\r\n05/03/2024 14:30:07 - dois\r\n"));
    EXPECT_EQ(read(QStringLiteral("Balanca240306.txt")),
              QByteArray("06/03/2024 00:00:01 - ") + QStringLiteral("três").toLocal8Bit() + "\r\n");
    EXPECT_EQ(read(QStringLiteral("Notificacoes_240306.txt")), QByteArray("<missing>"));
}

TEST_F(SaveLogTest, FolderThatCannotBeMadeWritesNothingSilently)
{
    // A file where the folder should be.
    const QString blocker = dir.filePath(QStringLiteral("bloqueio"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    lib.SetExecutableFolder(blocker);
    EXPECT_NO_THROW(lib.SaveLog(QStringLiteral("perdido"), QString()));
    EXPECT_FALSE(QFile::exists(blocker + QStringLiteral("/LogPDV")));
}

TEST_F(SaveLogTest, UnwritableFileRaises)
{
    // A folder where the day's file should be.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("LogPDV/Notificacoes_240305.txt")));
    EXPECT_THROW(lib.SaveLog(QStringLiteral("x"), QString()), EModuleError);
}

} // namespace
