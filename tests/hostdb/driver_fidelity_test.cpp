// What the HOSTDB driver does the way Qt's Oracle driver makes it happen on
// the server: errors met while fetching, bind positions of SQL and PL/SQL,
// field types, implicit conversions by the session's NLS settings, dates
// across time zones, and the fault injection tests use to make a step fail.
#include "samplecache.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdlib>
#include <optional>

namespace {

using hostdb::test::ensureApplication;

using Binds = QList<std::pair<QString, QVariant>>;

// Each test gets its own directory, database file and main connection with an empty T_FID, so
// rows, session settings and fault rules left by one test cannot reach the next. Further
// connections go through connect(), which records their names for TearDown.
class DriverFidelityTest : public ::testing::Test {
protected:
    // Qt loads SQL drivers as plugins through the application's library paths, so the application
    // object and the plugin root must both be in place before the first addDatabase.
    static void SetUpTestSuite()
    {
        ensureApplication();
        QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
    }

    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can take an
        // open db_ and an existing T_FID for granted.
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("host.db"));
        hostdb::InitOptions options;
        // Fixed so that the run does not depend on the calendar. The date tests below insert this
        // same day.
        options.date = QDate(2026, 12, 15);
        testsupport::createSampleDatabase(path_, options);
        db_ = connect(QStringLiteral("main"));
        ASSERT_TRUE(db_.isOpen()) << db_.lastError().text().toStdString();
        // The columns serve different tests: TXT holds text that may or may not read as a number,
        // GRUPO can repeat so that a subquery finds two rows, PH_A has a scale of 2, and NOTA is
        // the CLOB.
        mustRun(QStringLiteral("CREATE TABLE VORPA.T_FID (ID NUMBER(10), TXT VARCHAR2(10), GRUPO NUMBER(3), "
                               "PH_A NUMBER(4,2), DATA DATE, NOTA CLOB)"));
    }

    void TearDown() override
    {
        // Qt wants no QSqlDatabase copy left when a connection is removed, otherwise it warns that
        // the connection is still in use and its queries stop working. The member is therefore
        // emptied before the loop.
        db_ = QSqlDatabase();
        for (const QString &name : std::as_const(names_))
            QSqlDatabase::removeDatabase(name);
    }

    // The result of open() is not checked here. Callers test isOpen() on the returned handle,
    // which lets them report the failure in their own words.
    QSqlDatabase connect(const QString &name, const QString &options = {})
    {
        const QString full = QStringLiteral("fidelity-") + name;
        names_.append(full);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("HOSTDB"), full);
        db.setDatabaseName(path_);
        // Connect options take effect when the connection opens, so they have to be set before
        // open().
        db.setConnectOptions(options);
        db.open();
        return db;
    }

    // Prepares, binds by name and runs; the query (with its error) either way.
    QSqlQuery tryRun(const QString &text, const Binds &binds = {}, QSqlDatabase db = {})
    {
        // A default-constructed QSqlDatabase is not valid, which is how leaving out the argument
        // selects the main connection.
        QSqlQuery q(db.isValid() ? db : db_);
        // This has to be set before the query runs. Callers can then only step forwards with
        // next(), not go back with first() or seek().
        q.setForwardOnly(true);
        // The results of prepare and exec are dropped on purpose of the interface: whoever calls
        // reads lastError() on the returned query, whether success or a given error code is
        // expected.
        q.prepare(text);
        for (const auto &[name, value] : binds)
            q.bindValue(name, value);
        q.exec();
        return q;
    }

    // EXPECT is used because GoogleTest's ASSERT macros only compile in functions returning void.
    // A failing statement therefore marks the test as failed, and the test carries on.
    QSqlQuery mustRun(const QString &text, const Binds &binds = {})
    {
        QSqlQuery q = tryRun(text, binds);
        EXPECT_FALSE(q.lastError().isValid()) << text.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }

    // The condition is pasted into the SQL as it stands, so it may hold placeholders, and their
    // values come through binds. A condition such as "1 = 1" counts the whole table.
    qlonglong count(const QString &where, const Binds &binds = {})
    {
        QSqlQuery q = mustRun(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_FID WHERE ") + where, binds);
        EXPECT_TRUE(q.next()) << q.lastError().text().toStdString();
        return q.value(0).toLongLong();
    }

    // Members are destroyed in reverse order, so the directory declared first goes last, after the
    // database handle that works on a file inside it.
    QTemporaryDir dir_;
    QString path_;
    QSqlDatabase db_;
    QStringList names_;
};

