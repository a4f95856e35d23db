// The Oracle built-ins as SQLite functions, called through plain SELECTs on an
// in-memory database; expectations follow Oracle's documented results.
#include "hostdb/engine/error.h"
#include "hostdb/engine/functions.h"

#include <QHash>
#include <QVariant>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace hostdb;

namespace {

// Answers what the SQL functions ask about the session with fixed values, so expectations don't
// depend on the real clock or locale. The functions are registered with a pointer to this object;
// a test can therefore change a field after SetUp and the next SELECT sees the new setting.
class FakeHost : public FunctionHost {
public:
    // The half second is there to be dropped: ORA_SYSDATE must give 14:30:45. March 2024 is also
    // the current month that ORA_TO_DATE falls back on, so '2023' with 'YYYY' becomes 2023-03-01.
    QDateTime sysdate() override { return QDateTime(QDate(2024, 3, 15), QTime(14, 30, 45, 500)); }
    QString user() override { return QStringLiteral("TESTER"); }
    QString nlsNumericCharacters() override { return numeric; }
    QString nlsDateFormat() override { return dateFormat; }
    QString nlsCurrencySymbol() override { return currency; }
    QString nlsIsoCurrencyTerritory() override { return isoTerritory; }
    // The key is the table name, a dot and the column name; a column that was not entered gives a
    // null QString instead of an error.
    QString declaredColumnType(const QString &table, const QString &column) override { return columnTypes.value(table + u'.' + column); }
    // One sequence name is known. It counts from 1 because the counter is raised before it is
    // returned, and an unknown name raises its error before the counter moves.
    qint64 nextval(const QString &sequence) override
    {
        if (sequence != QLatin1String("APP.SEQ_ORDERS"))
            raise(ORA_SEQUENCE_NOT_EXIST, QStringLiteral("sequence does not exist"));
        return ++counter;
    }
    QVariant callFunction(const QString &name, const QVariantList &args) override
    {
        // Stored before the lookup, so the arguments can be inspected even when the name turns out
        // to be unknown.
        lastArgs = args;
        // The code after the check depends on raise not returning, because the end iterator must
        // not be dereferenced.
        const auto it = functions.constFind(name);
        if (it == functions.constEnd())
            raise(ORA_PLSQL_ERROR, QStringLiteral("line 1, column 7: PLS-00201: identifier '%1' must be declared").arg(name));
        return (*it)(args);
    }

    // The decimal character comes first and the group separator second. With the value ",." the
    // model '9G999D99' prints 1234.5 as " 1.234,50".
    QString numeric = QStringLiteral(".,");
    QString dateFormat = QStringLiteral("DD/MM/YYYY");
    // Two characters long on purpose of the L element: 'FML999.99' must print 123.45 as
    // "R$123.45", so the symbol can take more than one column.
    QString currency = QStringLiteral("R$");
    // The C element turns this territory into its ISO currency code: 'C999' prints 5 with "BRL" in
    // front.
    QString isoTerritory = QStringLiteral("BRAZIL");
    QHash<QString, QString> columnTypes; // "SCHEMA.TABLE.COLUMN" -> declared type
    qint64 counter = 0;
    QVariantList lastArgs;
    QHash<QString, std::function<QVariant(const QVariantList &)>> functions;
};

// What a SELECT of one expression produced, or what is expected of it, as
// one comparable line: "INTEGER 5", "REAL 3.5", "TEXT ' 05'", "NULL", "ERROR ORA-01722".
struct Expect {
    // The storage class is part of the text, so a whole number returned as REAL does not pass
    // where an INTEGER is expected: "REAL 3" differs from "INTEGER 3".
    std::string line;
};

Expect null() { return {"NULL"}; }
Expect integer(qint64 v) { return {"INTEGER " + std::to_string(v)}; }
// Without a precision, to_chars writes the fewest digits that read back as the same double.
// Expected and actual values both pass through here, so even the last bit counts: 0.3 gives "0.3"
// but the plain double sum 0.1 + 0.2 gives "0.30000000000000004", and ORA_ADD(0.1, 0.2) has to
// return the former.
std::string shortest(double v)
{
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built up to r.ptr. The longest
    // shortest-form double takes 24 characters, well within the buffer.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}
Expect real(double v) { return {"REAL " + shortest(v)}; }
Expect text(const std::string &s) { return {"TEXT '" + s + "'"}; }
// The ORA code alone, e.g. "ORA-01722".
Expect error(const std::string &code) { return {"ERROR " + code}; }

// The expression is pasted behind SELECT as it stands, so quotes inside an SQL string must be
// doubled: 'NLS_CURRENCY=''EUR ''' reaches the function as NLS_CURRENCY='EUR '.
struct Case {
    std::string expr;
    Expect expected;
};

// Opens a new in-memory database with the functions registered on it. Googletest builds a new
// fixture object for each test, so changed session settings, the sequence counter and registered
// callbacks do not carry over from one test to the next.
class FunctionsBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        registerOracleFunctions(db, &host);
    }
    // Runs even when SetUp stopped at its assertion; db starts as null and sqlite3_close accepts
    // null. A statement left open would make the close fail with SQLITE_BUSY, which is why eval
    // finalizes its statement before it returns.
    void TearDown() override { sqlite3_close(db); }

    // Runs "SELECT <expr>" and describes the single value it returns.
    std::string eval(const std::string &expr)
    {
        const std::string sql = "SELECT " + expr;
        sqlite3_stmt *stmt = nullptr;
        // Unknown functions and wrong argument counts already fail here, with SQLite's own message
        // and no ORA code. The statement is still null then, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return "ERROR " + std::string(sqlite3_errmsg(db));
        std::string line;
        // A SELECT without FROM yields exactly one row, so any other result means that a function
        // raised an error while it ran. The message then starts with the ORA code.
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            line = "ERROR " + std::string(sqlite3_errmsg(db));
        } else {
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_NULL: line = "NULL"; break;
            case SQLITE_INTEGER: line = "INTEGER " + std::to_string(sqlite3_column_int64(stmt, 0)); break;
            case SQLITE_FLOAT: line = "REAL " + shortest(sqlite3_column_double(stmt, 0)); break;
            // Empty text would show as "TEXT ''" and not as "NULL", so cases that expect null()
            // also prove that an empty result is turned into NULL.
            case SQLITE_TEXT:
                line = "TEXT '" + std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) + "'";
                break;
            // The bytes are not shown. A test that cares about them wraps the expression in hex()
            // and compares text.
            default: line = "BLOB"; break;
            }
        }
        // The pointer from sqlite3_column_text dies with the statement, and the error message may
        // change with the next call. Both are copied into line before this point.
        sqlite3_finalize(stmt);
        return line;
    }

    // Evaluates the cases in order on the same connection, which matters for sequences. A mismatch
    // does not stop the loop, and the trace names the failing expression. For an expected "ERROR
    // ORA-01722" the actual line is cut to the same 15 characters; an error without an ORA code,
    // or one where a value was expected, stays whole so the failure shows its message.
    void check(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.expr);
            std::string actual = eval(c.expr);
            // Errors are compared by their ORA code; the message follows it.
            if (c.expected.line.rfind("ERROR ", 0) == 0 && actual.rfind("ERROR ORA-", 0) == 0)
                actual = actual.substr(0, c.expected.line.size());
            EXPECT_EQ(actual, c.expected.line);
        }
    }

    // Reports just success or failure; the tests that use it care whether SQLite accepts a
    // statement, not why it refuses.
    bool execOk(const std::string &sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    FakeHost host;
    sqlite3 *db = nullptr;
};

// ---------------------------------------------------------------------------

