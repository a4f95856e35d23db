// Oracle statements in, Oracle results out: one case per construct, with the
// expectation taken from Oracle's documented behaviour.
#include "engine_fixture.h"

#include <QDateTime>
#include <cmath>

using namespace hostdb;
using hostdb::test::EngineTest;

namespace {

// The type of expected matters as much as its content: a QString demands a text result, while
// another valid QVariant is compared as a number. The sql text doubles as the trace label when a
// case fails.
struct ValueCase {
    const char *sql;
    QVariant expected; // invalid = NULL
};

// Checks presence first, then the kind of value, then the value itself, so neither a NULL nor the
// text "2" can pass for the number 2. The trace names the statement, since callers run many cases
// through this one function.
void expectValue(const QVariant &actual, const QVariant &expected, const char *sql)
{
    SCOPED_TRACE(sql);
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << actual;
        return;
    }
    // The type is checked apart from the text because toString() would also turn the number 5 into
    // "5". GREATEST('10', 5), for instance, must give text.
    if (expected.typeId() == QMetaType::QString) {
        EXPECT_EQ(actual.typeId(), QMetaType::QString) << actual;
        EXPECT_EQ(actual.toString(), expected.toString());
        return;
    }
    // An integer and a double are both accepted, so a case may write 2 for 6/3 whichever of them
    // the engine returns. The ASSERT leaves this helper only, and the caller's loop goes on with
    // the next case. The tolerance absorbs binary rounding of decimal fractions.
    ASSERT_TRUE(actual.typeId() == QMetaType::LongLong || actual.typeId() == QMetaType::Double) << actual;
    EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9);
}

// Google Test runs SetUp before each test, so the tests below count on exactly these rows.
// Changing or adding one shifts expected counts in several of them.
class DialectTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because owner, used right below, is inherited from
        // EngineTest.
        EngineTest::SetUp();
        // The lots are chosen for their gaps. Lots 1, 2 and 4 share 2024-03-05 and lot 3 is a day
        // later. Lot 2 has no VALOR and lot 4 no NOME. Lot 3 has no destination, and lot 4 points
        // to destination 9, which does not exist, so both find no partner in a join.
        owner->execute(QStringLiteral("CREATE TABLE VORPA.T_LOTE (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(30), VALOR NUMBER(12,2), DIA DATE, ID_DESTINO NUMBER(10))"));
        owner->execute(QStringLiteral("CREATE TABLE VORPA.T_DESTINO (ID_DESTINO NUMBER(10) PRIMARY KEY, DESCRICAO VARCHAR2(40), ATIVO NUMBER(1))"));
        const char *inserts[] = {
            "INSERT INTO VORPA.T_LOTE VALUES (1, 'Primeiro', 10.5, TO_DATE('2024-03-05','YYYY-MM-DD'), 1)",
            "INSERT INTO VORPA.T_LOTE VALUES (2, 'segundo', NULL, TO_DATE('2024-03-05','YYYY-MM-DD'), 2)",
            "INSERT INTO VORPA.T_LOTE VALUES (3, 'Terceiro', 7, TO_DATE('2024-03-06','YYYY-MM-DD'), NULL)",
            "INSERT INTO VORPA.T_LOTE VALUES (4, NULL, 3.25, TO_DATE('2024-03-05','YYYY-MM-DD'), 9)",
            "INSERT INTO VORPA.T_DESTINO VALUES (1, 'Mercado interno', 1)",
            "INSERT INTO VORPA.T_DESTINO VALUES (2, 'Exportação', 0)",
        };
        // The statements hold accented text as UTF-8 bytes. Decoding them as Latin-1 would store
        // each accented letter of 'Exportação' as two characters.
        for (const char *s : inserts)
            owner->execute(QString::fromUtf8(s));
    }
};

} // namespace

// Each case is a query of one value, fetched with one() and judged by expectValue(), so a failing
// case does not stop the ones after it.
TEST_F(DialectTest, ScalarExpressionsFollowOracle)
{
    // Some results need working out. MAX over the texts '12' and '9' compares as text and picks
    // '9', so adding 1 gives 10 and not 13. LPAD('12/34',4) cuts to '12/3', which loses its slash
    // and becomes '123'. From 2023-01-20 to 2024-03-15 is 14 months less 5/31, about 13.84,
    // truncated to 13. Two month ends, 29 February and 31 March, count as exactly one month.
    const ValueCase cases[] = {
        // The empty string is NULL.
        {"SELECT NVL('', 'vazio') FROM DUAL", QStringLiteral("vazio")},
        {"SELECT CASE WHEN '' IS NULL THEN 1 ELSE 0 END FROM DUAL", 1},
        // || ignores NULL and converts numbers.
        {"SELECT 'a' || NULL || 'b' FROM DUAL", QStringLiteral("ab")},
        {"SELECT NULL || NULL FROM DUAL", QVariant()},
        {"SELECT 'x' || 1 FROM DUAL", QStringLiteral("x1")},
        {"SELECT 'v' || 0.5 FROM DUAL", QStringLiteral("v.5")},
        {"SELECT (NVL(MAX(1),0) + 1) ||'/' || (NVL(MAX(2),0) + 1) CRACHA FROM DUAL", QStringLiteral("2/3")},
        // Decimal division.
        {"SELECT 7/2 FROM DUAL", 3.5},
        {"SELECT 6/3 FROM DUAL", 2},
        // Implicit text to number.
        {"SELECT 1 + '2' FROM DUAL", 3},
        {"SELECT NVL(MAX(X), 0) + 1 FROM (SELECT '12' X FROM DUAL UNION ALL SELECT '9' FROM DUAL)", 10},
        // Case-sensitive LIKE, accent-aware case functions.
        {"SELECT CASE WHEN 'abc' LIKE 'A%' THEN 1 ELSE 0 END FROM DUAL", 0},
        {"SELECT CASE WHEN 'Abc' LIKE 'A%' THEN 1 ELSE 0 END FROM DUAL", 1},
        {"SELECT UPPER('ação câmara') FROM DUAL", QStringLiteral("AÇÃO CÂMARA")},
        {"SELECT Lower('CÂMARA') FROM DUAL", QStringLiteral("câmara")},
        // DECODE matches NULL to NULL; no default gives NULL.
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro') FROM DUAL", QStringLiteral("nulo")},
        {"SELECT DECODE('X', 'A', 1) FROM DUAL", QVariant()},
        {"SELECT NVL(decode('CAL' , 'CUR','CURRAL','CAL','CALHA SANGRIA','CAM','CÂMARA'), 'x') FROM DUAL", QStringLiteral("CALHA SANGRIA")},
        {"SELECT SUM(decode(S,'M',1,0)) FROM (SELECT 'M' S FROM DUAL UNION ALL SELECT 'F' FROM DUAL UNION ALL SELECT 'M' FROM DUAL)", 2},
        // TO_CHAR keeps the sign position; NLS argument.
        {"SELECT TO_CHAR(5,'09') FROM DUAL", QStringLiteral(" 05")},
        {"SELECT TO_CHAR(-5,'09') FROM DUAL", QStringLiteral("-05")},
        {"SELECT TO_CHAR(5,'09')||' - '||'FRIGORIFICO' FROM DUAL", QStringLiteral(" 05 - FRIGORIFICO")},
        {"SELECT TRIM(TO_CHAR(1234.5, '9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')) FROM DUAL", QStringLiteral("1.234,50")},
        {"SELECT TO_CHAR(TO_DATE('2024-03-05 14:30:00','YYYY-MM-DD HH24:MI:SS'), 'DD/MM/YYYY HH24:MI') FROM DUAL", QStringLiteral("05/03/2024 14:30")},
        // SUBSTR from position 0, negative positions.
        {"SELECT SUBSTR('abcdef',0,3) FROM DUAL", QStringLiteral("abc")},
        {"SELECT SUBSTR('abcdef',-2) FROM DUAL", QStringLiteral("ef")},
        {"SELECT SUBSTR('abc',5) FROM DUAL", QVariant()},
        // REPLACE with two arguments or an empty replacement removes; LPAD cuts.
        {"SELECT REPLACE('1.234/5','.') FROM DUAL", QStringLiteral("1234/5")},
        {"SELECT REPLACE (REPLACE(LPAD('12/34',4),'.',''), '/', '' ) FROM DUAL", QStringLiteral("123")},
        {"SELECT LPAD('7',3) FROM DUAL", QStringLiteral("  7")},
        {"SELECT RPAD('abcdefg', 5) FROM DUAL", QStringLiteral("abcde")},
        {"SELECT TRIM('  x  ') FROM DUAL", QStringLiteral("x")},
        {"SELECT lpad(' ', 3) FROM DUAL", QStringLiteral("   ")},
        // Numbers and months.
        {"SELECT TRUNC(-7.9) FROM DUAL", -7},
        {"SELECT TRUNC(MONTHS_BETWEEN(TO_DATE('2024-03-15','YYYY-MM-DD'), TO_DATE('2023-01-20','YYYY-MM-DD'))) FROM DUAL", 13},
        {"SELECT MONTHS_BETWEEN(TO_DATE('2024-03-31','YYYY-MM-DD'), TO_DATE('2024-02-29','YYYY-MM-DD')) FROM DUAL", 1},
        // NVL2, COALESCE, CASE with a simple operand, IN lists, BETWEEN with a bind on the left.
        {"SELECT NVL2(NULL, 'a', 'b') FROM DUAL", QStringLiteral("b")},
        {"SELECT CASE 'B' WHEN 'A' THEN 1 WHEN 'B' THEN 2 END FROM DUAL", 2},
        {"SELECT CASE WHEN nvl(NULL,'CAL') in ('CUR', 'CAL', 'CRO' ) THEN 'x' ELSE 'y' END FROM DUAL", QStringLiteral("x")},
        {"SELECT CASE WHEN 'NR' not in ('SB', 'SB-EX', 'NR') THEN 1 ELSE 0 END FROM DUAL", 0},
    };
    // fromUtf8 is needed for the accented cases such as UPPER('ação câmara'). The raw pointer is
    // passed along as well, for the trace.
    for (const auto &c : cases)
        expectValue(one(QString::fromUtf8(c.sql)), c.expected, c.sql);
}

