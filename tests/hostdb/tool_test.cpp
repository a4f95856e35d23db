// The hostdb command-line tool, run as a separate process: output shape,
// typed binds, exit codes and the init command.
#include "samplecache.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using hostdb::test::ensureApplication;

// Output kept as std::string so failures print readably.
// The sample user of a new database.
const QString kUserPassword = QStringLiteral("Operador#2026");

// Runs the hostdb executable as a child process on a sample database made anew for each test, and
// checks exit status, standard output and standard error. The fixture's sql() puts the database
// path and the statement into an argument list and hands it to tool(), which starts the process,
// waits for it and returns the three results in a ToolRun. The expected statuses are 0 for
// success, 1 for a refusal by the database or by init, and 2 for wrong usage. One test also opens
// sessions in the test process itself, to check that both processes see each other's commits.
struct ToolRun {
    // Stays -1 when the process did not end normally, so such a run cannot match an expected 0, 1
    // or 2.
    int status = -1;
    std::string out;
    std::string err;
    bool errHas(const char *text) const { return err.find(text) != std::string::npos; }
};

class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        // A missing executable fails here with its path; a fatal failure in SetUp keeps the test
        // body from running.
        ASSERT_TRUE(QFileInfo(QStringLiteral(HOSTDB_TOOL)).isExecutable()) << HOSTDB_TOOL;
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("host.db"));
        hostdb::InitOptions options;
        // A fixed date rather than today's, so that each run builds the sample with the same
        // options.
        options.date = QDate(2024, 3, 5);
        testsupport::createSampleDatabase(path_, options);
    }

    // Entries of env have the form NAME=value and are laid over the inherited environment. A run
    // that times out or crashes records a test failure and returns the default ToolRun, so callers
    // can go on comparing.
    ToolRun tool(const QStringList &args, const QStringList &env = {})
    {
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A password set in the developer's own shell would reach runs meant to have none. It is
        // removed before env is applied, so a test can still put its own back.
        environment.remove(QStringLiteral("HOSTDB_PASSWORD"));
        // The value is all that follows the first "=": "A=b=c" sets A to "b=c".
        for (const QString &kv : env)
            environment.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        p.setProcessEnvironment(environment);
        p.start(QStringLiteral(HOSTDB_TOOL), args);
        ToolRun r;
        // waitForFinished also returns false when the program could not be started. The exit code
        // means something only after a normal exit, so a crash takes this branch too.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "hostdb did not finish: " << args.join(u' ').toStdString();
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    // "sql FILE [extra...] STATEMENT"
    ToolRun sql(const QString &statement, const QStringList &extra = {}, const QStringList &env = {})
    {
        // Options go between the file and the statement. No shell is involved, so the statement
        // arrives as one argument with its quotes, blanks and line breaks intact.
        return tool(QStringList{QStringLiteral("sql"), path_} + extra + QStringList{statement}, env);
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(ToolTest, QueryOutputShape)
{
    struct Case {
        const char *statement;
        const char *expected;
    };
    // Each result is a header line and one line per row, separated by tabs. NULL is an empty
    // field, so the first row ends in a tab. 0.1 + 0.2 must print 0.3, not a binary rounding of
    // it, and 5.0 prints as 5. Tab, line feed and backslash inside a text come out as \t, \n and a
    // doubled backslash, so a value cannot break the row. A query without rows still prints its
    // header.
    const Case cases[] = {
        {"SELECT 1 N, 'a' T, NULL Z FROM DUAL", "N\tT\tZ\n1\ta\t\n"},
        {"SELECT 0.1 + 0.2 S, 5.0 F, 2.5 H, -0.25 Q, 10 / 4 D FROM DUAL", "S\tF\tH\tQ\tD\n0.3\t5\t2.5\t-0.25\t2.5\n"},
        {"SELECT TO_DATE('2024-03-05 14:30:00', 'YYYY-MM-DD HH24:MI:SS') \"Quando\" FROM DUAL",
         "Quando\n2024-03-05 14:30:00\n"},
        {"SELECT 'a' || CHR(9) || 'b' || CHR(10) || 'c\\d' T FROM DUAL", "T\na\\tb\\nc\\\\d\n"},
        {"select user \"USER\" from dual where 1 = 0", "USER\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const ToolRun r = sql(QString::fromLatin1(c.statement));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ToolTest, TypedBindsAndStatementsWithoutOutput)
{
    const QString insert = QStringLiteral(
        "INSERT INTO VORPA.CLAUSULA_IN (CHAVE, NUMERO, DATA, CARACTER) VALUES (:chave, :numero, :data, :caracter)");
    // A bind is NAME=type:value, and the name matches in any letter case. A value without a type
    // is text, "null:" binds NULL, and "text:" takes the rest as it stands: "text:int:5" stores
    // the text int:5, not the number 5.
    const QStringList rows[] = {
        {"--bind", "CHAVE=int:1", "--bind", "numero=num:2.5", "--bind", "Data=date:2024-03-05",
         "--bind", "caracter=plain text"},
        {"--bind", "chave=int:2", "--bind", "numero=null:", "--bind",
         "data=datetime:2024-03-05 14:30:00", "--bind", "caracter=text:int:5"},
    };
    // Each insert is a process of its own, so the query below finds both rows only if the tool
    // committed them before it left.
    for (const QStringList &binds : rows) {
        const ToolRun r = sql(insert, binds);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ""); // not a query: nothing printed
    }

    // The bind name may carry its colon, and :MIN still matches :min.
    const ToolRun r = sql(QStringLiteral("SELECT CHAVE, NUMERO, DATA, CARACTER FROM VORPA.CLAUSULA_IN "
                                     "WHERE CHAVE >= :min ORDER BY CHAVE"),
                      {QStringLiteral("--bind"), QStringLiteral(":MIN=int:1")});
    EXPECT_EQ(r.status, 0) << r.err;
    // A date bind reads back with midnight as its time, and the NULL number leaves two tabs side
    // by side.
    EXPECT_EQ(r.out, "CHAVE\tNUMERO\tDATA\tCARACTER\n"
                     "1\t2.5\t2024-03-05 00:00:00\tplain text\n"
                     "2\t\t2024-03-05 14:30:00\tint:5\n");
}

TEST_F(ToolTest, DatabaseErrorsExitWithOne)
{
    const ToolRun r = sql(QStringLiteral("SELECT 1 / 0 FROM DUAL"));
    EXPECT_EQ(r.status, 1);
    // Not even the header line goes out when the statement fails.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ORA-01476: divisor is equal to zero\n");

    const ToolRun unknown = sql(QStringLiteral("SELECT NO_SUCH_FUNCTION(1) FROM DUAL"));
    EXPECT_EQ(unknown.status, 1);
    // rfind with position 0 tests for a prefix; what follows the identifier message is left open.
    EXPECT_EQ(unknown.err.rfind("ORA-00904: \"NO_SUCH_FUNCTION\": invalid identifier", 0), 0u) << unknown.err;
}

TEST_F(ToolTest, UsageErrorsExitWithTwo)
{
    // The cases run from no arguments at all, through an unknown command and a missing statement,
    // to values that do not parse: "five" as an integer, a bind without "=", a date not written
    // year first, and month 13.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"sql", "x.db"},
        {"sql", "x.db", "--unknown", "SELECT 1 FROM DUAL"},
        {"sql", "x.db", "--bind", "n=int:five", "SELECT :n FROM DUAL"},
        {"sql", "x.db", "--bind", "novalue", "SELECT 1 FROM DUAL"},
        {"sql", "x.db", "--bind", "d=date:05/03/2024", "SELECT :d FROM DUAL"},
        {"init"},
        {"init", "x.db", "--date", "2024-13-01"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ToolRun r = tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.errHas("Usage:")) << r.err;
    }
    // Asking for help is not an error: the text goes to standard output with status 0.
    const ToolRun help = tool({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("hostdb init FILE"), std::string::npos);
    EXPECT_NE(help.out.find("hostdb sql FILE"), std::string::npos);
}

TEST_F(ToolTest, UserLogsInWithPasswordFromOptionOrEnvironment)
{
    const QString statement = QStringLiteral("select user \"USER\" from dual");
    // The name is given in lower case, yet USER answers OPERADOR.
    const QStringList user{QStringLiteral("--user"), QStringLiteral("operador")};
    const ToolRun byOption = sql(statement, user + QStringList{QStringLiteral("--password"), kUserPassword});
    EXPECT_EQ(byOption.status, 0) << byOption.err;
    EXPECT_EQ(byOption.out, "USER\nOPERADOR\n");

    // No --password here, and tool() has dropped any inherited variable, so the login can succeed
    // only through the value passed in env.
    const ToolRun byEnvironment = sql(statement, user, {QStringLiteral("HOSTDB_PASSWORD=") + kUserPassword});
    EXPECT_EQ(byEnvironment.status, 0) << byEnvironment.err;
    EXPECT_EQ(byEnvironment.out, "USER\nOPERADOR\n");
}

TEST_F(ToolTest, PasswordsNeverAppearInErrors)
{
    const QString secret = QStringLiteral("Sekr3t-pw");
    const QStringList user{QStringLiteral("--user"), QStringLiteral("OPERADOR")};
    struct Case {
        const char *what;
        ToolRun run;
        int status;
    };
    // All five runs happen while this array is filled; the loop only examines them. The unquoted
    // 9Sekr3t starts with a digit, so it is not a valid name and the parser's message might quote
    // a piece of it. In the last case the secret is part of the unknown option itself, which the
    // usage message must not echo.
    const Case cases[] = {
        {"wrong password", sql(QStringLiteral("SELECT 1 FROM DUAL"), user + QStringList{QStringLiteral("--password"), secret}), 1},
        {"wrong password from the environment",
         sql(QStringLiteral("SELECT 1 FROM DUAL"), user, {QStringLiteral("HOSTDB_PASSWORD=") + secret}), 1},
        {"role password", sql(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY \"%1\"").arg(secret)), 1},
        {"role password split by a syntax error", sql(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY 9Sekr3t")), 1},
        {"mistyped option", sql(QStringLiteral("SELECT 1 FROM DUAL"), {QStringLiteral("--pasword=") + secret}), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run.status, c.status) << c.run.err;
        // Without this, a run that printed nothing would pass the searches below.
        EXPECT_FALSE(c.run.err.empty());
        // Any letter case: the engine upper-cases names in its messages.
        EXPECT_EQ(QString::fromStdString(c.run.err).indexOf(QStringLiteral("sekr3t"), 0, Qt::CaseInsensitive), -1)
            << c.run.err;
        EXPECT_EQ(QString::fromStdString(c.run.out).indexOf(QStringLiteral("sekr3t"), 0, Qt::CaseInsensitive), -1)
            << c.run.out;
    }
    // These two codes show that the runs failed on the password itself and not on something
    // earlier.
    EXPECT_TRUE(cases[0].run.errHas("ORA-01017")) << cases[0].run.err;
    EXPECT_TRUE(cases[2].run.errHas("ORA-01979")) << cases[2].run.err;
}

TEST_F(ToolTest, StatementTraceMasksRolePasswords)
{
    const QString role = QLatin1String(hostdb::SampleCredentials::rolePassword);
    const QStringList user{QStringLiteral("--user"), QStringLiteral("OPERADOR"), QStringLiteral("--password"), kUserPassword};
    const QStringList trace{QStringLiteral("HOSTDB_TRACE=1")};
    // secret is the piece that must not show up in the trace. A right password gives status 0 and
    // a wrong one 1, and both must be masked.
    const struct {
        const char *what;
        QString statement;
        QString secret;
        int status;
    } cases[] = {
        {"right password", QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + role, role, 0},
        {"quoted, lower case", QStringLiteral("set role vorpa_user identified by \"%1\"").arg(role), role, 0},
        {"wrong, quoted with a blank", QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY \"Sekr3t pw\""), QStringLiteral("Sekr3t"), 1},
        {"split over lines", QStringLiteral("SET ROLE VORPA_USER\nIDENTIFIED BY\n  Sekr3tPw"), QStringLiteral("Sekr3t"), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = sql(c.statement, user, trace);
        EXPECT_EQ(run.status, c.status) << run.err;
        // The statement is traced, its password is not.
        EXPECT_TRUE(run.errHas("hostdb trip")) << run.err;
        // The search ignores case because one statement is in lower case. In the last case a line
        // break and two blanks precede the password, yet a single blank must stand before the
        // mask.
        EXPECT_NE(QString::fromStdString(run.err).indexOf(QStringLiteral("IDENTIFIED BY ***"), 0, Qt::CaseInsensitive), -1)
            << run.err;
        EXPECT_EQ(QString::fromStdString(run.err).indexOf(c.secret, 0, Qt::CaseInsensitive), -1) << run.err;
    }
}

// A session opened while others of the same process are connected keeps
// their locks: a writer in another process neither loses its commit nor
// waits for this process to disconnect to see this process's commits.
TEST_F(ToolTest, SessionsOfOneProcessAndAWriterInAnotherLoseNothing)
{
    const QString tag = QStringLiteral("SELECT NUMERO_BRINCO FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = ");
    // The value is pasted between apostrophes unescaped and arg() runs twice, so it must hold
    // neither an apostrophe nor a % marker.
    const auto setTag = [](qlonglong id, const QString &value) {
        return QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET NUMERO_BRINCO = '%1' WHERE ID_REGISTRO_ABATE = %2").arg(value).arg(id);
    };
    std::unique_ptr<hostdb::Session> first = hostdb::Session::open(path_);
    const hostdb::Result ids = first->execute(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE ORDER BY 1"));
    // Three different rows, one for each writer: the other process changes a, the first session b
    // and the second c. A lost write therefore shows as its own row.
    ASSERT_GE(ids.rows.size(), 3u);
    const qlonglong a = ids.rows[0][0].toLongLong(), b = ids.rows[1][0].toLongLong(), c = ids.rows[2][0].toLongLong();
    // Queries again on each call, so it returns what the session sees at that moment.
    const auto readTag = [&](hostdb::Session &s, qlonglong id) { return s.execute(tag + QString::number(id)).rows.at(0).at(0).toString(); };
    EXPECT_FALSE(readTag(*first, a).isEmpty());
    // The second session of this process opens the same file.
    std::unique_ptr<hostdb::Session> second = hostdb::Session::open(path_);

    // The other process writes and leaves: this process sees it at once.
    ToolRun run = sql(setTag(a, QStringLiteral("OUTRO0001")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readTag(*first, a), QStringLiteral("OUTRO0001"));
    EXPECT_EQ(readTag(*second, a), QStringLiteral("OUTRO0001"));

    // Each session of this process commits: the other process sees it at once.
    first->beginTransaction();
    first->execute(setTag(b, QStringLiteral("PRIMEIRA01")));
    first->commit();
    // The second transaction starts after the first has ended; the test is about visibility, not
    // about two writers waiting for each other.
    second->beginTransaction();
    second->execute(setTag(c, QStringLiteral("SEGUNDA001")));
    second->commit();
    run = sql(tag + QString::number(b));
    EXPECT_EQ(run.out, "NUMERO_BRINCO\nPRIMEIRA01\n") << run.err;
    run = sql(tag + QString::number(c));
    EXPECT_EQ(run.out, "NUMERO_BRINCO\nSEGUNDA001\n") << run.err;

    // The other process writes again, then this process disconnects: nothing is lost.
    run = sql(setTag(a, QStringLiteral("OUTRO0002")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readTag(*second, a), QStringLiteral("OUTRO0002"));
    // Both sessions are closed here rather than at the end of the test, so that the reads below
    // come after this process has let go of the file.
    second.reset();
    first.reset();
    const struct {
        qlonglong id;
        const char *expected;
    } kept[] = {{a, "NUMERO_BRINCO\nOUTRO0002\n"}, {b, "NUMERO_BRINCO\nPRIMEIRA01\n"}, {c, "NUMERO_BRINCO\nSEGUNDA001\n"}};
    for (const auto &k : kept) {
        run = sql(tag + QString::number(k.id));
        EXPECT_EQ(run.out, k.expected) << run.err;
    }
}

TEST_F(ToolTest, InitRefusesAnExistingFileWithoutForce)
{
    // An unreadable file gives an empty array, which the assertion below rejects and which would
    // later differ from the saved bytes.
    const auto contents = [this] {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());

    // The arguments are well formed, so the refusal has status 1 and not the usage status 2.
    const ToolRun refused = tool({QStringLiteral("init"), path_});
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(refused.err.empty());
    EXPECT_EQ(contents(), before);

    // --force starts over: a row written before is gone.
    const QString countRows = QStringLiteral("SELECT COUNT(*) N FROM VORPA.CLAUSULA_IN");
    // The row serves as a marker: counted as 1 before the forced init, it must be 0 afterwards.
    ASSERT_EQ(sql(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE) VALUES (1)")).status, 0);
    EXPECT_EQ(sql(countRows).out, "N\n1\n");
    const ToolRun forced = tool({QStringLiteral("init"), path_, QStringLiteral("--date"),
                                 QStringLiteral("2024-04-01"), QStringLiteral("--force")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(forced.out.empty());
    EXPECT_EQ(sql(countRows).out, "N\n0\n");

    const QString fresh = dir_.filePath(QStringLiteral("fresh.db"));
    const ToolRun created = tool({QStringLiteral("init"), fresh});
    EXPECT_EQ(created.status, 0) << created.err;
    // Calls tool() directly because sql() is tied to the fixture's own database.
    const ToolRun query = tool({QStringLiteral("sql"), fresh, QStringLiteral("SELECT COUNT(*) N FROM VORPA.CLAUSULA_IN")});
    EXPECT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out, "N\n0\n");
}

} // namespace
