// What the module hands the Oracle drivers: the text and values of a
// statement (every spelling bound, blocks with repeated names, dates made on
// the server), and how it reads what comes back (errors met while fetching,
// CLOBs, whole numbers in double fields, dates with the session's offset).
#include "sessionfixture.h"

#include "data/dataset/query.h"
#include "data/globallibrary.h"
#include "data/dataset/sql.h"
#include "data/errors.h"
#include "data/fieldtypes.h"
#include "data/helpers.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>

using testsupport::SessionTest;
using testsupport::errorOf;

namespace {

// Flattens the binds to one line in their own order, so a table row can check names, values and
// order in one comparison: {":A", 1}, {":b", 2} gives ":A=1 :b=2", and no binds give an empty
// text.
QString bindsText(const SqlBinds &binds)
{
    QStringList parts;
    // A null variant turns into an empty text through toString, so it is written as NULL to keep
    // it apart from a bound empty string.
    for (const auto &[name, value] : binds)
        parts << name + u'=' + (value.isNull() ? QStringLiteral("NULL") : value.toString());
    return parts.join(u' ');
}

} // namespace

// Calls bindStatement directly, with no connection, so the rewriting rules are checked apart from
// what the server accepts.
TEST(BindStatementTest, TheTextAndValuesTheDriverGets)
{
    // Null, yet typed as QString; a default QVariant would be null too but with no type at all.
    const QVariant nullText(QMetaType::fromType<QString>());
    // Here sql and binds go in, while text and bound are what must come out, the latter in the
    // form bindsText writes. In the ID_DIA block the four occurrences become :B1 to :B4 with the
    // values 7, 2, 7, 2, so :Motivo takes the value given as :MOTIVO. A time alone gets the day
    // 1899-12-30, and the 500 ms of 14:05:09.500 are dropped, since the format ends at seconds.
    const struct {
        const char *what;
        const char *sql;
        SqlBinds binds;
        const char *text;
        const char *bound;
    } cases[] = {
        {"plain names, given with or without a colon, any case", "SELECT :A + :b FROM DUAL",
         {{QStringLiteral("a"), 1}, {QStringLiteral(":B"), 2}}, "SELECT :A + :b FROM DUAL", ":A=1 :b=2"},
        {"a name repeated in SQL keeps its placeholders", "SELECT :A * :A FROM DUAL", {{QStringLiteral(":A"), 3}},
         "SELECT :A * :A FROM DUAL", ":A=3"},
        {"every spelling of a name is bound", "SELECT :Emp + :EMP FROM DUAL", {{QStringLiteral(":EMP"), 4}},
         "SELECT :Emp + :EMP FROM DUAL", ":Emp=4 :EMP=4"},
        {"a block repeating a name gets one placeholder per occurrence",
         "BEGIN X(:ID_DIA, :MOTIVO); Y(:ID_DIA, :Motivo); END;",
         {{QStringLiteral(":ID_DIA"), 7}, {QStringLiteral(":MOTIVO"), 2}},
         "BEGIN X(:B1, :B2); Y(:B3, :B4); END;", ":B1=7 :B2=2 :B3=7 :B4=2"},
        {"renumbering steers clear of the block's own names", "declare n number; begin n := :B1 + :B1; end;",
         {{QStringLiteral(":B1"), 5}}, "declare n number; begin n := :B_1 + :B_2; end;", ":B_1=5 :B_2=5"},
        {"a block after a comment is a block", "-- marca\nBEGIN X(:A); Y(:A); END;", {{QStringLiteral(":A"), 1}},
         "-- marca\nBEGIN X(:B1); Y(:B2); END;", ":B1=1 :B2=1"},
        {"a block without repeats is left alone", "BEGIN X(:A, :B); END;",
         {{QStringLiteral(":A"), 1}, {QStringLiteral(":B"), 2}}, "BEGIN X(:A, :B); END;", ":A=1 :B=2"},
        {"a date becomes text the server reads", "SELECT 1 FROM T WHERE DATA = :D",
         {{QStringLiteral(":D"), QDate(2026, 12, 15)}},
         "SELECT 1 FROM T WHERE DATA = TO_DATE(:D, 'YYYY-MM-DD HH24:MI:SS')", ":D=2026-12-15 00:00:00"},
        {"a date and time", "SELECT 1 FROM T WHERE DATA < :D",
         {{QStringLiteral(":D"), QDateTime(QDate(2026, 12, 15), QTime(14, 5, 9, 500))}},
         "SELECT 1 FROM T WHERE DATA < TO_DATE(:D, 'YYYY-MM-DD HH24:MI:SS')", ":D=2026-12-15 14:05:09"},
        {"a time of day alone", "UPDATE T SET H = :H", {{QStringLiteral(":H"), QTime(6, 30)}},
         "UPDATE T SET H = TO_DATE(:H, 'YYYY-MM-DD HH24:MI:SS')", ":H=1899-12-30 06:30:00"},
        {"a null date", "UPDATE T SET D = :D", {{QStringLiteral(":D"), QVariant(QMetaType::fromType<QDate>())}},
         "UPDATE T SET D = TO_DATE(:D, 'YYYY-MM-DD HH24:MI:SS')", ":D=NULL"},
        {"an unbound placeholder is NULL", "SELECT :X FROM DUAL", {}, "SELECT :X FROM DUAL", ":X=NULL"},
        {"assignments, quoted text and double colons are no placeholders",
         "BEGIN v := TO_CHAR(SYSDATE, 'HH24:MI'); w := \":X\"; z := a::b; END;", {},
         "BEGIN v := TO_CHAR(SYSDATE, 'HH24:MI'); w := \":X\"; z := a::b; END;", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const BoundStatement s = bindStatement(QString::fromUtf8(c.sql), c.binds);
        EXPECT_EQ(s.text, QString::fromUtf8(c.text));
        // Compares the order as well, because the repeated-name cases depend on which occurrence
        // gets which value.
        EXPECT_EQ(bindsText(s.binds), QString::fromUtf8(c.bound));
    }
    // An unbound placeholder is a typed NULL, never an invalid value.
    const BoundStatement unbound = bindStatement(QStringLiteral("SELECT :X FROM DUAL"), {});
    // Fatal on purpose: the next lines index the first bind and would read past the end of an
    // empty list.
    ASSERT_EQ(unbound.binds.size(), 1);
    EXPECT_EQ(unbound.binds[0].second, nullText);
    // Names the type outright, because the type decides how a driver declares the NULL it binds.
    EXPECT_EQ(unbound.binds[0].second.metaType(), QMetaType::fromType<QString>());
}

// Sends the same block and the same two values twice, first through a plain QSqlQuery and then
// through runStatement, so the difference in outcome comes from the rewriting alone.
TEST_F(SessionTest, ABlockRepeatingANameRunsWhereTheDriverAloneIsRefused)
{
    connect(QStringLiteral("1"));
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_BLOCO (ID NUMBER(8), MOTIVO NUMBER(4), OBS VARCHAR2(20))"));
    const QString block = QStringLiteral(
        "BEGIN INSERT INTO VORPA.TESTE_BLOCO (ID, MOTIVO) VALUES (:ID_DIA, :MOTIVO); "
        "UPDATE VORPA.TESTE_BLOCO SET OBS = 'motivo ' || :MOTIVO WHERE ID = :ID_DIA; END;");

    // Bound by Qt alone, the occurrences outnumber the block's names.
    QSqlQuery raw(namedConnection());
    // Preparing must succeed: the refusal under test comes only when the block runs, and a failure
    // here would have another cause.
    ASSERT_TRUE(raw.prepare(block));
    raw.bindValue(QStringLiteral(":ID_DIA"), 7);
    raw.bindValue(QStringLiteral(":MOTIVO"), 12);
    EXPECT_FALSE(raw.exec());
    // Qt gives the native code as bare digits, so ORA-01036 is compared without its prefix and
    // leading zero.
    EXPECT_EQ(raw.lastError().nativeErrorCode(), QStringLiteral("1036"));
    // Shows that the refused block inserted nothing. The last query has no WHERE, so it relies on
    // the row from runStatement being the only one.
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.TESTE_BLOCO")).toInt(), 0);

    // Occurrences in order are ID_DIA, MOTIVO, MOTIVO, ID_DIA, so the values must go out as 7, 12,
    // 12, 7. Matching the second pair in the order of the first would look for ID 12 and update no
    // row.
    runStatement(namedConnection(), block, {{QStringLiteral(":ID_DIA"), 7}, {QStringLiteral(":MOTIVO"), 12}});
    // Joining the columns checks the INSERT and the UPDATE at once: had the UPDATE missed its row,
    // OBS would be NULL and the text would end at "7/12/".
    EXPECT_EQ(owner(QStringLiteral("SELECT ID || '/' || MOTIVO || '/' || OBS FROM VORPA.TESTE_BLOCO")).toString(),
              QStringLiteral("7/12/motivo 12"));
}

TEST_F(SessionTest, EverySpellingOfAParameterIsBound)
{
    connect(QStringLiteral("1"));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM VORPA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :Empresa "
                                       "AND CODIGO_EMPRESA = :EMPRESA");
    TQuery q{QStringLiteral("Q_Spelling")};
    q.SetSQL(sql);
    // Set once, without the colon and in one spelling, yet it has to reach both :Empresa and
    // :EMPRESA.
    q.ParamByName(QStringLiteral("EMPRESA")).SetValue(1);
    q.Open();
    // A spelling left unbound would be NULL, and a comparison with NULL is never true in SQL, so
    // the count would drop to 0.
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
}

