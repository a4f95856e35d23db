// Fields hold values exactly as the database would: whole numbers within
// their type and precision, decimals read and shown in the workstation's
// format without loss, dates as operators type them, texts within their size.
#include "dataset_fixture.h"
#include "localescope.h"

#include "data/errors.h"

#include <cmath>
#include <limits>

using namespace datatest;

namespace {

// Adds a one-row table with a column for each number width, and leaves a query on it open and in
// edit. Tests assign fields straight away and never post, so only the field's own checks are at
// work.
class FieldTest : public DataSetTest {
protected:
    void SetUp() override
    {
        // This override hides the base version, which would not run at all without the call.
        DataSetTest::SetUp();
        // The precisions set the limits the tests probe: NUMBER(4) holds up to 9999 and
        // NUMBER(10,2) eight digits before the decimals. F has neither precision nor scale, so it
        // serves the tests that need arbitrary doubles.
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_NUMERO (ID NUMBER(8) PRIMARY KEY, N2 NUMBER(2), N4 NUMBER(4), "
                             "N8 NUMBER(8), N18 NUMBER(18), D NUMBER(10,2), F NUMBER)"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_NUMERO (ID, N2, N4, N8, N18, D, F) VALUES (1, 7, 7, 7, 7, 7, 7)"));
        // Other sessions see the row only once it is committed.
        owner(QStringLiteral("COMMIT"));
        numbers.SetSQL(QStringLiteral("SELECT ID, N2, N4, N8, N18, D, F FROM VORPA.TESTE_NUMERO"));
        numbers.Open();
        // Puts the row in edit once for the whole test, so assign can be called repeatedly.
        numbers.Edit();
    }

    // Assigns value; on a refusal returns the message, else an empty text.
    QString assign(const char *field, const QVariant &value)
    {
        // Only EModuleError counts as a refusal; any other exception leaves this function and
        // fails the test.
        try {
            numbers.FieldByName(QLatin1String(field)).SetValue(value);
            // Empty means accepted, so callers can tell a refusal only because its message has
            // some text.
            return QString();
        } catch (const EModuleError &e) {
            return e.Message();
        }
    }

    TQuery numbers{QStringLiteral("Q_Numero")};
};

TEST_F(FieldTest, NumberColumnsGiveFieldsOfTheirWidthAndPrecision)
{
    // The digits choose the type: 2, 4 and 8 give the 8, 16 and 32 bit fields. For D the precision
    // is 10, the digits in total and not those before the decimals.
    const struct {
        const char *field;
        TFieldType type;
        int precision;
    } cases[] = {{"N2", TFieldType::ftShortint, 2}, {"N4", TFieldType::ftSmallint, 4},
                 {"N8", TFieldType::ftInteger, 8},
                 // Wider whole numbers come as doubles from the Oracle driver.
                 {"N18", TFieldType::ftFloat, 18},
                 {"D", TFieldType::ftFloat, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(numbers.FieldByName(QLatin1String(c.field)).DataType(), c.type);
        // The precision is kept apart from the type because it is the tighter bound: N2 stops at
        // 99 although its type reaches 127.
        EXPECT_EQ(numbers.FieldByName(QLatin1String(c.field)).Precision, c.precision);
    }
}

// A refused value leaves the field as it was and names the field and what it takes.
TEST_F(FieldTest, WholeNumbersOutsideTypeOrPrecisionAreRefused)
{
    // 2^40 has 32 zero low bits, so cutting it to an int would give 0, which fits. It is refused
    // only if the range is checked before narrowing.
    const qint64 big = qint64(1) << 40;
    // The same limits are tried as text, integer and double, since each arrives in a different
    // variant type. For N2 the bound is 10^2 - 1 = 99, so 100 is the first value out. Text with an
    // exponent is fine if the result is whole: "1e3" gives 1000.
    const struct {
        const char *field;
        QVariant given;
        std::optional<qint64> stored; // nullopt: refused
        const char *range;            // the range the refusal names, if any
    } cases[] = {
        {"N2", QStringLiteral("99"), 99, nullptr},
        {"N2", -99, -99, nullptr},
        {"N2", QStringLiteral("100"), std::nullopt, "-99 to 99"},
        {"N2", -100, std::nullopt, "-99 to 99"},
        {"N2", 200.0, std::nullopt, "-99 to 99"},
        {"N4", 9999, 9999, nullptr},
        {"N4", QStringLiteral("10000"), std::nullopt, "-9999 to 9999"},
        {"N8", QStringLiteral("99999999"), 99999999, nullptr},
        {"N8", QStringLiteral("99999999999"), std::nullopt, "-99999999 to 99999999"},
        {"N8", 3e9, std::nullopt, "-99999999 to 99999999"},
        {"N8", big, std::nullopt, "-99999999 to 99999999"},
        {"N8", 1e300, std::nullopt, nullptr},
        {"N8", QStringLiteral("1e999"), std::nullopt, nullptr},
        {"N8", std::numeric_limits<double>::quiet_NaN(), std::nullopt, nullptr},
        {"N8", std::numeric_limits<double>::infinity(), std::nullopt, nullptr},
        {"N8", 2.5, std::nullopt, nullptr},
        {"N8", QStringLiteral("abc"), std::nullopt, nullptr},
        {"N8", QVariant(qulonglong(std::numeric_limits<qulonglong>::max())), std::nullopt, nullptr},
        {"N8", QStringLiteral("1e3"), 1000, nullptr},
        {"N8", true, 1, nullptr},
        // NUMBER(18) is a double field: whole numbers are exact up to 15 digits,
        // and 18 nines already read as 10^18, out of range.
        {"N18", QStringLiteral("999999999999999"), Q_INT64_C(999999999999999), nullptr},
        {"N18", QStringLiteral("-999999999999999"), Q_INT64_C(-999999999999999), nullptr},
        {"N18", QStringLiteral("999999999999999999"), std::nullopt, nullptr},
        {"N18", QStringLiteral("1000000000000000000"), std::nullopt, nullptr},
        {"N18", QStringLiteral("99999999999999999999"), std::nullopt, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " <- " << c.given.toString().toStdString());
        TField &f = numbers.FieldByName(QLatin1String(c.field));
        // Starts from 7, a value that no case stores, so neither an ignored assignment nor a
        // half-done refusal can pass unnoticed.
        ASSERT_TRUE(assign(c.field, 7).isEmpty());
        const QString refusal = assign(c.field, c.given);
        if (c.stored) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            EXPECT_EQ(f.AsInteger(), *c.stored);
            continue;
        }
        EXPECT_FALSE(refusal.isEmpty());
        // The name is looked for with its quotes, so a bare mention of it elsewhere in the message
        // does not count.
        EXPECT_TRUE(refusal.contains(QStringLiteral("'%1'").arg(QLatin1String(c.field)))) << refusal.toStdString();
        // Fractions, NaN, infinities and text that is no number have no range to quote, and the
        // cases that leave it null require only the field's name.
        if (c.range) {
            EXPECT_TRUE(refusal.contains(QLatin1String(c.range))) << refusal.toStdString();
        }
        // QVariant compares numbers across types, so the integer 7 also matches the double 7.0
        // held by N18.
        EXPECT_EQ(f.Value(), QVariant(7)) << "the field keeps what it had";
    }
}

// Without a known precision the field's width alone bounds it.
TEST(FieldRangeTest, EachIntegerWidthTakesExactlyItsRange)
{
    // Each width is tried at its last value and, save for the lower end of some, one step beyond.
    // The largest qint64, 2^63 - 1, has no exact double and rounds to 2^63, so a check against
    // that rounded limit would let 9223372036854775808.0 through. The lower end, -2^63, is exact
    // and is accepted as a double.
    const struct {
        TFieldType type;
        QVariant given;
        bool accepted;
    } cases[] = {
        {TFieldType::ftShortint, 127, true},
        {TFieldType::ftShortint, -128, true},
        {TFieldType::ftShortint, 128, false},
        {TFieldType::ftShortint, -129, false},
        {TFieldType::ftSmallint, 32767, true},
        {TFieldType::ftSmallint, 32768, false},
        {TFieldType::ftInteger, QStringLiteral("2147483647"), true},
        {TFieldType::ftInteger, QStringLiteral("-2147483648"), true},
        {TFieldType::ftInteger, QStringLiteral("2147483648"), false},
        {TFieldType::ftInteger, 3e9, false},
        {TFieldType::ftInteger, -3e9, false},
        {TFieldType::ftLargeint, QStringLiteral("9223372036854775807"), true},
        {TFieldType::ftLargeint, QStringLiteral("-9223372036854775808"), true},
        {TFieldType::ftLargeint, 9223372036854775808.0, false},
        {TFieldType::ftLargeint, -9223372036854775808.0, true},
        {TFieldType::ftLargeint, QStringLiteral("9223372036854775808"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " <- " << c.given.toString().toStdString());
        // Built on its own, with no precision set, so the type is the only limit left. Coerce
        // works on a const field because it returns the converted value and stores nothing.
        const TField f(nullptr, QStringLiteral("X"), c.type);
        if (c.accepted) {
            const QVariant v = f.Coerce(c.given);
            // Text is converted straight to an integer: through a double, "9223372036854775807"
            // would become 2^63, which no longer fits a qint64.
            EXPECT_EQ(v.toLongLong(), c.given.metaType().id() == QMetaType::QString
                                          ? c.given.toString().toLongLong()
                                          : qint64(c.given.toDouble()));
        } else {
            EXPECT_THROW(f.Coerce(c.given), EModuleError);
        }
    }
}

TEST_F(FieldTest, DecimalsBeyondTheirPrecisionAreRefused)
{
    // Must be set before the table is used: the dots and comma in "99.999.999,99" are read by it,
    // and the refusal writes its range with the same comma.
    LocaleScope brazil(LocaleScope::brazil());
    // Ten digits with two decimals leave eight in front, so 99999999.99 is the last value in and
    // 1e8 the first out. Extra decimals are no reason to refuse: 0.001 is taken.
    const struct {
        QVariant given;
        bool accepted;
    } cases[] = {
        {QStringLiteral("99.999.999,99"), true}, {99999999.99, true},  {-99999999.99, true}, {1e8, false},
        {QStringLiteral("100000000"), false},    {-1e8, false},       {0.001, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toString().toStdString());
        ASSERT_TRUE(assign("D", 7).isEmpty());
        const QString refusal = assign("D", c.given);
        EXPECT_EQ(refusal.isEmpty(), c.accepted) << refusal.toStdString();
        if (!c.accepted) {
            // The range is written with the decimal comma but without group dots, unlike the typed
            // text in the first case.
            EXPECT_TRUE(refusal.contains(QLatin1String("-99999999,99 to 99999999,99"))) << refusal.toStdString();
            // After a refusal the 7 set at the top of the loop must still be there.
            EXPECT_EQ(numbers.FieldByName("D").AsFloat(), 7.0);
        }
    }
}

// Typed decimals are read in the workstation's format only: a group
// separator out of place makes the text no number rather than another one.
TEST_F(FieldTest, TypedDecimalsFollowTheWorkstationFormat)
{
    // In pt_BR the dot groups thousands, so "1.500" is 1500, while "1.5" is refused instead of
    // being read as 15. The same "1,500" gives 1.5 in pt_BR and 1500 in C. Spaces around a number
    // are ignored, and "inf" and "nan" are not numbers here.
    const struct {
        const char *locale;
        const char *typed;
        std::optional<double> value;
    } cases[] = {
        {"pt_BR", "1,5", 1.5},
        {"pt_BR", "1.500", 1500},
        {"pt_BR", "1.500,25", 1500.25},
        {"pt_BR", " 2,5 ", 2.5},
        {"pt_BR", "-1.234.567,5", -1234567.5},
        {"pt_BR", "1e3", 1000},
        {"pt_BR", "1,500", 1.5},
        {"pt_BR", "1.5", std::nullopt},
        {"pt_BR", "1.50", std::nullopt},
        {"pt_BR", "1,5,0", std::nullopt},
        {"pt_BR", "12abc", std::nullopt},
        {"pt_BR", "inf", std::nullopt},
        {"pt_BR", "nan", std::nullopt},
        {"C", "1.5", 1.5},
        {"C", "1,500", 1500},
        {"C", "1,5", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " [" << c.typed << "]");
        // Set inside the loop, before both the assignment and readNumber, as the two must read the
        // text under the same locale.
        LocaleScope scope{QLocale(QLatin1String(c.locale))};
        ASSERT_TRUE(assign("F", 7).isEmpty());
        const QString refusal = assign("F", QString::fromLatin1(c.typed));
        if (c.value) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            // Exact comparison is fine here, since the accepted values, such as 1500.25, have an
            // exact binary form.
            EXPECT_EQ(numbers.FieldByName("F").AsFloat(), *c.value);
        } else {
            EXPECT_FALSE(refusal.isEmpty());
            EXPECT_EQ(numbers.FieldByName("F").AsFloat(), 7.0) << "the field keeps what it had";
        }
        // The free function must agree with the field in both directions: an empty optional for
        // refused text, and the same number otherwise.
        EXPECT_EQ(readNumber(QString::fromLatin1(c.typed)), c.value);
    }
}

// What a field shows reads back as the very same value.
TEST_F(FieldTest, DisplayTextReadsBackAsTheSameValue)
{
    // 0.1 + 0.2 needs 17 digits: cut to 15 it would show as 0,3 and read back as another double.
    // Small values such as 1e-7 are written out without an exponent, and the largest and smallest
    // positive doubles cover the ends of the range.
    const struct {
        double value;
        const char *brazil; // the text under the Brazilian locale, when it matters
    } cases[] = {
        {0.1 + 0.2, "0,30000000000000004"},
        {1e-7, "0,0000001"},
        {0.1, "0,1"},
        {1.0 / 3.0, nullptr},
        {-2.5, "-2,5"},
        {123456789.125, "123456789,125"},
        {1500, "1500"},
        {1e20, nullptr},
        {1e-300, nullptr},
        {std::numeric_limits<double>::max(), nullptr},
        {std::numeric_limits<double>::denorm_min(), nullptr},
    };
    for (const QLocale &locale : {LocaleScope::brazil(), QLocale::c()}) {
        LocaleScope scope(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << locale.name().toStdString() << " " << c.value);
            TField &f = numbers.FieldByName("F");
            f.SetAsFloat(c.value);
            const QString text = f.DisplayText();
            // The expected texts have a decimal comma, so they apply to the Brazilian pass only;
            // the C pass still checks the way back.
            if (c.brazil && locale.language() == QLocale::Portuguese) {
                EXPECT_EQ(text, QLatin1String(c.brazil));
            }
            // A group separator must not appear in the text. The second half spares a locale that
            // uses one sign for both roles, where it could be the decimal point.
            EXPECT_FALSE(text.contains(locale.groupSeparator()) && locale.groupSeparator() != locale.decimalPoint());
            f.SetAsString(text);
            // No tolerance is allowed: losing even the last bit would make an untouched field look
            // changed.
            EXPECT_EQ(f.AsFloat(), c.value) << text.toStdString();
        }
    }
}

TEST_F(FieldTest, AsIntegerOfAnyValueIsDefinedOrRefused)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The value 2^63 is the first
    // double above the qint64 range, where a plain cast would be undefined.
    const struct {
        double value;
        std::optional<qint64> integer;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {1e15, Q_INT64_C(1000000000000000)}, {1e30, std::nullopt},
                 {-1e30, std::nullopt}, {9223372036854775808.0, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        numbers.FieldByName("F").SetAsFloat(c.value);
        if (c.integer) {
            EXPECT_EQ(numbers.FieldByName("F").AsInteger(), *c.integer);
        } else {
            // The field takes the large double without complaint; the refusal comes only when it
            // is asked for an integer.
            EXPECT_THROW(numbers.FieldByName("F").AsInteger(), EModuleError);
        }
    }
}

// A text longer than its column is refused at post, not at apply: the row
// stays in edit with the operator's text and the database is untouched.
TEST_F(DataSetTest, TextLongerThanItsColumnIsRefusedAtPost)
{
    const QString thirty(30, QLatin1Char('x'));
    // This text has 30 characters but 31 bytes in UTF-8, so it passes only if the size is counted
    // in characters.
    const QString accented = QString(29, QLatin1Char('a')) + QChar(0xE7);
    const struct {
        const char *name;
        QString text;
        bool accepted;
    } cases[] = {{"30 with an accent", accented, true},
                 {"30 characters", thirty, true},
                 {"31 characters", thirty + QLatin1Char('y'), false},
                 {"45 characters", QString(45, QLatin1Char('z')), false}};
    cds.Open();
    // The order of the cases matters: the plain 30 characters are applied to the database before
    // the refused ones, which then check that this text is still stored.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cds.Edit();
        cds.FieldByName("NOME").SetAsString(c.text);
        if (c.accepted) {
            cds.Post();
            EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
            EXPECT_EQ(cds.FieldByName("NOME").AsString(), c.text);
            if (c.text == thirty) {
                EXPECT_EQ(cds.ApplyUpdates(0), 0);
                EXPECT_EQ(stored(1, "NOME").toString(), c.text);
            } else {
                // Drops the posted change, so it is not sent along with the next case and the
                // later check for no pending changes holds.
                cds.CancelUpdates();
            }
            continue;
        }
        // A try block is used because the message itself is examined. ADD_FAILURE reports a post
        // that went through without stopping the test.
        try {
            cds.Post();
            ADD_FAILURE() << "posted";
        } catch (const EModuleError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("'NOME'"))) << e.what();
            // The message must give both the length typed, 31 or 45, and the limit of 30, so the
            // operator knows how much to cut.
            EXPECT_TRUE(e.Message().contains(QString::number(c.text.size()))) << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String("30"))) << e.what();
        }
        // A refused Post must not leave edit mode, or the operator could not shorten the text and
        // try again.
        EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
        EXPECT_EQ(cds.FieldByName("NOME").AsString(), c.text);
        cds.Cancel();
        // After Cancel nothing is pending, which shows that the refused Post had not recorded a
        // change.
        EXPECT_EQ(cds.ChangeCount(), 0);
        EXPECT_EQ(stored(1, "NOME").toString(), thirty) << "the database keeps the last applied text";
    }
}