// ---------------------------------------------------------------- fetching

TEST_F(DriverFidelityTest, AnErrorWhileProducingRowsArrivesThroughNextAtThatRow)
{
    // Rows 1 and 2 are harmless. Row 3 has text that is no number, and rows 3 and 4 share GRUPO 3,
    // so the conversion and the subquery below both break at the third row.
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, TXT, GRUPO) VALUES (1, '10', 1)"));
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, TXT, GRUPO) VALUES (2, '20', 2)"));
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, TXT, GRUPO) VALUES (3, 'x', 3)"));
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, TXT, GRUPO) VALUES (4, '40', 3)"));
    struct Case {
        const char *sql;
        int rowsBefore;
        const char *code;
    };
    // The first two cases deliver rows 1 and 2 and fail on row 3: 'x' is no number, and GRUPO 3
    // matches two rows where one is allowed. In the last, ID 1 gives 10 / 0 at once, so no row
    // arrives. Without ORDER BY, these counts rest on the rows coming in the order they were
    // inserted.
    const Case cases[] = {
        {"SELECT ID, TO_NUMBER(TXT) FROM VORPA.T_FID", 2, "1722"},
        {"SELECT ID, (SELECT I.ID FROM VORPA.T_FID I WHERE I.GRUPO = O.GRUPO) FROM VORPA.T_FID O", 2, "1427"},
        {"SELECT 10 / (ID - 1) FROM VORPA.T_FID", 0, "1476"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        ASSERT_TRUE(q.prepare(QString::fromLatin1(c.sql)));
        // Running it succeeds: the server fails only when the row is fetched.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        int rows = 0;
        // next() returns false both at the end of the rows and on an error. Only the row count
        // together with lastError() tells the two apart.
        while (q.next())
            ++rows;
        EXPECT_EQ(rows, c.rowsBefore);
        const QSqlError e = q.lastError();
        EXPECT_EQ(e.type(), QSqlError::StatementError);
        EXPECT_EQ(e.nativeErrorCode(), QString::fromLatin1(c.code));
        // The native code carries no leading zeros while the message shows five digits: "1722" is
        // padded to four places and put after "ORA-0", giving "ORA-01722".
        EXPECT_TRUE(e.databaseText().startsWith(QStringLiteral("ORA-0") + QString::fromLatin1(c.code).rightJustified(4, u'0')))
            << e.databaseText().toStdString();
    }
    // A result read to its end without failure leaves no error behind.
    QSqlQuery fine = mustRun(QStringLiteral("SELECT ID FROM VORPA.T_FID"));
    int rows = 0;
    while (fine.next())
        ++rows;
    EXPECT_EQ(rows, 4);
    EXPECT_FALSE(fine.lastError().isValid());
}

// ---------------------------------------------------------------- bind positions

