// Date texts in the module's short date format.
#include "data/formatsettings.h"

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

} // namespace
