// The database helper routines and the workstation names.
#include "sessionfixture.h"

#include "data/errors.h"
#include "data/helpers.h"

namespace {

using testsupport::errorOf;

class HelpersTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        testsupport::SessionTest::SetUp();
        connect(QStringLiteral("1"));
    }
};

TEST_F(HelpersTest, SessionQuestions)
{
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("OPERADOR"));
    EXPECT_EQ(EmpresaAtual(), 1);
    Global_Library->SetEmpresa(7);
    EXPECT_EQ(EmpresaAtual(), 7);
}

TEST_F(HelpersTest, ServerTimeFollowsTheServerClock)
{
    const qint64 shift = -10LL * 365 * 86400;
    hostdb::setServerClockShift(*hostdb::Session::open(path), shift);
    const QDateTime server = DataHoraServidor();
    ASSERT_TRUE(server.isValid());
    // Ten years back, give or take a day: the value is the server's, not ours.
    EXPECT_LT(qAbs(QDateTime::currentDateTime().secsTo(server) - shift), 86400);
}

TEST_F(HelpersTest, NextSequenceValueAndItsError)
{
    const double first = ProximoValorSequencia(QStringLiteral("  VORPA_PEC.SQ_REGISTRO_ABATE "));
    EXPECT_EQ(ProximoValorSequencia(QStringLiteral("VORPA_PEC.SQ_REGISTRO_ABATE")), first + 1);
    const struct {
        const char *name;
        const char *message;
    } cases[] = {{" VORPA_PEC.SQ_NAO_HA ", "Sequence VORPA_PEC.SQ_NAO_HA não existe!"},
                 {"VORPA_PEC.SQ_REGISTRO_ABATE FROM DUAL --", "Sequence VORPA_PEC.SQ_REGISTRO_ABATE FROM DUAL -- não existe!"},
                 {"", "Sequence  não existe!"}};
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] { ProximoValorSequencia(QString::fromUtf8(c.name)); }), QString::fromUtf8(c.message));
}

TEST_F(HelpersTest, ConfigurationValueOrNullOnEmptyTable)
{
    const QVariant expected = owner(QStringLiteral("SELECT TIPO_SEQUENCIA_ABATE FROM VORPA.CONFIG_VORPA"));
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE")), expected);
    EXPECT_EQ(ValorConfiguracao(QStringLiteral("Versao_Rastreabilidade")).toString(),
              owner(QStringLiteral("SELECT VERSAO_RASTREABILIDADE FROM VORPA.CONFIG_VORPA")).toString());
    EXPECT_THROW(ValorConfiguracao(QStringLiteral("NAO_HA")), EDatabaseError);
    EXPECT_THROW(ValorConfiguracao(QStringLiteral("1 FROM DUAL UNION SELECT USER")), EModuleError);

    owner(QStringLiteral("DELETE FROM VORPA.CONFIG_VORPA"));
    const QVariant none = ValorConfiguracao(QStringLiteral("TIPO_SEQUENCIA_ABATE"));
    EXPECT_FALSE(none.isValid());
}

TEST_F(HelpersTest, BuscaValorStatementHasTheConditionLineOnlyWhenGiven)
{
    EXPECT_EQ(BuscaValorSQL(QStringLiteral("VORPA_VEN.LAYOUT_EXP"), QStringLiteral("SQL"), QStringLiteral("ID_LAYOUT_EXP"), QString()),
              QStringLiteral("SELECT SQL FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :1"));
    EXPECT_EQ(BuscaValorSQL(QStringLiteral("VORPA_VEN.LAYOUT_EXP"), QStringLiteral("SQL"), QStringLiteral("ID_LAYOUT_EXP"),
                            QStringLiteral("ATIVO = 1")),
              QStringLiteral("SELECT SQL FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :1\nAND (ATIVO = 1)"));
}

