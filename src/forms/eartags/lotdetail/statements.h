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

// ---------------------------------------------------------------------------
// Classification and destination: the rule of a destination for a motive,
// and the statements of the classification routines.
namespace lotdetail {

// The rule of one destination for one disqualification motive.
inline constexpr char Q_MotivoDesclassifica[] = R"SQL(SELECT dm.desclassifica,dm.resultado_classificacao
  FROM vorpa_pec.destino_abate_motivo dm,
       vorpa_pec.destino_abate d
 WHERE dm.motivo_desclassificacao = :sigla_motivo
   AND d.sigla                    = :sigla_destino
   AND d.id_destino_abate         = dm.id_destino_abate)SQL";

namespace classification {

// Result of a motive at the lot's destination, the lot destination's
// description and the one the carcass falls to.
inline constexpr char BuscaResultadoMotivo[] = R"SQL( select de.resultado_classificacao , da.descricao , de.desclassifica,
        nvl((select  descricao
           from vorpa_pec.destino_abate
          where id_destino_abate = vorpa_pec.pkg_historico_anomalia.retorna_proxima_procedencia(:id_registro_abate,  :ponto_controle, :motivo ,0, :banda ) ) ,da.descricao) descricao_proc_rebaixada
   from vorpa_pec.destino_abate_motivo de,
        vorpa_pec.destino_abate da
  where de.motivo_desclassificacao = :motivo
    and da.id_destino_abate = de.id_destino_abate
    and de.id_destino_abate in (select d.id_destino_abate
                                  from vorpa_pec.destino_abate d,
                                  vorpa_pec.lote_Abate l
                                 where d.id_destino_abate = l.id_destino_abate
                                  and l.id_lote_abate = :id_lote_abate ))SQL";

// A row of the motive for the registration; rows at CUR, CAL, CRO or without
// a control point match in any band.
inline constexpr char ExisteAnomalia[] = R"SQL( SELECT /*PRG# 7570*/ 1 existe
   FROM vorpa_pec.historico_anomalia h
  WHERE h.id_registro_abate       = :id_registro_abate
    AND h.motivo_desclassificacao = :motivo
    AND h.banda                   = case when nvl(h.ponto_controle,'CAL') in ('CUR', 'CAL', 'CRO' ) then h.banda else :banda end)SQL";

// The blocks that remove and mark a motive's anomaly rows, written line by
// line; the band line is left out when every band is meant.
inline constexpr char ExcluiHistoricoAnomalia[] = " begin \r\n"
                                                  " delete from VORPA_PEC.HISTORICO_ANOMALIA \r\n"
                                                  "  where id_registro_abate       = :id_registro_abate \r\n"
                                                  "    and motivo_desclassificacao = :motivo_desclassificacao  \r\n"
                                                  "    and banda                   = :banda     \r\n"
                                                  "  ; \r\n"
                                                  " commit; \r\n"
                                                  " end; ";
inline constexpr char ExcluiHistoricoAnomaliaTodasBandas[] = " begin \r\n"
                                                             " delete from VORPA_PEC.HISTORICO_ANOMALIA \r\n"
                                                             "  where id_registro_abate       = :id_registro_abate \r\n"
                                                             "    and motivo_desclassificacao = :motivo_desclassificacao  \r\n"
                                                             "  ; \r\n"
                                                             " commit; \r\n"
                                                             " end; ";
inline constexpr char MarcaAnomaliaManual[] = " begin \r\n"
                                              " UPDATE VORPA_PEC.HISTORICO_ANOMALIA SET MANUAL = 1 \r\n"
                                              "  where id_registro_abate       = :id_registro_abate \r\n"
                                              "    and motivo_desclassificacao = :motivo_desclassificacao  \r\n"
                                              "    and banda                   = :banda     \r\n"
                                              "  ; \r\n"
                                              " commit; \r\n"
                                              " end; ";
inline constexpr char MarcaAnomaliaManualTodasBandas[] = " begin \r\n"
                                                         " UPDATE VORPA_PEC.HISTORICO_ANOMALIA SET MANUAL = 1 \r\n"
                                                         "  where id_registro_abate       = :id_registro_abate \r\n"
                                                         "    and motivo_desclassificacao = :motivo_desclassificacao  \r\n"
                                                         "  ; \r\n"
                                                         " commit; \r\n"
                                                         " end; ";

// The registration's governing motive.
inline constexpr char AtualizaMotivoRegistroAbate[] = " begin  \r\n"
                                                      " update vorpa_pec.registro_abate set  \r\n"
                                                      "   motivo_desclassificacao = :motivo_desclassificacao   \r\n"
                                                      "  where id_registro_abate  = :id_registro_abate ;\r\n"
                                                      " commit; \r\n"
                                                      " end; ";

} // namespace classification

// The motive list of the anomaly grid's lookup button (the visibility line
// of a control point may follow).
inline constexpr char MotivoPesquisa[] = R"SQL(SELECT SIGLA "Sigla", DESCRICAO "Descrição"
  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M
 WHERE NVL(M.ATIVO, 1) = 1)SQL";

} // namespace lotdetail
