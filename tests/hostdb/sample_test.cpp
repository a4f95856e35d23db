// The sample content of a new database and the day generator: the shape the
// screens and the label printing rely on, consistency of what a slaughter line
// would have written, and the generate command.
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <map>
#include <set>

using namespace hostdb;

namespace {

const QDate kDay(2026, 12, 15);

Binds named(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    Binds b;
    for (const auto &v : values)
        b.named.insert(QString::fromLatin1(v.first).toUpper(), v.second);
    return b;
}

std::vector<QVariantList> rowsOf(Session &s, const QString &sql, const Binds &b = {}) { return s.execute(sql, b).rows; }

qint64 countOf(Session &s, const QString &sql, const Binds &b = {})
{
    const auto r = rowsOf(s, sql, b);
    return r.empty() ? -1 : r[0][0].toLongLong();
}

// Statements of the screens, as the module sends them.
const char kQEmpresa[] = "SELECT *\n  FROM (\n        SELECT CODIGO_EMPRESA,\n"
                         "               TO_CHAR(CODIGO_EMPRESA,'09')||' - '||RAZAO_SOCIAL RAZAO_SOCIAL\n"
                         "          FROM VORPA_FIS.EMPRESA\n"
                         "         WHERE VORPA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1\n       )\nORDER BY RAZAO_SOCIAL";
const char kQVerificaPermissao[] = "SELECT VISUALIZA_RASTREABILIDADE\n      ,PERMITE_IMP_ETQ_MAN_BRINCO\n"
                                   "     , PERMITE_REORGANIZAR_SEQ_ABATE\n  FROM VORPA_RH.FUNCIONARIO\n WHERE USERNAME = :USUARIO";
const char kQVerificaAbate[] =
    "SELECT LO.ID_LOTE_ABATE\n  FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO I,\n       VORPA_PEC.LOTE_ABATE_CURRAL L,\n       VORPA_PEC.GTA G,\n"
    "       VORPA_PEC.LOTE_ABATE LO,\n       VORPA_PEC.ORDEM_COMPRA_GADO OC\n WHERE I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO\n"
    "   AND L.RASTREADO                = 1\n   AND I.ID_RECEBIMENTO_GADO      = G.ID_RECEBIMENTO_GADO\n"
    "   AND LO.ID_LOTE_ABATE           = L.ID_LOTE_ABATE\n   AND LO.ID_ORDEM_COMPRA_GADO    = OC.ID_ORDEM_COMPRA_GADO\n"
    "   AND OC.CODIGO_EMPRESA          = G.CODIGO_EMPRESA\n   AND OC.DATA_ABATE              = :DATA_ABATE\n"
    "   AND G.CODIGO_EMPRESA           = :EMPRESA\n   AND LO.DATA_ENCERRAMENTO IS NULL";
const char kQVerificaSequenciaOrganizada[] =
    "SELECT 1 POSSUI_REORGANIZACAO\n  FROM VORPA_PEC.REGISTRO_ABATE R\n      ,VORPA_PEC.LOTE_ABATE L\n"
    "      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H\n WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE\n"
    "   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n   AND L.DATA                      = :DATA_ABATE\n"
    "   AND H.REORGANIZAR_SEQUENCIA     = 1\n   AND R.CODIGO_EMPRESA            = :EMPRESA";
const char kQGta[] =
    "SELECT /*PRG# 7570*/\n       SUM(FAIXA1_M) FAIXA1_M,\n       SUM(FAIXA1_F) FAIXA1_F,\n       SUM(FAIXA2_M) FAIXA2_M,\n"
    "       SUM(FAIXA2_F) FAIXA2_F,\n       SUM(FAIXA3_M) FAIXA3_M,\n       SUM(FAIXA3_F) FAIXA3_F,\n       SUM(FAIXA4_M) FAIXA4_M,\n"
    "       SUM(FAIXA4_F) FAIXA4_F,\n       SUM(FAIXA5_M) FAIXA5_M,\n       SUM(FAIXA5_F) FAIXA5_F,\n\n"
    "       SUM(FAIXA1_M + FAIXA2_M + FAIXA3_M + FAIXA4_M + FAIXA5_M) QTD_MACHO,\n"
    "       SUM(FAIXA1_F + FAIXA2_F + FAIXA3_F + FAIXA4_F + FAIXA5_F) QTD_FEMEA\n FROM(\n      SELECT DISTINCT GT.*\n"
    "        FROM VORPA_PEC.LOTE_ABATE LA,\n             VORPA_PEC.LOTE_ABATE_CURRAL LC,\n             VORPA_PEC.ITEM_RECEBIMENTO_GADO IR,\n"
    "             VORPA_PEC.RECEBIMENTO_GADO RG,\n             VORPA_PEC.GTA GT\n       WHERE LA.ID_LOTE_ABATE            = LC.ID_LOTE_ABATE\n"
    "         AND LC.ID_ITEM_RECEBIMENTO_GADO = IR.ID_ITEM_RECEBIMENTO_GADO\n         AND IR.ID_RECEBIMENTO_GADO      = RG.ID_RECEBIMENTO_GADO\n"
    "         AND GT.ID_RECEBIMENTO_GADO      = RG.ID_RECEBIMENTO_GADO\n         AND LC.ID_LOTE_ABATE            = :ID_LOTE_ABATE\n     )";
const char kQParametros[] =
    "SELECT/*PRG# 7570*/\n       P.LAYOUT_ETIQUETA_CLASSIFICACAO,\n       case when nvl(P.QUANTIDADE_ETIQUETAS,0) = 0 then 1\n"
    "         else P.QUANTIDADE_ETIQUETAS end QUANTIDADE_ETIQUETAS,\n       P.UTILIZA_CLASSIFICACAO_CANALETA,\n       L.ATIVO LAYOUT_ATIVO,\n"
    "       P.UTILIZA_APONTAMENTO_OCORRENCIA ,\n       P.REBAIXAMENTO_PROCEDENCIA ,\n       P.UTILIZA_DESCLASSIFICACAO_BANDA,\n"
    "       L.NOVO_LAYOUT\n  FROM VORPA_PEC.PARAMETROS P,\n       VORPA_VEN.LAYOUT_EXP L\n"
    " WHERE P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP\n   AND P.CODIGO_EMPRESA = :EMPRESA";
const char kQValidaIdade[] =
    "  select 1    idade\n   from vorpa_pec.especie_gado e\n       ,vorpa_pec.genero g\n       ,vorpa_pec.genero_idade gi\n"
    "  where gi.id_genero   = g.id_genero\n    and gi.id_idade    = :id_idade\n    and e.id_genero    = g.id_genero\n"
    "    and e.id_especie_gado  = :id_especie\n   union all\n   select 1 idade\n   from vorpa_pec.especie_gado e\n"
    "        ,vorpa_pec.genero g\n  where e.id_genero    = g.id_genero\n    and e.id_especie_gado = :id_especie\n"
    "    and not exists  (select 1\n                        from vorpa_pec.genero_idade gi\n"
    "                       where gi.id_genero   =  g.id_genero     )";
const char kQCampos[] = "SELECT /*PRG# 7570*/ R.ORDEM ORDEM_REGISTRO\n, L.ID_LAYOUT_EXP_CAMPO\n, L.ID_LAYOUT_EXP_REGISTRO\n, L.ORDEM\n"
                        ", L.TIPO\n, L.FORMATO\n, L.TAMANHO\n, L.CONTEUDO\n, L.NOME\nFROM VORPA_VEN.LAYOUT_EXP_CAMPO L,\n"
                        "VORPA_VEN.LAYOUT_EXP_REGISTRO R\nWHERE L.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO\n"
                        "AND R.ID_LAYOUT_EXP          = :ID_LAYOUT_EXP\nORDER BY R.ORDEM, L.ORDEM";

// ------------------------------------------------------------ consistency checks of any slaughter data

// Statements that list what should not exist; each must return no row.
struct Violation {
    const char *what;
    const char *sql;
};

const Violation kViolations[] = {
    {"registration whose lot is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE)"},
    {"registration whose D.I.A. is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_DIA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.DIA D WHERE D.ID_DIA = R.ID_DIA)"},
    {"registration whose age class is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.IDADE I WHERE I.ID_IDADE = R.ID_IDADE)"},
    {"registration whose breed is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.RACA X WHERE X.ID_RACA = R.ID_RACA)"},
    {"registration whose species is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.ESPECIE_GADO E WHERE E.ID_ESPECIE_GADO = R.ID_ESPECIE)"},
    {"registration whose band A destination is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.TIPIFICACAO_GADO T WHERE T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO)"},
    {"registration whose band B destination is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_TIPIFICACAO_B IS NOT NULL "
     "AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.TIPIFICACAO_GADO T WHERE T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO_B)"},
    {"registration whose weighing is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_CARCACA_PESAGEM IS NOT NULL "
     "AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.CARCACA_PESAGEM C WHERE C.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM)"},
    {"registration whose motive is missing",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.MOTIVO_DESCLASSIFICACAO IS NOT NULL "
     "AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M WHERE M.SIGLA = R.MOTIVO_DESCLASSIFICACAO)"},
    {"registration without its final classification or final destination",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.DESTINO_ABATE D WHERE "
     "D.ID_DESTINO_ABATE = R.PROCEDENCIA_CLASSFINAL) OR NOT EXISTS (SELECT 1 FROM VORPA_PEC.DESTINO_ABATE D WHERE D.ID_DESTINO_ABATE = R.PROCEDENCIA_FINAL)"},
    {"registration of another company than its purchase order",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L, VORPA_PEC.ORDEM_COMPRA_GADO OC "
     "WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO "
     "AND (OC.CODIGO_EMPRESA <> R.CODIGO_EMPRESA OR L.DATA <> R.DATA_ABATE OR OC.DATA_ABATE <> L.DATA)"},
    {"registration whose D.I.A. did not come with its lot",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_DIA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.DIA D, "
     "VORPA_PEC.GTA G, VORPA_PEC.ITEM_RECEBIMENTO_GADO I, VORPA_PEC.LOTE_ABATE_CURRAL C WHERE D.ID_DIA = R.ID_DIA AND G.ID_GTA = D.ID_GTA "
     "AND I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO AND C.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO AND C.ID_LOTE_ABATE = R.ID_LOTE_ABATE)"},
    {"D.I.A. used twice by one lot, date and company",
     "SELECT ID_LOTE_ABATE, ID_DIA FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_DIA IS NOT NULL GROUP BY ID_LOTE_ABATE, DATA_ABATE, CODIGO_EMPRESA, ID_DIA HAVING COUNT(*) > 1"},
    {"D.I.A. used twice on one date",
     "SELECT DATA_ABATE, ID_DIA FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_DIA IS NOT NULL GROUP BY DATA_ABATE, ID_DIA HAVING COUNT(*) > 1"},
    {"ear tag used twice on one date",
     "SELECT R.DATA_ABATE, R.NUMERO_BRINCO FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.NUMERO_BRINCO NOT IN ('NR', 'SB', 'SB-EX') "
     "AND R.NUMERO_BRINCO NOT IN (SELECT V.IDENTIFICACAO_SIGLA FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V) "
     "GROUP BY R.DATA_ABATE, R.NUMERO_BRINCO HAVING COUNT(*) > 1"},
    {"D.I.A. number that is not 15 characters", "SELECT ID_DIA FROM VORPA_PEC.DIA WHERE LENGTH(NUMERO_DIA) <> 15"},
    {"sequence used twice by a company on a date",
     "SELECT DATA_ABATE, CODIGO_EMPRESA, SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE GROUP BY DATA_ABATE, CODIGO_EMPRESA, SEQUENCIA_ABATE HAVING COUNT(*) > 1"},
    {"sequences of a company and date that are not 1..n",
     "SELECT DATA_ABATE, CODIGO_EMPRESA FROM VORPA_PEC.REGISTRO_ABATE GROUP BY DATA_ABATE, CODIGO_EMPRESA "
     "HAVING MIN(SEQUENCIA_ABATE) <> 1 OR MAX(SEQUENCIA_ABATE) <> COUNT(*)"},
    {"badge whose first four characters are shared on a date",
     "SELECT DATA_ABATE, CODIGO_EMPRESA, SUBSTR(CRACHA, 1, 4) FROM VORPA_PEC.REGISTRO_ABATE GROUP BY DATA_ABATE, CODIGO_EMPRESA, SUBSTR(CRACHA, 1, 4) HAVING COUNT(*) > 1"},
    {"badge whose number after the slash is not the sequence",
     "SELECT ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE SUBSTR(CRACHA, INSTR(CRACHA, '/') + 1) <> TO_CHAR(SEQUENCIA_ABATE)"},
    {"lot of more than 500 animals", "SELECT ID_LOTE_ABATE FROM VORPA_PEC.REGISTRO_ABATE GROUP BY ID_LOTE_ABATE HAVING COUNT(*) > 500"},
    {"anomaly of a missing registration or motive",
     "SELECT H.ID_HISTORICO_ANOMALIA FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R WHERE "
     "R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE) OR NOT EXISTS (SELECT 1 FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M WHERE M.SIGLA = H.MOTIVO_DESCLASSIFICACAO)"},
    {"anomaly at an unknown control point",
     "SELECT H.ID_HISTORICO_ANOMALIA FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE H.PONTO_CONTROLE IS NOT NULL "
     "AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.V_DESCRICAO_PONTO_CONTROLE P WHERE P.PONTO_CONTROLE = H.PONTO_CONTROLE)"},
    {"whole-carcass control point with a half band",
     "SELECT ID_HISTORICO_ANOMALIA FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE IN ('CUR', 'CAL', 'CRO') AND BANDA <> 'AB'"},
    {"half band in a company that classifies whole carcasses",
     "SELECT H.ID_HISTORICO_ANOMALIA FROM VORPA_PEC.HISTORICO_ANOMALIA H, VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.PARAMETROS P "
     "WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE AND P.CODIGO_EMPRESA = R.CODIGO_EMPRESA AND P.UTILIZA_DESCLASSIFICACAO_BANDA = 0 AND H.BANDA <> 'AB'"},
    {"carcass not conforming without a disqualifying anomaly",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.RESULTADO_CLASSIFICACAO = 'NE' AND NOT EXISTS (SELECT 1 FROM "
     "VORPA_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.RESULTADO_CLASSIFICACAO = 'NE')"},
    {"disqualifying anomaly on a carcass shown as conforming",
     "SELECT H.ID_HISTORICO_ANOMALIA FROM VORPA_PEC.HISTORICO_ANOMALIA H, VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE "
     "AND H.RESULTADO_CLASSIFICACAO = 'NE' AND NVL(R.RESULTADO_CLASSIFICACAO, 'X') <> 'NE'"},
    {"carcass motive that is none of its anomalies",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.MOTIVO_DESCLASSIFICACAO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
     "VORPA_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.MOTIVO_DESCLASSIFICACAO = R.MOTIVO_DESCLASSIFICACAO)"},
    {"condemned carcass without the typification's motive",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.TIPIFICACAO_GADO T WHERE T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO "
     "AND T.CONDENACAO = 1 AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
     "AND H.MOTIVO_DESCLASSIFICACAO = T.MOTIVO_DESCLASSIFICACAO)"},
    {"ear tag that is neither the D.I.A. number, its short number with an ear-tag anomaly, nor a traceability code",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D WHERE D.ID_DIA = R.ID_DIA AND R.NUMERO_BRINCO <> D.NUMERO_DIA "
     "AND NOT (R.NUMERO_BRINCO = SUBSTR(D.NUMERO_DIA, 10, 6) AND EXISTS (SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE "
     "H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.MOTIVO_DESCLASSIFICACAO = 'B#D.I.A.')) "
     "AND R.NUMERO_BRINCO <> NVL((SELECT V.IDENTIFICACAO_SIGLA FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V, VORPA_PEC.LOTE_ABATE L "
     "WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND V.ID_DESTINO_PROCEDENCIA = L.ID_DESTINO_ABATE AND V.SIGLA = 'SB-EX'), 'SB-EX')"},
    {"registration without D.I.A. whose ear tag is not a traceability code",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.LOTE_ABATE L WHERE L.ID_LOTE_ABATE = R.ID_LOTE_ABATE "
     "AND R.ID_DIA IS NULL AND R.NUMERO_BRINCO NOT IN ('NR', 'SB') AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V "
     "WHERE V.ID_DESTINO_PROCEDENCIA = L.ID_DESTINO_ABATE AND V.SIGLA IN ('NR', 'SB') AND V.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO)"},
    {"animal older than its chronology destination allows without a chronology anomaly",
     "SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D, VORPA_PEC.LOTE_ABATE L, VORPA_PEC.DESTINO_ABATE DA "
     "WHERE D.ID_DIA = R.ID_DIA AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE AND DA.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE AND DA.UTILIZA_CRONOLOGIA = 1 "
     "AND D.IDADE_MESES > DA.IDADE_MAXIMA_MESES AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE "
     "H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.MOTIVO_DESCLASSIFICACAO = 'CRO')"},
    {"D.I.A. flagged without a D.I.A.-level anomaly",
     "SELECT D.ID_DIA FROM VORPA_PEC.DIA D WHERE D.DESCLASSIFICADO = 1 AND NOT EXISTS (SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA H "
     "WHERE H.ID_DIA = D.ID_DIA AND H.MOTIVO_DESCLASSIFICACAO = D.MOTIVO_DESCLASSIFICACAO)"},
    {"quality occurrence of a missing registration or code",
     "SELECT O.ID_REGISTRO_ABATE_OCORRENCIA FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA O WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R "
     "WHERE R.ID_REGISTRO_ABATE = O.ID_REGISTRO_ABATE) OR NOT EXISTS (SELECT 1 FROM VORPA_PEC.OCORRENCIA_QUALIDADE Q WHERE "
     "Q.ID_OCORRENCIA_QUALIDADE = O.ID_OCORRENCIA_QUALIDADE)"},
    {"sequence history of a missing registration",
     "SELECT H.ID_REGISTRO_ABATE FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R "
     "WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE)"},
    {"lot, purchase order, rancher or property that is missing",
     "SELECT L.ID_LOTE_ABATE FROM VORPA_PEC.LOTE_ABATE L WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.ORDEM_COMPRA_GADO OC, VORPA_VEN.ENTIDADE E, "
     "VORPA_PEC.PROPRIEDADE_RURAL P WHERE OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO AND E.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO "
     "AND P.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL) OR NOT EXISTS (SELECT 1 FROM VORPA_PEC.DESTINO_ABATE D WHERE D.ID_DESTINO_ABATE = L.ID_DESTINO_ABATE)"},
    {"GTA or D.I.A. without its receipt or GTA",
     "SELECT G.ID_GTA FROM VORPA_PEC.GTA G WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.RECEBIMENTO_GADO R WHERE R.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO) "
     "UNION ALL SELECT D.ID_DIA FROM VORPA_PEC.DIA D WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.GTA G WHERE G.ID_GTA = D.ID_GTA)"},
};

// A destination column of a control point is set where an anomaly at that
// point disqualified the half, and names a destination.
struct PointColumn {
    const char *column, *point, *bands;
};
const PointColumn kPointColumns[] = {
    {"PROCEDENCIA_CURRAL", "CUR", "'AB'"},     {"PROCEDENCIA_CALHA", "CAL", "'AB'"},   {"PROCEDENCIA_CRONOLOGIA", "CRO", "'AB'"},
    {"PROCEDENCIA_DIF", "DIF", "'A', 'AB'"},   {"PROCEDENCIA_DIF_B", "DIF", "'B', 'AB'"}, {"PROCEDENCIA_PH", "PH", "'A', 'AB'"},
    {"PROCEDENCIA_PH_B", "PH", "'B', 'AB'"},   {"PROCEDENCIA_CAMARA", "CAM", "'A', 'AB'"}, {"PROCEDENCIA_CAMARA_B", "CAM", "'B', 'AB'"},
};

void expectNoViolation(Session &s)
{
    for (const Violation &v : kViolations) {
        SCOPED_TRACE(v.what);
        const auto r = rowsOf(s, QString::fromUtf8(v.sql));
        EXPECT_TRUE(r.empty()) << r.size() << " rows, first: " << r[0][0];
    }
    const QString disqualified = QStringLiteral("EXISTS (SELECT 1 FROM VORPA_PEC.HISTORICO_ANOMALIA H WHERE H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
                                                "AND H.PONTO_CONTROLE = '%1' AND H.RESULTADO_CLASSIFICACAO = 'NE' AND H.BANDA IN (%2))");
    for (const PointColumn &c : kPointColumns) {
        SCOPED_TRACE(c.column);
        const QString column = QLatin1String(c.column);
        const QString there = disqualified.arg(QLatin1String(c.point), QLatin1String(c.bands));
        EXPECT_TRUE(rowsOf(s, QStringLiteral("SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.%1 IS NOT NULL AND NOT EXISTS "
                                             "(SELECT 1 FROM VORPA_PEC.DESTINO_ABATE D WHERE D.ID_DESTINO_ABATE = R.%1)")
                                  .arg(column))
                        .empty());
        EXPECT_TRUE(rowsOf(s, QStringLiteral("SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.%1 IS NOT NULL AND NOT %2").arg(column, there))
                        .empty())
            << "downgraded without a disqualifying anomaly";
        if (!column.endsWith(QLatin1String("_B"))) {
            EXPECT_TRUE(rowsOf(s, QStringLiteral("SELECT R.ID_REGISTRO_ABATE FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.%1 IS NULL AND %2").arg(column, there))
                            .empty())
                << "disqualifying anomaly without the downgrade";
        }
    }
}

// The GTAs of every lot declare, per sex, the animals that came with them:
// the D.I.A.s of a tracked lot, the registrations of an untracked one (whose
// slaughter is finished).
void expectGtaCountsMatchTheAnimals(Session &s)
{
    const auto lots = rowsOf(s, QStringLiteral(
                                    "SELECT L.ID_LOTE_ABATE, MAX(C.RASTREADO), (SELECT SUM(IR.QUANTIDADE) FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO IR, "
                                    "VORPA_PEC.LOTE_ABATE_CURRAL LO WHERE IR.ID_ITEM_RECEBIMENTO_GADO = LO.ID_ITEM_RECEBIMENTO_GADO AND LO.ID_LOTE_ABATE = L.ID_LOTE_ABATE) "
                                    "FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.LOTE_ABATE_CURRAL C WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE "
                                    "AND L.DATA_ENCERRAMENTO IS NOT NULL GROUP BY L.ID_LOTE_ABATE"));
    ASSERT_FALSE(lots.empty());
    const QString diasBySex = QStringLiteral(
        "SELECT SUM(DECODE(D.SEXO, 'M', 1, 0)), SUM(DECODE(D.SEXO, 'F', 1, 0)) FROM VORPA_PEC.DIA D WHERE D.ID_GTA IN (SELECT G.ID_GTA FROM "
        "VORPA_PEC.GTA G, VORPA_PEC.ITEM_RECEBIMENTO_GADO I, VORPA_PEC.LOTE_ABATE_CURRAL C WHERE I.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO "
        "AND C.ID_ITEM_RECEBIMENTO_GADO = I.ID_ITEM_RECEBIMENTO_GADO AND C.ID_LOTE_ABATE = :LOTE)");
    const QString regsBySex = QStringLiteral(
        "SELECT SUM(DECODE(R.SEXO, 'M', 1, 0)), SUM(DECODE(R.SEXO, 'F', 1, 0)) FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = :LOTE");
    for (const QVariantList &lot : lots) {
        SCOPED_TRACE(QStringLiteral("lot %1").arg(lot[0].toString()).toStdString());
        const Binds b = named({{"ID_LOTE_ABATE", lot[0]}, {"LOTE", lot[0]}});
        const auto gta = s.execute(QString::fromLatin1(kQGta), b);
        ASSERT_EQ(gta.rows.size(), 1u);
        const auto animals = rowsOf(s, lot[1].toInt() == 1 ? diasBySex : regsBySex, b);
        ASSERT_EQ(animals.size(), 1u);
        EXPECT_EQ(gta.rows[0][10].toLongLong(), animals[0][0].toLongLong()) << "males";
        EXPECT_EQ(gta.rows[0][11].toLongLong(), animals[0][1].toLongLong()) << "females";
        EXPECT_EQ(gta.rows[0][10].toLongLong() + gta.rows[0][11].toLongLong(), lot[2].toLongLong()) << "received";
    }
}

// ------------------------------------------------------------ the sample database

class SampleContent : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        path = dir->filePath(QStringLiteral("sample.db"));
        InitOptions o;
        o.date = kDay;
        summary = createDatabase(path, o);
        owner = Session::open(path).release();
    }
    static void TearDownTestSuite()
    {
        delete owner;
        owner = nullptr;
        delete dir;
        dir = nullptr;
    }
    static std::vector<QVariantList> rows(const QString &sql, const Binds &b = {}) { return rowsOf(*owner, sql, b); }
    static qint64 count(const QString &sql, const Binds &b = {}) { return countOf(*owner, sql, b); }