TEST_F(DriverFidelityTest, PlsqlBlocksCountEachDistinctNameOnce)
{
    struct Case {
        const char *what;
        const char *block;
        Binds binds;
        const char *code; // empty: runs
    };
    const QString id = QStringLiteral(":ID");
    const QString txt = QStringLiteral(":TXT");
    // Qt makes one placeholder per occurrence, while a block has one variable per distinct name,
    // compared without case. In the third block :ID occurs three times and :TXT once, so four
    // values meet two variables and 1036 follows. The two blocks that run have as many occurrences
    // as names.
    const Case cases[] = {
        {"distinct names", "BEGIN INSERT INTO VORPA.T_FID (ID, TXT) VALUES (:ID, :TXT); END;",
         {{id, 7}, {txt, QStringLiteral("a")}}, ""},
        {"names bound out of their order",
         "BEGIN UPDATE VORPA.T_FID SET TXT = :TXT WHERE ID = :ID; END;", {{id, 7}, {txt, QStringLiteral("b")}}, ""},
        {"a name repeated",
         "BEGIN INSERT INTO VORPA.T_FID (ID, TXT) VALUES (:ID, :TXT); UPDATE VORPA.T_FID SET GRUPO = :ID WHERE ID = :ID; END;",
         {{id, 8}, {txt, QStringLiteral("c")}}, "1036"},
        {"one name in two spellings",
         "BEGIN INSERT INTO VORPA.T_FID (ID, GRUPO) VALUES (:ID, :id); END;", {{id, 9}, {QStringLiteral(":id"), 9}},
         "1036"},
        {"a repeated name in a declared block",
         "DECLARE n NUMBER; BEGIN n := :ID; INSERT INTO VORPA.T_FID (ID, GRUPO) VALUES (:ID, n); END;", {{id, 10}},
         "1036"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QSqlQuery q = tryRun(QString::fromLatin1(c.block), c.binds);
        // A query without an error has an empty native code, so this one comparison covers the
        // blocks that should run as well as those that should be refused.
        EXPECT_EQ(q.lastError().nativeErrorCode(), QString::fromLatin1(c.code)) << q.lastError().text().toStdString();
    }
    // Only the blocks that ran left rows; a refused block did nothing.
    QSqlQuery q = mustRun(QStringLiteral("SELECT ID, TXT FROM VORPA.T_FID ORDER BY ID"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'=' + q.value(1).toString();
    // The first block inserts 7 with "a" and the second changes it to "b". The refused blocks
    // would have left rows 8, 9 and 10, whose absence shows that not even their first statement
    // ran.
    EXPECT_EQ(rows, QStringList{QStringLiteral("7=b")});
}

// Here the text is run directly with nothing bound at all. That gives 1008, where a wrong number
// of variables in a block gives 1036.
TEST_F(DriverFidelityTest, TooFewValuesForThePlaceholdersIsNotAllVariablesBound)
{
    QSqlQuery q(db_);
    EXPECT_FALSE(q.exec(QStringLiteral("SELECT :X FROM DUAL")));
    EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("1008"));
}

// ---------------------------------------------------------------- types

TEST_F(DriverFidelityTest, NumbersFollowThePrecisionPolicyAndClobsAreTextInByteArrayFields)
{
    // Both numbers are whole, so they can be written exactly in each of the four policies. PH_A is
    // declared with two decimals, yet high precision must give "6" and not "6.00".
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, PH_A, NOTA) VALUES (100000, 6, 'SELECT 1 FROM DUAL')"));
    struct Case {
        QSql::NumericalPrecisionPolicy policy;
        QMetaType type;
        QVariant id;
        QVariant ph;
    };
    const Case cases[] = {
        {QSql::LowPrecisionDouble, QMetaType::fromType<double>(), QVariant(100000.0), QVariant(6.0)},
        {QSql::LowPrecisionInt64, QMetaType::fromType<qlonglong>(), QVariant(qlonglong(100000)), QVariant(qlonglong(6))},
        {QSql::LowPrecisionInt32, QMetaType::fromType<int>(), QVariant(100000), QVariant(6)},
        {QSql::HighPrecision, QMetaType::fromType<QString>(), QVariant(QStringLiteral("100000")),
         QVariant(QStringLiteral("6"))},
    };
    // The policy is set on the query itself and before it runs, so a new query per case keeps one
    // case from affecting the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.policy));
        QSqlQuery q(db_);
        q.setNumericalPrecisionPolicy(c.policy);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, PH_A, NOTA FROM VORPA.T_FID")));
        // The record is read before the first next(), which shows that the field types are known
        // from the description of the result and need no row.
        const QSqlRecord r = q.record();
        EXPECT_EQ(r.field(0).metaType(), c.type);
        EXPECT_EQ(r.field(1).metaType(), c.type);
        ASSERT_TRUE(q.next());
        // The type needs a check of its own, because QVariant compares numbers across types: a
        // double 100000.0 equals an int 100000, and the value checks below would pass with the
        // wrong type.
        EXPECT_EQ(q.value(0).metaType(), c.type);
        EXPECT_EQ(q.value(0), c.id);
        EXPECT_EQ(q.value(1), c.ph);
        // A CLOB: a byte-array field (Oracle's SQLT_CLOB, 112) whose value is text.
        EXPECT_EQ(r.field(2).metaType(), QMetaType::fromType<QByteArray>());
        EXPECT_EQ(r.field(2).typeID(), 112);
        EXPECT_EQ(q.value(2).metaType(), QMetaType::fromType<QString>());
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("SELECT 1 FROM DUAL"));
    }
    // The default policy is the double one.
    QSqlQuery q = mustRun(QStringLiteral("SELECT ID FROM VORPA.T_FID"));
    EXPECT_EQ(q.record().field(0).metaType(), QMetaType::fromType<double>());
}