TEST_F(HelpersTest, BuscaValorFindsTextOrNull)
{
    owner(QStringLiteral("UPDATE VORPA_PEC.MOTIVO_DESCLASSIFICACAO SET ATIVO = 0 WHERE SIGLA = 'PH'"));
    const QString table = QStringLiteral("VORPA_PEC.MOTIVO_DESCLASSIFICACAO");
    const QString sigla = QStringLiteral("SIGLA");
    EXPECT_EQ(BuscaValor(table, sigla, sigla, QString(), QStringLiteral("PH")), QVariant(QStringLiteral("PH")));
    EXPECT_FALSE(BuscaValor(table, sigla, sigla, QStringLiteral("ATIVO = 1"), QStringLiteral("PH")).isValid());
    EXPECT_EQ(BuscaValor(table, sigla, sigla, QStringLiteral("ATIVO = 1"), QStringLiteral("CRO")), QVariant(QStringLiteral("CRO")));
    EXPECT_FALSE(BuscaValor(table, sigla, sigla, QString(), QStringLiteral("XX")).isValid());
    // A numeric column comes back as text.
    const QVariant n = BuscaValor(QStringLiteral("VORPA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                                  QStringLiteral("CODIGO_EMPRESA"), QString(), 1);
    EXPECT_EQ(n.typeId(), QMetaType::QString);
    EXPECT_EQ(n.toString(), QStringLiteral("1"));
}

TEST_F(HelpersTest, BuscaValorRefusesNamesThatAreNotPlainIdentifiers)
{
    const struct {
        const char *table, *column, *key;
    } cases[] = {{"VORPA_FIS.EMPRESA WHERE 1=1 --", "CODIGO_EMPRESA", "CODIGO_EMPRESA"},
                 {"VORPA_FIS.EMPRESA", "CODIGO_EMPRESA, USER", "CODIGO_EMPRESA"},
                 {"VORPA_FIS.EMPRESA", "CODIGO_EMPRESA", "1=1 OR CODIGO_EMPRESA"},
                 {"A.B.C", "X", "Y"},
                 {"", "X", "Y"},
                 {"VORPA_FIS.", "X", "Y"},
                 {"\"VORPA_FIS\".EMPRESA", "X", "Y"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_TRUE(errorOf([&] {
                        BuscaValor(QString::fromUtf8(c.table), QString::fromUtf8(c.column), QString::fromUtf8(c.key),
                                   QString(), 1);
                    }).contains(QStringLiteral("inválido")));
    }
}

TEST_F(HelpersTest, ClausulaInRowsByValueType)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(0, 0));
    InsereClausulaIn(1, QVariant::fromValue<short>(3));
    InsereClausulaIn(1, 4);
    InsereClausulaIn(1, 2.5);
    InsereClausulaIn(1, QVariant::fromValue<uchar>(9));
    InsereClausulaIn(2, when);
    InsereClausulaIn(2, QStringLiteral("AB"));
    InsereClausulaIn(2, QByteArray("A"));
    InsereClausulaIn(3, 5);
    EXPECT_EQ(owner(QStringLiteral("SELECT SUM(NUMERO) || '/' || COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1 "
                                   "AND DATA IS NULL AND CARACTER IS NULL")).toString(),
              QStringLiteral("18.5/4"));
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2 AND DATA = TO_DATE('05/03/2024', 'DD/MM/YYYY') AND NUMERO IS NULL")).toInt(), 1);
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2 AND CARACTER IN ('AB', 'A')")).toInt(), 2);

    LimpaClausulaIn(1);
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1")).toInt(), 0);
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN")).toInt(), 4);
}

TEST_F(HelpersTest, ClausulaInRefusesOtherTypesAndWritesNothing)
{
    const QVariant values[] = {QVariant(), QVariant(true), QVariant(qlonglong(5)), QVariant(quint32(5)),
                               QVariant(QStringList{QStringLiteral("a")})};
    for (const QVariant &v : values) {
        SCOPED_TRACE(v.typeName() ? v.typeName() : "null");
        EXPECT_EQ(errorOf([&] { InsereClausulaIn(1, v); }), QStringLiteral("Tipo de dado inválido!"));
    }
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.CLAUSULA_IN")).toInt(), 0);
}

struct EstacaoCase {
    const char *what;
    std::optional<QString> clientName;
    QString nomeEstacao;
    QString nomeEstacaoTrabalho;
};

class EstacaoTest : public ::testing::TestWithParam<EstacaoCase> {};

TEST_P(EstacaoTest, ClientNameOrComputerName)
{
    const EstacaoCase &c = GetParam();
    const WorkstationNames source{c.clientName, QStringLiteral("caixa-07")};
    EXPECT_EQ(NomeEstacao(source), c.nomeEstacao);
    EXPECT_EQ(NomeEstacaoTrabalho(source), c.nomeEstacaoTrabalho);
}

const QString kComputer = QStringLiteral("CAIXA-07");

INSTANTIATE_TEST_SUITE_P(
    Cases, EstacaoTest,
    ::testing::Values(
        EstacaoCase{"absent", std::nullopt, kComputer, kComputer},
        EstacaoCase{"empty", QString(), kComputer, kComputer},
        EstacaoCase{"console", QStringLiteral("Console"), kComputer, kComputer},
        EstacaoCase{"console_other_case_is_a_name", QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
        EstacaoCase{"ms_sans_serif", QStringLiteral("MS Sans Serif"), kComputer, kComputer},
        EstacaoCase{"three_letters", QStringLiteral("abc"), kComputer, kComputer},
        EstacaoCase{"three_letters_padded", QStringLiteral("  abc  "), kComputer, kComputer},
        EstacaoCase{"four_letters", QStringLiteral("abcd"), QStringLiteral("ABCD"), QStringLiteral("ABCD")},
        EstacaoCase{"mixed_case_six", QStringLiteral("Pc0Lab"), QStringLiteral("PC0LAB"), QStringLiteral("PC0LAB")},
        EstacaoCase{"padded_kept_untrimmed", QStringLiteral(" pc01 "), QStringLiteral(" PC01 "), QStringLiteral(" PC01 ")},
        EstacaoCase{"fifteen", QStringLiteral("estacao-abcdefg"), QStringLiteral("ESTACAO-ABCDEFG"), QStringLiteral("ESTACAO-ABCDEFG")},
        EstacaoCase{"sixteen_too_long_for_nomeestacao", QStringLiteral("estacao-abcdefgh"), kComputer, QStringLiteral("ESTACAO-ABCDEFGH")},
        EstacaoCase{"question_mark", QStringLiteral("pc??01"), QStringLiteral("PC??01"), kComputer},
        EstacaoCase{"y_diaeresis", QStringLiteral("pc\u00ff01"), QStringLiteral("pc\u00ff01").toUpper(), kComputer}),
    [](const ::testing::TestParamInfo<EstacaoCase> &info) { return std::string(info.param.what); });

TEST(EstacaoComputerNameTest, ComputerNameCutToFifteenInUpperCase)
{
    EXPECT_EQ(NomeEstacao({std::nullopt, QStringLiteral("servidor-de-balanca")}), QStringLiteral("SERVIDOR-DE-BAL"));
}

TEST(EstacaoSystemTest, ReadsClientNameFromTheEnvironment)
{
    qputenv("ClientName", "Term42");
    EXPECT_EQ(NomeEstacao(), QStringLiteral("TERM42"));
    qunsetenv("ClientName");
    EXPECT_EQ(NomeEstacaoTrabalho(), systemWorkstationNames().ComputerName.left(15).toUpper());
}

} // namespace