// Only the code at the start of the message is compared, so the wording after it may change
// without touching this test.
TEST_F(DialectTest, RuntimeErrorsUseOracleCodes)
{
    // The last case relies on lot 1 from SetUp to produce a duplicate key. The semicolon case
    // shows that a single statement is sent without its terminator, while blocks elsewhere in
    // these tests do end in one.
    const struct {
        const char *sql;
        const char *prefix;
    } cases[] = {
        {"SELECT 1/0 FROM DUAL", "ORA-01476"},
        {"SELECT 'a' + 1 FROM DUAL", "ORA-01722"},
        {"SELECT NO_SUCH_FUNCTION(1) FROM DUAL", "ORA-00904"},
        {"SELECT NOCOL FROM DUAL", "ORA-00904"},
        {"SELECT * FROM VORPA.NO_SUCH_TABLE", "ORA-00942"},
        {"SELECT VORPA.NO_SEQ.NEXTVAL FROM DUAL", "ORA-02289"},
        {"SELECT 1 FROM DUAL;", "ORA-00911"},
        {"SELECT 1 FROM DUAL WHERE", "ORA-00936"},
        {"SELECT 'abc FROM DUAL", "ORA-01756"},
        {"INSERT INTO VORPA.T_LOTE (ID) VALUES (1)", "ORA-00001"},
    };
    for (const auto &c : cases) {
        // error() hands back an empty text when the statement succeeds, as the write tests below
        // rely on. A statement that runs by mistake therefore fails the prefix check too.
        const QString e = error(QString::fromUtf8(c.sql));
        EXPECT_TRUE(e.startsWith(QLatin1String(c.prefix))) << c.sql << " -> " << e;
    }
}

// A construct the engine does not implement must be refused by name. Running it with part of its
// meaning dropped, such as ignoring FOR UPDATE or a window frame, would return plausible but wrong
// rows.
TEST_F(DialectTest, UnsupportedConstructsAreNamedNeverGuessed)
{
    // The two ROWNUM cases are both joins, one written with commas and one with JOIN. ROWNUM on a
    // single table or inline view is supported and tested further down, so support must not be
    // judged by the keyword alone.
    const struct {
        const char *sql;
        const char *named;
    } cases[] = {
        {"SELECT ID FROM VORPA.T_LOTE START WITH ID = 1 CONNECT BY PRIOR ID = ID_DESTINO", "CONNECT BY"},
        {"WITH X AS (SELECT 1 A FROM DUAL) SELECT * FROM X", "WITH"},
        {"SELECT ID FROM VORPA.T_LOTE FOR UPDATE", "FOR UPDATE"},
        {"MERGE INTO VORPA.T_LOTE USING DUAL ON (1=1) WHEN MATCHED THEN UPDATE SET NOME = 'x'", "MERGE"},
        {"SELECT ID, SUM(VALOR) OVER (ORDER BY ID ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM VORPA.T_LOTE", "window frame"},
        {"SELECT COUNT(*) FROM VORPA.T_LOTE L, VORPA.T_DESTINO D WHERE L.ID_DESTINO = D.ID_DESTINO AND ROWNUM <= 2", "ROWNUM"},
        {"SELECT L.ID FROM VORPA.T_LOTE L JOIN VORPA.T_DESTINO D ON L.ID_DESTINO = D.ID_DESTINO WHERE ROWNUM <= 2 ORDER BY 1", "ROWNUM"},
        {"SELECT q'[x]' FROM DUAL", "string literal"},
    };
    for (const auto &c : cases) {
        const QString e = error(QString::fromUtf8(c.sql));
        // The construct's name may stand anywhere in the message, so this looks for it inside the
        // text and does not pin an error code.
        EXPECT_TRUE(e.contains(QLatin1String(c.named))) << c.sql << " -> " << e;
        EXPECT_FALSE(e.isEmpty()) << c.sql;
    }
}

TEST_F(DialectTest, ResultColumnNamesAreUpperCaseUnlessQuoted)
{
    // Returns the column names in select-list order. The whole list is compared each time, so a
    // missing, extra or reordered column fails as well as a misspelt one.
    auto names = [&](const char *sql) {
        QStringList n;
        for (const auto &c : owner->execute(QString::fromUtf8(sql)).columns)
            n << c.name;
        return n;
    };
    EXPECT_EQ(names("select user \"USER\" from dual"), QStringList{QStringLiteral("USER")});
    // The quoted alias keeps its mixed case. Upper-casing it would break callers that look the
    // column up as "Data".
    EXPECT_EQ(names("SELECT SYSDATE \"Data\" FROM DUAL"), QStringList{QStringLiteral("Data")});
    // Three ways to get a name: an alias without AS, a bare column, and a qualified column with
    // AS. The unquoted ones are folded to upper case however they were typed.
    EXPECT_EQ(names("select 1 possui, nome, t.valor as Val from vorpa.t_lote t where id = 1"),
              (QStringList{QStringLiteral("POSSUI"), QStringLiteral("NOME"), QStringLiteral("VAL")}));
    // An expression without an alias is named by its own text in upper case, COUNT(*), while a
    // qualified column loses its qualifier and is just NOME.
    EXPECT_EQ(names("select count(*), sigla_x.nome from vorpa.t_lote sigla_x group by sigla_x.nome"),
              (QStringList{QStringLiteral("COUNT(*)"), QStringLiteral("NOME")}));
    // The outer query finds the view's columns by their folded names, yet reports its own quoted
    // aliases, accents included.
    EXPECT_EQ(names("SELECT SIGLA \"Sigla\", DESCRICAO \"Descrição\" FROM (SELECT 'a' SIGLA, 'b' DESCRICAO FROM DUAL)"),
              (QStringList{QStringLiteral("Sigla"), QStringLiteral("Descrição")}));
    // The star expands in the order in which CREATE TABLE declared the columns.
    EXPECT_EQ(names("SELECT * FROM VORPA.T_DESTINO"),
              (QStringList{QStringLiteral("ID_DESTINO"), QStringLiteral("DESCRICAO"), QStringLiteral("ATIVO")}));
    // The names of a UNION come from its first branch.
    EXPECT_EQ(names("SELECT 'SB', 0 FROM DUAL UNION ALL SELECT 'NR' NUMERO_DIA, -2 ID_DIA FROM DUAL"),
              (QStringList{QStringLiteral("'SB'"), QStringLiteral("0")}));
}

