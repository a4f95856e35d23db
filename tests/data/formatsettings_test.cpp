// Date texts in the module's short date format; dates and numbers as the
// workstation writes them.
#include "data/formatsettings.h"

#include "localescope.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace {

TEST(FormatDateTest, PatternsAndSeparator)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DateSeparator = QLatin1Char('.');
    const QDate d(2024, 3, 5);
    const struct {
        const char *pattern;
        const char *text;
    } cases[] = {
        {"dd/mm/yyyy", "05.03.2024"}, {"d/m/yy", "5.3.24"}, {"yyyy-mm-dd", "2024-03-05"}, {"DD/MM/YYYY", "05.03.2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDate(QLatin1String(c.pattern), d).toStdString(), c.text) << c.pattern;
    FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(DateToStr(QDate(2024, 12, 31)).toStdString(), "31.12.2024");
    FormatSettings() = saved;
}

TEST(FormatDateTest, SeparatorComesFromANumericShortFormatOnly)
{
    const struct {
        const char *format;
        char separator;
    } cases[] = {
        {"dd/MM/yyyy", '/'}, {"dd.MM.yyyy", '.'}, {"yyyy-MM-dd", '-'}, {"d MMM yyyy", '/'}, {"", '/'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateSeparatorOf(QLatin1String(c.format)), QLatin1Char(c.separator)) << c.format;
}

// Two-digit years fall within fifty years of this year either way.
TEST(ReadDateTest, TwoDigitYearsByTheCenturyWindow)
{
    const struct {
        int twoDigit;
        int currentYear;
        int year;
    } cases[] = {{24, 2024, 2024}, {74, 2024, 1974}, {73, 2024, 2073}, {0, 2024, 2000}, {99, 2024, 1999},
                 {50, 2000, 1950}, {49, 2000, 2049}, {99, 2060, 2099}, {10, 2060, 2010}, {9, 2060, 2109}};
    for (const auto &c : cases)
        EXPECT_EQ(windowedYear(c.twoDigit, c.currentYear), c.year) << c.twoDigit << " in " << c.currentYear;
}

TEST(ReadDateTest, DayMonthYearFormsOfTheShortFormat)
{
    const struct {
        const char *text;
        char separator;
        QDate date; // invalid: refused
    } cases[] = {
        {"5/3/2024", '/', QDate(2024, 3, 5)},
        {"05/03/2024", '/', QDate(2024, 3, 5)},
        {"05/03/24", '/', QDate(2024, 3, 5)},
        {"5/3/24", '/', QDate(2024, 3, 5)},
        {" 5/3/24 ", '/', QDate(2024, 3, 5)},
        {"31/12/80", '/', QDate(1980, 12, 31)},
        {"29/2/2024", '/', QDate(2024, 2, 29)},
        {"5.3.24", '.', QDate(2024, 3, 5)},
        {"5-3-2024", '-', QDate(2024, 3, 5)},
        {"29/2/2023", '/', QDate()},
        {"32/1/2024", '/', QDate()},
        {"5/13/2024", '/', QDate()},
        {"0/3/2024", '/', QDate()},
        {"5/3", '/', QDate()},
        {"5/3/2024/1", '/', QDate()},
        {"5/3/124", '/', QDate()},
        {"5/3/02024", '/', QDate()},
        {"005/3/2024", '/', QDate()},
        {"5/3/2", '/', QDate()},
        {"5/+3/2024", '/', QDate()},
        {"5/ 3/2024", '/', QDate()},
        {"5/3/2024", '.', QDate()},
        {"5.3.2024", '/', QDate()},
        {"", '/', QDate()},
        {"//", '/', QDate()},
        {"a/b/c", '/', QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.text << "] " << c.separator);
        datatest::LocaleScope scope(QLocale::c(), QLatin1Char(c.separator));
        const std::optional<QDate> read = readDate(QLatin1String(c.text), 2024);
        EXPECT_EQ(read.has_value(), c.date.isValid());
        if (read && c.date.isValid()) {
            EXPECT_EQ(*read, c.date);
        }
    }
}

TEST(ReadDateTest, FieldOrderFollowsTheShortFormat)
{
    datatest::LocaleScope scope(QLocale::c());
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(readDate(QStringLiteral("2024/3/5"), 2024), QDate(2024, 3, 5));
    EXPECT_EQ(readDate(QStringLiteral("5/3/2024"), 2024), std::nullopt);
    FormatSettings().ShortDateFormat = QStringLiteral("m/d/yy");
    EXPECT_EQ(readDate(QStringLiteral("3/5/24"), 2024), QDate(2024, 3, 5));
}

TEST(ReadDateTest, DateWithTime)
{
    datatest::LocaleScope scope(QLocale::c());
    const struct {
        const char *text;
        QDateTime value; // invalid: refused
    } cases[] = {
        {"5/3/24", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"5/3/24 7:05", QDateTime(QDate(2024, 3, 5), QTime(7, 5))},
        {"05/03/2024 14:30:59", QDateTime(QDate(2024, 3, 5), QTime(14, 30, 59))},
        {"05/03/2024  14:30", QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {"05/03/2024 14", QDateTime()},
        {"05/03/2024 24:00", QDateTime()},
        {"05/03/2024 14:60", QDateTime()},
        {"05/03/2024 14:30:00:00", QDateTime()},
        {"05/03/2024 x", QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = readDateTime(QLatin1String(c.text), 2024);
        EXPECT_EQ(read.has_value(), c.value.isValid());
        if (read && c.value.isValid()) {
            EXPECT_EQ(*read, c.value);
        }
    }
}

// The shortest text that reads back as the same double, in the workstation's format.
TEST(NumberTextTest, ShortestTextThatReadsBack)
{
    const struct {
        double value;
        const char *brazil;
        const char *c;
    } cases[] = {
        {0.1 + 0.2, "0,30000000000000004", "0.30000000000000004"},
        {1e-7, "0,0000001", "0.0000001"},
        {1234567.5, "1234567,5", "1234567.5"},
        {-0.25, "-0,25", "-0.25"},
        {12, "12", "12"},
        {1e300, "1e+300", "1e+300"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.c);
        {
            datatest::LocaleScope scope(datatest::LocaleScope::brazil());
            EXPECT_EQ(numberText(c.value), QLatin1String(c.brazil));
            EXPECT_EQ(readNumber(numberText(c.value)), c.value);
        }
        datatest::LocaleScope scope(QLocale::c());
        EXPECT_EQ(numberText(c.value), QLatin1String(c.c));
        EXPECT_EQ(readNumber(numberText(c.value)), c.value);
    }
}

} // namespace