// Dates typed day/month/year in the short format's forms, written back with
// the workstation's separator.
TEST_F(DataSetTest, DateFieldsTakeTheFormsOperatorsTypeAndShowTheSeparator)
{
    // Day comes before month, so "5/3/2024" is 5 March, and the year 24 means 2024. The time is
    // shown only when it is not midnight, and then with seconds: "14:30" comes back as "14:30:00".
    // A date that does not exist, an hour of 25 or a separator other than the current one is
    // refused.
    const struct {
        QChar separator;
        const char *typed;
        QDateTime value; // invalid: refused
        const char *shown;
    } cases[] = {
        {QLatin1Char('/'), "5/3/2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
        {QLatin1Char('/'), "05/03/24", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
        {QLatin1Char('/'), "5/3/2024 14:30", QDateTime(QDate(2024, 3, 5), QTime(14, 30)), "05/03/2024 14:30:00"},
        {QLatin1Char('/'), "31/12/1999 23:59:58", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)),
         "31/12/1999 23:59:58"},
        {QLatin1Char('.'), "5.3.24", QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05.03.2024"},
        {QLatin1Char('/'), "30/02/2024", QDateTime(), nullptr},
        {QLatin1Char('/'), "5-3-2024", QDateTime(), nullptr},
        {QLatin1Char('.'), "5/3/2024", QDateTime(), nullptr},
        {QLatin1Char('/'), "5/3/2024 25:00", QDateTime(), nullptr},
    };
    cds.Open();
    // One edit serves the whole table, because setting a field never posts it.
    cds.Edit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The base locale stays the same and only the separator changes, so the outcome of
        // "5/3/2024" depends on that sign alone.
        LocaleScope scope(QLocale::c(), c.separator);
        TField &f = cds.FieldByName("DATA");
        // A date that no case expects, so a value left over from the previous case can't pass for
        // a fresh one.
        f.SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        if (!c.value.isValid()) {
            EXPECT_THROW(f.SetAsString(QLatin1String(c.typed)), EModuleError);
            // The refused text must leave the earlier date in place, not clear it.
            EXPECT_EQ(f.AsDateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
            continue;
        }
        f.SetAsString(QLatin1String(c.typed));
        EXPECT_EQ(f.AsDateTime(), c.value);
        EXPECT_EQ(f.DisplayText(), QLatin1String(c.shown));
        // Shown texts are fuller than typed ones, such as "05/03/2024 14:30:00" for "5/3/2024
        // 14:30", so they need their own check.
        f.SetAsString(f.DisplayText());
        EXPECT_EQ(f.AsDateTime(), c.value) << "the shown text reads back";
    }
    // Ends the edit without posting, so the dates tried above never become a change to apply.
    cds.Cancel();
}

} // namespace
