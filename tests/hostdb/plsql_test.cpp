// Anonymous blocks: the statement forms the module sends and their transaction rules.
#include "engine_fixture.h"

using namespace hostdb;
using hostdb::test::EngineTest;

namespace {
// Runs anonymous blocks through the owner session and judges them by what they leave behind: table
// rows, session state or an error text. SetUp makes two small tables, one without a key that
// collects inserts and one keyed on ID_DIA that takes updates, and count() reads the first back
// through plain SQL. Blocks meant to fail go through error(), and the tests compare the ORA or PLS
// code in its text. Tests lean on the two seeded T_DIA rows, so changing those rows changes
// several expected values.
class PlsqlTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        owner->execute(QStringLiteral("CREATE TABLE VORPA.T_HIST (ID_DIA NUMBER(10), MOTIVO VARCHAR2(10), POSSUI NUMBER(1))"));
        // The primary key matters: a later test inserts ID_DIA 1 again to make a block fail
        // halfway.
        owner->execute(QStringLiteral("CREATE TABLE VORPA.T_DIA (ID_DIA NUMBER(10) PRIMARY KEY, DESCLASSIFICADO NUMBER(1), MOTIVO VARCHAR2(10), IMPRIMIU NUMBER(1))"));
        owner->execute(QStringLiteral("INSERT INTO VORPA.T_DIA VALUES (1, 0, NULL, NULL)"));
        // Row 2 counts as already printed while row 1 has a NULL there, which is what separates
        // the two branches of the SQL%NOTFOUND test.
        owner->execute(QStringLiteral("INSERT INTO VORPA.T_DIA VALUES (2, 0, NULL, 1)"));
    }
    // The condition is pasted into the statement rather than bound, so text values in it need
    // their own quotes.
    int count(const char *where)
    {
        return one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_HIST WHERE %1").arg(QLatin1String(where))).toInt();
    }
};

// Inserts the D.I.A.-level row once, then flags the D.I.A.: the module's cursor idiom.
const char *kInsertOnce =
    "DECLARE\n"
    "  CURSOR C_HISTORICO IS SELECT 1 POSSUI FROM VORPA.T_HIST H WHERE H.ID_DIA = :ID_DIA AND H.MOTIVO = :MOTIVO ;\n"
    "  V_HISTORICO C_HISTORICO%ROWTYPE ;\n"
    "BEGIN\n"
    "  V_HISTORICO := NULL ;\n"
    "  OPEN C_HISTORICO ;\n"
    "  FETCH C_HISTORICO INTO V_HISTORICO ;\n"
    "  CLOSE C_HISTORICO ;\n"
    "  IF NVL(V_HISTORICO.POSSUI,0) = 0 THEN\n"
    "    INSERT INTO VORPA.T_HIST (ID_DIA, MOTIVO, POSSUI) VALUES (:ID_DIA, :MOTIVO, 1) ;\n"
    "  END IF ;\n"
    "  UPDATE VORPA.T_DIA SET DESCLASSIFICADO = 1, MOTIVO = :MOTIVO WHERE ID_DIA = :ID_DIA ;\n"
    "END ;";
} // namespace