TEST_F(SessionTest, DatesFindTheirRowsWhateverTheSessionsTimeZone)
{
    connect(QStringLiteral("1"));
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_DATA (ID NUMBER(8), DATA DATE)"));
    owner(QStringLiteral("INSERT INTO VORPA.TESTE_DATA VALUES (1, TO_DATE('2026-12-15', 'YYYY-MM-DD'))"));
    // The session seven hours away from the workstation.
    const QDate day(2026, 12, 15);
    // Takes the workstation's offset at that very midnight, so daylight saving on the day is
    // counted. At UTC-3 this is -10800 + 25200 = 14400 seconds, which becomes "+04:00".
    const int offset = QDateTime(day, QTime(0, 0)).offsetFromUtc() + 7 * 3600;
    // The sign is written apart from the digits because integer division loses it below one hour:
    // -1800 seconds has 0 whole hours but must read "-00:30".
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(QChar(offset < 0 ? u'-' : u'+'))
                             .arg(std::abs(offset) / 3600, 2, 10, QChar(u'0'))
                             .arg(std::abs(offset) / 60 % 60, 2, 10, QChar(u'0'));
    // Changes this session only, so it has to run on the connection used below and before the
    // queries. The zone is put into the text because ALTER SESSION takes no bind variables.
    runStatement(namedConnection(), QStringLiteral("ALTER SESSION SET TIME_ZONE = '%1'").arg(zone));

    const QString sql = QStringLiteral("SELECT ID, DATA FROM VORPA.TESTE_DATA WHERE DATA = :DATA");
    // Through Qt alone the day is missed: the value meets the DATE seven hours late.
    QSqlQuery raw(namedConnection());
    ASSERT_TRUE(raw.prepare(sql));
    raw.bindValue(QStringLiteral(":DATA"), day);
    ASSERT_TRUE(raw.exec());
    // The statement ran without an error and still found no row, so a shifted date shows up only
    // as a missing result.
    EXPECT_FALSE(raw.next());

    // A plain date and the same day at midnight must find the same row, since both are sent as
    // "2026-12-15 00:00:00".
    for (const QVariant &value : {QVariant(day), QVariant(QDateTime(day, QTime(0, 0)))}) {
        SCOPED_TRACE(value.typeName());
        TQuery q{QStringLiteral("Q_Data")};
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("DATA")).SetValue(value);
        q.Open();
        // Fatal, because the lines below read a field of the current row.
        ASSERT_FALSE(q.Eof());
        // Read back as the wall-clock time the database holds.
        const QDateTime read = q.FieldByName(QStringLiteral("DATA")).Value().toDateTime();
        EXPECT_EQ(read, QDateTime(day, QTime(0, 0)));
        // Comparing two QDateTime values compares instants, so a UTC value for the same moment
        // would pass the line above; the time spec is checked separately.
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime);
    }
    const QDateTime server = DataHoraServidor();
    EXPECT_EQ(server.timeSpec(), Qt::LocalTime);
    // Two minutes leave room for clock drift and a slow run, while the seven-hour shift would be
    // off by 25200 seconds.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(SessionTest, AnErrorMetWhileFetchingIsRaisedNeverAShortResult)
{
    connect(QStringLiteral("1"));
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_FETCH (ID NUMBER(8), TXT VARCHAR2(10))"));
    // Row 90 holds 'x', which TO_NUMBER can't convert, while the other 119 rows hold their own
    // number as text.
    for (int i = 1; i <= 120; ++i)
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FETCH VALUES (%1, '%2')").arg(i).arg(i == 90 ? QStringLiteral("x") : QString::number(i)));
    // The first query fails only at row 90. The second divides by ID - 1, which is 0 for ID 1, so
    // it fails as soon as that row is computed.
    const struct {
        const char *what;
        const char *sql;
        bool opens; // the failing row lies beyond the first batch
    } cases[] = {
        {"a later row", "SELECT ID, TO_NUMBER(TXT) N FROM VORPA.TESTE_FETCH", true},
        {"the first row", "SELECT ID, 1 / (ID - 1) N FROM VORPA.TESTE_FETCH", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQuery q{QStringLiteral("Q_Fetch")};
        q.SetSQL(QString::fromUtf8(c.sql));
        const QString opening = errorOf([&] { q.Open(); });
        // Here Open itself must raise the division by zero, and there is no result left to fetch.
        if (!c.opens) {
            EXPECT_TRUE(opening.startsWith(QStringLiteral("ORA-01476"))) << opening.toStdString();
            continue;
        }
        // Open has to succeed first, or the error could not be credited to the later fetch.
        ASSERT_EQ(opening, QStringLiteral("<no error>"));
        const QString fetching = errorOf([&] { q.FetchAll(); });
        // Without the error the caller would take the 89 good rows for the whole table.
        EXPECT_TRUE(fetching.startsWith(QStringLiteral("ORA-01722"))) << fetching.toStdString();
    }
    // A helper reading one value raises it too.
    EXPECT_TRUE(errorOf([] {
                    BuscaValor(QStringLiteral("VORPA.TESTE_FETCH"), QStringLiteral("TXT"), QStringLiteral("ID"),
                               QStringLiteral("TO_NUMBER(TXT) > 0"), 90);
                }).startsWith(QStringLiteral("ORA-01722")));
}

TEST_F(SessionTest, ClobsAreMemosAndWholeNumbersReadAsWholeNumbers)
{
    connect(QStringLiteral("1"));
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_TIPOS (ID NUMBER(10), QTD NUMBER(5), TEXTO CLOB)"));
    owner(QStringLiteral("INSERT INTO VORPA.TESTE_TIPOS VALUES (100000, 12, 'SELECT 1 FROM DUAL')"));
    TQuery q{QStringLiteral("Q_Tipos")};
    q.SetSQL(QStringLiteral("SELECT ID, QTD, TEXTO FROM VORPA.TESTE_TIPOS"));
    q.Open();
    TField *id = &q.FieldByName(QStringLiteral("ID"));
    TField *qtd = &q.FieldByName(QStringLiteral("QTD"));
    TField *texto = &q.FieldByName(QStringLiteral("TEXTO"));
    // NUMBER(10) comes as a double from the Oracle driver: a float field that still reads as the key.
    EXPECT_EQ(id->DataType(), TFieldType::ftFloat);
    // A double of 100000 may also be written as 1e+05, which would be useless as a key in text, so
    // the plain digits are checked apart from the integer.
    EXPECT_EQ(id->AsString(), QStringLiteral("100000"));
    EXPECT_EQ(id->AsInteger(), 100000);
    EXPECT_EQ(qtd->DataType(), TFieldType::ftInteger);
    EXPECT_EQ(texto->DataType(), TFieldType::ftMemo);
    // Checks the stored type too, since bytes converted on the way out could give the same
    // AsString.
    EXPECT_EQ(texto->Value().metaType(), QMetaType::fromType<QString>());
    EXPECT_EQ(texto->AsString(), QStringLiteral("SELECT 1 FROM DUAL"));
    // The lookup by QTD = 12 returns a bare variant, not a field, and its text must also be plain
    // digits.
    EXPECT_EQ(BuscaValor(QStringLiteral("VORPA.TESTE_TIPOS"), QStringLiteral("ID"), QStringLiteral("QTD"), QString(), 12)
                  .toString(),
              QStringLiteral("100000"));

    // Written back, a memo is text, not bytes.
    runStatement(namedConnection(), QStringLiteral("UPDATE VORPA.TESTE_TIPOS SET TEXTO = :T"),
                 {{QStringLiteral(":T"), texto->Coerce(QStringLiteral("SELECT 2 FROM DUAL"))}});
    // Coerce only converts, leaving the field as it was, so the new text can have reached the
    // table only through the bound value.
    EXPECT_EQ(owner(QStringLiteral("SELECT TEXTO FROM VORPA.TESTE_TIPOS")).toString(), QStringLiteral("SELECT 2 FROM DUAL"));
}

TEST_F(SessionTest, TheModulesConnectionFetchesALotInOneRoundTrip)
{
    connect(QStringLiteral("1"));
    QSqlDriver *driver = lib->DBXConnection().driver();
    // The batch size is read as a driver property, and the single trip expected below depends on
    // it.
    EXPECT_EQ(driver->property("prefetchRows").toInt(), kPrefetchRows);
    owner(QStringLiteral("CREATE TABLE VORPA.TESTE_LOTE (ID NUMBER(8))"));
    for (int i = 1; i <= 500; ++i)
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_LOTE VALUES (%1)").arg(i));
    // Makes sure the rows are there, as a shorter table could fit in one trip whatever the batch
    // size.
    ASSERT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.TESTE_LOTE")).toInt(), 500);
    // Reset after the setup and just before Open, so the trips counted at the end belong to this
    // query alone.
    QMetaObject::invokeMethod(driver, "resetCounters");
    TQuery q{QStringLiteral("Q_Lote")};
    q.SetSQL(QStringLiteral("SELECT ID FROM VORPA.TESTE_LOTE ORDER BY ID"));
    q.Open();
    q.FetchAll();
    EXPECT_EQ(q.RowCount(), 500);
    // A batch smaller than the 500 rows would need at least a second trip, so lowering
    // kPrefetchRows too far fails here.
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), 1);
}
