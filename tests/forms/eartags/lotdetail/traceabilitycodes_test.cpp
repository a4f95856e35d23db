// The traceability codes of a destination, without a screen.
#include "sessionfixture.h"

#include "forms/eartags/lotdetail/traceabilitycodes.h"

namespace {

using testsupport::SessionTest;

class TraceabilityCodesTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (!HasFatalFailure())
            connect(QStringLiteral("1"));
    }
};

TEST_F(TraceabilityCodesTest, ADestinationsIdentificationsReplaceThePlainCodes)
{
    // A destination naming only "NR" (and a sigla nobody uses) keeps the
    // other codes as they were.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) "
                         "VALUES (5, 'NR', 'NR-CONS')"));
    owner(QStringLiteral("INSERT INTO VORPA_PEC.IDENT_RASTREABILIDADE (ID_DESTINO_ABATE, SIGLA, IDENTIFICACAO) "
                         "VALUES (5, 'XX', 'OUTRA')"));
    const struct {
        const char *name;
        QVariant destino;
        TSiglaRastreabilidade before;
        const char *nr, *sb, *sbEx;
    } cases[] = {
        {"union europeia", 1.0, {}, "NR-UE", "SB-UE", "SBEX-UE"},
        {"china", 2, {}, "NR-CHINA", "SB-CHINA", "SBEX-CHINA"},
        {"none of its own: the plain codes", 4, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "NR", "SB",
         "SB-EX"},
        {"no destination: the plain codes", QVariant(), {}, "NR", "SB", "SB-EX"},
        {"only NR: the others stay", 5, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, "NR-CONS", "z", "y"},
        {"only NR on a new form: the others stay empty", 5, {}, "NR-CONS", "", ""},
    };
    TraceabilityCodes codes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSiglaRastreabilidade sigla = c.before;
        codes.Load(c.destino, sigla);
        EXPECT_EQ(sigla.NR, QString::fromUtf8(c.nr));
        EXPECT_EQ(sigla.SB, QString::fromUtf8(c.sb));
        EXPECT_EQ(sigla.SB_EX, QString::fromUtf8(c.sbEx));
    }
}

} // namespace
