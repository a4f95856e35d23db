// Parsing the connection text of DBSyncXE.
#include "data/connectiontext.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *what;
    QString text;
    const char *name;
    QString expected;
};

class ConnectionTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectionTextTest, ValueOfName)
{
    const Case &c = GetParam();
    EXPECT_EQ(TConnectionText(c.text).Value(QString::fromUtf8(c.name)).toStdString(), c.expected.toStdString());
}

const QString kFull = QStringLiteral("SERVER NAME=PROD\r\nUSER NAME=OPERADOR\r\nPASSWORD=Segredo#1\r\nDEFAULT COMPANY=12");

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTextTest,
    ::testing::Values(
        Case{"crlf_first", kFull, "SERVER NAME", QStringLiteral("PROD")},
        Case{"crlf_middle", kFull, "USER NAME", QStringLiteral("OPERADOR")},
        Case{"crlf_last_without_line_end", kFull, "DEFAULT COMPANY", QStringLiteral("12")},
        Case{"name_in_lower_case_in_text", QStringLiteral("server name=x.db\r\nuser name=u"), "SERVER NAME", QStringLiteral("x.db")},
        Case{"name_asked_in_mixed_case", kFull, "Password", QStringLiteral("Segredo#1")},
        Case{"blank_before_eq_is_part_of_name", QStringLiteral("SERVER NAME =x.db"), "SERVER NAME", QString()},
        Case{"blank_before_eq_found_with_blank", QStringLiteral("SERVER NAME =x.db"), "SERVER NAME ", QStringLiteral("x.db")},
        Case{"blank_after_eq_is_part_of_value", QStringLiteral("USER NAME= ana "), "USER NAME", QStringLiteral(" ana ")},
        Case{"first_duplicate_wins", QStringLiteral("USER NAME=primeiro\r\nUSER NAME=segundo"), "USER NAME", QStringLiteral("primeiro")},
        Case{"cr_only", QStringLiteral("A=1\rB=2\rC=3"), "B", QStringLiteral("2")},
        Case{"lf_only", QStringLiteral("A=1\nB=2\nC=3"), "C", QStringLiteral("3")},
        Case{"mixed_line_ends", QStringLiteral("A=1\n\rB=2\r\n\nC=3"), "B", QStringLiteral("2")},
        Case{"value_holding_eq", QStringLiteral("PASSWORD=a=b=c"), "PASSWORD", QStringLiteral("a=b=c")},
        Case{"empty_value", QStringLiteral("DEFAULT COMPANY=\r\nX=1"), "DEFAULT COMPANY", QString()},
        Case{"missing_name", kFull, "ROLE", QString()},
        Case{"line_without_eq_ignored", QStringLiteral("PASSWORD\r\nPASSWORD=p"), "PASSWORD", QStringLiteral("p")},
        Case{"empty_text", QString(), "SERVER NAME", QString()}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.what); });

TEST(ConnectionTextLinesTest, KeepsOrderAndSplitsAtFirstEq)
{
    const TConnectionText t(QStringLiteral("B=2\r\n\r\nA=x=y\rsem igual\nC="));
    ASSERT_EQ(t.Lines().size(), 3);
    EXPECT_EQ(t.Lines()[0], std::make_pair(QStringLiteral("B"), QStringLiteral("2")));
    EXPECT_EQ(t.Lines()[1], std::make_pair(QStringLiteral("A"), QStringLiteral("x=y")));
    EXPECT_EQ(t.Lines()[2], std::make_pair(QStringLiteral("C"), QString()));
}

} // namespace