// One query mixes plain table columns, SYSDATE, a window function and TO_CHAR, because the
// description of each comes from a different source: the table declaration, or the type of the
// expression.
TEST_F(DialectTest, ResultColumnsReportTypesPrecisionAndScale)
{
    const Result r = owner->execute(QStringLiteral(
        "SELECT T.ID, T.NOME, T.VALOR, T.DIA, SYSDATE \"Data\", COUNT(1) OVER() TOTAL, TO_CHAR(T.ID) TXT FROM VORPA.T_LOTE T WHERE T.ID = 1"));
    // This has to be an ASSERT: the lines below index up to column 6 and would read past the end
    // of a shorter list.
    ASSERT_EQ(r.columns.size(), 7u);
    EXPECT_EQ(r.columns[0].kind, ColumnKind::Number);
    EXPECT_EQ(r.columns[0].precision, 10);
    EXPECT_EQ(r.columns[0].scale, 0);
    // ID is declared PRIMARY KEY, which implies NOT NULL, so the column is reported as required.
    EXPECT_TRUE(r.columns[0].required);
    // The query reaches the table through the alias T, but the real name with its schema is
    // reported.
    EXPECT_EQ(r.columns[0].table, QStringLiteral("VORPA.T_LOTE"));
    EXPECT_EQ(r.columns[1].kind, ColumnKind::Text);
    EXPECT_EQ(r.columns[1].length, 30);
    // VALOR is NUMBER(12,2), so both figures come straight from the declaration, not from the
    // stored value 10.5.
    EXPECT_EQ(r.columns[2].precision, 12);
    EXPECT_EQ(r.columns[2].scale, 2);
    EXPECT_EQ(r.columns[3].kind, ColumnKind::Date);
    EXPECT_EQ(r.columns[4].kind, ColumnKind::Date);
    EXPECT_EQ(r.columns[5].kind, ColumnKind::Number);
    EXPECT_EQ(r.columns[6].kind, ColumnKind::Text);
    ASSERT_EQ(r.rows.size(), 1u);
    // An Oracle DATE always has a time part, so a date inserted without one reads back as
    // midnight.
    EXPECT_EQ(r.rows[0][3].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(r.rows[0][4].typeId(), QMetaType::QDateTime);
    // ID is a number in the table, but TO_CHAR makes this column text, which is why its kind above
    // is Text.
    EXPECT_EQ(r.rows[0][6].toString(), QStringLiteral("1"));
    // Through an inline view, a computed date is still a date.
    const Result v = owner->execute(QStringLiteral("SELECT * FROM (SELECT SYSDATE D, 'x' S FROM DUAL)"));
    EXPECT_EQ(v.columns[0].kind, ColumnKind::Date);
    // The kind in the description and the type of the value are separate results, and both must
    // survive the extra query level.
    EXPECT_EQ(v.rows[0][0].typeId(), QMetaType::QDateTime);
}

TEST_F(DialectTest, CommentsBindsAndLetterCase)
{
    // The bind is named in lower case and used below both as :LOTE and as :lote, so names have to
    // match without regard to case.
    const Binds b = named({{"lote", 1}});
    EXPECT_EQ(one(QStringLiteral("SELECT /*PRG# 7570*/ DISTINCT nome FROM vorpa.t_Lote WHERE id = :LOTE"), b).toString(), QStringLiteral("Primeiro"));
    // The comment directly after SELECT has to act as a separator. The quotes inside the line
    // comment must not open a string literal, and that comment has to end at the line break, or
    // the WHERE clause would be swallowed and other lots returned.
    EXPECT_EQ(one(QStringLiteral("SELECT/*PRG# 7570*/ NOME\r\n  FROM VORPA.T_LOTE -- a comment with 'quotes'\r\n WHERE ID = :lote"), b).toString(),
              QStringLiteral("Primeiro"));
    // A name used several times is one parameter.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_LOTE WHERE ID = :X OR ID_DESTINO = :x OR ID = :X + 1"), named({{"X", 1}})).toInt(), 2);
    // A parameter named 1, and positional values in order of first appearance.
    EXPECT_EQ(one(QStringLiteral("SELECT NOME FROM VORPA.T_LOTE WHERE ID = :1"), named({{"1", QStringLiteral("3")}})).toString(), QStringLiteral("Terceiro"));
    // Two values serve three placeholders: :A takes 2, :B takes 'segundo', and :a is the same
    // parameter as :A, so it uses up no further value.
    Binds pos;
    pos.positional = {2, QStringLiteral("segundo")};
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_LOTE WHERE ID = :A AND NOME = :B AND ID = :a"), pos).toInt(), 1);
    // An empty bound text is NULL.
    EXPECT_EQ(one(QStringLiteral("SELECT NVL(:banda, 'AB' ) FROM DUAL"), named({{"banda", QString()}})).toString(), QStringLiteral("AB"));
    EXPECT_EQ(one(QStringLiteral("SELECT NVL(:banda, 'AB' ) FROM DUAL"), named({{"banda", QStringLiteral("")}})).toString(), QStringLiteral("AB"));
    // Dates bind as dates and compare with date columns.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_LOTE l WHERE l.dia = :data"), named({{"data", QDate(2024, 3, 5)}})).toInt(), 3);
}

// Each query is checked for its row count before single rows are looked at, since the point of (+)
// is that lots without a matching destination stay in the result.
TEST_F(DialectTest, OldStyleOuterJoins)
{
    // (+) on either side, with a blank before it, and against a constant.
    const auto r1 = rows(QStringLiteral("SELECT L.ID, D.DESCRICAO FROM VORPA.T_LOTE L, VORPA.T_DESTINO D WHERE L.ID_DESTINO = D.ID_DESTINO(+) ORDER BY L.ID"));
    ASSERT_EQ(r1.size(), 4u);
    EXPECT_EQ(r1[0][1].toString(), QStringLiteral("Mercado interno"));
    // Rows are ordered by ID, so index 2 is lot 3 with a NULL destination and index 3 is lot 4,
    // whose destination 9 has no row. Both keep their place with a NULL description.
    EXPECT_FALSE(r1[2][1].isValid());
    EXPECT_FALSE(r1[3][1].isValid());
    // Destination 2 has ATIVO 0, so lot 2 finds no partner but stays. Were the ATIVO condition
    // applied after the join, only lot 1 would remain and the size would be 1, not 4.
    const auto r2 = rows(QStringLiteral("SELECT L.ID, D.DESCRICAO FROM VORPA.T_LOTE L, VORPA.T_DESTINO D WHERE D.ID_DESTINO (+)    = L.ID_DESTINO AND D.ATIVO(+) = 1 ORDER BY L.ID"));
    ASSERT_EQ(r2.size(), 4u);
    EXPECT_EQ(r2[0][1].toString(), QStringLiteral("Mercado interno"));
    EXPECT_FALSE(r2[1][1].isValid()) << "the constant predicate belongs to the join, not to the filter";
    // Several aliases of one table joined to the same row, plus an ordinary filter.
    const auto r3 = rows(QStringLiteral("SELECT L.ID, D1.DESCRICAO, D2.DESCRICAO FROM VORPA.T_DESTINO D2, VORPA.T_LOTE L, VORPA.T_DESTINO D1 "
                                        "WHERE L.ID_DESTINO = D1.ID_DESTINO(+) AND D2.ID_DESTINO(+) = L.ID_DESTINO AND L.DIA = :D ORDER BY 1"),
                         named({{"D", QDate(2024, 3, 5)}}));
    // The day filter has no (+) and therefore does remove rows: lots 1, 2 and 4 remain. D2 stands
    // before L in the FROM list although it depends on it, so the written order of the tables
    // cannot simply be taken as the join order.
    ASSERT_EQ(r3.size(), 3u);
    // Index 1 is lot 2, with destination 2. Index 2, checked next, is lot 4 with its unmatched
    // destination 9.
    EXPECT_EQ(r3[1][2].toString(), QStringLiteral("Exportação"));
    EXPECT_FALSE(r3[2][1].isValid());
    // Not allowed with OR, as in Oracle.
    EXPECT_TRUE(error(QStringLiteral("SELECT 1 FROM VORPA.T_LOTE L, VORPA.T_DESTINO D WHERE L.ID_DESTINO = D.ID_DESTINO(+) OR L.ID = 1")).startsWith(QLatin1String("ORA-01719")));
}

// A row gets its number only when it passes the filter. With ROWNUM = 2 or ROWNUM > 1 the first
// candidate would be number 1 and is rejected, the next candidate is again number 1, and so no row
// ever passes.
TEST_F(DialectTest, RownumFilters)
{
    // The cases also cover the comparison written the other way round, 1 >= ROWNUM, which means
    // the same as ROWNUM <= 1.
    const struct {
        const char *where;
        int rows;
    } cases[] = {{"ROWNUM = 0", 0}, {"ROWNUM = 1", 1}, {"ROWNUM = 2", 0}, {"ROWNUM <= 2", 2}, {"ROWNUM < 3", 2}, {"ROWNUM > 1", 0}, {"1 >= ROWNUM", 1}};
    for (const auto &c : cases) {
        // The condition is spliced into the text because it is a piece of SQL and cannot be bound.
        // The inline view gives the two columns checked below.
        const Result r = owner->execute(QStringLiteral("SELECT * FROM (SELECT ID, NOME FROM VORPA.T_LOTE) WHERE %1").arg(QLatin1String(c.where)));
        EXPECT_EQ(int(r.rows.size()), c.rows) << c.where;
        EXPECT_EQ(r.columns.size(), 2u) << "column names are known even without rows";
    }
    // The limit may also be a bind, so its value is known only when the statement runs.
    const Result b = owner->execute(QStringLiteral("SELECT ID FROM VORPA.T_LOTE WHERE ROWNUM <= :N"), named({{"N", 3}}));
    EXPECT_EQ(b.rows.size(), 3u);
}

TEST_F(DialectTest, QueryShapes)
{
    // Aggregates without GROUP BY over no rows give one row of NULLs.
    const auto agg = rows(QStringLiteral("SELECT SUM(VALOR), MAX(ID) FROM VORPA.T_LOTE WHERE ID > 100"));
    // The WHERE clause lets no lot through, yet an aggregate query without GROUP BY still returns
    // a row. SUM over nothing is NULL, not 0.
    ASSERT_EQ(agg.size(), 1u);
    EXPECT_FALSE(agg[0][0].isValid());
    // The window is computed before DISTINCT.
    const auto win = rows(QStringLiteral("SELECT DISTINCT COUNT(1) OVER() TOTAL, DIA FROM VORPA.T_LOTE ORDER BY DIA"));
    // The four lots fall on two days, so DISTINCT leaves two rows, each still carrying the total
    // of 4. Counting after DISTINCT would give 2.
    ASSERT_EQ(win.size(), 2u);
    EXPECT_EQ(win[0][0].toInt(), 4);
    // NULL sorts last ascending and first descending, as in Oracle.
    const auto asc = rows(QStringLiteral("SELECT NOME FROM VORPA.T_LOTE ORDER BY NOME"));
    // Lot 4 is the one without a NOME, so it closes the ascending list and opens the descending
    // one.
    EXPECT_FALSE(asc.back()[0].isValid());
    const auto desc = rows(QStringLiteral("SELECT NOME FROM VORPA.T_LOTE ORDER BY 1 DESC"));
    EXPECT_FALSE(desc.front()[0].isValid());
    // ORDER BY inside inline views that are UNION ALL operands keeps each part in order.
    const auto uni = rows(QStringLiteral("select * from (SELECT id, 1 coluna FROM vorpa.t_lote order by id desc) union all "
                                         "select * from (SELECT id, 2 FROM vorpa.t_lote order by id)"));
    // Four rows from each part. The first part runs from ID 4 downwards, and the second starts at
    // index 4 with ID 1, which shows that the parts are neither merged nor sorted again.
    ASSERT_EQ(uni.size(), 8u);
    EXPECT_EQ(uni[0][0].toInt(), 4);
    EXPECT_EQ(uni[4][0].toInt(), 1);
    // Bare table name as a qualifier, correlated scalar subqueries, EXISTS, IN subqueries.
    EXPECT_EQ(one(QStringLiteral("SELECT T_LOTE.NOME FROM VORPA.T_LOTE WHERE T_LOTE.ID = 3")).toString(), QStringLiteral("Terceiro"));
    // EXISTS drops lot 3 (NULL destination) and lot 4 (destination 9). NOT IN drops lot 2, because
    // destination 2 is the inactive one. Lot 1 is left. The NOT IN list must hold no NULL, or the
    // condition would be true for no row; ID_DESTINO is a primary key, so it cannot.
    const auto corr = rows(QStringLiteral("SELECT L.ID, (SELECT D.DESCRICAO FROM VORPA.T_DESTINO D WHERE D.ID_DESTINO = L.ID_DESTINO) DESCR "
                                          "FROM VORPA.T_LOTE L WHERE EXISTS (SELECT 1 FROM VORPA.T_DESTINO X WHERE X.ID_DESTINO = L.ID_DESTINO) "
                                          "AND L.ID NOT IN (SELECT ID_DESTINO FROM VORPA.T_DESTINO WHERE ATIVO = 0) ORDER BY 1"));
    ASSERT_EQ(corr.size(), 1u);
    EXPECT_EQ(corr[0][1].toString(), QStringLiteral("Mercado interno"));
    // Positional ORDER BY with DESC.
    const auto ord = rows(QStringLiteral("SELECT DIA, ID FROM VORPA.T_LOTE order by 1,2 desc"));
    // DESC applies to the second key only. The earlier day comes first, and among its lots 1, 2
    // and 4 the highest ID leads.
    EXPECT_EQ(ord[0][1].toInt(), 4);
}

TEST_F(DialectTest, SequencesAndPackageFunctions)
{
    // This sequence is not created by the test, so its starting point is left open: the first
    // value has to be at least 1, and the next call, in another letter case, exactly one more.
    const qint64 first = one(QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL")).toLongLong();
    EXPECT_GE(first, 1);
    EXPECT_EQ(one(QStringLiteral("select vorpa_pec.sq_registro_abate.nextval SEQUENCIAL from dual")).toLongLong(), first + 1);
    // START WITH is the first value handed out, not the value before it, so the two inserts below
    // store 40 and then 45.
    owner->execute(QStringLiteral("CREATE SEQUENCE VORPA.SQ_TESTE START WITH 40 INCREMENT BY 5"));
    owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 7, vorpa.sq_teste.nextval )"));
    owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( 7, VORPA.SQ_TESTE.NEXTVAL )"));
    // The key 7 picks out the two rows written here, and ORDER BY makes the index checks
    // independent of storage order.
    const auto seq = rows(QStringLiteral("SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 7 ORDER BY NUMERO"));
    ASSERT_EQ(seq.size(), 2u);
    EXPECT_EQ(seq[0][0].toInt(), 40);
    EXPECT_EQ(seq[1][0].toInt(), 45);

    // The block stores the value in the package, and later statements on the same connection must
    // still see it. The number is bound as the double 12.0 and compared as 12 below.
    owner->execute(QStringLiteral("BEGIN VORPA.PKG_VORPA.SET_EMPRESA(:empresa); END;"), named({{"EMPRESA", 12.0}}));
    // The function is called without parentheses, so the engine has to tell a
    // schema.package.function name from a column reference. The next line repeats this inside
    // WHERE.
    EXPECT_EQ(one(QStringLiteral("select VORPA.PKG_VORPA.Get_Empresa EMPRESA from dual")).toInt(), 12);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE 12 = VORPA.PKG_VORPA.Get_Empresa")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT NVL(vorpa.pkg_vorpa.get_NO_INSERT,0) NO_INSERT from DUAL")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT VORPA.PERMISSAO_EMPRESA(12) FROM DUAL")).toInt(), 1);
}

