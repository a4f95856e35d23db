// The statement runner: binds, the wording of what the database refused, a
// closed connection, and the identifier check of names put into statements.
#include "sessionfixture.h"

#include "data/dataset/sql.h"
#include "data/errors.h"

#include <QSqlError>

using testsupport::SessionTest;
using testsupport::errorOf;

TEST_F(SessionTest, RunStatementBindsByNameAndGivesTheRows)
{
    connect(QStringLiteral("1"));
    // Bind names are given with their colon, as they stand in the statement.
    QSqlQuery q = runStatement(namedConnection(),
                               QStringLiteral("SELECT CODIGO_EMPRESA FROM VORPA_FIS.EMPRESA WHERE CODIGO_EMPRESA >= :MINIMO "
                                              "AND CODIGO_EMPRESA <= :MAXIMO ORDER BY 1"),
                               {{QStringLiteral(":MINIMO"), 1}, {QStringLiteral(":MAXIMO"), 2}});
    QList<int> codes;
    while (q.next())
        codes << q.value(0).toInt();
    EXPECT_EQ(codes, QList<int>({1, 2}));
    // A forward-only result can be walked once with next() and not backwards, so callers must take
    // what they need as they go.
    EXPECT_TRUE(q.isForwardOnly());
}

TEST_F(SessionTest, RunStatementWordsEveryRefusalByTheDatabasesMessage)
{
    connect(QStringLiteral("1"));
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_SQL (ID NUMBER(8) PRIMARY KEY)"));
    owner(QStringLiteral("INSERT INTO VORPA.TESTE_SQL VALUES (1)"));
    // Only the start of each message is compared. For the unknown package the prefix stops at
    // ORA-, which leaves the exact number open.
    const struct {
        const char *name;
        const char *sql;
        const char *prefix;
    } cases[] = {
        {"unknown table", "SELECT * FROM VORPA.NAO_HA", "ORA-00942"},
        {"duplicate key", "INSERT INTO VORPA.TESTE_SQL VALUES (1)", "ORA-00001"},
        {"unknown package", "BEGIN VORPA.PKG_NAO_HA.NADA; END;", "ORA-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf([&] { runStatement(namedConnection(), QString::fromUtf8(c.sql)); });
        EXPECT_TRUE(message.startsWith(QLatin1String(c.prefix))) << message.toStdString();
    }
    // The refused insert left no second row behind.
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.TESTE_SQL")).toInt(), 1);
}

TEST_F(SessionTest, RunStatementOnAClosedConnectionNamesIt)
{
    connect(QStringLiteral("1"));
    // The connection is closed first, so the statement never reaches the database. The text is the
    // same fixed one that DatabaseErrorText gives for an error with neither message.
    lib->CloseDBXConnection();
    EXPECT_EQ(errorOf([] { runStatement(namedConnection(), QStringLiteral("SELECT 1 FROM DUAL")); }),
              "Não há conexão aberta com o banco de dados.");
}

TEST(DatabaseErrorTextTest, TheDatabasesOwnMessageFirst)
{
    // QSqlError takes the driver's text first and the database's second. The database's text wins
    // when both are present, the driver's is used when it stands alone, and a default error has
    // neither and gets the fixed sentence.
    const struct {
        const char *name;
        QSqlError error;
        const char *text;
    } cases[] = {
        {"database and driver", QSqlError(QStringLiteral("Unable to execute"), QStringLiteral("ORA-00001: unique")),
         "ORA-00001: unique"},
        {"driver only", QSqlError(QStringLiteral("Driver not loaded"), QString()), "Driver not loaded"},
        {"neither: Qt refused without reaching a connection", QSqlError(), "Não há conexão aberta com o banco de dados."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text has accented letters, so it must be read as UTF-8; Latin-1 would
        // garble them.
        EXPECT_EQ(DatabaseErrorText(c.error), QString::fromUtf8(c.text));
    }
}

TEST(IsPlainIdentifierTest, LettersDigitsAndThreeSignsWithAnOptionalSchema)
{
    // The name of each case is also the input. The signs allowed are $, _ and #, and one dot is
    // accepted if a schema is allowed. A.B.C has a dot too many, VORPA. has nothing after it, and
    // quotes, spaces, commas and an empty name are refused.
    const struct {
        const char *name;
        bool allowSchema;
        bool plain;
    } cases[] = {
        {"VORPA$X.T_1#", true, true},
        {"VORPA.T", false, false},
        {"CONFIG_VORPA", false, true},
        {"A.B.C", true, false},
        {"VORPA.", true, false},
        {"", true, false},
        {"\"VORPA\".T", true, false},
        {"T WHERE 1=1", true, false},
        {"EMPRESA,USER", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainIdentifier(QString::fromUtf8(c.name), c.allowSchema), c.plain);
    }
}