TEST(FunctionsHelpers, NumberToTextUsesOracleDefaultFormat)
{
    // A double is written with at most 15 significant digits, which hides binary noise: 0.1 + 0.2
    // prints as ".3", and 123456789012345678 keeps 123456789012346 and is filled up with three
    // zeros. The zero before the decimal character is left out, minus zero loses its sign, and a
    // very large or small magnitude such as 1e70 changes to exponent form while 1e20 is still
    // written out.
    const struct {
        double value;
        QChar decimal;
        const char *expected;
    } cases[] = {
        {0.5, u'.', ".5"},
        {-0.5, u'.', "-.5"},
        {100.0, u'.', "100"},
        {1.25, u'.', "1.25"},
        {0.1 + 0.2, u'.', ".3"},
        {1.0 / 3.0, u'.', ".333333333333333"},
        {123456789012345678.0, u'.', "123456789012346000"},
        {1e20, u'.', "100000000000000000000"},
        {0.00001, u'.', ".00001"},
        {-0.0, u'.', "0"},
        {1.5, u',', "1,5"},
        {1e70, u'.', "1E+70"},
        {-2.5e-70, u'.', "-2.5E-70"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(numberToText(c.value, c.decimal).toStdString(), c.expected);
    }
    // The integer overload keeps every digit, where the double route would round to 15. The
    // minimum is the delicate value: its positive counterpart does not fit in qint64, so it can't
    // be printed by negating it first.
    EXPECT_EQ(numberToText(std::numeric_limits<qint64>::min()).toStdString(), "-9223372036854775808");
    EXPECT_EQ(numberToText(qint64(42)).toStdString(), "42");
}

// Dates travel through SQLite as text of exactly 19 characters, and this check decides whether
// text counts as a DATE. Near misses must stay plain text: "2024-1-01 00:00:00" has 18 characters,
// a trailing blank makes 20, and a "T" in the middle is not the expected blank. The shape alone is
// not enough either, since month 13, hour 24 and year 0 are refused.
TEST(FunctionsHelpers, DateShapeIsExactAndValid)
{
    const struct {
        const char *text;
        bool date;
    } cases[] = {
        {"2024-02-29 23:59:59", true},
        {"0001-01-01 00:00:00", true},
        {"2023-02-29 00:00:00", false}, // not a leap year
        {"2024-13-01 00:00:00", false},
        {"2024-01-01 24:00:00", false},
        {"0000-01-01 00:00:00", false},
        {"2024-1-01 00:00:00", false},
        {"2024-01-01T00:00:00", false},
        {"2024-01-01 00:00:00 ", false},
        {"2024-01-01", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(looksLikeDate(QString::fromLatin1(c.text)), c.date);
    }
}

TEST(FunctionsHelpers, DatesConvertBothWays)
{
    // The year is padded to four digits, and the milliseconds are cut rather than rounded: 3.999
    // seconds become "03". The way back therefore gives a time with no milliseconds.
    const QDateTime dt(QDate(45, 7, 4), QTime(8, 5, 3, 999));
    EXPECT_EQ(dateToText(dt).toStdString(), "0045-07-04 08:05:03");
    EXPECT_EQ(textToDate(QStringLiteral("0045-07-04 08:05:03")), QDateTime(QDate(45, 7, 4), QTime(8, 5, 3)));
    // Bad input is reported by value in both directions: an impossible day gives an invalid
    // QDateTime, and an invalid QDateTime gives a null string.
    EXPECT_FALSE(textToDate(QStringLiteral("2024-02-30 00:00:00")).isValid());
    EXPECT_TRUE(dateToText(QDateTime()).isNull());
}

// ---------------------------------------------------------------------------

class FunctionsConcat : public FunctionsBase {};

// NULL and '' both count as nothing, so the result is NULL only when neither side has text.
// Numbers take their default text form, hence ".5x", and date-shaped text is shown in the session
// date format, which drops the time: '2024-03-05 10:00:00' joined with '!' gives "05/03/2024!".
TEST_F(FunctionsConcat, NullsAreEmptyAndValuesBecomeText)
{
    check({
        {"ORA_CONCAT('a', 'b')", text("ab")},
        {"ORA_CONCAT(NULL, 'b')", text("b")},
        {"ORA_CONCAT('a', '')", text("a")},
        {"ORA_CONCAT(NULL, NULL)", null()},
        {"ORA_CONCAT('', '')", null()},
        {"ORA_CONCAT(10, 20)", text("1020")},
        {"ORA_CONCAT(0.5, 'x')", text(".5x")},
        {"ORA_CONCAT(-1.25, NULL)", text("-1.25")},
        {"ORA_CONCAT('2024-03-05 10:00:00', '!')", text("05/03/2024!")},
        {"ORA_CONCAT('ação', 'ções')", text("açãoções")},
    });
}

TEST_F(FunctionsConcat, SessionDecimalCharacterApplies)
{
    // Joining with '' returns the number's text alone, which makes the decimal character visible.
    host.numeric = QStringLiteral(",.");
    check({{"ORA_CONCAT(0.5, '')", text(",5")}, {"ORA_CONCAT(1234.5, '')", text("1234,5")}});
}

// ---------------------------------------------------------------------------

class FunctionsArithmetic : public FunctionsBase {};

TEST_F(FunctionsArithmetic, NumbersKeepIntegersExact)
{
    check({
        {"ORA_ADD(1, 2)", integer(3)},
        {"ORA_ADD('1', ' 2 ')", integer(3)},
        {"ORA_ADD(0.1, 0.2)", real(0.3)},
        {"ORA_ADD(1.5, 1.5)", integer(3)},
        {"ORA_ADD(9223372036854775807, 1)", real(9.22337203685478e18)},
        {"ORA_SUB(5, 7)", integer(-2)},
        {"ORA_SUB('1e3', 1)", integer(999)},
        {"ORA_MUL(3, 4)", integer(12)},
        {"ORA_MUL(0.1, 3)", real(0.3)},
        {"ORA_MUL(4611686018427387904, 4)", real(1.84467440737096e19)},
        {"ORA_SUB(1234567.891, 1234567.89)", real(0.001)},
        {"ORA_ADD(-0.1, 0.3)", real(0.2)},
        {"ORA_MUL(1.1, 1.1)", real(1.21)},
        {"ORA_DIV(7, 2)", real(3.5)},
        {"ORA_DIV(6, 3)", integer(2)},
        {"ORA_DIV(-9223372036854775808, -1)", real(9.22337203685478e18)},
        {"ORA_DIV(1, 3)", real(0.333333333333333)},
        {"ORA_NEG(5)", integer(-5)},
        {"ORA_NEG(-2.5)", real(2.5)},
        {"ORA_NEG('3')", integer(-3)},
    });
}

// NULL wins over other checks, so NULL divided by 0 is NULL and not an error. Text must be a
// complete number in the session's notation: '1,5' fails while the decimal character is a point.
// The product of 1e300 and 1e300 exceeds the double range and is an error, not infinity.
TEST_F(FunctionsArithmetic, NullsAndErrors)
{
    check({
        {"ORA_ADD(NULL, 1)", null()},
        {"ORA_ADD('', 1)", null()},
        {"ORA_MUL(2, NULL)", null()},
        {"ORA_NEG(NULL)", null()},
        {"ORA_DIV(NULL, 0)", null()},
        {"ORA_ADD('x', 1)", error("ORA-01722")},
        {"ORA_ADD('1,5', 1)", error("ORA-01722")},
        {"ORA_ADD('1 2', 1)", error("ORA-01722")},
        {"ORA_MUL(1e300, 1e300)", error("ORA-01426")},
    });
    // These two go through eval because check would cut the line after the ORA code, and here the
    // wording counts. An integer and a real zero must give the same message.
    EXPECT_EQ(eval("ORA_DIV(1, 0)"), "ERROR ORA-01476: divisor is equal to zero");
    EXPECT_EQ(eval("ORA_DIV(1.5, 0.0)"), "ERROR ORA-01476: divisor is equal to zero");
}

// With the characters swapped, '1,5' becomes readable and '1.5' stops being a number, so the
// decimal point is not kept as a second spelling.
TEST_F(FunctionsArithmetic, TextUsesSessionDecimalCharacter)
{
    host.numeric = QStringLiteral(",.");
    check({{"ORA_ADD('1,5', 1)", real(2.5)}, {"ORA_ADD('1.5', 1)", error("ORA-01722")}});
}

// A number added to a date counts days, so 1.5 after midnight on the 15th is noon on the 16th, and
// two dates subtract to days: 36 hours give 1.5. The divisors are written 24.0 and 86400.0 because
// SQLite divides integers as integers and 1/24 would be 0. One second is not an exact fraction of
// a day, so the sum has to be rounded to whole seconds. Results outside the years 1 to 9999 are
// errors.
TEST_F(FunctionsArithmetic, DatesAndDays)
{
    check({
        {"ORA_ADD('2024-03-15 00:00:00', 1)", text("2024-03-16 00:00:00")},
        {"ORA_ADD(1.5, '2024-03-15 00:00:00')", text("2024-03-16 12:00:00")},
        {"ORA_ADD('2024-03-15 00:00:00', 1/24.0)", text("2024-03-15 01:00:00")},
        {"ORA_ADD('2024-12-31 23:59:59', 1/86400.0)", text("2025-01-01 00:00:00")},
        {"ORA_ADD('2024-03-15 00:00:00', '2')", text("2024-03-17 00:00:00")},
        {"ORA_SUB('2024-03-01 00:00:00', 1)", text("2024-02-29 00:00:00")},
        {"ORA_SUB('2024-03-15 00:00:00', 0.5)", text("2024-03-14 12:00:00")},
        {"ORA_SUB('2024-03-16 12:00:00', '2024-03-15 00:00:00')", real(1.5)},
        {"ORA_SUB('2024-04-15 00:00:00', '2024-03-15 00:00:00')", integer(31)},
        {"ORA_SUB('2024-03-15 00:00:00', '2024-03-15 06:00:00')", real(-0.25)},
        {"ORA_ADD('2024-03-15 00:00:00', '2024-03-15 00:00:00')", error("ORA-00975")},
        {"ORA_SUB(1, '2024-03-15 00:00:00')", error("ORA-00932")},
        {"ORA_MUL('2024-03-15 00:00:00', 2)", error("ORA-00932")},
        {"ORA_NEG('2024-03-15 00:00:00')", error("ORA-00932")},
        {"ORA_ADD('9999-12-31 00:00:00', 1)", error("ORA-01841")},
        {"ORA_SUB('0001-01-01 00:00:00', 1)", error("ORA-01841")},
    });
}

// The quotient is cut toward zero, so -11 by 4 leaves -11 + 8 = -3 and the divisor's sign has no
// effect. A zero divisor returns the dividend. Fractions are worked out as decimals: fmod(5.5,
// 0.1) on binary doubles would leave almost 0.1, but 0 is expected. The smallest qint64 by -1
// needs care, since C++ leaves that remainder undefined.
TEST_F(FunctionsArithmetic, ModTakesTheSignOfTheDividend)
{
    check({
        {"ORA_MOD(11, 4)", integer(3)},
        {"ORA_MOD(-11, 4)", integer(-3)},
        {"ORA_MOD(11, -4)", integer(3)},
        {"ORA_MOD(11, 0)", integer(11)},
        {"ORA_MOD(5.5, 0.1)", integer(0)},
        {"ORA_MOD(-7.5, 2)", real(-1.5)},
        {"ORA_MOD(-10, 3.3)", real(-0.1)},
        {"ORA_MOD('7', '2')", integer(1)},
        {"ORA_MOD(-9223372036854775808, -1)", integer(0)},
        {"ORA_MOD(NULL, 2)", null()},
        {"ORA_MOD('a', 2)", error("ORA-01722")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsDecode : public FunctionsBase {};

// After the first argument come search and result pairs, and one left over at the end is the
// default; without it the answer is NULL. Unlike the SQL equals sign, NULL matches NULL here, and
// '' counts as NULL. Equal searches are settled by order, so the earlier pair wins.
TEST_F(FunctionsDecode, FirstMatchingSearchWins)
{
    check({
        {"ORA_DECODE(1, 1, 'one', 2, 'two', 'other')", text("one")},
        {"ORA_DECODE(2, 1, 'one', 2, 'two', 'other')", text("two")},
        {"ORA_DECODE(3, 1, 'one', 2, 'two', 'other')", text("other")},
        {"ORA_DECODE(3, 1, 'one', 2, 'two')", null()},
        {"ORA_DECODE(1, 1, 'first', 1, 'second')", text("first")},
        {"ORA_DECODE(NULL, 1, 'one', NULL, 'null', 'other')", text("null")},
        {"ORA_DECODE('', NULL, 'empty is null')", text("empty is null")},
        {"ORA_DECODE(NULL, 1, 'one', 'other')", text("other")},
        {"ORA_DECODE('2024-03-15 00:00:00', '2024-03-15 00:00:00', 'same')", text("same")},
    });
}

// The first search value sets the comparison type for both sides. A number there makes '01' equal
// to 1 and lets 'abc' fail with ORA-01722; text there turns 1.0 into "1", which matches '1'.
// Numbers are compared without the binary noise of the last digits, and text is compared with
// regard to case.
TEST_F(FunctionsDecode, ComparesInTheTypeOfTheFirstSearch)
{
    check({
        {"ORA_DECODE('01', 1, 'numeric', 'text')", text("numeric")},
        {"ORA_DECODE(1.0, '1', 'text match', 'no')", text("text match")},
        {"ORA_DECODE(0.30000000000000004, 0.3, 'equal', 'different')", text("equal")},
        {"ORA_DECODE('a', 'A', 'case-insensitive', 'exact')", text("exact")},
        {"ORA_DECODE('abc', 1, 'x')", error("ORA-01722")},
    });
}

// The type comes from the first result even when another one is chosen: with 10 first, the default
// '20' becomes the integer 20 and 'x' can't be converted. A NULL in first place counts as text, so
// 5 is returned as "5" and 0.5 as ".5". Fewer than three arguments are refused.
TEST_F(FunctionsDecode, ResultTakesTheTypeOfTheFirstResult)
{
    check({
        {"ORA_DECODE(2, 1, 10, 20)", integer(20)},
        {"ORA_DECODE(2, 1, 10, '20')", integer(20)},
        {"ORA_DECODE(2, 1, 'a', 5)", text("5")},
        {"ORA_DECODE(2, 1, NULL, 5)", text("5")},
        {"ORA_DECODE(2, 1, NULL, 0.5)", text(".5")},
        {"ORA_DECODE(2, 1, 10, 'x')", error("ORA-01722")},
        {"ORA_DECODE(1, 2)", error("ORA-00909")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsText : public FunctionsBase {};

// Position 0 means 1, and a negative one counts from the end: -3 in 'abcdef' starts at "d", so two
// characters are "de". Fractions are cut off, so 2.9 acts as 2 and a length of 0.5 as 0. A length
// below 1 or a start outside the text gives NULL. The emoji takes two UTF-16 units in a QString
// but counts as one character, so position 2 is "x".
TEST_F(FunctionsText, SubstrCountsCharacters)
{
    check({
        {"ORA_SUBSTR('abcdef', 3)", text("cdef")},
        {"ORA_SUBSTR('abcdef', 0, 2)", text("ab")},
        {"ORA_SUBSTR('abcdef', 1, 100)", text("abcdef")},
        {"ORA_SUBSTR('abcdef', -2)", text("ef")},
        {"ORA_SUBSTR('abcdef', -3, 2)", text("de")},
        {"ORA_SUBSTR('abcdef', 2.9, 2.9)", text("bc")},
        {"ORA_SUBSTR('abcdef', 2, 0)", null()},
        {"ORA_SUBSTR('abcdef', 2, 0.5)", null()},
        {"ORA_SUBSTR('abcdef', 2, -1)", null()},
        {"ORA_SUBSTR('abcdef', 7)", null()},
        {"ORA_SUBSTR('abcdef', -7)", null()},
        {"ORA_SUBSTR('ação', 2, 2)", text("çã")},
        {"ORA_SUBSTR('😀x', 2)", text("x")},
        {"ORA_SUBSTR(12345, 2, 3)", text("234")},
        {"ORA_SUBSTR(NULL, 1)", null()},
        {"ORA_SUBSTR('abc', NULL)", null()},
        {"ORA_SUBSTR('abc', 1, NULL)", null()},
        {"ORA_SUBSTR('abc', 'x')", error("ORA-01722")},
    });
}

// 'OR' begins at 2, 5 and 14 in the 15-character text. Start -3 is position 13, and the search
// goes backward from there: it meets 5 first and 2 second. The returned position still counts from
// the left. Matches may overlap, so the second 'aa' in 'aaaa' is at 2. Not found is 0, while a
// NULL argument gives NULL; an occurrence below 1 is an error.
TEST_F(FunctionsText, InstrSearchesForwardAndBackward)
{
    check({
        {"ORA_INSTR('CORPORATE FLOOR', 'OR')", integer(2)},
        {"ORA_INSTR('CORPORATE FLOOR', 'OR', 3)", integer(5)},
        {"ORA_INSTR('CORPORATE FLOOR', 'OR', 3, 2)", integer(14)},
        {"ORA_INSTR('CORPORATE FLOOR', 'OR', -1)", integer(14)},
        {"ORA_INSTR('CORPORATE FLOOR', 'OR', -3, 2)", integer(2)},
        {"ORA_INSTR('aaaa', 'aa', 1, 2)", integer(2)},
        {"ORA_INSTR('ação', 'ção')", integer(2)},
        {"ORA_INSTR('abc', 'z')", integer(0)},
        {"ORA_INSTR('abc', 'b', 0)", integer(0)},
        {"ORA_INSTR('abc', 'b', 5)", integer(0)},
        {"ORA_INSTR('abc', 'b', -5)", integer(0)},
        {"ORA_INSTR('abc', 'b', 1, 2)", integer(0)},
        {"ORA_INSTR('abc', NULL)", null()},
        {"ORA_INSTR('abc', '')", null()},
        {"ORA_INSTR('abc', 'b', NULL)", null()},
        {"ORA_INSTR('abc', 'b', 1, 0)", error("ORA-01428")},
    });
}

// Case mapping works one character at a time, so 'ß' stays and does not become "SS", which would
// change the length. For ORA_INITCAP a digit belongs to the word, so "2nd" keeps its small "n",
// while a hyphen or underscore starts a new word. Numbers are measured in their text form: "12.5"
// has length 4.
TEST_F(FunctionsText, LengthAndCase)
{
    check({
        {"ORA_LENGTH('ação')", integer(4)},
        {"ORA_LENGTH('😀')", integer(1)},
        {"ORA_LENGTH(12.5)", integer(4)},
        {"ORA_LENGTH('')", null()},
        {"ORA_LENGTH(NULL)", null()},
        {"ORA_UPPER('ção')", text("ÇÃO")},
        {"ORA_UPPER('straße')", text("STRAßE")},
        {"ORA_UPPER(1.5)", text("1.5")},
        {"ORA_UPPER(NULL)", null()},
        {"ORA_LOWER('CÂMARA')", text("câmara")},
        {"ORA_INITCAP('the SOAP-opera 2nd try')", text("The Soap-Opera 2nd Try")},
        {"ORA_INITCAP('joão DA silva_ÉDEN')", text("João Da Silva_Éden")},
        {"ORA_INITCAP('')", null()},
    });
}

// ORA_TRIMX removes a single character and refuses a longer string, even when the source is NULL.
// ORA_LTRIM and ORA_RTRIM take their second argument as a set in no particular order: 'xyxzab'
// with 'xyz' loses x, y, x and z and stops at "a". Text that is trimmed away entirely becomes
// NULL.
TEST_F(FunctionsText, Trimming)
{
    check({
        {"ORA_TRIM('  a b  ')", text("a b")},
        {"ORA_TRIM('   ')", null()},
        {"ORA_TRIM(NULL)", null()},
        {"ORA_TRIMX('LEADING', 'x', 'xxaxx')", text("axx")},
        {"ORA_TRIMX('TRAILING', 'x', 'xxaxx')", text("xxa")},
        {"ORA_TRIMX('BOTH', 'x', 'xxaxx')", text("a")},
        {"ORA_TRIMX('BOTH', 'ç', 'çaç')", text("a")},
        {"ORA_TRIMX('BOTH', 'x', 'xxx')", null()},
        {"ORA_TRIMX('BOTH', NULL, 'xax')", null()},
        {"ORA_TRIMX('BOTH', 'x', NULL)", null()},
        {"ORA_TRIMX('BOTH', 'xy', 'xax')", error("ORA-30001")},
        {"ORA_TRIMX('BOTH', 'xy', NULL)", error("ORA-30001")},
        {"ORA_LTRIM('  a ')", text("a ")},
        {"ORA_RTRIM('  a ')", text("  a")},
        {"ORA_LTRIM('xyxzab', 'xyz')", text("ab")},
        {"ORA_RTRIM('abxyzz', 'zyx')", text("ab")},
        {"ORA_LTRIM('aaa', 'a')", null()},
        {"ORA_LTRIM('abc', NULL)", null()},
        {"ORA_RTRIM(1.500, '0')", text("1.5")},
    });
}

// The fill text repeats from its start and is cut to the gap: three columns of 'xy' give "xyx".
// Text that is too long keeps its left part for both functions, so '12345' in 4 columns is "1234"
// even with ORA_LPAD. A fraction in the length is cut, a length below 1 gives NULL, and a huge one
// is capped at 32767 characters.
TEST_F(FunctionsText, PaddingCutsToTheWantedLength)
{
    check({
        {"ORA_LPAD('abc', 6)", text("   abc")},
        {"ORA_LPAD('abc', 6, 'xy')", text("xyxabc")},
        {"ORA_RPAD('abc', 6, 'xy')", text("abcxyx")},
        {"ORA_LPAD('12345', 4)", text("1234")},
        {"ORA_RPAD('12345', 4)", text("1234")},
        {"ORA_LPAD('abc', 4.9, '*')", text("*abc")},
        {"ORA_LPAD(7, 3, '0')", text("007")},
        {"ORA_RPAD('ção', 5, '-')", text("ção--")},
        {"ORA_LPAD('abc', 0)", null()},
        {"ORA_LPAD('abc', -1)", null()},
        {"ORA_LPAD('abc', NULL)", null()},
        {"ORA_LPAD('abc', 5, NULL)", null()},
        {"ORA_LPAD('abc', 5, '')", null()},
        {"ORA_RPAD('', 3, 'x')", null()},
        {"ORA_LENGTH(ORA_RPAD('a', 1e9, 'b'))", integer(32767)},
    });
}

// ORA_TRANSLATE pairs characters by position. In the first example the list holds a blank, '*',
// '/' and a quote against three underscores, so the quote has no partner and is removed. For a
// repeated character the first pair counts, so 'aa' to 'xy' maps a to x. An empty target gives
// NULL rather than deleting the listed characters, whereas ORA_REPLACE treats an empty replacement
// as deletion and an empty search as no change.
TEST_F(FunctionsText, ReplaceAndTranslate)
{
    check({
        {"ORA_REPLACE('JACK and JUE', 'J', 'BL')", text("BLACK and BLUE")},
        {"ORA_REPLACE('abcb', 'b')", text("ac")},
        {"ORA_REPLACE('abcb', 'b', NULL)", text("ac")},
        {"ORA_REPLACE('abc', NULL, 'x')", text("abc")},
        {"ORA_REPLACE('abc', '', 'x')", text("abc")},
        {"ORA_REPLACE('aaa', 'a')", null()},
        {"ORA_REPLACE(NULL, 'a', 'b')", null()},
        {"ORA_REPLACE(1.5, '.', ',')", text("1,5")},
        {"ORA_TRANSLATE('SQL*Plus User''s Guide', ' */''', '___')", text("SQL_Plus_Users_Guide")},
        {"ORA_TRANSLATE('2KRW229', '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', '9999999999XXXXXXXXXXXXXXXXXXXXXXXXXX')", text("9XXX999")},
        {"ORA_TRANSLATE('abcabc', 'aa', 'xy')", text("xbcxbc")},
        {"ORA_TRANSLATE('ação', 'çã', 'ca')", text("acao")},
        {"ORA_TRANSLATE('abc', 'abc', 'x')", text("x")},
        {"ORA_TRANSLATE('aaa', 'a', 'b')", text("bbb")},
        {"ORA_TRANSLATE('abc', 'a', NULL)", null()},
        {"ORA_TRANSLATE('abc', 'abc', '')", null()},
    });
}

// ---------------------------------------------------------------------------

class FunctionsToCharNumber : public FunctionsBase {};

// Without a sign element, one extra column in front holds the minus or a blank, so '99' is three
// wide. A 9 shows a leading zero as a blank, and a 0 forces digits from its own place on: 5 with
// '9099' has one blank digit and then "005", behind the sign column. The largest qint64 must print
// exactly and so can't go through a double.
TEST_F(FunctionsToCharNumber, DigitsReserveTheSignPosition)
{
    check({
        {"ORA_TO_CHAR(5, '09')", text(" 05")},
        {"ORA_TO_CHAR(-5, '09')", text("-05")},
        {"ORA_TO_CHAR(12, '99')", text(" 12")},
        {"ORA_TO_CHAR(-5, '99')", text(" -5")},
        {"ORA_TO_CHAR(0.5, '9.99')", text("  .50")},
        {"ORA_TO_CHAR(0.5, '0.99')", text(" 0.50")},
        {"ORA_TO_CHAR(-0.2, '99.99')", text("  -.20")},
        {"ORA_TO_CHAR(0, '99.99')", text("   .00")},
        {"ORA_TO_CHAR(0, '90.99')", text("  0.00")},
        {"ORA_TO_CHAR(0, '9999')", text("    0")},
        {"ORA_TO_CHAR(0.4, '99')", text("  0")},
        {"ORA_TO_CHAR(123.456, '999.999')", text(" 123.456")},
        {"ORA_TO_CHAR(-123.456, '999.999')", text("-123.456")},
        {"ORA_TO_CHAR(5, '9099')", text("  005")},
        {"ORA_TO_CHAR(9223372036854775807, '9999999999999999999')", text(" 9223372036854775807")},
    });
}

// Rounding works on the decimal value: 1.005 is stored slightly below that number but must give
// 1.01. The width is checked after rounding, so 9.996 turns into 10.00, no longer fits '9.99' and
// fills its five columns with '#'. A negative value that rounds to zero loses its minus.
TEST_F(FunctionsToCharNumber, RoundingAndOverflow)
{
    check({
        {"ORA_TO_CHAR(1.005, '9.99')", text(" 1.01")},
        {"ORA_TO_CHAR(-1.005, '9.99')", text("-1.01")},
        {"ORA_TO_CHAR(2.5, '9')", text(" 3")},
        {"ORA_TO_CHAR(9.996, '9.99')", text("#####")},
        {"ORA_TO_CHAR(1234, '99')", text("###")},
        {"ORA_TO_CHAR(1.5, '.99')", text("####")},
        {"ORA_TO_CHAR(-1234, '99MI')", text("###")},
        {"ORA_TO_CHAR(-0.001, '9.99')", text("  .00")},
    });
}

// G and D print the configured characters, while a literal ',' or '.' in the model stays as
// written, even when the third argument swaps them. That argument applies to the one call; its
// name is matched without regard to case and surrounding blanks. A separator before the first
// digit prints as a blank, so 12 with '9,999' is four blanks and "12", but '0,000' keeps it: "
// 0,012".
TEST_F(FunctionsToCharNumber, GroupsAndDecimals)
{
    check({
        {"ORA_TO_CHAR(1234.5, '9G999D99')", text(" 1,234.50")},
        {"ORA_TO_CHAR(1234567.891, '9,999,999.99')", text(" 1,234,567.89")},
        {"ORA_TO_CHAR(12, '9,999')", text("    12")},
        {"ORA_TO_CHAR(12, '0,000')", text(" 0,012")},
        {"ORA_TO_CHAR(1234.5, '9G999D99', 'NLS_NUMERIC_CHARACTERS='',.''')", text(" 1.234,50")},
        {"ORA_TO_CHAR(1234.5, '9,999.99', 'NLS_NUMERIC_CHARACTERS='',.''')", text(" 1,234.50")},
        {"ORA_TO_CHAR(1234.5, '9G999D99', ' nls_numeric_characters = '' /'' ')", text(" 1/234 50")},
        {"ORA_TO_CHAR('1234.5', '9999.9')", text(" 1234.5")},
    });
}

// The session characters count twice when the value is text: '1234,5' is first read as a number
// with them and then written through D with them. The forms without a model and with 'TM' follow
// them as well.
TEST_F(FunctionsToCharNumber, GroupAndDecimalFollowTheSession)
{
    host.numeric = QStringLiteral(",.");
    check({
        {"ORA_TO_CHAR(1234.5, '9G999D99')", text(" 1.234,50")},
        {"ORA_TO_CHAR(1234.5, '9,999.99')", text(" 1,234.50")},
        {"ORA_TO_CHAR('1234,5', '9999D9')", text(" 1234,5")},
        {"ORA_TO_CHAR(0.5)", text(",5")},
        {"ORA_TO_CHAR(0.5, 'TM')", text(",5")},
    });
}

// FM removes the padding and the trailing zeros that stand on a 9, but the decimal character
// stays, so 1 with 'FM9.99' is "1.". A 0 in the fraction protects the places up to it: 123 with
// 'FM999.009' keeps two zeros and drops the third. Zeros before the decimal character are never
// cut, as -70 shows.
TEST_F(FunctionsToCharNumber, FillModeTrimsBlanksAndOptionalZeros)
{
    check({
        {"ORA_TO_CHAR(1.5, 'FM9.99')", text("1.5")},
        {"ORA_TO_CHAR(1.5, 'FM0.00')", text("1.50")},
        {"ORA_TO_CHAR(1, 'FM9.99')", text("1.")},
        {"ORA_TO_CHAR(0.25, 'FM99.99')", text(".25")},
        {"ORA_TO_CHAR(0.25, 'FM90.99')", text("0.25")},
        {"ORA_TO_CHAR(0, 'FM99.99')", text("0.")},
        {"ORA_TO_CHAR(-70, 'FM90.99')", text("-70.")},
        {"ORA_TO_CHAR(123.45, 'FM999.009')", text("123.45")},
        {"ORA_TO_CHAR(123, 'FM999.009')", text("123.00")},
        {"ORA_TO_CHAR(12, 'fm9,999')", text("12")},
    });
}

// S, MI and PR replace the reserved sign column, so '9999999999S' starts with a digit. MI leaves a
// blank for a positive number and PR puts blanks where the brackets would be. The currency sign
// moves up to the first digit. B blanks out a zero value, which together with FM leaves nothing
// and so gives NULL. V shifts the number by the digits behind it: 12.35 with '99V9' is 123.5,
// rounded to 124.
TEST_F(FunctionsToCharNumber, SignCurrencyAndBlankElements)
{
    check({
        {"ORA_TO_CHAR(5, 'S99')", text(" +5")},
        {"ORA_TO_CHAR(-5, 'S99')", text(" -5")},
        {"ORA_TO_CHAR(5, '99S')", text(" 5+")},
        {"ORA_TO_CHAR(-5, '99S')", text(" 5-")},
        {"ORA_TO_CHAR(1234567890, '9999999999S')", text("1234567890+")},
        {"ORA_TO_CHAR(-5, '99MI')", text(" 5-")},
        {"ORA_TO_CHAR(5, '99MI')", text(" 5 ")},
        {"ORA_TO_CHAR(5, 'FM99MI')", text("5")},
        {"ORA_TO_CHAR(-5, '99PR')", text(" <5>")},
        {"ORA_TO_CHAR(5, '99PR')", text("  5 ")},
        {"ORA_TO_CHAR(5, '$99')", text("  $5")},
        {"ORA_TO_CHAR(-5, '$99')", text(" -$5")},
        {"ORA_TO_CHAR(1234.5, 'FM$9,999.00')", text("$1,234.50")},
        {"ORA_TO_CHAR(123.45, 'FML999.99')", text("R$123.45")},
        {"ORA_TO_CHAR(5, 'FM9L')", text("5R$")},
        {"ORA_TO_CHAR(5, 'FML9', 'NLS_CURRENCY=''EUR ''')", text("EUR 5")},
        {"ORA_TO_CHAR(0, 'B9999')", text("     ")},
        {"ORA_TO_CHAR(1, 'B9999')", text("    1")},
        {"ORA_TO_CHAR(0, 'FMB999')", null()},
        {"ORA_TO_CHAR(0.5, 'B0.99')", text("  .50")},
        {"ORA_TO_CHAR(12.3, '99V9')", text(" 123")},
        {"ORA_TO_CHAR(12.35, '99V9')", text(" 124")},
    });
}

// The mantissa has one digit before the point even when the model offers two, so '99.99EEEE' gets
// an extra blank. Rounding can carry into the exponent: 9.99 becomes 1.0E+01. Hex rounds to a
// whole number first, so 254.5 is FF, and it has no form for negative values. Roman numerals fill
// 15 columns, 8 blanks before the 7 letters of MCMXCIV, and 4000 is too large for them.
TEST_F(FunctionsToCharNumber, ScientificHexRomanAndTextMinimum)
{
    check({
        {"ORA_TO_CHAR(123.456, '9.9EEEE')", text(" 1.2E+02")},
        {"ORA_TO_CHAR(121.976, '99.99EEEE')", text("  1.22E+02")},
        {"ORA_TO_CHAR(123.456, 'FM9.9EEEE')", text("1.2E+02")},
        {"ORA_TO_CHAR(-0.00123, '9.99EEEE')", text("-1.23E-03")},
        {"ORA_TO_CHAR(9.99, '9.9EEEE')", text(" 1.0E+01")},
        {"ORA_TO_CHAR(0, '9.9EEEE')", text(" 0.0E+00")},
        {"ORA_TO_CHAR(1e123, '9.9EEEE')", text(" 1.0E+123")},
        {"ORA_TO_CHAR(255, 'XX')", text(" FF")},
        {"ORA_TO_CHAR(255, 'xx')", text(" ff")},
        {"ORA_TO_CHAR(255, 'FMXXXX')", text("FF")},
        {"ORA_TO_CHAR(10, '0XXX')", text(" 000A")},
        {"ORA_TO_CHAR(254.5, 'XX')", text(" FF")},
        {"ORA_TO_CHAR(256, 'XX')", text("###")},
        {"ORA_TO_CHAR(-1, 'XX')", text("###")},
        {"ORA_TO_CHAR(1994, 'RN')", text("        MCMXCIV")},
        {"ORA_TO_CHAR(1994, 'FMrn')", text("mcmxciv")},
        {"ORA_TO_CHAR(4000, 'RN')", text("###############")},
        {"ORA_TO_CHAR(0.5, 'TM')", text(".5")},
        {"ORA_TO_CHAR(1234.5, 'TME')", text("1.2345E+03")},
    });
}

// A broken model gives ORA-01481, a value that is no number ORA-01722 and a bad third argument
// ORA-12702, for instance when both separators are the same. G or D can't be mixed with a literal
// point or comma. 'C999' is the valid entry in this list: three blanks, "BRL" and the digit. A
// NULL format or parameter gives NULL and is not the same as leaving it out.
TEST_F(FunctionsToCharNumber, InvalidModelsAndValues)
{
    check({
        {"ORA_TO_CHAR(5, '9.9.9')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, ',999')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, '99.9,9')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, '9G9.9')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, '9,9D9')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, 'DD')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, '99MI9')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, 'S99S')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, 'S99MI')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, '9X')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, 'FM')", error("ORA-01481")},
        {"ORA_TO_CHAR(5, 'C999')", text("   BRL5")},
        {"ORA_TO_CHAR('abc', '999')", error("ORA-01722")},
        {"ORA_TO_CHAR(5, '9', 'NLS_FOO=''x''')", error("ORA-12702")},
        {"ORA_TO_CHAR(5, '9', 'NLS_NUMERIC_CHARACTERS=''..''')", error("ORA-12702")},
        {"ORA_TO_CHAR(NULL, '99')", null()},
        {"ORA_TO_CHAR(5, NULL)", null()},
        {"ORA_TO_CHAR(5, '9', NULL)", null()},
    });
}

// Plain text passes through unchanged, even if it is no number. Date-shaped text is taken as a
// DATE and printed in the session format, so its time part disappears.
TEST_F(FunctionsToCharNumber, WithoutFormat)
{
    check({
        {"ORA_TO_CHAR(0.5)", text(".5")},
        {"ORA_TO_CHAR(-1.25)", text("-1.25")},
        {"ORA_TO_CHAR(100)", text("100")},
        {"ORA_TO_CHAR('abc')", text("abc")},
        {"ORA_TO_CHAR('')", null()},
        {"ORA_TO_CHAR('2024-03-05 14:07:09')", text("05/03/2024")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsToCharDate : public FunctionsBase {};

// 2024-03-05 is a Tuesday, the 65th day of a leap year.
TEST_F(FunctionsToCharDate, NumericElements)
{
    const std::string d = "'2024-03-05 14:07:09'";
    // Values that can be worked out by hand: SSSSS is 14 × 3600 + 7 × 60 + 9 = 50829. D counts
    // from Sunday as 1, so Tuesday is 3. WW counts blocks of seven days from January 1, so day 65
    // is in week 10, and W does the same from the first of the month. One "fm" at the start
    // removes the leading zeros of both the day and the month.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"YYYY-MM-DD HH24:MI:SS", "2024-03-05 14:07:09"},
        {"DD/MM/YY", "05/03/24"},
        {"fmDD/MM/YYYY", "5/3/2024"},
        {"Y,YYY YYY Y RRRR RR", "2,024 024 4 2024 24"},
        {"DDD D", "065 3"},
        {"HH HH12 SSSSS", "02 02 50829"},
        {"Q WW W IW", "1 10 1 10"},
        {"J", "2460375"},
        {"CC", "21"},
        {"HH24\"h\"MI", "14h07"},
        {"\"Quarter\" Q", "Quarter 1"},
        {"DD.MM;YYYY", "05.03;2024"},
    };
    // Each model is checked by its own call, so the trace shows the full expression of the one
    // that failed.
    for (const auto &[model, expected] : cases)
        check({{"ORA_TO_CHAR(" + d + ", '" + model + "')", text(expected)}});
}

TEST_F(FunctionsToCharDate, NamesFollowTheElementCase)
{
    const std::string d = "'2024-03-05 14:07:09'";
    // Names are padded to the longest of their kind, nine columns for months and days and four for
    // Roman months, unless fm is on. The spelling of the element sets the case: "MON", "Mon" and
    // "mon" differ in the output. With AM and B.C. the model gives just the case and dots, and the
    // date decides the half of the day or the era, so 'a.m.' prints "p.m." for 14:07.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MONTH", "MARCH    "},
        {"Month", "March    "},
        {"month", "march    "},
        {"FMMonth", "March"},
        {"MON Mon mon", "MAR Mar mar"},
        {"DAY", "TUESDAY  "},
        {"Dy", "Tue"},
        {"Day, DD Month YYYY", "Tuesday  , 05 March     2024"},
        {"fmDay, DD Month YYYY", "Tuesday, 5 March 2024"},
        {"HH:MI AM", "02:07 PM"},
        {"hh:mi a.m.", "02:07 p.m."},
        {"AD B.C.", "AD A.D."},
        {"RM", "III "},
        {"fmrm", "iii"},
        {"DDTH", "05TH"},
        {"fmDDth", "5th"},
        {"DdSP", "Five"},
        {"DDSPTH", "FIFTH"},
        {"fmDdspth \"of\" Month", "Fifth of March"},
        {"YYYYSP", "TWO THOUSAND TWENTY-FOUR"},
    };
    for (const auto &[model, expected] : cases)
        check({{"ORA_TO_CHAR(" + d + ", '" + model + "')", text(expected)}});
    // Edge cases of the clock and the suffixes: hour 0 shows as 12 AM, 13 takes "th" although 3
    // takes "rd", and 22 takes "nd". In a spelled number the suffix goes on the last word, and
    // both parts are capitalized.
    check({
        {"ORA_TO_CHAR('2024-03-05 00:30:00', 'HH12:MI AM')", text("12:30 AM")},
        {"ORA_TO_CHAR('2024-03-22 00:00:00', 'fmDDth')", text("22nd")},
        {"ORA_TO_CHAR('2024-03-13 00:00:00', 'fmDDth')", text("13th")},
        {"ORA_TO_CHAR('2024-03-21 00:00:00', 'fmDdspth')", text("Twenty-First")},
    });
}

// An unknown element, an unclosed quote and fractional seconds, which a DATE does not hold, give
// ORA-01821. DL is answered with ORA-03001 instead. A model made of an empty literal produces no
// text and therefore NULL.
TEST_F(FunctionsToCharDate, DefaultFormatAndErrors)
{
    check({
        {"ORA_TO_CHAR('2024-03-05 14:07:09')", text("05/03/2024")},
        {"ORA_TO_CHAR('2024-03-05 14:07:09', 'XYZ')", error("ORA-01821")},
        {"ORA_TO_CHAR('2024-03-05 14:07:09', 'DD \"open')", error("ORA-01821")},
        {"ORA_TO_CHAR('2024-03-05 14:07:09', 'HH24:MI:SS.FF')", error("ORA-01821")},
        {"ORA_TO_CHAR('2024-03-05 14:07:09', 'DL')", error("ORA-03001")},
        {"ORA_TO_CHAR('2024-03-05 14:07:09', '\"\"')", null()},
    });
    // Changed after the first calls, to show that the format is read from the host again and not
    // kept from before. The year 2024 shrinks to "24" with RR.
    host.dateFormat = QStringLiteral("DD-MON-RR");
    check({{"ORA_TO_CHAR('2024-03-05 14:07:09')", text("05-MAR-24")}});
}

// ---------------------------------------------------------------------------

class FunctionsToNumber : public FunctionsBase {};

// Surrounding blanks, a sign, an exponent and a bare trailing point are accepted, but a point
// without digits or an exponent without a number is not. A 20-digit integer exceeds qint64 and
// turns into a REAL with 15 digits. Arguments that are already numbers pass through, and
// date-shaped text is refused like other text that is no number.
TEST_F(FunctionsToNumber, ImplicitFormat)
{
    check({
        {"ORA_TO_NUMBER('123')", integer(123)},
        {"ORA_TO_NUMBER(' 12.5 ')", real(12.5)},
        {"ORA_TO_NUMBER('-.5')", real(-0.5)},
        {"ORA_TO_NUMBER('+7')", integer(7)},
        {"ORA_TO_NUMBER('1e3')", integer(1000)},
        {"ORA_TO_NUMBER('12345678901234567890')", real(1.23456789012346e19)},
        {"ORA_TO_NUMBER(5)", integer(5)},
        {"ORA_TO_NUMBER(2.5)", real(2.5)},
        {"ORA_TO_NUMBER(NULL)", null()},
        {"ORA_TO_NUMBER('')", null()},
        {"ORA_TO_NUMBER('abc')", error("ORA-01722")},
        {"ORA_TO_NUMBER('1,5')", error("ORA-01722")},
        {"ORA_TO_NUMBER('1.')", integer(1)},
        {"ORA_TO_NUMBER('.')", error("ORA-01722")},
        {"ORA_TO_NUMBER('1e')", error("ORA-01722")},
        {"ORA_TO_NUMBER('2024-03-05 00:00:00')", error("ORA-01722")},
    });
    // The text is now read with a decimal comma, and the point is no longer accepted in its place.
    host.numeric = QStringLiteral(",.");
    check({{"ORA_TO_NUMBER('1,5')", real(1.5)}, {"ORA_TO_NUMBER('1.5')", error("ORA-01722")}});
}

// Reading is stricter than printing. Separators may be missing altogether, as in '1234' for
// '9,999', but a misplaced one fails: '12,3' does not fit '9,99'. Extra decimals are an error and
// are not rounded, so '1.25' fails for '9.9'. S demands a sign, while MI and PR accept a plain
// positive number. Brackets mean negative, so '<12>' is -12.
TEST_F(FunctionsToNumber, WithFormatModel)
{
    check({
        {"ORA_TO_NUMBER('$1,234.50', '$9,999.99')", real(1234.5)},
        {"ORA_TO_NUMBER('1234', '9,999')", integer(1234)},
        {"ORA_TO_NUMBER('1,2,3', '9,9,9')", integer(123)},
        {"ORA_TO_NUMBER('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS='',.''')", real(1234.5)},
        {"ORA_TO_NUMBER(' -12.5 ', '999.99')", real(-12.5)},
        {"ORA_TO_NUMBER('<12>', '99PR')", integer(-12)},
        {"ORA_TO_NUMBER('12', '99PR')", integer(12)},
        {"ORA_TO_NUMBER('12-', '99MI')", integer(-12)},
        {"ORA_TO_NUMBER('+12', 'S99')", integer(12)},
        {"ORA_TO_NUMBER('12-', '99S')", integer(-12)},
        {"ORA_TO_NUMBER('R$5', 'L9')", integer(5)},
        {"ORA_TO_NUMBER('FF', 'XX')", integer(255)},
        {"ORA_TO_NUMBER('1.2E+03', '9.9EEEE')", integer(1200)},
        {"ORA_TO_NUMBER('12,3', '9,99')", error("ORA-01722")},
        {"ORA_TO_NUMBER('12345', '9,999')", error("ORA-01722")},
        {"ORA_TO_NUMBER('1.25', '9.9')", error("ORA-01722")},
        {"ORA_TO_NUMBER('1.5', '99')", error("ORA-01722")},
        {"ORA_TO_NUMBER('12', 'S99')", error("ORA-01722")},
        {"ORA_TO_NUMBER('FG', 'XX')", error("ORA-01722")},
        {"ORA_TO_NUMBER('5', '9.9.9')", error("ORA-01481")},
        {"ORA_TO_NUMBER('5', NULL)", null()},
    });
}

// ---------------------------------------------------------------------------

class FunctionsToDate : public FunctionsBase {};

// Reading is lenient by default: other punctuation matches the separators, blanks are skipped,
// short numbers are allowed and MM also takes a month name. DDD is resolved with the year: day 61
// of 2024 is March 1, after 31 + 29 days. FX demands exact digits and separators, and an FM after
// it relaxes the digits again, which lets a single "5" stand for DD.
TEST_F(FunctionsToDate, ReadsTheFormatModel)
{
    check({
        {"ORA_TO_DATE('15/03/2024')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('2024-03-15 10:20', 'YYYY-MM-DD HH24:MI')", text("2024-03-15 10:20:00")},
        {"ORA_TO_DATE('1/2/2024', 'DD/MM/YYYY')", text("2024-02-01 00:00:00")},
        {"ORA_TO_DATE('20240315', 'YYYYMMDD')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15.03.2024', 'DD/MM/YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE(' 15 / 03 / 2024 ', 'DD/MM/YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15-MAR-2024', 'DD-MON-YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15-march-2024', 'DD-MONTH-YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15-Mar-2024', 'DD-MM-YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15-XII-2024', 'DD-RM-YYYY')", text("2024-12-15 00:00:00")},
        {"ORA_TO_DATE('Friday 15th of March 2024', 'Day DDth \"of\" Month YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/2024 02:30 PM', 'DD/MM/YYYY HH:MI AM')", text("2024-03-15 14:30:00")},
        {"ORA_TO_DATE('15/03/2024 12:30 a.m.', 'DD/MM/YYYY HH:MI AM')", text("2024-03-15 00:30:00")},
        {"ORA_TO_DATE('061 2024', 'DDD YYYY')", text("2024-03-01 00:00:00")},
        {"ORA_TO_DATE('2460375', 'J')", text("2024-03-05 00:00:00")},
        {"ORA_TO_DATE('2024 3600', 'YYYY SSSSS')", text("2024-03-01 01:00:00")},
        {"ORA_TO_DATE('2024T10', 'YYYY\"T\"HH24')", text("2024-03-01 10:00:00")},
        {"ORA_TO_DATE('2024-03-05', 'FXYYYY-MM-DD')", text("2024-03-05 00:00:00")},
        {"ORA_TO_DATE('2024-03-5', 'FXYYYY-MM-FMDD')", text("2024-03-05 00:00:00")},
        {"ORA_TO_DATE(20240315, 'YYYYMMDD')", text("2024-03-15 00:00:00")},
    });
}

// RR picks the century around the current year 2024: 49 becomes 2049 and 99 becomes 1999, whereas
// YY stays in the current century and gives 2099. YYYY takes '20' literally as year 20. Input may
// end before the time elements, which then stay at midnight. Without separators the element widths
// split the text: '150399' is read as 15, 03 and 99.
TEST_F(FunctionsToDate, MissingPartsAndTwoDigitYears)
{
    check({
        // Year and month default to the current ones, the day to the first.
        {"ORA_TO_DATE('2023', 'YYYY')", text("2023-03-01 00:00:00")},
        {"ORA_TO_DATE('10:15', 'HH24:MI')", text("2024-03-01 10:15:00")},
        {"ORA_TO_DATE('15/03/2024', 'DD/MM/YYYY HH24:MI:SS')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/24', 'DD/MM/RR')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/49', 'DD/MM/RR')", text("2049-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/99', 'DD/MM/RR')", text("1999-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/99', 'DD/MM/YY')", text("2099-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/1999', 'DD/MM/RR')", text("1999-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/99', 'DD/MM/RRRR')", text("1999-03-15 00:00:00")},
        {"ORA_TO_DATE('15/03/20', 'DD/MM/YYYY')", text("0020-03-15 00:00:00")},
        {"ORA_TO_DATE('150399', 'DDMMRR')", text("1999-03-15 00:00:00")},
    });
}

// Each kind of fault has its own code, and the order of checks shows in it: day 32 is out of range
// on its own, while February 30 fails only once day and month are combined. Day 366 is refused
// because 2023 is not a leap year. Unlike time elements, a missing day is an error. Contradictions
// in the model, such as DD twice or HH24 with AM, are errors too, and Q can't be used for reading.
TEST_F(FunctionsToDate, Errors)
{
    check({
        {"ORA_TO_DATE('15/13/2024', 'DD/MM/YYYY')", error("ORA-01843")},
        {"ORA_TO_DATE('15-FOO-2024', 'DD-MON-YYYY')", error("ORA-01843")},
        {"ORA_TO_DATE('32/01/2024', 'DD/MM/YYYY')", error("ORA-01847")},
        {"ORA_TO_DATE('00/01/2024', 'DD/MM/YYYY')", error("ORA-01847")},
        {"ORA_TO_DATE('30/02/2024', 'DD/MM/YYYY')", error("ORA-01839")},
        {"ORA_TO_DATE('367 2024', 'DDD YYYY')", error("ORA-01848")},
        {"ORA_TO_DATE('366 2023', 'DDD YYYY')", error("ORA-01848")},
        {"ORA_TO_DATE('15/03/2024 13:00', 'DD/MM/YYYY HH:MI')", error("ORA-01849")},
        {"ORA_TO_DATE('15/03/2024 24:00', 'DD/MM/YYYY HH24:MI')", error("ORA-01850")},
        {"ORA_TO_DATE('15/03/2024 10:60', 'DD/MM/YYYY HH24:MI')", error("ORA-01851")},
        {"ORA_TO_DATE('15/03/2024 10:00:60', 'DD/MM/YYYY HH24:MI:SS')", error("ORA-01852")},
        {"ORA_TO_DATE('10 XM', 'HH AM')", error("ORA-01855")},
        {"ORA_TO_DATE('ab/03/2024', 'DD/MM/YYYY')", error("ORA-01858")},
        {"ORA_TO_DATE('2024X10', 'YYYY\"T\"HH24')", error("ORA-01861")},
        {"ORA_TO_DATE('2024/03/05', 'FXYYYY-MM-DD')", error("ORA-01861")},
        {"ORA_TO_DATE('2024-3-05', 'FXYYYY-MM-DD')", error("ORA-01862")},
        {"ORA_TO_DATE('15/03/2024 extra', 'DD/MM/YYYY')", error("ORA-01830")},
        {"ORA_TO_DATE('2024-03', 'YYYY-MM-DD')", error("ORA-01840")},
        {"ORA_TO_DATE('0000', 'YYYY')", error("ORA-01841")},
        {"ORA_TO_DATE('01 02', 'DD DD')", error("ORA-01810")},
        {"ORA_TO_DATE('10 PM', 'HH24 AM')", error("ORA-01818")},
        {"ORA_TO_DATE('1 2024', 'Q YYYY')", error("ORA-01820")},
        {"ORA_TO_DATE('2024', 'YYYY', 'NLS_DATE_LANGUAGE=AMERICAN')", text("2024-03-01 00:00:00")},
        {"ORA_TO_DATE('2024', 'YYYY', 'NLS_DATE_LANGUAGE=FRENCH')", error("ORA-03001")},
        {"ORA_TO_DATE(NULL, 'YYYY')", null()},
        {"ORA_TO_DATE('2024', NULL)", null()},
    });
}

// With 'DD/MM/YYYY' the raw text does not fit, so it is first shown in the session format as
// "15/03/2024" and then read, which drops the time. The same detour with 'MM/DD/YYYY' takes 15 for
// the month and fails.
TEST_F(FunctionsToDate, DateShapedArgument)
{
    check({
        // Read as the string it usually is when the model fits it...
        {"ORA_TO_DATE('2024-03-15 10:20:30', 'YYYY-MM-DD HH24:MI:SS')", text("2024-03-15 10:20:30")},
        // ...otherwise as a DATE, which goes through the session format and,
        // as in Oracle, loses what that format does not show.
        {"ORA_TO_DATE('2024-03-15 10:20:30')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('2024-03-15 10:20:30', 'DD/MM/YYYY')", text("2024-03-15 00:00:00")},
        {"ORA_TO_DATE('2024-03-15 10:20:30', 'MM/DD/YYYY')", error("ORA-01843")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsRoundTrunc : public FunctionsBase {};

TEST_F(FunctionsRoundTrunc, NumbersRoundHalfAwayFromZero)
{
    check({
        {"ORA_ROUND(1.005, 2)", real(1.01)},
        {"ORA_ROUND(2.5)", integer(3)},
        {"ORA_ROUND(-2.5)", integer(-3)},
        {"ORA_ROUND(-0.4)", integer(0)},
        {"ORA_ROUND(1234.5678, -2)", integer(1200)},
        {"ORA_ROUND(1234.5678, 2)", real(1234.57)},
        {"ORA_ROUND(15.193, 1.9)", real(15.2)},
        {"ORA_ROUND(5)", integer(5)},
        {"ORA_ROUND(1550, -2)", integer(1600)},
        {"ORA_ROUND(999.96, 1)", integer(1000)},
        {"ORA_ROUND(9223372036854775807, -1)", real(9223372036854775810.0)},
        {"ORA_ROUND('2.5')", integer(3)},
        {"ORA_ROUND(NULL)", null()},
        {"ORA_ROUND(1.5, NULL)", null()},
        {"ORA_ROUND('x')", error("ORA-01722")},
        {"ORA_TRUNC(15.79)", integer(15)},
        {"ORA_TRUNC(-15.79)", integer(-15)},
        {"ORA_TRUNC(15.79, 1)", real(15.7)},
        {"ORA_TRUNC(1579, -2)", integer(1500)},
        {"ORA_TRUNC(123, -5)", integer(0)},
        {"ORA_TRUNC(0.1 + 0.2, 20)", real(0.3)},
    });
}

// 2024-08-17 is a Saturday; ISO year 2024 starts on Monday 2024-01-01.
TEST_F(FunctionsRoundTrunc, TruncDateUnits)
{
    // The week units differ in where their weeks start: D goes back to Sunday the 11th and IW to
    // Monday the 12th. WW repeats the weekday of January 1, also a Monday in 2024, and W counts
    // from the first of the month, so its blocks begin on 1, 8 and 15. A century starts in year 1,
    // hence 2001.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DD", "2024-08-17 00:00:00"},
        {"MM", "2024-08-01 00:00:00"},
        {"mon", "2024-08-01 00:00:00"},
        {"YYYY", "2024-01-01 00:00:00"},
        {"YEAR", "2024-01-01 00:00:00"},
        {"Q", "2024-07-01 00:00:00"},
        {"HH24", "2024-08-17 13:00:00"},
        {"MI", "2024-08-17 13:45:00"},
        {"D", "2024-08-11 00:00:00"},
        {"IW", "2024-08-12 00:00:00"},
        {"WW", "2024-08-12 00:00:00"},
        {"W", "2024-08-15 00:00:00"},
        {"CC", "2001-01-01 00:00:00"},
        {"IYYY", "2024-01-01 00:00:00"},
    };
    for (const auto &[unit, expected] : cases)
        check({{"ORA_TRUNC('2024-08-17 13:45:50', '" + unit + "')", text(expected)}});
    // January 2, 2021 still belongs to ISO year 2020, which began on Monday, December 30, 2019, so
    // IYYY can go back across two calendar years. An unknown unit is an error, and a NULL unit
    // gives NULL.
    check({
        {"ORA_TRUNC('2024-08-17 13:45:50')", text("2024-08-17 00:00:00")},
        {"ORA_TRUNC('2021-01-02 10:00:00', 'IYYY')", text("2019-12-30 00:00:00")},
        {"ORA_TRUNC('2024-08-17 13:45:50', 'XX')", error("ORA-01821")},
        {"ORA_TRUNC('2024-08-17 13:45:50', NULL)", null()},
    });
}

// The halfway point belongs to the upper side: noon goes to the next day and 11:59:59 does not.
// Months turn on the 16th, years on July 1 and quarters on the 16th of their second month, so
// August 17 becomes October 1 and August 15 goes back to July 1. Rounding up past the year 9999 is
// an error.
TEST_F(FunctionsRoundTrunc, RoundDateUnits)
{
    check({
        {"ORA_ROUND('2024-08-17 13:45:50')", text("2024-08-18 00:00:00")},
        {"ORA_ROUND('2024-08-17 12:00:00')", text("2024-08-18 00:00:00")},
        {"ORA_ROUND('2024-08-17 11:59:59')", text("2024-08-17 00:00:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'MM')", text("2024-09-01 00:00:00")},
        {"ORA_ROUND('2024-08-15 23:59:59', 'MM')", text("2024-08-01 00:00:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'YYYY')", text("2025-01-01 00:00:00")},
        {"ORA_ROUND('2024-06-30 23:59:59', 'YYYY')", text("2024-01-01 00:00:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'Q')", text("2024-10-01 00:00:00")},
        {"ORA_ROUND('2024-08-15 00:00:00', 'Q')", text("2024-07-01 00:00:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'HH')", text("2024-08-17 14:00:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'MI')", text("2024-08-17 13:46:00")},
        {"ORA_ROUND('2024-08-17 13:45:50', 'DAY')", text("2024-08-18 00:00:00")},
        {"ORA_ROUND('2024-08-13 23:00:00', 'DAY')", text("2024-08-11 00:00:00")},
        {"ORA_ROUND('9999-12-31 13:00:00')", error("ORA-01841")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsMonths : public FunctionsBase {};

// Leftover days count as parts of a 31-day month: February 2 against January 1 is 1 + 1/31. The
// result is whole when both dates have the same day number, whatever their times, or when both are
// the last day of their month. Otherwise the time counts too: 1.5 days give 1.5/31. Text in the
// session format is converted first, but a number is refused.
TEST_F(FunctionsMonths, MonthsBetween)
{
    check({
        {"ORA_MONTHS_BETWEEN('1995-02-02 00:00:00', '1995-01-01 00:00:00')", real(1.03225806451613)},
        {"ORA_MONTHS_BETWEEN('2024-03-31 00:00:00', '2024-02-29 00:00:00')", integer(1)},
        {"ORA_MONTHS_BETWEEN('2024-03-15 10:00:00', '2024-01-15 23:00:00')", integer(2)},
        {"ORA_MONTHS_BETWEEN('2024-01-01 00:00:00', '2024-03-01 00:00:00')", integer(-2)},
        {"ORA_MONTHS_BETWEEN('2024-03-16 12:00:00', '2024-03-15 00:00:00')", real(0.0483870967741935)},
        {"ORA_MONTHS_BETWEEN('15/03/2024', '15/01/2024')", integer(2)},
        {"ORA_MONTHS_BETWEEN(NULL, '2024-01-01 00:00:00')", null()},
        {"ORA_MONTHS_BETWEEN(5, '2024-01-01 00:00:00')", error("ORA-00932")},
    });
}

// The last day of a month stays the last day, so February 29 plus 1 is March 31, and a day that
// the target month lacks is moved back to its end. The time of day is kept, fractions of a month
// are cut, and a result after the year 9999 is an error.
TEST_F(FunctionsMonths, AddMonthsKeepsTheLastDay)
{
    check({
        {"ORA_ADD_MONTHS('2024-01-31 10:00:00', 1)", text("2024-02-29 10:00:00")},
        {"ORA_ADD_MONTHS('2024-02-29 00:00:00', 1)", text("2024-03-31 00:00:00")},
        {"ORA_ADD_MONTHS('2024-01-15 00:00:00', 1)", text("2024-02-15 00:00:00")},
        {"ORA_ADD_MONTHS('2024-03-31 00:00:00', -1)", text("2024-02-29 00:00:00")},
        {"ORA_ADD_MONTHS('2024-01-15 00:00:00', 1.9)", text("2024-02-15 00:00:00")},
        {"ORA_ADD_MONTHS('2024-01-15 00:00:00', -13)", text("2022-12-15 00:00:00")},
        {"ORA_ADD_MONTHS('15/01/2024', '1')", text("2024-02-15 00:00:00")},
        {"ORA_ADD_MONTHS('9999-12-01 00:00:00', 1)", error("ORA-01841")},
        {"ORA_ADD_MONTHS('2024-01-15 00:00:00', NULL)", null()},
        {"ORA_LAST_DAY('2024-02-10 08:00:00')", text("2024-02-29 08:00:00")},
        {"ORA_LAST_DAY('2023-02-10 00:00:00')", text("2023-02-28 00:00:00")},
        {"ORA_LAST_DAY(NULL)", null()},
        {"ORA_LAST_DAY('31/02/2024')", error("ORA-01839")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsSession : public FunctionsBase {};

// The cases depend on their order: the second call to the sequence must give 2 because the first
// one advanced the host's counter. A failure raised by the host must arrive as an SQL error with
// its code intact.
TEST_F(FunctionsSession, SysdateUserAndSequences)
{
    check({
        {"ORA_SYSDATE()", text("2024-03-15 14:30:45")},
        {"ORA_USER()", text("TESTER")},
        {"ORA_NEXTVAL('APP.SEQ_ORDERS')", integer(1)},
        {"ORA_NEXTVAL('APP.SEQ_ORDERS')", integer(2)},
        {"ORA_NEXTVAL('APP.NOPE')", error("ORA-02289")},
    });
}

TEST_F(FunctionsSession, CallPassesArgumentsAsVariants)
{
    // The callback returns an invalid QVariant, which stands for NULL on the way out just as it
    // does in the arguments.
    host.functions.insert(QStringLiteral("PKG.CAPTURE"), [](const QVariantList &) { return QVariant(); });
    check({{"ORA_CALL('PKG.CAPTURE', NULL, 7, 2.5, 'txt', x'0A0B', '')", null()}});
    // The first SQL argument is the function name and is not passed on, so six remain of seven.
    // This is an ASSERT because the lines below index into the list. The types are checked besides
    // the values: integers must stay LongLong, blobs become QByteArray, and '' arrives as invalid
    // like NULL.
    ASSERT_EQ(host.lastArgs.size(), 6);
    EXPECT_FALSE(host.lastArgs[0].isValid());
    EXPECT_EQ(host.lastArgs[1].typeId(), QMetaType::LongLong);
    EXPECT_EQ(host.lastArgs[1].toLongLong(), 7);
    EXPECT_EQ(host.lastArgs[2].typeId(), QMetaType::Double);
    EXPECT_EQ(host.lastArgs[2].toDouble(), 2.5);
    EXPECT_EQ(host.lastArgs[3], QVariant(QStringLiteral("txt")));
    EXPECT_EQ(host.lastArgs[4], QVariant(QByteArray("\x0A\x0B", 2)));
    EXPECT_FALSE(host.lastArgs[5].isValid());
}

// Whole doubles come back as INTEGER, so 4.0 gives 4, and true becomes 1. Null and empty strings
// both become NULL, and a date without a time gets midnight. The byte array is checked through
// hex() because eval does not show the contents of a blob.
TEST_F(FunctionsSession, CallConvertsTheResultBack)
{
    const struct {
        QVariant value;
        std::string expr;
        Expect expected;
    } cases[] = {
        {QVariant(), "ORA_CALL('PKG.F')", null()},
        {QVariant(true), "ORA_CALL('PKG.F')", integer(1)},
        {QVariant(qlonglong(42)), "ORA_CALL('PKG.F')", integer(42)},
        {QVariant(int(-3)), "ORA_CALL('PKG.F')", integer(-3)},
        {QVariant(2.5), "ORA_CALL('PKG.F')", real(2.5)},
        {QVariant(4.0), "ORA_CALL('PKG.F')", integer(4)},
        {QVariant(QString()), "ORA_CALL('PKG.F')", null()},
        {QVariant(QStringLiteral("")), "ORA_CALL('PKG.F')", null()},
        {QVariant(QStringLiteral("ação")), "ORA_CALL('PKG.F')", text("ação")},
        {QVariant(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "ORA_CALL('PKG.F')", text("2024-03-05 07:08:09")},
        {QVariant(QDate(2024, 3, 5)), "ORA_CALL('PKG.F')", text("2024-03-05 00:00:00")},
        {QVariant(QByteArray("\x01\xFF", 2)), "hex(ORA_CALL('PKG.F'))", text("01FF")},
    };
    for (const auto &c : cases) {
        const QVariant value = c.value;
        // Inserting under the same name replaces the callback of the round before, so the
        // expression always reaches the current value. The lambda holds its own copy.
        host.functions.insert(QStringLiteral("PKG.F"), [value](const QVariantList &) { return value; });
        check({{c.expr, c.expected}});
    }
    // ORA_CALL accepts any number of arguments as far as SQLite is concerned, so the missing name
    // is noticed by the function itself and reported as ORA-00909 instead of SQLite's own message.
    check({
        {"ORA_CALL('PKG.MISSING', 1)", error("ORA-06550")},
        {"ORA_CALL()", error("ORA-00909")},
    });
}

// ---------------------------------------------------------------------------

class FunctionsRegistration : public FunctionsBase {};

// SQLite accepts only deterministic functions in an index, since stored keys must match what a
// later query computes. Upper case and rounding to a number of digits depend on their arguments
// alone. The refused ones depend on the clock, the user or session settings such as the decimal
// character and the date format, so they must not be registered as deterministic.
TEST_F(FunctionsRegistration, OnlyPureFunctionsCanBeIndexed)
{
    ASSERT_TRUE(execOk("CREATE TABLE t(name TEXT, amount REAL)"));
    EXPECT_TRUE(execOk("CREATE INDEX t_upper ON t(ORA_UPPER(name))"));
    EXPECT_TRUE(execOk("CREATE INDEX t_round ON t(ORA_ROUND(amount, 2))"));
    EXPECT_FALSE(execOk("CREATE INDEX t_sysdate ON t(ORA_SYSDATE())"));
    EXPECT_FALSE(execOk("CREATE INDEX t_to_char ON t(ORA_TO_CHAR(amount))"));
    EXPECT_FALSE(execOk("CREATE INDEX t_to_date ON t(ORA_TO_DATE(name))"));
    EXPECT_FALSE(execOk("CREATE INDEX t_user ON t(ORA_USER())"));
}

// These counts are checked by SQLite while it prepares the statement, so the message has no ORA
// code. It goes on with the function's name, which is why just the beginning is compared; rfind
// with position 0 returns 0 exactly when the line starts with that text.
TEST_F(FunctionsRegistration, ArgumentCountsAreChecked)
{
    EXPECT_EQ(eval("ORA_SUBSTR('abc')").rfind("ERROR wrong number of arguments", 0), 0u);
    EXPECT_EQ(eval("ORA_TO_CHAR(1, '9', '', 4)").rfind("ERROR wrong number of arguments", 0), 0u);
    EXPECT_EQ(eval("ora_upper('names are case-insensitive')"), "TEXT 'NAMES ARE CASE-INSENSITIVE'");
}

} // namespace