// The steps build on one another: the rows inserted under key 2 are the ones counted and later
// deleted, and the final update works on lot 4, which the earlier statements leave alone.
TEST_F(DialectTest, DmlStatementForms)
{
    owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( :CHAVE , :DADOS )"), named({{"CHAVE", 2}, {"DADOS", QStringLiteral("A")}}));
    owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , CARACTER ) VALUES ( :CHAVE , :DADOS )"), named({{"CHAVE", 2}, {"DADOS", QStringLiteral("")}}));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2 AND CARACTER IS NULL")).toInt(), 1);
    // The first four letters of 'Prim-xx' match 'Primeiro' only. Lot 4 has a NULL NOME, so its
    // comparison is not true and it is not touched. Both assignments read the values the row had
    // before the update.
    const Result upd = owner->execute(QStringLiteral("UPDATE VORPA.T_LOTE SET NOME = NOME || '!', VALOR = VALOR * 2 WHERE SUBSTR(NOME,1,4) = SUBSTR(:N,1,4)"),
                                      named({{"N", QStringLiteral("Prim-xx")}}));
    EXPECT_EQ(upd.rowsAffected, 1);
    // 10.5 doubled is 21, and the conversion to text must not add a decimal part such as ".0".
    EXPECT_EQ(one(QStringLiteral("SELECT NOME || ' ' || VALOR FROM VORPA.T_LOTE WHERE ID = 1")).toString(), QStringLiteral("Primeiro! 21"));
    // DELETE without FROM, and with an alias that equals a table name.
    EXPECT_EQ(owner->execute(QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = :Chave"), named({{"chave", 2}})).rowsAffected, 2);
    // Here t_lote is an alias for T_DESTINO. The name must resolve to the alias and not to the
    // real table T_LOTE, and just destination 2 goes. The leading blank is part of the case.
    EXPECT_EQ(owner->execute(QStringLiteral(" delete from vorpa.t_destino t_lote where t_lote.id_destino = :id"), named({{"id", 2}})).rowsAffected, 1);
    // Column-to-column update and SYSDATE/TRIM(USER) values.
    owner->execute(QStringLiteral("UPDATE VORPA.T_LOTE SET DIA = SYSDATE, NOME = TRIM(USER) WHERE ID = 4"));
    const auto r = rows(QStringLiteral("SELECT DIA, NOME FROM VORPA.T_LOTE WHERE ID = 4"));
    // SYSDATE is taken inside the engine and the comparison time a little later, so a few seconds
    // of difference are allowed. This also shows that the column keeps the time of day.
    EXPECT_LE(qAbs(r[0][0].toDateTime().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("HOSTDB"));
}

TEST_F(DialectTest, ExpressionColumnsKeepTheirTypeWithoutRows)
{
    // Types come from the columns an expression is made of, so an empty result
    // reports the same types as a full one.
    const QString sql = QStringLiteral(
        "SELECT V.*, (SELECT MAX(L.VALOR) FROM VORPA.T_LOTE L WHERE L.ID_DESTINO = V.ID_DESTINO) MAIOR, DECODE(V.ATIVO, 1, V.DIA) QUANDO "
        "FROM (SELECT D.ID_DESTINO, D.ATIVO, NVL(X.DIA, X.DIA) DIA, DESCRICAO FROM VORPA.T_DESTINO D, VORPA.T_LOTE X WHERE X.ID = D.ID_DESTINO) V "
        "WHERE %1");
    // Both conditions are constants: the first lets the view's two rows through, the second none.
    // The column checks are the same for both.
    for (const char *where : {"1 = 1", "1 = 0"}) {
        const Result r = owner->execute(sql.arg(QLatin1String(where)));
        // Index 4 of "1 = 1" is the digit on the right, so it tells the condition that lets rows
        // through from the one that does not. The two rows are destinations 1 and 2, each joined
        // to the lot with the same ID.
        EXPECT_EQ(r.rows.size(), where[4] == '1' ? 2u : 0u) << where;
        ASSERT_EQ(r.columns.size(), 6u);
        // V.* brings the first four columns, followed by MAIOR and QUANDO. DECODE takes its type
        // from the result V.DIA, a date, and not from the number it compares.
        const ColumnKind expected[] = {ColumnKind::Number, ColumnKind::Number, ColumnKind::Date, ColumnKind::Text, ColumnKind::Number, ColumnKind::Date};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.columns[i].kind, expected[i]) << where << " " << r.columns[i].name;
    }
}

TEST_F(DialectTest, ScalarSubqueryOfSeveralRowsFails)
{
    // Three lots are on 2024-03-05: Oracle refuses to pick one.
    EXPECT_TRUE(error(QStringLiteral("SELECT (SELECT ID FROM VORPA.T_LOTE WHERE DIA = DATE '2024-03-05') FROM DUAL")).startsWith(QLatin1String("ORA-01427")));
    // NVL replaces a NULL but must not hide an error. For a lot of 2024-03-05 the inner query
    // finds three rows, and three equal values of 1 are still several rows.
    EXPECT_TRUE(error(QStringLiteral("SELECT NVL((SELECT 1 FROM VORPA.T_LOTE L WHERE L.DIA = D.DIA), 0) FROM VORPA.T_LOTE D"))
                    .startsWith(QLatin1String("ORA-01427")));
    // One row, no row, a DISTINCT that leaves one row, an aggregate.
    EXPECT_EQ(one(QStringLiteral("SELECT (SELECT ID FROM VORPA.T_LOTE WHERE DIA = DATE '2024-03-06') FROM DUAL")).toInt(), 3);
    // No row at all is not an error: the subquery then counts as NULL.
    EXPECT_FALSE(one(QStringLiteral("SELECT (SELECT ID FROM VORPA.T_LOTE WHERE ID = 99) FROM DUAL")).isValid());
    // The three lots of that day each yield 4, and DISTINCT reduces them to one row before the
    // rows are counted, so the subquery is valid.
    EXPECT_EQ(one(QStringLiteral("SELECT nvl((SELECT DISTINCT 4 FROM VORPA.T_LOTE L WHERE L.DIA = DATE '2024-03-05'),0) FROM DUAL")).toInt(), 4);
    EXPECT_EQ(one(QStringLiteral("SELECT (SELECT COUNT(*) FROM VORPA.T_LOTE) FROM DUAL")).toInt(), 4);
}

TEST_F(DialectTest, TextComparedWithANumberExpressionIsConverted)
{
    // A lookup binds the typed code as text; Oracle converts it to the number
    // the inline view computes.
    const QString lookup = QStringLiteral("SELECT * FROM (SELECT NVL(ID, 0) \"Codigo\", NOME FROM VORPA.T_LOTE)WHERE \"Codigo\" = :campo ");
    // The text '3' must be compared as a number with NVL(ID, 0). The quoted "Codigo" also has to
    // be found in its exact letter case through the view.
    EXPECT_EQ(rows(lookup, named({{"campo", QStringLiteral("3")}})).size(), 1u);
    EXPECT_EQ(one(QStringLiteral("SELECT CASE WHEN 1 = '1' THEN 1 ELSE 0 END FROM DUAL")).toInt(), 1);
    // The text stands on the left this time, so the conversion may not depend on which side the
    // number is.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE :MES = 1"), named({{"MES", QStringLiteral("1")}})).toInt(), 1);
    // Text that is no number raises an error. Treating it as merely unequal would return an empty
    // result and hide the bad input.
    EXPECT_TRUE(error(lookup, named({{"campo", QStringLiteral("abc")}})).startsWith(QLatin1String("ORA-01722")));
}

TEST_F(DialectTest, RownumIsCountedBeforeAggregatesDistinctGroupingAndSorting)
{
    // Oracle numbers the rows as WHERE lets them through; grouping, DISTINCT
    // and ORDER BY work on those rows afterwards.
    const ValueCase values[] = {
        {"SELECT COUNT(*) FROM VORPA.T_LOTE WHERE ROWNUM = 1", 1},
        {"SELECT COUNT(*) FROM VORPA.T_LOTE WHERE ID > 100 AND ROWNUM = 1", 0},
        {"SELECT COUNT(*) FROM VORPA.T_LOTE WHERE ROWNUM <= 3", 3},
        {"SELECT COUNT(*) FROM VORPA.T_LOTE X WHERE X.ID > 1 AND ROWNUM < 10", 3},
        {"SELECT MAX(ID) FROM (SELECT ID FROM VORPA.T_LOTE ORDER BY ID DESC) WHERE ROWNUM <= 2", 4},
        {"SELECT MIN(ID) FROM (SELECT ID FROM VORPA.T_LOTE ORDER BY ID DESC) WHERE ROWNUM <= 2", 3},
        {"SELECT COUNT(DISTINCT VORPA.T_LOTE.DIA) FROM VORPA.T_LOTE WHERE ROWNUM <= 4", 2},
        {"SELECT SUM(VALOR) FROM VORPA.T_LOTE WHERE ROWNUM <= :N", 10.5},
    };
    // The same binds go with every case although just the last one uses :N, so a bind the
    // statement does not mention has to be accepted. In that case lots 1 and 2 are taken, and 10.5
    // plus a skipped NULL stays 10.5.
    const Binds n = named({{"N", 2}});
    // Limiting after the aggregate would give 4 for the first case, because its single result row
    // would pass ROWNUM = 1 with the full count. The MIN case takes IDs 4 and 3 from the sorted
    // view and so gives 3.
    for (const auto &c : values)
        expectValue(one(QString::fromUtf8(c.sql), n), c.expected, c.sql);

    const auto grouped = rows(QStringLiteral("SELECT DIA, COUNT(*) FROM VORPA.T_LOTE WHERE ROWNUM <= 4 GROUP BY DIA HAVING COUNT(*) > 0 ORDER BY DIA"));
    ASSERT_EQ(grouped.size(), 2u);
    // The groups share out the four numbered rows, so their counts must add up to 4 whichever day
    // comes first.
    EXPECT_EQ(grouped[0][1].toInt() + grouped[1][1].toInt(), 4);
    const auto sorted = rows(QStringLiteral("SELECT ID FROM VORPA.T_LOTE WHERE ROWNUM <= 2 ORDER BY ID DESC"));
    ASSERT_EQ(sorted.size(), 2u) << "two rows taken, then sorted";
    // Only the direction of the sort is checked. Which two rows are taken is not fixed without an
    // inner ORDER BY, so the test does not name them.
    EXPECT_GT(sorted[0][0].toInt(), sorted[1][0].toInt());
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT DIA FROM VORPA.T_LOTE WHERE ROWNUM <= 1")).size(), 1u);
    // The "is there any row" idiom on an empty result.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_LOTE WHERE NOME = 'nenhum' AND ROWNUM = 1")).toInt(), 0);
}

// Each case is written twice, by INSERT and by UPDATE, and both must store the same rounded value
// or fail with the same code. The same checks are then repeated for literals, INSERT ... SELECT
// and a block.
TEST_F(DialectTest, WritesAreCheckedAndRoundedAsTheColumnsDeclare)
{
    // Two columns have unusual scales. NUMBER(4,-2) rounds to hundreds and keeps four digits above
    // them, so 123456 becomes 123500, while 999951 rounds to 1000000 and no longer fits.
    // NUMBER(2,4) holds two digits at the fourth decimal: 0.0012 is 12 units and fits, 0.012 is
    // 120 units and does not.
    owner->execute(QStringLiteral("CREATE TABLE VORPA.T_MEDIDA (ID NUMBER(10) PRIMARY KEY, INTEIRO NUMBER(6), PRECO NUMBER(5,2), "
                                  "CODIGO VARCHAR2(5), SINAL CHAR(1), LIVRE NUMBER, CENTENAS NUMBER(4,-2), FRACAO NUMBER(2,4))"));
    // A value is rounded first and checked afterwards: 999999.4 becomes 999999 and fits NUMBER(6),
    // while 999999.5 becomes 1000000 and is refused. 1.005 must give 1.01 although the nearest
    // double lies slightly below 1.005, so rounding has to go by the decimal digits and not by the
    // binary value.
    const struct {
        const char *column;
        // The value is bound in its own type and converted by the write. The number 123456 becomes
        // six characters for CODIGO and is too long, 0.5 becomes ".5", and the text "12" becomes a
        // number. Lengths count characters, not bytes: 'ÇÃOÉÍ' is five characters but nine bytes
        // in UTF-8.
        QVariant value;    // bound
        QVariant stored;   // what reads back when the write succeeds
        const char *error; // prefix when the write fails
    } cases[] = {
        {"INTEIRO", 1.7, 2, nullptr},
        {"INTEIRO", -1.5, -2, nullptr},
        {"INTEIRO", 999999, 999999, nullptr},
        {"INTEIRO", 999999.4, 999999, nullptr},
        {"INTEIRO", 999999.5, QVariant(), "ORA-01438"},
        {"INTEIRO", 1000000, QVariant(), "ORA-01438"},
        {"INTEIRO", QStringLiteral("12"), 12, nullptr},
        {"INTEIRO", QStringLiteral("doze"), QVariant(), "ORA-01722"},
        {"PRECO", 123.456, 123.46, nullptr},
        {"PRECO", 1.005, 1.01, nullptr},
        {"PRECO", 999.994, 999.99, nullptr},
        {"PRECO", 999.995, QVariant(), "ORA-01438"},
        {"PRECO", -999.99, -999.99, nullptr},
        {"PRECO", 0.001, 0, nullptr},
        {"CENTENAS", 123456, 123500, nullptr},
        {"CENTENAS", 999951, QVariant(), "ORA-01438"},
        {"FRACAO", 0.0012, 0.0012, nullptr},
        {"FRACAO", 0.012, QVariant(), "ORA-01438"},
        {"LIVRE", 1.23456789, 1.23456789, nullptr},
        {"CODIGO", QStringLiteral("ABCDE"), QStringLiteral("ABCDE"), nullptr},
        {"CODIGO", QStringLiteral("ÇÃOÉÍ"), QStringLiteral("ÇÃOÉÍ"), nullptr},
        {"CODIGO", QStringLiteral("ABCDEF"), QVariant(), "ORA-12899: value too large for column \"VORPA\".\"T_MEDIDA\".\"CODIGO\" (actual: 6, maximum: 5)"},
        {"CODIGO", 123456, QVariant(), "ORA-12899: value too large for column \"VORPA\".\"T_MEDIDA\".\"CODIGO\" (actual: 6, maximum: 5)"},
        {"CODIGO", 0.5, QStringLiteral(".5"), nullptr},
        {"SINAL", QStringLiteral("S"), QStringLiteral("S"), nullptr},
        {"SINAL", QStringLiteral("SN"), QVariant(), "ORA-12899"},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.value.toString().toStdString());
        // Each case gets rows of its own, id for the INSERT and 1000 + id for the UPDATE, so no
        // case hits another's primary key. The IDs from 500 to 599 are kept for the statements
        // after the loop and must stay free of case rows.
        ++id;
        // The column name is spliced in because an identifier cannot be bound. The value goes
        // through :V so that it reaches the engine with its original type.
        const QString insert = QStringLiteral("INSERT INTO VORPA.T_MEDIDA (ID, %1) VALUES (:ID, :V)").arg(QLatin1String(c.column));
        const QString read = QStringLiteral("SELECT %1 FROM VORPA.T_MEDIDA WHERE ID = :ID").arg(QLatin1String(c.column));
        // error() runs the statement as well as reporting on it, so on success the row is stored
        // at this point and can be read back below.
        const QString e = error(insert, named({{"ID", id}, {"V", c.value}}));
        if (c.error) {
            EXPECT_TRUE(e.startsWith(QString::fromUtf8(c.error))) << e;
            EXPECT_TRUE(rows(QStringLiteral("SELECT ID FROM VORPA.T_MEDIDA WHERE ID = :ID"), named({{"ID", id}})).empty()) << "nothing stored";
        } else {
            // An empty text means the insert went through. The ASSERT ends the whole test, since
            // there would be no row to read.
            ASSERT_EQ(e, QString());
            expectValue(one(read, named({{"ID", id}})), c.stored, c.column);
        }
        // UPDATE follows the same rules and leaves the row as it was when refused.
        owner->execute(QStringLiteral("INSERT INTO VORPA.T_MEDIDA (ID) VALUES (:ID)"), named({{"ID", 1000 + id}}));
        // The target row was inserted with nothing but its ID, so the column is NULL before this
        // update.
        const QString u = error(QStringLiteral("UPDATE VORPA.T_MEDIDA SET %1 = :V WHERE ID = :ID").arg(QLatin1String(c.column)),
                                named({{"ID", 1000 + id}, {"V", c.value}}));
        if (c.error) {
            EXPECT_TRUE(u.startsWith(QString::fromUtf8(c.error))) << u;
            // A refused update must leave the column NULL. A cut or rounded value here would mean
            // that the row was changed before the check.
            EXPECT_FALSE(one(read, named({{"ID", 1000 + id}})).isValid());
        } else {
            ASSERT_EQ(u, QString());
            expectValue(one(read, named({{"ID", 1000 + id}})), c.stored, c.column);
        }
    }
    // Literals, INSERT ... SELECT and a block's DML go the same way.
    const struct {
        const char *sql;
        const char *error;
    } statements[] = {
        {"INSERT INTO VORPA.T_MEDIDA (ID, CODIGO) VALUES (500, 'longo demais')", "ORA-12899"},
        {"INSERT INTO VORPA.T_MEDIDA (ID, CODIGO) SELECT 501, NOME FROM VORPA.T_LOTE WHERE ID = 1", "ORA-12899"},
        {"INSERT INTO VORPA.T_MEDIDA SELECT 502, 1, 1234.5, 'A', 'B', NULL, NULL, NULL FROM DUAL", "ORA-01438"},
        {"BEGIN INSERT INTO VORPA.T_MEDIDA (ID, PRECO) VALUES (503, 5000); END;", "ORA-01438"},
        {"INSERT INTO VORPA.T_MEDIDA (ID, NAO_EXISTE) VALUES (504, 1)", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
        {"UPDATE VORPA.T_MEDIDA SET NAO_EXISTE = 1", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
        {"INSERT INTO VORPA.T_MEDIDA VALUES (505, 1)", "ORA-00947"},
    };
    // 'Primeiro' has eight characters and CODIGO takes five, so the copy from T_LOTE fails. 1234.5
    // and 5000 exceed the 999.99 that PRECO can hold. The last statement gives two values for a
    // table of eight columns.
    for (const auto &c : statements) {
        const QString e = error(QString::fromUtf8(c.sql));
        EXPECT_TRUE(e.startsWith(QLatin1String(c.error))) << c.sql << " -> " << e;
    }
    // None of the refused inserts may leave a row behind, not even one with just the ID.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_MEDIDA WHERE ID BETWEEN 500 AND 599")).toInt(), 0);
    // Without a column list the values fill the columns in declared order: 7.5 goes to INTEIRO and
    // is stored as 8, 3.333 goes to PRECO and is stored as 3.33.
    owner->execute(QStringLiteral("INSERT INTO VORPA.T_MEDIDA SELECT 506, 7.5, 3.333, 'A', 'B', NULL, NULL, NULL FROM DUAL"));
    const auto r = rows(QStringLiteral("SELECT INTEIRO, PRECO FROM VORPA.T_MEDIDA WHERE ID = 506"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].toInt(), 8);
    EXPECT_DOUBLE_EQ(r[0][1].toDouble(), 3.33);
}

TEST_F(DialectTest, UnknownColumnOfAnInlineViewIsAnInvalidIdentifier)
{
    // An inline view offers only what it selects. NOME exists in T_LOTE, but a view that selects
    // just ID hides it, and T_DESTINO has no such column either. The other cases put the unknown
    // name at different depths, and the code must be the same at each.
    const struct {
        const char *sql;
        const char *column;
    } cases[] = {
        {"SELECT X FROM (SELECT X FROM DUAL)", "X"},
        {"SELECT * FROM (SELECT ID, NOME_ERRADO FROM VORPA.T_LOTE) ORDER BY 1", "NOME_ERRADO"},
        {"SELECT * FROM (SELECT * FROM (SELECT ZZ FROM VORPA.T_LOTE)) WHERE ZZ = 1", "ZZ"},
        {"SELECT V.Y FROM (SELECT ID FROM VORPA.T_LOTE) V", "Y"},
        {"SELECT NOME FROM (SELECT ID FROM VORPA.T_LOTE) V, VORPA.T_DESTINO D WHERE NOME = 'x'", "NOME"},
        {"SELECT (SELECT W FROM (SELECT W FROM DUAL)) FROM DUAL", "W"},
    };
    for (const auto &c : cases) {
        const QString e = error(QString::fromUtf8(c.sql));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-00904"))) << c.sql << " -> " << e;
        // The message has to name the offending column, so that a long nested statement can be
        // corrected without a search.
        EXPECT_TRUE(e.contains(QLatin1String(c.column))) << e;
    }
    // A known column of an inline view still resolves, with its type.
    const Result r = owner->execute(QStringLiteral("SELECT NOME, N FROM (SELECT NOME, ID + 1 N FROM VORPA.T_LOTE) WHERE NOME = 'segundo'"));
    // 'segundo' is lot 2, so the computed N is 2 + 1 = 3. The row count is asserted first because
    // the next line indexes into the result.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][1].toInt(), 3);
    EXPECT_EQ(r.columns[1].kind, ColumnKind::Number);
}

// A recursive parser or evaluator uses stack for each level, and running out of stack would end
// the whole process. The engine therefore has to stop at a depth limit and report an ordinary
// error, which the caller can handle.
TEST_F(DialectTest, DeepNestingIsRefusedWithAnErrorInsteadOfExhaustingTheStack)
{
    // Builds the long statements from a short part. Opening and closing parts are repeated the
    // same number of times, so the statements are balanced and depth is the only reason to refuse
    // them.
    auto repeat = [](const QString &part, int times) {
        QString s;
        for (int i = 0; i < times; ++i)
            s += part;
        return s;
    };
    // Chains count as nesting too: a long run of + or AND, or of UNION ALL, has no parentheses but
    // must give the same error as real nesting. Each way of going deeper has its own case, so a
    // limit on just one of them is not enough.
    const struct {
        // A short label for the failure message, because the statements themselves are many
        // thousands of characters long.
        const char *what;
        QString sql;
    } cases[] = {
        {"nested parentheses", QStringLiteral("SELECT %1 1 %2 FROM DUAL").arg(repeat(QStringLiteral("("), 6900), repeat(QStringLiteral(")"), 6900))},
        {"chained operators", QStringLiteral("SELECT 1 %1 FROM DUAL").arg(repeat(QStringLiteral("+ 1 "), 12500))},
        {"chained conditions", QStringLiteral("SELECT 1 FROM DUAL WHERE 1 = 1 %1").arg(repeat(QStringLiteral("AND 1 = 1 "), 12500))},
        {"nested subqueries", QStringLiteral("SELECT %1 1 FROM DUAL %2").arg(repeat(QStringLiteral("(SELECT "), 3650), repeat(QStringLiteral(" FROM DUAL)"), 3650))},
        {"nested inline views", QStringLiteral("SELECT * FROM %1 SELECT 1 X FROM DUAL %2").arg(repeat(QStringLiteral("(SELECT * FROM "), 3650), repeat(QStringLiteral(")"), 3650))},
        {"nested NOT", QStringLiteral("SELECT 1 FROM DUAL WHERE %1 1 = 1").arg(repeat(QStringLiteral("NOT "), 20000))},
        {"nested signs", QStringLiteral("SELECT %1 ID FROM VORPA.T_LOTE").arg(repeat(QStringLiteral("- "), 20000))},
        {"nested function calls", QStringLiteral("SELECT %1 1 %2 FROM DUAL").arg(repeat(QStringLiteral("NVL("), 5000), repeat(QStringLiteral(", 0)"), 5000))},
        {"chained unions", QStringLiteral("SELECT 1 FROM DUAL %1").arg(repeat(QStringLiteral("UNION ALL SELECT 1 FROM DUAL "), 5000))},
        {"nested IF", QStringLiteral("BEGIN %1 NULL; %2 END;").arg(repeat(QStringLiteral("IF 1 = 1 THEN "), 5000), repeat(QStringLiteral("END IF; "), 5000))},
    };
    for (const auto &c : cases) {
        const QString e = error(c.sql);
        // Code and wording are both required, so that another refusal with the same code does not
        // pass for the depth limit. The message is cut to 200 characters to keep the output
        // readable.
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-03001")) && e.contains(QLatin1String("nested deeper than"))) << c.what << " -> " << e.left(200);
    }
    // Nesting of a real statement's size still runs.
    EXPECT_EQ(one(QStringLiteral("SELECT %1 1 %2 FROM DUAL").arg(repeat(QStringLiteral("("), 40), repeat(QStringLiteral(")"), 40))).toInt(), 1);
    // The limit must leave room for generated statements: 150 additions of 1 to 0 have to run and
    // give 150.
    EXPECT_EQ(one(QStringLiteral("SELECT 0 %1 FROM DUAL").arg(repeat(QStringLiteral("+ 1 "), 150))).toInt(), 150);
    // Each NVL passes its first argument on because it is not NULL, so the 7 comes out of all 20
    // levels unchanged.
    EXPECT_EQ(one(QStringLiteral("SELECT %1 7 %2 FROM DUAL").arg(repeat(QStringLiteral("NVL("), 20), repeat(QStringLiteral(", 0)"), 20))).toInt(), 7);
    // Each repetition adds a NULL, which contributes nothing, and one 'y'. The exact text also
    // shows that no link of the chain is lost or reordered.
    EXPECT_EQ(one(QStringLiteral("SELECT 'x' %1 FROM DUAL").arg(repeat(QStringLiteral("|| NULL || 'y' "), 200))).toString(), QStringLiteral("x") + repeat(QStringLiteral("y"), 200));
    // Arithmetic comes before the joining here: 8 * 3 / 4 is 6, and '!' is then appended to "6".
    EXPECT_EQ(one(QStringLiteral("SELECT (10 - 2) * 3 / 4 || '!' FROM DUAL")).toString(), QStringLiteral("6!"));
    // A number added to a date counts days. Worked from left to right, one day more, half a day
    // back and half a day forward end on 6 March.
    EXPECT_EQ(one(QStringLiteral("SELECT TO_CHAR(DATE '2024-03-05' + 1 - 0.5 + 0.5, 'YYYY-MM-DD') FROM DUAL")).toString(), QStringLiteral("2024-03-06"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE 1 = 1 %1").arg(repeat(QStringLiteral("AND 1 = 1 "), 300))).toInt(), 1);
    // The first 301 conditions are false and only the final 2 = 2 is true, so the chain has to be
    // evaluated to its very end.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE 1 = 0 %1 OR 2 = 2").arg(repeat(QStringLiteral("OR 1 = 0 "), 300))).toInt(), 1);
}

// Oracle's NUMBER stays below 1E126. A literal beyond that must be refused, because a double would
// carry 1E126 on as a value and turn 1e999 into infinity.
TEST_F(DialectTest, NumericLiteralsBeyondNumberAreRefused)
{
    // 9.99E125 lies just under the limit and must still work in a division. A literal too small to
    // represent, 1E-999, becomes 0 and is not an error.
    const ValueCase fine[] = {
        {"SELECT 9.99E125 / 1E125 FROM DUAL", 9.99},
        {"SELECT 1E-999 FROM DUAL", 0},
        {"SELECT -1.5E3 FROM DUAL", -1500},
    };
    for (const auto &c : fine)
        expectValue(one(QString::fromUtf8(c.sql)), c.expected, c.sql);
    // 1E126 is the first power of ten that is refused. The last case has its literal in a WHERE
    // comparison, so the check cannot be limited to the select list.
    for (const char *sql : {"SELECT 1e999 FROM DUAL", "SELECT -1E999 FROM DUAL", "SELECT 1E126 FROM DUAL", "SELECT 1 FROM DUAL WHERE 2 < 1e400"}) {
        const QString e = error(QString::fromUtf8(sql));
        EXPECT_TRUE(e.startsWith(QLatin1String("ORA-01426"))) << sql << " -> " << e;
    }
}

TEST_F(DialectTest, SequencesRefuseAZeroIncrementAndNeverWrap)
{
    // With a step of 0 the sequence would hand out the same value for ever, so it is refused when
    // it is created.
    EXPECT_TRUE(error(QStringLiteral("CREATE SEQUENCE VORPA.SQ_ZERO INCREMENT BY 0")).startsWith(QLatin1String("ORA-04002")));
    // This start value has twenty digits and does not fit a signed 64-bit integer, so it must be
    // rejected and not cut down to some other number.
    EXPECT_TRUE(error(QStringLiteral("CREATE SEQUENCE VORPA.SQ_HUGE START WITH 99999999999999999999")).startsWith(QLatin1String("ORA-04002")));
    // Both sequences start two short of the largest or smallest value of a signed 64-bit integer.
    // The first call gives 9223372036854775805, the second 9223372036854775806, and the third is
    // already an error. The descending one mirrors this with a step of -1.
    const struct {
        const char *ddl;
        const char *next;
        qint64 first;
        qint64 step;
    } cases[] = {
        {"CREATE SEQUENCE VORPA.SQ_TOPO START WITH 9223372036854775805 INCREMENT BY 1", "SELECT VORPA.SQ_TOPO.NEXTVAL FROM DUAL", 9223372036854775805LL, 1},
        {"CREATE SEQUENCE VORPA.SQ_FUNDO START WITH -9223372036854775806 INCREMENT BY -1", "SELECT VORPA.SQ_FUNDO.NEXTVAL FROM DUAL", -9223372036854775806LL, -1},
    };
    for (const auto &c : cases) {
        owner->execute(QString::fromLatin1(c.ddl));
        const QString next = QString::fromLatin1(c.next);
        EXPECT_EQ(one(next).toLongLong(), c.first) << c.ddl;
        EXPECT_EQ(one(next).toLongLong(), c.first + c.step) << c.ddl;
        // Asking twice shows that the end is lasting: a failed call must not move the counter on,
        // wrap it round or make the next call succeed.
        for (int i = 0; i < 2; ++i) {
            const QString e = error(next);
            EXPECT_TRUE(e.startsWith(QLatin1String("ORA-08004"))) << c.ddl << " -> " << e;
        }
    }
}

TEST_F(DialectTest, OracleFunctionsOfTheReferenceExamples)
{
    // GREATEST('10', 5) compares as text because its first argument is text, and '5' sorts after
    // '10', while GREATEST(10, '5') compares as numbers. 2024-03-05 is a Tuesday, so NEXT_DAY with
    // 'tue' moves on a full week to the 12th. Without FM a format keeps a blank for the sign,
    // hence ' BRL1234' beside 'USD1234'.
    const ValueCase cases[] = {
        // LEAST and GREATEST compare in the first argument's type.
        {"SELECT LEAST(1, '2.1', '.000832') FROM DUAL", 0.000832},
        {"SELECT LEAST(10, '5') FROM DUAL", 5},
        {"SELECT GREATEST(10, '5') FROM DUAL", 10},
        {"SELECT GREATEST('10', 5) FROM DUAL", QStringLiteral("5")},
        {"SELECT LEAST('HARRY', 'HARRIOT', 'HAROLD') FROM DUAL", QStringLiteral("HAROLD")},
        {"SELECT GREATEST('HARRY', 'HARRIOT', 'HAROLD') FROM DUAL", QStringLiteral("HARRY")},
        {"SELECT GREATEST(1, NULL, 3) FROM DUAL", QVariant()},
        {"SELECT GREATEST(VALOR, 8) FROM VORPA.T_LOTE WHERE ID = 1", 10.5},
        {"SELECT TO_CHAR(GREATEST(DIA, DATE '2024-03-06'), 'YYYY-MM-DD') FROM VORPA.T_LOTE WHERE ID = 1", QStringLiteral("2024-03-06")},
        // TRIM(c FROM s) trims both ends.
        {"SELECT TRIM('0' FROM '0009872348900') FROM DUAL", QStringLiteral("98723489")},
        {"SELECT TRIM(' ' FROM '  a b  ') FROM DUAL", QStringLiteral("a b")},
        {"SELECT TRIM(NULL FROM 'abc') FROM DUAL", QVariant()},
        // NEXT_DAY: the first such weekday after the date, time kept.
        {"SELECT TO_CHAR(NEXT_DAY(DATE '2024-03-05', 'FRIDAY'), 'YYYY-MM-DD') FROM DUAL", QStringLiteral("2024-03-08")},
        {"SELECT TO_CHAR(NEXT_DAY(DATE '2024-03-05', 'tue'), 'YYYY-MM-DD') FROM DUAL", QStringLiteral("2024-03-12")},
        {"SELECT TO_CHAR(NEXT_DAY(TO_DATE('2024-03-09 14:30','YYYY-MM-DD HH24:MI'), 'Sunday'), 'YYYY-MM-DD HH24:MI') FROM DUAL", QStringLiteral("2024-03-10 14:30")},
        {"SELECT NEXT_DAY(NULL, 'MONDAY') FROM DUAL", QVariant()},
        // C: the ISO currency of the session (territory AMERICA) or of the NLS argument.
        {"SELECT TO_CHAR(1234, 'FMC9999') FROM DUAL", QStringLiteral("USD1234")},
        {"SELECT TO_CHAR(1234.5, 'FM9999.99C') FROM DUAL", QStringLiteral("1234.5USD")},
        {"SELECT TO_CHAR(1234, 'C9999', 'NLS_ISO_CURRENCY=BRAZIL') FROM DUAL", QStringLiteral(" BRL1234")},
        {"SELECT TO_NUMBER('USD12', 'C99') FROM DUAL", 12},
        // L: the session's currency symbol.
        {"SELECT TO_CHAR(5, 'FML9') FROM DUAL", QStringLiteral("$5")},
        {"SELECT TO_CHAR(5, 'FML9', 'NLS_CURRENCY=''R$''') FROM DUAL", QStringLiteral("R$5")},
    };
    for (const auto &c : cases)
        expectValue(one(QString::fromUtf8(c.sql)), c.expected, c.sql);

    // The same unknown territory gives different codes: ORA-12702 as an argument of TO_CHAR and
    // ORA-12705 in ALTER SESSION. TRIM takes a single character to remove, and 'MO' is too short
    // to name a weekday although 'tue' is accepted above.
    const struct {
        const char *sql;
        const char *prefix;
    } errors[] = {
        {"SELECT LEAST(1, 'x') FROM DUAL", "ORA-01722"},
        {"SELECT TRIM('ab' FROM 'abc') FROM DUAL", "ORA-30001"},
        {"SELECT NEXT_DAY(DATE '2024-03-05', 'XYZ') FROM DUAL", "ORA-01846"},
        {"SELECT NEXT_DAY(DATE '2024-03-05', 'MO') FROM DUAL", "ORA-01846"},
        {"SELECT TO_CHAR(1, 'C9', 'NLS_ISO_CURRENCY=ATLANTIDA') FROM DUAL", "ORA-12702"},
        {"ALTER SESSION SET NLS_ISO_CURRENCY = ATLANTIDA", "ORA-12705"},
    };
    for (const auto &c : errors) {
        const QString e = error(QString::fromUtf8(c.sql));
        EXPECT_TRUE(e.startsWith(QLatin1String(c.prefix))) << c.sql << " -> " << e;
    }

    // The session's settings change what L and C show.
    owner->execute(QStringLiteral("ALTER SESSION SET NLS_CURRENCY = 'R$'"));
    // The session changes have to come after the cases above, which expect the defaults $ and USD.
    // Moving them up would break those expectations.
    owner->execute(QStringLiteral("ALTER SESSION SET NLS_ISO_CURRENCY = BRAZIL"));
    EXPECT_EQ(one(QStringLiteral("SELECT TO_CHAR(5, 'FML9') || ' ' || TO_CHAR(5, 'FMC9') FROM DUAL")).toString(), QStringLiteral("R$5 BRL5"));
    // The setting works in both directions: TO_NUMBER must accept the same symbol that TO_CHAR now
    // writes.
    EXPECT_EQ(one(QStringLiteral("SELECT TO_NUMBER('R$7', 'L9') FROM DUAL")).toInt(), 7);
}