    static QTemporaryDir *dir;
    static QString path;
    static QStringList summary;
    static Session *owner;
};

QTemporaryDir *SampleContent::dir = nullptr;
QString SampleContent::path;
QStringList SampleContent::summary;
Session *SampleContent::owner = nullptr;

TEST_F(SampleContent, HasTheDaysAndCompaniesPromised)
{
    const QDate next = kDay.addDays(1);
    const QString lots = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.ORDEM_COMPRA_GADO OC WHERE OC.ID_ORDEM_COMPRA_GADO = "
                                        "L.ID_ORDEM_COMPRA_GADO AND OC.CODIGO_EMPRESA = :C AND L.DATA = :D");
    const QString closed = lots + QStringLiteral(" AND L.DATA_ENCERRAMENTO IS NOT NULL AND L.USUARIO_ENCERRAMENTO IS NOT NULL");
    const QString regs = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = :C AND DATA_ABATE = :D");
    struct Case {
        const char *what;
        QString sql;
        int company;
        QDate date;
        qint64 expected;
    } cases[] = {
        {"lots of company 1", lots, 1, kDay, 8},
        {"closed lots of company 1", closed, 1, kDay, 8},
        {"registrations of company 1", regs, 1, kDay, 230},
        {"lots of company 2", lots, 2, kDay, 2},
        {"closed lots of company 2", closed, 2, kDay, 2},
        {"registrations of company 2", regs, 2, kDay, 22},
        {"lots of the day in progress", lots, 1, next, 2},
        {"closed lots of the day in progress", closed, 1, next, 0},
        {"registrations of the day in progress", regs, 1, next, 12},
        {"lots of company 2 the next day", lots, 2, next, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(count(c.sql, named({{"C", c.company}, {"D", c.date}})), c.expected);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VORPA_FIS.EMPRESA")), 2);

    // The browser's checks: the finished day has nothing left to slaughter,
    // the next one has; only company 1 reorganized its day.
    struct Check {
        const char *what;
        const char *sql;
        int company;
        QDate date;
        bool anyRow;
    } checks[] = {
        {"unfinished slaughter, company 1", kQVerificaAbate, 1, kDay, false},
        {"unfinished slaughter, company 2", kQVerificaAbate, 2, kDay, false},
        {"unfinished slaughter, next day", kQVerificaAbate, 1, next, true},
        {"reorganized day, company 1", kQVerificaSequenciaOrganizada, 1, kDay, true},
        {"reorganized day, company 2", kQVerificaSequenciaOrganizada, 2, kDay, false},
    };
    for (const Check &c : checks) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!rows(QString::fromLatin1(c.sql), named({{"DATA_ABATE", c.date}, {"EMPRESA", double(c.company)}})).empty(), c.anyRow);
    }
}