TEST_F(DriverFidelityTest, BytesWrittenToAClobArriveAsTheirHexText)
{
    // The OCI driver binds a QByteArray as RAW; Oracle turns RAW into text as hex.
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, NOTA) VALUES (1, :N)"),
            {{QStringLiteral(":N"), QByteArray("AB")}});
    // The counterpart of the first row: the same two letters bound as a string have to arrive
    // unchanged.
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, NOTA) VALUES (2, :N)"),
            {{QStringLiteral(":N"), QStringLiteral("AB")}});
    QSqlQuery q = mustRun(QStringLiteral("SELECT NOTA FROM VORPA.T_FID ORDER BY ID"));
    ASSERT_TRUE(q.next());
    // "A" is byte 0x41 and "B" is byte 0x42, so two bytes turn into the four characters 4142.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("4142"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("AB"));
}

// ---------------------------------------------------------------- NLS

TEST_F(DriverFidelityTest, TextMeetingANumberOrADateIsConvertedByTheSessionsNls)
{
    // The one row every condition is tried against, so a count is 1 or 0. Its 6.1 needs a decimal
    // mark when written as text, which is what makes the session's setting matter.
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, PH_A, DATA) VALUES (1, 6.1, TO_DATE('2026-12-15', 'YYYY-MM-DD'))"));
    struct Case {
        const char *where;
        QVariant value;
        qlonglong rows; // -1: fails
        const char *code;
    };
    const QString v = QStringLiteral(":V");
    // These run with the settings the session starts with, where the point is the decimal mark.
    // "5,8" is then no number and fails with 1722 instead of being read as 58 or 5.
    const Case american[] = {
        {"PH_A > :V", QStringLiteral("5.8"), 1, ""},
        {"PH_A > :V", QStringLiteral("5,8"), -1, "1722"},
        {"PH_A > '5.8'", QVariant(), 1, ""},
    };
    // These run after the two ALTER SESSION statements, and the roles are swapped: "5,8" is a
    // number and "5.8" is refused. 6.1 > 6,2 gives 0 rows, which proves that the decimals are
    // compared and not cut off. The ISO date must fail, but its code is left open.
    const Case brazilian[] = {
        {"PH_A > :V", QStringLiteral("5,8"), 1, ""},
        {"PH_A > :V", QStringLiteral("6,2"), 0, ""},
        {"PH_A > :V", QStringLiteral("5.8"), -1, "1722"},
        {"PH_A BETWEEN :V AND 7", QStringLiteral("6,1"), 1, ""},
        {"DATA = :V", QStringLiteral("15/12/2026"), 1, ""},
        {"DATA = '15/12/2026'", QVariant(), 1, ""},
        {"DATA > :V", QStringLiteral("16/12/2026"), 0, ""},
        {"DATA = :V", QStringLiteral("2026-12-15"), -1, ""},
        // A typed value is not converted through text.
        {"PH_A > :V", QVariant(5.8), 1, ""},
        {"DATA = :V", QVariant(QDate(2026, 12, 15)), 1, ""},
    };
    // The lambda returns void, so an ASSERT inside it ends only the case at hand and the loops go
    // on with the next one.
    auto check = [&](const Case &c) {
        SCOPED_TRACE(std::string(c.where) + " with " + c.value.toString().toStdString());
        Binds binds;
        // A case without a value has its literal in the SQL text. Binding something for it would
        // add a value that no placeholder asks for.
        if (c.value.isValid())
            binds.append({v, c.value});
        QSqlQuery q = tryRun(QStringLiteral("SELECT COUNT(*) FROM VORPA.T_FID WHERE ") + QString::fromLatin1(c.where), binds);
        // A conversion may fail when the statement runs or when its row is fetched. Testing the
        // error first and then next() accepts either moment.
        const bool got = !q.lastError().isValid() && q.next();
        if (c.rows < 0) {
            EXPECT_FALSE(got);
            EXPECT_TRUE(q.lastError().isValid());
            if (*c.code) {
                EXPECT_EQ(q.lastError().nativeErrorCode(), QString::fromLatin1(c.code));
            }
            return;
        }
        ASSERT_TRUE(got) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toLongLong(), c.rows);
    };
    for (const Case &c : american)
        check(c);
    // The first character is the decimal mark and the second the group separator. Both settings
    // last for the rest of the session, so the first list has to be checked before this point.
    mustRun(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = ',.'"));
    mustRun(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"));
    for (const Case &c : brazilian)
        check(c);
}

// ---------------------------------------------------------------- dates

// "+hh:mm" of an offset in seconds.
QString offsetText(int seconds)
{
    // The sign is taken off first, so that division and remainder work on a positive number. For
    // -12600 this gives "-", 12600 / 3600 = 3 and 210 % 60 = 30, thus "-03:30".
    const QChar sign = seconds < 0 ? u'-' : u'+';
    seconds = std::abs(seconds);
    return QStringLiteral("%1%2:%3").arg(sign).arg(seconds / 3600, 2, 10, QChar(u'0')).arg(seconds / 60 % 60, 2, 10, QChar(u'0'));
}

TEST_F(DriverFidelityTest, DatesMeetTheSessionsTimeZone)
{
    mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID, DATA) VALUES (1, TO_DATE('2026-12-15', 'YYYY-MM-DD'))"));
    // The text is converted with an explicit format on the server, so neither the session's date
    // format nor its time zone takes part in the comparison.
    const QString exact = QStringLiteral("DATA = TO_DATE(:V, 'YYYY-MM-DD HH24:MI:SS')");
    const QString plain = QStringLiteral("DATA = :V");
    const QDate day(2026, 12, 15);
    const Binds asDate{{QStringLiteral(":V"), day}};
    const Binds asDateTime{{QStringLiteral(":V"), QDateTime(day, QTime(0, 0))}};
    const Binds asText{{QStringLiteral(":V"), QStringLiteral("2026-12-15 00:00:00")}};

    // The session starts in the workstation's zone: a bound date meets the DATE.
    EXPECT_EQ(count(plain, asDate), 1);
    EXPECT_EQ(count(plain, asDateTime), 1);
    EXPECT_EQ(count(exact, asText), 1);

    // A session five hours ahead of the workstation: the bound value, sent
    // with the workstation's offset, becomes 05:00 there and misses the day;
    // text turned into a DATE on the server is exact.
    const int workstation = QDateTime(day, QTime(0, 0)).offsetFromUtc();
    // With a workstation at -03:00 this is -10800 + 18000 = 7200 seconds, so the session is set to
    // +02:00.
    const int session = workstation + 5 * 3600;
    mustRun(QStringLiteral("ALTER SESSION SET TIME_ZONE = '%1'").arg(offsetText(session)));
    EXPECT_EQ(count(plain, asDate), 0);
    EXPECT_EQ(count(plain, asDateTime), 0);
    // Five hours before midnight is 19:00 on the 14th at the workstation, which is 00:00 on the
    // 15th in the session. The same row is found again, so the misses above come from the shift
    // alone.
    EXPECT_EQ(count(QStringLiteral("DATA = :V"), {{QStringLiteral(":V"), QDateTime(day, QTime(0, 0)).addSecs(-5 * 3600)}}), 1);
    EXPECT_EQ(count(exact, asText), 1);

    // A DATE is read back with the DATE's own wall-clock fields and the session's offset.
    QSqlQuery q = mustRun(QStringLiteral("SELECT DATA FROM VORPA.T_FID"));
    ASSERT_TRUE(q.next());
    const QDateTime read = q.value(0).toDateTime();
    EXPECT_EQ(read.date(), day);
    EXPECT_EQ(read.time(), QTime(0, 0));
    // The offset has to be the session's. Had the value been handed out in the workstation's zone,
    // date and time could still look right while naming another instant.
    EXPECT_EQ(read.offsetFromUtc(), session);

    // Time zones the server does not know are refused.
    QSqlQuery bad = tryRun(QStringLiteral("ALTER SESSION SET TIME_ZONE = 'Atlantis/Nowhere'"));
    EXPECT_EQ(bad.lastError().nativeErrorCode(), QStringLiteral("1882"));
}

