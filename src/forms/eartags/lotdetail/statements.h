#pragma once
// The statements of the lot detail, as the host database receives them,
// character for character. The screen, the statement catalogue test and the
// benchmarks take them from here.

namespace lotdetail {

// The lot's registrations: the select list from the registration field
// table, then the joins as written.
inline constexpr char Q_Brincos[] = R"SQL(SELECT /*PRG# 7570*/ DISTINCT
       COUNT(1) OVER() TOTAL_ABATIDO,
       T.DESCRICAO DESCRICAO_TIPIFICACAO,
       R.SEQUENCIA_ABATE,
       R.ID_DIA,
       R.ID_REGISTRO_ABATE,
       R.ID_LOTE_ABATE,
       R.RESULTADO_CLASSIFICACAO,
       R.MOTIVO_DESCLASSIFICACAO,
       R.ID_TIPIFICACAO,
       R.NUMERO_BRINCO,
       R.ID_IDADE,
       R.SEXO,
       R.DATA_ABATE,
       R.CODIGO_EMPRESA,
       R.MANUAL,
       R.CRACHA,
       R.ID_RACA,
       RACA.DESCRICAO DESCRICAO_RACA,
       D.NUMERO_DIA,
       R.NUMERO_BRINCO BRINCO,
       DECODE(R.RESULTADO_CLASSIFICACAO,'NE','Não Conforme','Conforme') SITUACAO,
       L.ID_ORDEM_COMPRA_GADO,
       I.DESCRICAO DESCRICAO_IDADE,
       I.CODIGO_IDADE,
       0 ETIQUETA,
       NVL(R.IMPRIMIU,0) IMPRIMIU,
       R.ULTIMO_PONTO_ATUALIZADO,
       R.ID_TIPIFICACAO_B,
       R.ULTIMA_BANDA_CLASSIFICADA,
       R.PROCEDENCIA_FINAL, R.PROCEDENCIA_FINAL_B,
       R.PROCEDENCIA_CLASSFINAL, R.PROCEDENCIA_CLASSFINAL_B,
       R.ID_CARCACA_PESAGEM,
       R.ID_ESPECIE
  FROM VORPA_PEC.REGISTRO_ABATE R,
       VORPA_PEC.DIA D,
       VORPA_PEC.IDADE I,
       VORPA_PEC.TIPIFICACAO_GADO T,
       VORPA_PEC.RACA,
       VORPA_PEC.LOTE_ABATE L
 WHERE R.ID_LOTE_ABATE  = :ID_LOTE_ABATE
   AND R.ID_LOTE_ABATE  = L.ID_LOTE_ABATE
   AND R.ID_DIA         = D.ID_DIA(+)
   AND R.ID_IDADE       = I.ID_IDADE(+)
   AND R.ID_TIPIFICACAO = T.ID_TIPIFICACAO_GADO(+)
   AND R.ID_RACA        = RACA.ID_RACA(+)
ORDER BY R.SEQUENCIA_ABATE)SQL";

} // namespace lotdetail