// On the first run the fetch finds no row, V_HISTORICO stays NULL and NVL yields 0, so the insert
// happens. On the second run POSSUI is 1 and the insert is skipped, while the update runs both
// times.
TEST_F(PlsqlTest, CursorRowtypeAndIfInsertOnlyOnce)
{
    // Each name is bound once although the block uses it several times, and the lower case must
    // match the block's upper-case placeholders.
    const Binds b = named({{"id_dia", 1}, {"motivo", QStringLiteral("DIA1")}});
    owner->execute(QString::fromLatin1(kInsertOnce), b);
    owner->execute(QString::fromLatin1(kInsertOnce), b);
    EXPECT_EQ(count("ID_DIA = 1 AND MOTIVO = 'DIA1'"), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT MOTIVO FROM VORPA.T_DIA WHERE ID_DIA = 1")).toString(), QStringLiteral("DIA1"));
}

TEST_F(PlsqlTest, SqlNotFoundAfterAnUpdate)
{
    // Second copy when printed before, first print otherwise.
    const QString block = QStringLiteral(
        "BEGIN\n UPDATE VORPA.T_DIA SET MOTIVO = 'SEGUNDA' WHERE ID_DIA = :ID AND NVL(IMPRIMIU,0) = 1;\n"
        " IF SQL%NOTFOUND THEN\n  UPDATE VORPA.T_DIA SET IMPRIMIU = 1, MOTIVO = 'PRIMEIRA' WHERE ID_DIA = :ID;\n END IF;\nEND;");
    // For row 1, NVL(NULL,0) is 0, so the first update touches nothing and SQL%NOTFOUND leads to
    // PRIMEIRA. Row 2 holds 1, so the first update succeeds and SEGUNDA stays.
    owner->execute(block, named({{"ID", 1}}));
    owner->execute(block, named({{"ID", 2}}));
    const auto r = rows(QStringLiteral("SELECT MOTIVO FROM VORPA.T_DIA ORDER BY ID_DIA"));
    EXPECT_EQ(r[0][0].toString(), QStringLiteral("PRIMEIRA"));
    EXPECT_EQ(r[1][0].toString(), QStringLiteral("SEGUNDA"));
}

TEST_F(PlsqlTest, WorkBeforeCommitStaysWhenALaterStepFails)
{
    // The last insert repeats the seeded key 1. By then row 10 is committed and row 11 is not, so
    // the failure separates the two.
    const QString block = QStringLiteral(
        "begin insert into vorpa.t_hist (id_dia, motivo) values (10, 'A'); commit; "
        "insert into vorpa.t_hist (id_dia, motivo) values (11, 'B'); "
        "insert into vorpa.t_dia (id_dia) values (1); end;");
    EXPECT_TRUE(error(block).startsWith(QLatin1String("ORA-00001")));
    EXPECT_EQ(count("ID_DIA = 10"), 1);
    EXPECT_EQ(count("ID_DIA = 11"), 0) << "uncommitted work of the failed block is undone";
}

TEST_F(PlsqlTest, BlockWithoutCommitStaysWrittenInAutocommit)
{
    owner->execute(QStringLiteral("Begin insert into vorpa.t_hist (id_dia) values (20); End;"));
    // A second session is needed here, since the writing session would see its own row even if it
    // were uncommitted.
    auto other = Session::open(path);
    EXPECT_EQ(other->execute(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_HIST WHERE ID_DIA = 20")).rows[0][0].toInt(), 1);
}

TEST_F(PlsqlTest, ProceduresWithAndWithoutParentheses)
{
    owner->execute(QStringLiteral("BEGIN VORPA.SET_NLS_PARAMETERS; END;"));
    // The decimal comma shows that the procedure called without parentheses really ran and changed
    // the session's number format.
    EXPECT_EQ(one(QStringLiteral("SELECT TO_CHAR(1.5) FROM DUAL")).toString(), QStringLiteral("1,5"));
    owner->execute(QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"), named({{"EMPRESA", 3.0}}));
    EXPECT_EQ(owner->company(), 3.0);
    EXPECT_TRUE(error(QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(1, 2); END;")).contains(QLatin1String("PLS-00306")));
    EXPECT_TRUE(error(QStringLiteral("BEGIN VORPA.NAO_EXISTE; END;")).contains(QLatin1String("PLS-00201")));
}

TEST_F(PlsqlTest, AssignmentsSelectIntoAndApplicationErrors)
{
    owner->execute(QStringLiteral(
        "DECLARE V_N NUMBER := 0; V_M VARCHAR2(10); BEGIN SELECT COUNT(*) INTO V_N FROM VORPA.T_DIA; V_M := 'N' || V_N; "
        "INSERT INTO VORPA.T_HIST (ID_DIA, MOTIVO) VALUES (V_N, V_M); END;"));
    // T_DIA holds two seeded rows, so V_N becomes 2 and the concatenation gives N2.
    EXPECT_EQ(count("ID_DIA = 2 AND MOTIVO = 'N2'"), 1);
    EXPECT_EQ(error(QStringLiteral("BEGIN RAISE_APPLICATION_ERROR(-20001, 'Sequência bloqueada'); END;")), QStringLiteral("ORA-20001: Sequência bloqueada"));
    EXPECT_TRUE(error(QStringLiteral("DECLARE V NUMBER; BEGIN SELECT ID_DIA INTO V FROM VORPA.T_DIA WHERE ID_DIA > 5; END;")).startsWith(QLatin1String("ORA-01403")));
}

TEST_F(PlsqlTest, ConstructsOutsideTheSubsetAreNamed)
{
    const struct {
        const char *block;
        const char *named;
    } cases[] = {
        {"BEGIN LOOP NULL; END LOOP; END;", "LOOP"},
        {"BEGIN NULL; EXCEPTION WHEN OTHERS THEN NULL; END;", "EXCEPTION"},
        {"BEGIN FOR R IN (SELECT 1 FROM DUAL) LOOP NULL; END LOOP; END;", "FOR"},
        {"BEGIN EXECUTE IMMEDIATE 'x'; END;", "EXECUTE"},
        {"BEGIN BEGIN NULL; END; END;", "nested block"},
        {"BEGIN VORPA.PKG_VORPA.SET_EMPRESA(p => 1); END;", "named argument"},
    };
    for (const auto &c : cases) {
        const QString e = error(QString::fromLatin1(c.block));
        EXPECT_TRUE(e.contains(QLatin1String(c.named))) << c.block << " -> " << e;
    }
    // The missing semicolon after NULL is a plain syntax error, so it gets the general code
    // instead of a construct's name.
    EXPECT_TRUE(error(QStringLiteral("BEGIN NULL END;")).startsWith(QLatin1String("ORA-00900")));
}

// The accepted range is -20000 to -20999, both ends included. The number is converted and rounded
// first: -20500.7 becomes -20501 and the quoted '-20001' works as a number. NULL, positive and
// huge values are refused with ORA-21000.
TEST_F(PlsqlTest, ApplicationErrorNumbersOutsideTheirRangeAreRefused)
{
    const struct {
        const char *number;
        const char *expected; // whole text or prefix
    } cases[] = {
        {"-20000", "ORA-20000: motivo"},
        {"-20999", "ORA-20999: motivo"},
        {"-20500.7", "ORA-20501: motivo"},
        {"'-20001'", "ORA-20001: motivo"},
        {"-19999", "ORA-21000"},
        {"-21000", "ORA-21000"},
        {"20001", "ORA-21000"},
        {"0", "ORA-21000"},
        {"NULL", "ORA-21000"},
        {"1E100", "ORA-21000"},
        {"-1E100", "ORA-21000"},
    };
    for (const auto &c : cases) {
        const QString e = error(QStringLiteral("BEGIN RAISE_APPLICATION_ERROR(%1, 'motivo'); END;").arg(QLatin1String(c.number)));
        EXPECT_TRUE(e.startsWith(QLatin1String(c.expected))) << c.number << " -> " << e;
    }
}