TEST_F(DriverFidelityTest, TheSessionsZoneComesFromOraSdtzAtLogin)
{
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The restore below relies on that difference.
    const QByteArray saved = qgetenv("ORA_SDTZ");
    qputenv("ORA_SDTZ", "+09:30");
    // The variable is needed only while the connection opens. It is restored before the first
    // assertion, so a failing check cannot leave it changed for later tests.
    QSqlDatabase other = connect(QStringLiteral("sdtz"));
    if (saved.isNull())
        qunsetenv("ORA_SDTZ");
    else
        qputenv("ORA_SDTZ", saved);
    ASSERT_TRUE(other.isOpen());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT SYSDATE FROM DUAL")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime().offsetFromUtc(), 9 * 3600 + 30 * 60);
}

// ---------------------------------------------------------------- fault injection

TEST_F(DriverFidelityTest, AnInjectedFaultFailsTheChosenRoundTripAndDoesNothing)
{
    // Sixty rows are more than one batch of 50, so reading them all needs a second round trip for
    // the fault to hit.
    for (int i = 1; i <= 60; ++i)
        mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID) VALUES (:I)"), {{QStringLiteral(":I"), i}});
    QSqlDriver *driver = db_.driver();

    // By round trip: the first from now runs the query and brings its first
    // 50 rows, the second fetches the next batch.
    ASSERT_TRUE(driver->setProperty("fault", QStringLiteral("ORA-03113@trip=2")));
    EXPECT_EQ(driver->property("fault").toString(), QStringLiteral("ORA-03113@trip=2"));
    QSqlQuery q = mustRun(QStringLiteral("SELECT ID FROM VORPA.T_FID ORDER BY ID"));
    int rows = 0;
    while (q.next())
        ++rows;
    // The query itself succeeds, and its first 50 rows stay readable. The error shows when next()
    // asks for row 51 and the second round trip is made.
    EXPECT_EQ(rows, 50);
    EXPECT_EQ(q.lastError().nativeErrorCode(), QStringLiteral("3113"));
    EXPECT_EQ(q.lastError().databaseText(), QStringLiteral("ORA-03113: end-of-file on communication channel"));
    // Once only.
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 60);

    // By text, letter case ignored, with a message of its own, until cleared.
    driver->setProperty("fault", QStringLiteral("ORA-00060: deadlock on purpose@text=delete from vorpa.t_fid"));
    // Two attempts show that a rule chosen by text stays in force, unlike the round trip rule
    // above, which was used up by its first hit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery del = tryRun(QStringLiteral("DELETE FROM VORPA.T_FID WHERE ID = 1"));
        EXPECT_EQ(del.lastError().nativeErrorCode(), QStringLiteral("60"));
        EXPECT_EQ(del.lastError().databaseText(), QStringLiteral("ORA-00060: deadlock on purpose"));
    }
    EXPECT_EQ(count(QStringLiteral("ID = 1")), 1); // other statements run; the failed one did nothing
    driver->setProperty("fault", QString());
    mustRun(QStringLiteral("DELETE FROM VORPA.T_FID WHERE ID = 1"));
    EXPECT_EQ(count(QStringLiteral("ID = 1")), 0);

    // A commit refused rolls the transaction back.
    driver->setProperty("fault", QStringLiteral("ORA-02091@text=COMMIT"));
    // The refusal is reported on the connection and not on a query. The DELETE inside the
    // transaction succeeds, since its text does not contain the rule's word.
    ASSERT_TRUE(db_.transaction());
    mustRun(QStringLiteral("DELETE FROM VORPA.T_FID"));
    EXPECT_FALSE(db_.commit());
    EXPECT_EQ(db_.lastError().nativeErrorCode(), QStringLiteral("2091"));
    driver->setProperty("fault", QString());
    // Of the 60 rows one was deleted earlier on its own. The 59 others are all back, so the
    // refused commit left nothing of the transaction's DELETE.
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 59);

    // A rule not understood fails every statement, saying so.
    for (const char *rule : {"ORA-942", "ORA-00942@trip=0", "ORA-00942@row=1", "942@text=X"}) {
        SCOPED_TRACE(rule);
        driver->setProperty("fault", QString::fromLatin1(rule));
        QSqlQuery bad = tryRun(QStringLiteral("SELECT 1 FROM DUAL"));
        EXPECT_TRUE(bad.lastError().databaseText().startsWith(QStringLiteral("HOSTDB_FAULT not understood")))
            << bad.lastError().text().toStdString();
    }
    driver->setProperty("fault", QString());
}