TEST_F(SampleContent, HasEveryKindOfRowTheScreensShow)
{
    struct Case {
        const char *what;
        const char *sql;
    } cases[] = {
        {"plain NR ear tag", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE NUMERO_BRINCO = 'NR'"},
        {"plain SB ear tag", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE NUMERO_BRINCO = 'SB'"},
        {"plain SB-EX ear tag", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE NUMERO_BRINCO = 'SB-EX'"},
        {"destination's SB identification", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V "
                                            "WHERE V.SIGLA = 'SB' AND V.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO"},
        {"destination's SB-EX identification", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V "
                                               "WHERE V.SIGLA = 'SB-EX' AND V.IDENTIFICACAO_SIGLA = R.NUMERO_BRINCO"},
        {"ear tag typed as its short number", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.DIA D WHERE D.ID_DIA = R.ID_DIA "
                                              "AND R.NUMERO_BRINCO = SUBSTR(D.NUMERO_DIA, 10, 6)"},
        {"free D.I.A. of a lot", "SELECT COUNT(*) FROM VORPA_PEC.DIA D WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_DIA = D.ID_DIA)"},
        {"D.I.A. with the birth date only", "SELECT COUNT(*) FROM VORPA_PEC.DIA WHERE IDADE_MESES IS NULL AND DATA_NASCIMENTO IS NOT NULL"},
        {"carcass not conforming", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE RESULTADO_CLASSIFICACAO = 'NE' AND MOTIVO_DESCLASSIFICACAO IS NOT NULL"},
        {"condemned half", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.TIPIFICACAO_GADO T WHERE T.ID_TIPIFICACAO_GADO = R.ID_TIPIFICACAO_B AND T.CONDENACAO = 1"},
        {"label printed", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE IMPRIMIU = 1 AND PROCEDENCIA_IMPRESSAO IS NOT NULL"},
        {"label never printed", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE IMPRIMIU IS NULL"},
        {"second copy", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE SEGUNDA_VIA = 1 AND USUARIO_SEGUNDA_VIA IS NOT NULL AND DATA_IMP_SEGUNDA_VIA IS NOT NULL"},
        {"weighed carcass", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM IS NOT NULL"},
        {"carcass without weighing", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM IS NULL"},
        {"pH of both halves", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE PH_A IS NOT NULL AND PH_B IS NOT NULL"},
        {"buffalo", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.ESPECIE_GADO E WHERE E.ID_ESPECIE_GADO = R.ID_ESPECIE AND E.DESCRICAO = 'BUBALINO'"},
        {"anomaly at CUR", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'CUR'"},
        {"anomaly at CAL", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'CAL'"},
        {"anomaly at CRO", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'CRO'"},
        {"anomaly at DIF", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'DIF'"},
        {"anomaly at FIN", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'FIN'"},
        {"anomaly at PH", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'PH'"},
        {"anomaly at CAM", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE PONTO_CONTROLE = 'CAM'"},
        {"anomaly of band A", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE BANDA = 'A'"},
        {"anomaly of band B", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE BANDA = 'B'"},
        {"anomaly written by hand", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MANUAL = 1"},
        {"anomaly that does not disqualify", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE RESULTADO_CLASSIFICACAO = 'EX'"},
        {"anomaly on an NR carcass", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE RESULTADO_CLASSIFICACAO = 'NR'"},
        {"ear-tag anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'B#D.I.A.'"},
        {"sex anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'S#D.I.A.'"},
        {"age anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'I#D.I.A.'"},
        {"breed anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'R#D.I.A.'"},
        {"pH anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'PH'"},
        {"chronology anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE MOTIVO_DESCLASSIFICACAO = 'CRO'"},
        {"D.I.A.-level anomaly", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA H, VORPA_PEC.DIA D WHERE D.ID_DIA = H.ID_DIA AND D.DESCLASSIFICADO = 1"},
        {"GTA anomaly mirrored on the lot's carcasses",
         "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA_GTA HG, VORPA_PEC.DIA D, VORPA_PEC.REGISTRO_ABATE R, VORPA_PEC.HISTORICO_ANOMALIA H "
         "WHERE D.ID_GTA = HG.ID_GTA AND R.ID_DIA = D.ID_DIA AND H.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE AND H.MOTIVO_DESCLASSIFICACAO = HG.MOTIVO_DESCLASSIFICACAO"},
        {"quality occurrence", "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA"},
        {"whole-day reorganization row", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 1"},
        {"single move row", "SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 0"},
        {"untracked lot", "SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE_CURRAL WHERE RASTREADO = 0"},
        {"lot without registrations", "SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE L WHERE NOT EXISTS (SELECT 1 FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(count(QString::fromUtf8(c.sql)), 0);
    }
}

TEST_F(SampleContent, SlaughterDataIsConsistent)
{
    expectNoViolation(*owner);
}

TEST_F(SampleContent, GtaCountsBySexEqualTheAnimals)
{
    expectGtaCountsMatchTheAnimals(*owner);
}

TEST_F(SampleContent, SequenceHistoryEndsAtTheCurrentSequence)
{
    const auto history = rows(QStringLiteral(
        "SELECT H.ID_REGISTRO_ABATE, H.SEQUENCIA_ABATE_ANTERIOR, H.SEQUENCIA_ABATE_ATUAL, R.SEQUENCIA_ABATE, H.REORGANIZAR_SEQUENCIA "
        "FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H, VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE "
        "ORDER BY H.ID_REGISTRO_ABATE, H.DATA_ALTERACAO"));
    ASSERT_FALSE(history.empty());
    std::map<qint64, std::vector<QVariantList>> byRegistration;
    for (const QVariantList &h : history) {
        EXPECT_NE(h[1].toLongLong(), h[2].toLongLong()) << "a history row records a change";
        byRegistration[h[0].toLongLong()].push_back(h);
    }
    int changedTwice = 0;
    for (const auto &[id, list] : byRegistration) {
        SCOPED_TRACE(id);
        EXPECT_EQ(list.back()[2].toLongLong(), list.back()[3].toLongLong()) << "newest row gives the current sequence";
        for (size_t k = 1; k < list.size(); ++k)
            EXPECT_EQ(list[k][1].toLongLong(), list[k - 1][2].toLongLong()) << "each change starts where the last ended";
        changedTwice += list.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(changedTwice, 0);
    // Every registration of the reorganized day is in lot order afterwards.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE R1, VORPA_PEC.REGISTRO_ABATE R2, VORPA_PEC.LOTE_ABATE L1, VORPA_PEC.LOTE_ABATE L2 "
                  "WHERE L1.ID_LOTE_ABATE = R1.ID_LOTE_ABATE AND L2.ID_LOTE_ABATE = R2.ID_LOTE_ABATE AND R1.DATA_ABATE = :D AND R2.DATA_ABATE = :D "
                  "AND R1.CODIGO_EMPRESA = 1 AND R2.CODIGO_EMPRESA = 1 AND L1.SEQUENCIA < L2.SEQUENCIA AND R1.SEQUENCIA_ABATE > R2.SEQUENCIA_ABATE"),
                  named({{"D", kDay}})),
              0);
}

TEST_F(SampleContent, UsersSeeBothCompaniesWithTheirRights)
{
    struct Case {
        const char *user, *password;
        int view, print, reorganize;
    } cases[] = {
        {"OPERADOR", "Operador#2026", 1, 1, 1},
        {"CONSULTA", "Consulta#2026", 0, 1, 1},
        {"SEMIMPRESSAO", "SemImpressao#2026", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        auto s = Session::open(path, QLatin1String(c.user), QLatin1String(c.password));
        s->execute(QStringLiteral("SET ROLE VORPA_USER IDENTIFIED BY ") + QLatin1String(SampleCredentials::rolePassword));
        const auto companies = rowsOf(*s, QString::fromLatin1(kQEmpresa));
        ASSERT_EQ(companies.size(), 2u);
        EXPECT_EQ(companies[0][1].toString(), QStringLiteral(" 01 - FRIGORÍFICO VALE DO CORRENTE LTDA"));
        const auto rights = rowsOf(*s, QString::fromLatin1(kQVerificaPermissao), named({{"USUARIO", QLatin1String(c.user)}}));
        ASSERT_EQ(rights.size(), 1u);
        EXPECT_EQ(rights[0][0].toInt(), c.view);
        EXPECT_EQ(rights[0][1].toInt(), c.print);
        EXPECT_EQ(rights[0][2].toInt(), c.reorganize);
    }
    EXPECT_THROW(Session::open(path, QStringLiteral("CONSULTA"), QStringLiteral("Operador#2026")), DbError);
    // Passwords are kept only as hashes.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HOSTDB.USERS WHERE PASSWORD_HASH LIKE 'pbkdf2-sha256$%' AND PASSWORD_HASH NOT LIKE '%#2026%'")), 3);
}

TEST_F(SampleContent, CataloguesServeBothBandModesAndTheAgeRules)
{
    struct Params {
        double company;
        int banda, novoLayout, ocorrencia, rebaixamento;
    } params[] = {{1, 1, 1, 1, 1}, {2, 0, 0, 0, 0}};
    for (const Params &p : params) {
        SCOPED_TRACE(p.company);
        const auto r = owner->execute(QString::fromLatin1(kQParametros), named({{"EMPRESA", p.company}}));
        ASSERT_EQ(r.rows.size(), 1u);
        std::map<QString, QVariant> v;
        for (size_t k = 0; k < r.columns.size(); ++k)
            v[r.columns[k].name] = r.rows[0][int(k)];
        EXPECT_EQ(v["UTILIZA_DESCLASSIFICACAO_BANDA"].toInt(), p.banda);
        EXPECT_EQ(v["NOVO_LAYOUT"].toInt(), p.novoLayout);
        EXPECT_EQ(v["LAYOUT_ATIVO"].toInt(), 1);
        EXPECT_EQ(v["UTILIZA_APONTAMENTO_OCORRENCIA"].toInt(), p.ocorrencia);
        EXPECT_EQ(v["REBAIXAMENTO_PROCEDENCIA"].toInt(), p.rebaixamento);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.PARAMETRO_ORDEM_COMPRA_GADO WHERE CODIGO_EMPRESA = :C"), named({{"C", p.company}})), 1);
    }

    // Age classes cover 0..999 months, one class per month.
    const auto ages = rows(QStringLiteral("SELECT MESES_INICIO, MESES_FIM, CODIGO_IDADE FROM VORPA_PEC.IDADE ORDER BY MESES_INICIO"));
    ASSERT_FALSE(ages.empty());
    int expectedStart = 0;
    for (const QVariantList &a : ages) {
        EXPECT_EQ(a[0].toInt(), expectedStart);
        EXPECT_GE(a[1].toInt(), a[0].toInt());
        expectedStart = a[1].toInt() + 1;
    }
    EXPECT_EQ(expectedStart, 1000);

    // Cattle may not be slaughtered as calves; buffalo have no age rule.
    struct Age {
        const char *species;
        int months;
        bool allowed;
    } rules[] = {{"BOVINO", 11, false}, {"BOVINO", 20, true}, {"BOVINO", 60, true}, {"BUBALINO", 11, true}, {"BUBALINO", 60, true}};
    for (const Age &a : rules) {
        SCOPED_TRACE(std::string(a.species) + " " + std::to_string(a.months));
        const QVariant idade = rows(QStringLiteral("SELECT ID_IDADE FROM VORPA_PEC.IDADE WHERE :M BETWEEN MESES_INICIO AND MESES_FIM"), named({{"M", a.months}}))[0][0];
        const QVariant especie = rows(QStringLiteral("SELECT ID_ESPECIE_GADO FROM VORPA_PEC.ESPECIE_GADO WHERE DESCRICAO = :D"),
                                      named({{"D", QLatin1String(a.species)}}))[0][0];
        EXPECT_EQ(!rows(QString::fromLatin1(kQValidaIdade), named({{"ID_IDADE", idade}, {"ID_ESPECIE", especie}})).empty(), a.allowed);
    }

    const auto points = rows(QStringLiteral("SELECT * FROM vorpa_pec.v_descricao_ponto_controle ORDER BY ORDEM"));
    QStringList shown;
    for (const QVariantList &p : points)
        shown << p[0].toString() + u' ' + p[1].toString();
    EXPECT_EQ(shown.join(u'|'), QStringLiteral("CUR CURRAL|CAL CALHA SANGRIA|CRO CRONOLOGIA|DIF DIF|FIN CLAS. FINAL|PH pH|CAM CÂMARA"));

    struct Kind {
        const char *what;
        const char *sql;
    } kinds[] = {
        {"destination with chronology", "SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE WHERE UTILIZA_CRONOLOGIA = 1 AND IDADE_MAXIMA_MESES > 0"},
        {"destination without chronology", "SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE WHERE UTILIZA_CRONOLOGIA = 0"},
        {"destination without identifications", "SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE D WHERE NOT EXISTS (SELECT 1 FROM "
                                                 "VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V WHERE V.ID_DESTINO_PROCEDENCIA = D.ID_DESTINO_ABATE)"},
        {"destination with all three identifications", "SELECT COUNT(*) FROM (SELECT ID_DESTINO_PROCEDENCIA FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE "
                                                       "WHERE SIGLA IN ('NR', 'SB', 'SB-EX') GROUP BY ID_DESTINO_PROCEDENCIA HAVING COUNT(*) = 3)"},
        {"inactive typification", "SELECT COUNT(*) FROM VORPA_PEC.TIPIFICACAO_GADO WHERE ATIVO = 0"},
        {"condemning typification with its motive", "SELECT COUNT(*) FROM VORPA_PEC.TIPIFICACAO_GADO T, VORPA_PEC.MOTIVO_DESCLASSIFICACAO M "
                                                    "WHERE T.CONDENACAO = 1 AND T.ATIVO = 1 AND M.SIGLA = T.MOTIVO_DESCLASSIFICACAO"},
        {"motive disqualifying at DIF", "SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE DESCLASSIFICA_DIF = 1"},
        {"inactive motive", "SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE ATIVO = 0"},
        {"motive without an active flag", "SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE ATIVO IS NULL"},
        {"corral motive", "SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE VISIBILIDADE = 'P' AND VISIB_CURRAL = 1"},
        {"motive for every point", "SELECT COUNT(*) FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE VISIBILIDADE = 'A'"},
        {"the four D.I.A. motives, pH and chronology",
         "SELECT CASE WHEN COUNT(*) = 6 THEN 1 ELSE 0 END FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO WHERE SIGLA IN ('B#D.I.A.', 'S#D.I.A.', 'I#D.I.A.', 'R#D.I.A.', 'PH', 'CRO')"},
        {"rule that disqualifies and downgrades", "SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE_MOTIVO WHERE DESCLASSIFICA = 1 "
                                                  "AND RESULTADO_CLASSIFICACAO = 'NE' AND ID_DESTINO_REBAIXAMENTO IS NOT NULL"},
        {"rule that does not disqualify", "SELECT COUNT(*) FROM VORPA_PEC.DESTINO_ABATE_MOTIVO WHERE DESCLASSIFICA = 0"},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        EXPECT_GT(count(QString::fromUtf8(k.sql)), 0);
    }
}

// UTF-16 little-endian in hexadecimal, as the label engine decodes it.
QString decodeUnicode(const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QString s;
    for (int k = 0; k + 1 < bytes.size(); k += 2)
        s += QChar(char16_t(quint8(bytes[k]) | (quint8(bytes[k + 1]) << 8)));
    return s;
}

TEST_F(SampleContent, TemplateLayoutFillsEveryPlaceholder)
{
    const auto layout = rows(QStringLiteral("SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi\nFROM VORPA_VEN.LAYOUT_EXP L\n"
                                            "WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP\nAND L.NOVO_LAYOUT = 1"),
                             named({{"ID_LAYOUT_EXP", 1.0}}));
    ASSERT_EQ(layout.size(), 1u);
    const QString sql = layout[0][0].toString();
    for (const QString &p : owner->parameterNames(sql))
        EXPECT_TRUE(QStringList({"DATA_ABATE", "EMPRESA", "BANDA", "CRACHA", "ID_CARCACA_PESAGEM"}).contains(p)) << p;
    EXPECT_TRUE(owner->parameterNames(sql).contains(QStringLiteral("DATA_ABATE")));

    // A male carcass with a weighing and a female one.
    for (const char *sex : {"M", "F"}) {
        SCOPED_TRACE(sex);
        const auto reg = rows(QStringLiteral("SELECT CRACHA FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :D AND CODIGO_EMPRESA = 1 AND SEXO = :S "
                                             "AND ID_CARCACA_PESAGEM IS NOT NULL ORDER BY SEQUENCIA_ABATE"),
                              named({{"D", kDay}, {"S", QLatin1String(sex)}}));
        ASSERT_FALSE(reg.empty());
        const Binds b = named({{"DATA_ABATE", kDay}, {"EMPRESA", 1.0}, {"CRACHA", reg[0][0]}, {"BANDA", QStringLiteral("AB")}, {"ID_CARCACA_PESAGEM", 0.0}});
        const Result labels = owner->execute(sql, b);
        ASSERT_EQ(labels.rows.size(), 6u) << "three pieces of two halves";
        QSet<QString> columns;
        for (const ColumnInfo &c : labels.columns)
            columns << c.name;
        ASSERT_TRUE(columns.contains(QStringLiteral("BANDA")) && columns.contains(QStringLiteral("ORIGEM")));
        static const QRegularExpression placeholder(QStringLiteral("<<(UNICODE )?([A-Z0-9_]+)>>"));
        for (int t = 1; t <= 3; ++t) {
            const QString zpl = layout[0][t].toString();
            EXPECT_TRUE(zpl.startsWith(QLatin1String("^XA")) && zpl.trimmed().endsWith(QLatin1String("^XZ"))) << t;
            int unicode = 0;
            for (auto it = placeholder.globalMatch(zpl); it.hasNext();) {
                const auto m = it.next();
                EXPECT_TRUE(columns.contains(m.captured(2))) << "template " << t << " wants " << m.captured(0).toStdString();
                unicode += m.captured(1).isEmpty() ? 0 : 1;
            }
            EXPECT_GT(unicode, 0);
        }
        int sexColumn = -1, pesoColumn = -1;
        for (size_t k = 0; k < labels.columns.size(); ++k) {
            if (labels.columns[k].name == QLatin1String("DESCRICAO_SEXO"))
                sexColumn = int(k);
            if (labels.columns[k].name == QLatin1String("PESO"))
                pesoColumn = int(k);
        }
        ASSERT_GE(sexColumn, 0);
        ASSERT_GE(pesoColumn, 0);
        EXPECT_EQ(decodeUnicode(labels.rows[0][sexColumn].toString()), QString::fromUtf8(*sex == 'M' ? "MACHO" : "FÊMEA"));
        EXPECT_TRUE(labels.rows[0][pesoColumn].toString().contains(u',')) << labels.rows[0][pesoColumn];

        // The print dialog's filter: only "Dianteiro" of band B.
        owner->execute(QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = :Chave"), named({{"Chave", 1}}));
        owner->execute(QStringLiteral("DELETE VORPA.CLAUSULA_IN WHERE CHAVE = :Chave"), named({{"Chave", 2}}));
        owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , \nNUMERO ) \nVALUES ( :CHAVE , :DADOS )"), named({{"CHAVE", 1}, {"DADOS", 3.0}}));
        for (const char *band : {"B", "2"})
            owner->execute(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN ( CHAVE , \nCARACTER ) \nVALUES ( :CHAVE , :DADOS )"),
                           named({{"CHAVE", 2}, {"DADOS", QLatin1String(band)}}));
        const QString wrapped = QStringLiteral("SELECT T.*") + QString(64, u' ') + u'\r' + QStringLiteral("  FROM (") + sql + QStringLiteral(" ) T") +
                                QString(44, u' ') + u'\r' + QStringLiteral(" WHERE 1 = 1 ") + u'\r' +
                                QStringLiteral(" AND to_char(BANDA)  IN (SELECT CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2) ") + u'\r' +
                                QStringLiteral(" AND ORIGEM IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1)   ");
        const auto filtered = owner->execute(wrapped, b).rows;
        ASSERT_EQ(filtered.size(), 1u);
    }
}

TEST_F(SampleContent, FieldListLayoutComposesIntoLines)
{
    const QVariant sql = rows(QStringLiteral("SELECT SQL FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :1 AND ATIVO = 1 AND NOVO_LAYOUT = 0"),
                              named({{"1", 2.0}}))[0][0];
    const auto cracha = rows(QStringLiteral("SELECT CRACHA FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :D AND CODIGO_EMPRESA = 2 "
                                            "AND ID_CARCACA_PESAGEM IS NOT NULL ORDER BY SEQUENCIA_ABATE"),
                             named({{"D", kDay}}))[0][0];
    const Binds b = named({{"DATA_ABATE", kDay}, {"EMPRESA", 2.0}, {"CRACHA", cracha}});
    const Result data = owner->execute(sql.toString(), b);
    ASSERT_EQ(data.rows.size(), 2u);
    std::map<QString, ColumnKind> kinds;
    for (const ColumnInfo &c : data.columns)
        kinds[c.name] = c.kind;

    // The composition the label printing makes of the fields.
    const auto fields = rows(QString::fromLatin1(kQCampos), named({{"ID_LAYOUT_EXP", 2.0}}));
    ASSERT_GT(fields.size(), 5u);
    QString composed;
    std::set<int> records;
    for (const QVariantList &f : fields) {
        const QString alias = QStringLiteral(") AS X%1").arg(f[0].toInt());
        const QString width = QStringLiteral(", %1").arg(f[6].toInt());
        const QString conteudo = f[7].toString();
        QString piece;
        records.insert(f[0].toInt());
        if (f[4].toString() != QLatin1String("V")) {
            piece = QStringLiteral("RPAD('") + QString(conteudo).replace(u'\'', QLatin1String("''")) + u'\'' + width + alias;
        } else {
            ASSERT_TRUE(kinds.count(conteudo)) << conteudo;
            const QString format = u'\'' + f[5].toString() + u'\'';
            switch (kinds[conteudo]) {
            case ColumnKind::Number:
                piece = QStringLiteral("RPAD(TRIM(TO_CHAR(\"%1\", %2, 'NLS_NUMERIC_CHARACTERS='',.''')), %3) AS X%4")
                            .arg(conteudo, format).arg(f[6].toInt()).arg(f[0].toInt());
                break;
            case ColumnKind::Date:
                piece = QStringLiteral("RPAD(TO_CHAR(\"%1\" , %2), %3) AS X%4").arg(conteudo, format).arg(f[6].toInt()).arg(f[0].toInt());
                break;
            default:
                EXPECT_TRUE(f[5].isNull()) << conteudo << " has a format but is text";
                piece = QStringLiteral("RPAD(\"%1\"%2").arg(conteudo, width + alias);
            }
        }
        composed += composed.isEmpty() ? QStringLiteral("SELECT ") + piece : QStringLiteral("\r, ") + piece;
    }
    EXPECT_EQ(records.size(), 6u);
    const Result lines = owner->execute(composed + QStringLiteral("   FROM (") + sql.toString() + u')', b);
    ASSERT_EQ(lines.rows.size(), 2u);
    EXPECT_EQ(lines.rows[0][0].toString(), QStringLiteral("FRIGORIFICO VALE DO CORRENTE  "));
    QString line2;
    for (size_t k = 0; k < lines.columns.size(); ++k)
        if (lines.columns[k].name == QLatin1String("X2") || lines.columns[k].name.startsWith(QLatin1String("X2_")))
            line2 += lines.rows[0][int(k)].toString();
    EXPECT_TRUE(line2.startsWith(QStringLiteral("CRACHA: %1 ").arg(cracha.toString()))) << line2;
    EXPECT_TRUE(line2.trimmed().endsWith(QLatin1String(" SEQ: 000001")) || line2.contains(QLatin1String(" SEQ: 0"))) << line2;
}

TEST_F(SampleContent, GrfFilesAreValidDownloadsOfTheTemplatesGraphics)
{
    const auto files = rows(QStringLiteral("SELECT G.NOME_ARQUIVO, G.ARQUIVO, (SELECT COUNT(*) FROM VORPA_VEN.LAYOUT_EXP_GRF X WHERE X.ID_PACOTE_GRF = G.ID_PACOTE_GRF "
                                           "AND X.ID_LAYOUT_EXP = 1) FROM VORPA_PCP.ARQUIVOS_GRF G ORDER BY G.ID_ARQUIVOS_GRF"));
    ASSERT_FALSE(files.empty());
    static const QRegularExpression grf(QStringLiteral("^~DGR:([A-Z0-9_]+\\.GRF),(\\d+),(\\d+),([0-9A-F]+)$"));
    QSet<QString> linked;
    for (const QVariantList &f : files) {
        SCOPED_TRACE(f[0].toString().toStdString());
        const auto m = grf.match(f[1].toString());
        ASSERT_TRUE(m.hasMatch()) << f[1].toString().left(40).toStdString();
        EXPECT_EQ(m.captured(1), f[0].toString());
        const int total = m.captured(2).toInt(), perRow = m.captured(3).toInt();
        EXPECT_GT(perRow, 0);
        EXPECT_EQ(total % perRow, 0);
        EXPECT_EQ(m.captured(4).size(), 2 * total);
        if (f[2].toInt() > 0)
            linked << f[0].toString();
    }
    // Every graphic the 203 dpi template recalls is in a package linked to it.
    const QString zpl = rows(QStringLiteral("SELECT LAYOUT_ETIQUETA FROM VORPA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 1"))[0][0].toString();
    static const QRegularExpression recall(QStringLiteral("\\^XGR:([A-Z0-9_]+\\.GRF)"));
    int recalled = 0;
    for (auto it = recall.globalMatch(zpl); it.hasNext(); ++recalled)
        EXPECT_TRUE(linked.contains(it.next().captured(1)));
    EXPECT_GT(recalled, 0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM VORPA_PCP.PACOTE_GRF P WHERE NOT EXISTS (SELECT 1 FROM VORPA_PCP.ARQUIVOS_GRF G "
                                   "WHERE G.ID_PACOTE_GRF = P.ID_PACOTE_GRF)")),
              0)
        << "a package without files";

    QStringList codes;
    for (const QVariantList &r : rows(QStringLiteral("SELECT RESOLUCAO_IMPRESSORA_ZEBRA FROM VORPA_PCP.PARAMETRO_BALANCA WHERE CODIGO_EMPRESA = 1 "
                                                     "AND RESOLUCAO_IMPRESSORA_ZEBRA IS NOT NULL ORDER BY 1")))
        codes << r[0].toString();
    for (const char *code : {"1", "2", "3"})
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;
}

TEST_F(SampleContent, SummaryCountsEachKind)
{
    const QString text = summary.join(u'\n');
    for (const char *line : {"companies: 2", "slaughter day 2026-12-15: 10 lots, 252 registrations", "day in progress 2026-12-16: 2 lots",
                             "label layouts: 3", "sequence history on 2026-12-15: 1 whole-day reorganization"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text;
}

// ------------------------------------------------------------ the generator

class SampleGenerate : public ::testing::Test {
protected:
    std::unique_ptr<Session> fresh(const QString &name)
    {
        const QString p = dir.filePath(name);
        InitOptions o;
        o.date = kDay;
        createDatabase(p, o);
        return Session::open(p);
    }
    // Everything a generated day wrote, in key order, as text.
    static QStringList dump(Session &s, const QDate &date)
    {
        QStringList out;
        const Binds b = named({{"D", date}});
        for (const char *sql : {
                 "SELECT R.* FROM VORPA_PEC.REGISTRO_ABATE R WHERE R.DATA_ABATE = :D ORDER BY R.ID_REGISTRO_ABATE",
                 "SELECT D.* FROM VORPA_PEC.DIA D, VORPA_PEC.GTA G, VORPA_PEC.RECEBIMENTO_GADO RG, VORPA_PEC.ORDEM_COMPRA_GADO OC WHERE G.ID_GTA = D.ID_GTA "
                 "AND RG.ID_RECEBIMENTO_GADO = G.ID_RECEBIMENTO_GADO AND OC.ID_ORDEM_COMPRA_GADO = RG.ID_ORDEM_COMPRA_GADO AND OC.DATA_ABATE = :D ORDER BY D.ID_DIA",
                 "SELECT H.* FROM VORPA_PEC.HISTORICO_ANOMALIA H, VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE "
                 "AND R.DATA_ABATE = :D ORDER BY H.ID_HISTORICO_ANOMALIA",
                 "SELECT L.*, OC.*, E.NOME FROM VORPA_PEC.LOTE_ABATE L, VORPA_PEC.ORDEM_COMPRA_GADO OC, VORPA_VEN.ENTIDADE E WHERE "
                 "OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO AND E.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO AND L.DATA = :D ORDER BY L.ID_LOTE_ABATE",
                 "SELECT C.* FROM VORPA_PEC.CARCACA_PESAGEM C, VORPA_PEC.REGISTRO_ABATE R WHERE R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM "
                 "AND R.DATA_ABATE = :D ORDER BY C.ID_CARCACA_PESAGEM",
             })
            for (const QVariantList &row : rowsOf(s, QString::fromLatin1(sql), b)) {
                QStringList fields;
                for (const QVariant &v : row)
                    fields << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
                out << fields.join(u'|');
            }
        return out;
    }
    static qint64 registrations(Session &s, double company, const QDate &date)
    {
        return countOf(s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = :C AND DATA_ABATE = :D"),
                       named({{"C", company}, {"D", date}}));
    }

    QTemporaryDir dir;
};

TEST_F(SampleGenerate, SameSeedGivesTheSameDay)
{
    GenerateOptions o;
    o.date = kDay.addDays(5);
    o.lots = 4;
    o.animals = 300;
    o.company = 1;
    o.seed = 42;
    auto a = fresh(QStringLiteral("a.db"));
    auto b = fresh(QStringLiteral("b.db"));
    auto c = fresh(QStringLiteral("c.db"));
    const QStringList summaryA = generateDay(*a, o);
    const QStringList summaryB = generateDay(*b, o);
    o.seed = 43;
    generateDay(*c, o);
    const QStringList dumpA = dump(*a, o.date);
    EXPECT_GT(dumpA.size(), 600);
    EXPECT_EQ(dumpA, dump(*b, o.date));
    EXPECT_EQ(summaryA, summaryB);
    EXPECT_NE(dumpA, dump(*c, o.date));
}

TEST_F(SampleGenerate, RefusesADayOnWhichTheCompanyHasLots)
{
    auto s = fresh(QStringLiteral("r.db"));
    const qint64 before = countOf(*s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE"));
    struct Case {
        const char *what;
        double company;
        QDate date;
        int lots, animals;
        const char *error;
    } cases[] = {
        {"finished sample day", 1, kDay, 2, 50, "already has slaughter lots"},
        {"day in progress", 1, kDay.addDays(1), 2, 50, "already has slaughter lots"},
        {"company 2 on the sample day", 2, kDay, 2, 50, "already has slaughter lots"},
        {"more animals than lots hold", 2, kDay.addDays(1), 2, 1001, "do not fit"},
        {"no lot", 2, kDay.addDays(1), 0, 10, "at least one lot"},
        {"unknown company", 9, kDay.addDays(1), 2, 50, "company 9 does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GenerateOptions o;
        o.company = c.company;
        o.date = c.date;
        o.lots = c.lots;
        o.animals = c.animals;
        try {
            generateDay(*s, o);
            ADD_FAILURE() << "generated";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.text().startsWith(QLatin1String("ORA-"))) << e.text();
            EXPECT_TRUE(e.text().contains(QLatin1String(c.error))) << e.text();
        }
        EXPECT_FALSE(s->inTransaction());
    }
    EXPECT_EQ(countOf(*s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE")), before);

    // Company 2 has no lots the next day: generating there works once.
    GenerateOptions o;
    o.company = 2;
    o.date = kDay.addDays(1);
    o.lots = 2;
    o.animals = 40;
    generateDay(*s, o);
    EXPECT_EQ(registrations(*s, 2, o.date), 40);
    EXPECT_EQ(registrations(*s, 1, o.date), 12) << "company 1's day in progress untouched";
    EXPECT_THROW(generateDay(*s, o), DbError);
    EXPECT_EQ(registrations(*s, 2, o.date), 40);
}

TEST_F(SampleGenerate, FiveThousandRegistrationsInLotsOfAtMostFiveHundred)
{
    auto s = fresh(QStringLiteral("big.db"));
    GenerateOptions o;
    o.date = kDay.addDays(7);
    o.lots = 10;
    o.animals = 5000;
    o.company = 2;
    o.seed = 7;
    const QStringList lines = generateDay(*s, o);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains(QLatin1String("10 lots, 5000 registrations"))) << lines[0];
    EXPECT_EQ(registrations(*s, 2, o.date), 5000);
    EXPECT_EQ(countOf(*s, QStringLiteral("SELECT MAX(SEQUENCIA_ABATE) FROM VORPA_PEC.REGISTRO_ABATE WHERE CODIGO_EMPRESA = 2 AND DATA_ABATE = :D"),
                      named({{"D", o.date}})),
              5000);
    EXPECT_EQ(countOf(*s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE WHERE DATA = :D"), named({{"D", o.date}})), 10);
    // The generated day passes the checks the sample passes.
    expectNoViolation(*s);
    expectGtaCountsMatchTheAnimals(*s);
    EXPECT_GT(countOf(*s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_ANOMALIA H, VORPA_PEC.REGISTRO_ABATE R WHERE "
                                         "R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE AND R.DATA_ABATE = :D"),
                      named({{"D", o.date}})),
              0);
}

// ------------------------------------------------------------ the command-line tool

using hostdb::test::ensureApplication;

struct ToolResult {
    int status = -1;
    QString out, err;
};

ToolResult tool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(HOSTDB_TOOL), args);
    ToolResult r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(SampleTool, InitPutsTheSampleDayOnTheDateGivenAndGenerateAddsDays)
{
    ensureApplication();
    ASSERT_TRUE(QFileInfo(QStringLiteral(HOSTDB_TOOL)).isExecutable()) << HOSTDB_TOOL;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tool.db"));
    const ToolResult init = tool({QStringLiteral("init"), file, QStringLiteral("--date"), QStringLiteral("2027-01-10")});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QLatin1String("slaughter day 2027-01-10: 10 lots, 252 registrations"))) << init.out.toStdString();
    {
        auto s = Session::open(file);
        const QString lots = QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.LOTE_ABATE WHERE DATA = :D");
        EXPECT_EQ(countOf(*s, lots, named({{"D", QDate(2027, 1, 10)}})), 10);
        EXPECT_EQ(countOf(*s, lots, named({{"D", QDate(2027, 1, 11)}})), 2);
        EXPECT_EQ(countOf(*s, QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.REGISTRO_ABATE WHERE DATA_ABATE = :D"), named({{"D", QDate(2027, 1, 10)}})), 252);
    }

    const QStringList generate = {QStringLiteral("generate"), file, QStringLiteral("--date"), QStringLiteral("2027-01-12"), QStringLiteral("--lots"),
                                  QStringLiteral("3"), QStringLiteral("--animals"), QStringLiteral("90"), QStringLiteral("--company"),
                                  QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("5")};
    const ToolResult first = tool(generate);
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QLatin1String("generated day 2027-01-12, company 2: 3 lots, 90 registrations"))) << first.out.toStdString();
    const ToolResult again = tool(generate);
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(again.err.contains(QLatin1String("already has slaughter lots on 2027-01-12"))) << again.err.toStdString();
    const ToolResult usage = tool({QStringLiteral("generate"), file, QStringLiteral("--date"), QStringLiteral("2027-01-13")});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains(QLatin1String("--lots"))) << usage.err.toStdString();
}

} // namespace