TEST_F(DriverFidelityTest, RowsPerFetchRoundTripFollowTheOciPrefetchOption)
{
    for (int i = 1; i <= 120; ++i)
        mustRun(QStringLiteral("INSERT INTO VORPA.T_FID (ID) VALUES (:I)"), {{QStringLiteral(":I"), i}});
    // For 120 rows the batches are 50 + 50 + 20, then 100 + 20, then all at once. The first batch
    // comes with the statement, so the number of batches is the number of round trips.
    const struct {
        const char *options;
        qlonglong trips;
    } cases[] = {
        {"", 3},                                                       // 50 rows per round trip
        {"OCI_ATTR_PREFETCH_ROWS=100", 2},
        {"OCI_ATTR_PREFETCH_ROWS=500;OCI_ATTR_PREFETCH_MEMORY=65536", 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        // Every case opens its own connection, because the option belongs to the connection and
        // its counter then holds nothing but this one SELECT. The running number keeps the names
        // distinct.
        QSqlDatabase db = connect(QStringLiteral("prefetch%1").arg(++n), QString::fromLatin1(c.options));
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q = tryRun(QStringLiteral("SELECT ID FROM VORPA.T_FID"), {}, db);
        int rows = 0;
        while (q.next())
            ++rows;
        EXPECT_EQ(rows, 120);
        EXPECT_EQ(db.driver()->property("roundTrips").toLongLong(), c.trips);
    }
}

TEST_F(DriverFidelityTest, AFaultMayComeFromTheConnectOptionOrTheEnvironment)
{
    // The rule has an equals sign of its own, so only the first one in the option separates the
    // name from the value.
    QSqlDatabase byOption = connect(QStringLiteral("option"), QStringLiteral("HOSTDB_FAULT=ORA-00942@text=FROM DUAL"));
    ASSERT_TRUE(byOption.isOpen());
    EXPECT_EQ(tryRun(QStringLiteral("SELECT 1 FROM DUAL"), {}, byOption).lastError().nativeErrorCode(),
              QStringLiteral("942"));

    // Set only around the opening of this one connection. The rule still acts after the variable
    // is gone, so the driver keeps what it read while opening.
    qputenv("HOSTDB_FAULT", "ORA-01722@trip=1");
    QSqlDatabase byEnvironment = connect(QStringLiteral("environment"));
    qunsetenv("HOSTDB_FAULT");
    ASSERT_TRUE(byEnvironment.isOpen());
    // Opening the connection does not use up the rule: the first statement is trip 1 and fails,
    // and the same statement right after it succeeds.
    EXPECT_EQ(tryRun(QStringLiteral("SELECT 1 FROM DUAL"), {}, byEnvironment).lastError().nativeErrorCode(),
              QStringLiteral("1722"));
    EXPECT_FALSE(tryRun(QStringLiteral("SELECT 1 FROM DUAL"), {}, byEnvironment).lastError().isValid());
}

} // namespace
