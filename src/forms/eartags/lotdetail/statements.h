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

// Company parameters of classification and labels.
inline constexpr char Q_Parametros[] = R"SQL(SELECT/*PRG# 7570*/
       P.LAYOUT_ETIQUETA_CLASSIFICACAO,
       case when nvl(P.QUANTIDADE_ETIQUETAS,0) = 0 then 1
         else P.QUANTIDADE_ETIQUETAS end QUANTIDADE_ETIQUETAS,
       P.UTILIZA_CLASSIFICACAO_CANALETA,
       L.ATIVO LAYOUT_ATIVO,
       P.UTILIZA_APONTAMENTO_OCORRENCIA ,
       P.REBAIXAMENTO_PROCEDENCIA ,
       P.UTILIZA_DESCLASSIFICACAO_BANDA,
       L.NOVO_LAYOUT
  FROM VORPA_PEC.PARAMETROS P,
       VORPA_VEN.LAYOUT_EXP L
 WHERE P.LAYOUT_ETIQUETA_CLASSIFICACAO = L.ID_LAYOUT_EXP
   AND P.CODIGO_EMPRESA = :EMPRESA)SQL";

// Age classes and breeds of the grid's drop-downs: every row.
inline constexpr char Q_Idade[] = "SELECT *\n  FROM vorpa_pec.idade";
inline constexpr char Q_Raca[] = "SELECT *\n  FROM VORPA_PEC.RACA";

// Destinations for band A and, with the same text, band B.
inline constexpr char Q_Tipificacao[] = R"SQL(SELECT /*PRG# 7570*/ T.ID_TIPIFICACAO_GADO
      ,T.DESCRICAO DESCRICAO_TIPIFICACAO
  FROM VORPA_PEC.TIPIFICACAO_GADO T
 ORDER BY T.DESCRICAO)SQL";
inline constexpr const char *Q_TipificacaoB = Q_Tipificacao;

// The purchase-order parameter of the company.
inline constexpr char Q_ParametrosCompraGado[] = R"SQL(select ACERTO_POR_IDADE_ANIMAL
 from VORPA_PEC.PARAMETRO_ORDEM_COMPRA_GADO P
 where codigo_empresa = :CODIGO_EMPRESA)SQL";

// The identifications a destination uses for the three special ear-tag situations.
inline constexpr char Q_SiglaRastreabilidade[] = R"SQL(SELECT V.SIGLA ,
       V.IDENTIFICACAO_SIGLA
  FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V
 WHERE V.ID_DESTINO_PROCEDENCIA = :ID_DESTINO_ABATE)SQL";

// D.I.A. pick list: the lot's free D.I.A.s, the current registration's own, "Sem DIA".
inline constexpr char Q_Dia[] = R"SQL(select t.*
  from (
SELECT /*PRG# 7570*/ DISTINCT
       D.NUMERO_DIA
     , D.ID_DIA
     , nvl((SELECT 1
          FROM VORPA_PEC.REGISTRO_ABATE R
         WHERE R.CODIGO_EMPRESA = :EMPRESA
           AND R.DATA_ABATE     = :DATA
           AND R.ID_LOTE_ABATE  = :LOTE
           AND R.ID_DIA         = D.ID_DIA),0) Registro_abate
  FROM VORPA_PEC.DIA D,
       VORPA_PEC.GTA G,
       VORPA_PEC.RECEBIMENTO_GADO RE,
       VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL L
 WHERE D.ID_GTA                   = G.ID_GTA
   AND G.ID_RECEBIMENTO_GADO      = RE.ID_RECEBIMENTO_GADO
   AND RE.ID_RECEBIMENTO_GADO     = I.ID_RECEBIMENTO_GADO
   AND I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
   AND L.ID_LOTE_ABATE            = :LOTE

UNION ALL

SELECT d.numero_dia NUMERO_DIA,
       d.id_dia ,
       0 REGISTRO_ABATE
  FROM vorpa_pec.registro_abate r
      ,vorpa_pec.dia d
 where d.id_dia = r.id_dia
   and r.id_registro_abate = :id_registro_abate
   and r.numero_brinco not in ('SB', 'SB-EX', 'NR')

UNION ALL

SELECT 'Sem DIA' NUMERO_DIA,
       0 ID_DIA,
       0 Registro_Abate
  FROM DUAL
) t where registro_abate = 0
order by 3,2 desc)SQL";

// Ear-tag pick list: D.I.A. numbers not used as ear tag in the lot, the current
// registration's own ear tag and the three traceability codes.
inline constexpr char Q_NumeroBrinco[] = R"SQL(select t.*
  from (
SELECT /*PRG# 7570*/
       D.NUMERO_DIA,
       ID_DIA,
       nvl((SELECT DISTINCT 4
              FROM VORPA_PEC.REGISTRO_ABATE R
             WHERE R.CODIGO_EMPRESA = :EMPRESA
               AND R.DATA_ABATE     = :DATA
               AND R.ID_LOTE_ABATE  = :LOTE
               AND R.Numero_Brinco  = D.NUMERO_DIA),0) REGISTRO_ABATE
  FROM VORPA_PEC.DIA D,
       VORPA_PEC.GTA G,
       VORPA_PEC.RECEBIMENTO_GADO RE,
       VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL L
 WHERE D.ID_GTA                   = G.ID_GTA
   AND G.ID_RECEBIMENTO_GADO      = RE.ID_RECEBIMENTO_GADO
   AND RE.ID_RECEBIMENTO_GADO     = I.ID_RECEBIMENTO_GADO
   AND I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
   AND L.ID_LOTE_ABATE            = :LOTE
 GROUP BY D.NUMERO_DIA, ID_DIA
UNION ALL

SELECT r.numero_brinco NUMERO_DIA,
       d.id_dia ,
       1 REGISTRO_ABATE
  FROM vorpa_pec.registro_abate r
      ,vorpa_pec.dia d
 where d.id_dia(+) = r.id_dia
   and r.id_registro_abate = :id_registro_abate
   and r.numero_brinco not in ('SB', 'SB-EX', 'NR')

UNION ALL

SELECT VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE(:LOTE,'SB') NUMERO_DIA,
       0 ID_DIA ,
       1 REGISTRO_ABATE
  FROM DUAL

UNION ALL

SELECT VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE(:LOTE,'SB-EX') NUMERO_DIA,
       -1 ID_DIA,
        1 REGISTRO_ABATE
  FROM DUAL

UNION ALL

SELECT VORPA_PEC.PKG_REGISTRO_ABATE.SIGLA_RASTREABILIDADE(:LOTE,'NR') NUMERO_DIA,
       -2 ID_DIA,
        1 REGISTRO_ABATE
  FROM DUAL
) t where t.registro_abate in (0,1)
order by 3,2 desc)SQL";

// Anomalies of one registration, band A/AB rows before band B rows.
inline constexpr char Q_HistoricoAnomalia[] = R"SQL(select    h.id_historico_anomalia
         ,h.id_registro_abate
         ,h.motivo_desclassificacao
         ,h.resultado_classificacao
         ,decode(p.rebaixamento_procedencia,0,d.descricao, nvl( decode(h.ponto_controle,'CUR', p_cur.descricao , 'CAL', p_cal.descricao , 'CRO', p_cro.descricao , 'DIF', p_dif.descricao , 'FIN', p_fin.descricao,'PH', p_ph.descricao, 'CAM' , p_cam.descricao ) , d.descricao) )  procedencia
         ,h.ponto_controle
         ,decode(h.ponto_controle , 'CUR','CURRAL','CAL','CALHA SANGRIA','CRO','CRONOLOGIA','DIF','DIF','FIN','CLAS. FINAL','PH','pH','CAM','CÂMARA') descricao_ponto_controle
         ,h.banda
         ,h.manual
  from vorpa_pec.historico_anomalia h ,
       vorpa_pec.registro_abate r,
       vorpa_pec.parametros p ,
       vorpa_pec.lote_abate l,
       vorpa_pec.destino_abate d ,
       vorpa_pec.destino_abate p_cur ,
       vorpa_pec.destino_abate p_cal ,
       vorpa_pec.destino_abate p_cro ,
       vorpa_pec.destino_abate p_dif ,
       vorpa_pec.destino_abate p_fin ,
       vorpa_pec.destino_abate p_ph ,
       vorpa_pec.destino_abate p_cam
where h.id_registro_abate = r.id_registro_abate
  and l.id_lote_abate     = r.id_lote_abate
  and l.id_destino_abate  = d.id_destino_abate
  and r.procedencia_curral       = p_cur.id_destino_abate(+)
  and r.procedencia_calha        = p_cal.id_destino_abate(+)
  and r.procedencia_cronologia   = p_cro.id_destino_abate(+)
  and r.procedencia_dif          = p_dif.id_destino_abate(+)
  and r.procedencia_classfinal   = p_fin.id_destino_abate(+)
  and r.procedencia_ph           = p_ph.id_destino_abate(+)
  and r.procedencia_camara       = p_cam.id_destino_abate(+)
  and p.codigo_empresa           = r.codigo_empresa
  AND h.banda IN ('A', 'AB')
  and r.id_registro_abate = :id_registro_abate
 UNION ALL
 select    h.id_historico_anomalia
         ,h.id_registro_abate
         ,h.motivo_desclassificacao
         ,h.resultado_classificacao
         ,decode(p.rebaixamento_procedencia,0,d.descricao, nvl( decode(h.ponto_controle,'CUR', p_cur.descricao , 'CAL', p_cal.descricao , 'CRO', p_cro.descricao , 'DIF', p_dif.descricao , 'FIN', p_fin.descricao,'PH', p_ph.descricao, 'CAM' , p_cam.descricao ) , d.descricao) )  procedencia
         ,h.ponto_controle
         ,decode(h.ponto_controle , 'CUR','CURRAL','CAL','CALHA SANGRIA','CRO','CRONOLOGIA','DIF','DIF','FIN','CLAS. FINAL','PH','pH','CAM','CÂMARA') descricao_ponto_controle
         ,h.banda
         ,h.manual
  from vorpa_pec.historico_anomalia h ,
       vorpa_pec.registro_abate r,
       vorpa_pec.parametros p ,
       vorpa_pec.lote_abate l,
       vorpa_pec.destino_abate d ,
       vorpa_pec.destino_abate p_cur ,
       vorpa_pec.destino_abate p_cal ,
       vorpa_pec.destino_abate p_cro ,
       vorpa_pec.destino_abate p_dif ,
       vorpa_pec.destino_abate p_fin ,
       vorpa_pec.destino_abate p_ph ,
       vorpa_pec.destino_abate p_cam
where h.id_registro_abate = r.id_registro_abate
  and l.id_lote_abate     = r.id_lote_abate
  and l.id_destino_abate  = d.id_destino_abate
  and r.procedencia_curral         = p_cur.id_destino_abate(+)
  and r.procedencia_calha          = p_cal.id_destino_abate(+)
  and r.procedencia_cronologia     = p_cro.id_destino_abate(+)
  and r.procedencia_dif_b          = p_dif.id_destino_abate(+)
  and r.procedencia_classfinal_b   = p_fin.id_destino_abate(+)
  and r.procedencia_ph_b           = p_ph.id_destino_abate(+)
  and r.procedencia_camara_b       = p_cam.id_destino_abate(+)
  and p.codigo_empresa             = r.codigo_empresa
  AND h.banda IN ('B')
  and r.id_registro_abate = :id_registro_abate)SQL";

// Control points for the anomaly grid's drop-down.
inline constexpr char Q_PontoControle[] = R"SQL(SELECT *
 FROM vorpa_pec.v_descricao_ponto_controle
ORDER BY ORDEM)SQL";

// Quality occurrences of one registration.
inline constexpr char Q_OcorrenciaQualidade[] = R"SQL(SELECT RAO.ID_REGISTRO_ABATE_OCORRENCIA,
       RAO.ID_REGISTRO_ABATE,
       RAO.ID_OCORRENCIA_QUALIDADE,
       RAO.BANDA,
       OQ.CODIGO
  FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA RAO,
       VORPA_PEC.OCORRENCIA_QUALIDADE OQ
 WHERE OQ.ID_OCORRENCIA_QUALIDADE = RAO.ID_OCORRENCIA_QUALIDADE
   AND RAO.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE)SQL";

// The occurrence catalogue.
inline constexpr char Q_Ocorrencia[] = R"SQL(SELECT id_ocorrencia_qualidade, codigo
  from vorpa_pec.ocorrencia_qualidade)SQL";

// GRF packages of the label layout.
inline constexpr char Q_Grf[] = R"SQL(SELECT
EXG.ID_PACOTE_GRF
FROM VORPA_VEN.LAYOUT_EXP_GRF EXG,
VORPA_PCP.PACOTE_GRF GRF
WHERE EXG.ID_PACOTE_GRF = GRF.ID_PACOTE_GRF
AND   EXG.ID_LAYOUT_EXP = :ID_LAYOUT_EXP)SQL";

} // namespace lotdetail

// ---------------------------------------------------------------------------
// Registration editing rules: what a posted registration is checked against
// and what its post writes besides the registration row.
namespace lotdetail {
namespace registrationrules {

// What a destination (a cattle typification) implies.
inline constexpr char Q_Desclassificacao[] = R"SQL( SELECT T.condenacao,
               T.motivo_desclassificacao,
               T.id_Tipificacao_Gado ,
               decode ( m.desclassifica_dif  ,1 , 'DIF' , 'FIN' ) ponto_controle
          FROM vorpa_pec.tipificacao_gado T ,
               vorpa_pec.motivo_desclassificacao m
         WHERE T.id_tipificacao_gado = :id_tipificacao_gado
             and m.sigla (+)    = t.motivo_desclassificacao)SQL";

// The sigla of a slaughter destination.
inline constexpr char Q_Destino[] = R"SQL(SELECT  d.sigla
  FROM vorpa_pec.destino_abate d
 WHERE d.id_destino_abate = :id_destino_abate)SQL";

// One row when the age class is allowed for the species' genus, or the genus
// restricts no age at all.
inline constexpr char Q_ValidaIdade[] = R"SQL(  select 1    idade
   from vorpa_pec.especie_gado e
       ,vorpa_pec.genero g
       ,vorpa_pec.genero_idade gi
  where gi.id_genero   = g.id_genero
    and gi.id_idade    = :id_idade
    and e.id_genero    = g.id_genero
    and e.id_especie_gado  = :id_especie
   union all
   select 1 idade
   from vorpa_pec.especie_gado e
        ,vorpa_pec.genero g
  where e.id_genero    = g.id_genero
    and e.id_especie_gado = :id_especie
    and not exists  (select 1
                        from vorpa_pec.genero_idade gi
                       where gi.id_genero   =  g.id_genero     ))SQL";

// The next slaughter sequence and badge of a date; every company's when the
// company is 0.
inline constexpr char Q_SequencialAbate[] = R"SQL(SELECT /*PRG# 7570*/ (NVL(MAX(RA.SEQUENCIA_ABATE),0) + 1) SEQUENCIAL_ABATE,
       (NVL(MAX(REPLACE (REPLACE(LPAD(RA.CRACHA,4),'.',''), '/', '' )) ,0) + 1) ||'/' || (NVL(MAX(RA.SEQUENCIA_ABATE),0) + 1) CRACHA
  FROM VORPA_PEC.REGISTRO_ABATE RA
 WHERE DATA_ABATE     = :DATA
   AND CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,CODIGO_EMPRESA, :CODIGO_EMPRESA))SQL";

// The database's chronology check of an animal.
inline constexpr char Q_VerificaCronologia[] = R"SQL(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.VERIFICA_CRONOLOGIA(:DIA,:NUMERO_BRINCO,:ID_LOTE_ABATE);
   COMMIT;
END;)SQL";

// Composed line by line in the code.
inline constexpr char ChaveDia[] = "SELECT ID_DIA\n"
                                   "  FROM VORPA_PEC.DIA\n"
                                   " WHERE NUMERO_DIA = :NUMERO_DIA";
inline constexpr char PesagemBandaA[] = "UPDATE VORPA_PEC.CARCACA_PESAGEM SET ID_TIPIFICACAO_GADO = :ID_TIPIFICACAO_GADO\n"
                                        " WHERE  ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM";
inline constexpr char PesagemBandaB[] = "UPDATE VORPA_PEC.CARCACA_PESAGEM SET ID_TIPIFICACAO_GADO_B = :ID_TIPIFICACAO_GADO_B  \n"
                                        " WHERE  ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM";
inline constexpr char ClassificaPH[] = "Begin\n"
                                       "  Vorpa_Pec.Pkg_Registro_Abate.Classifica_PH(:id_registro_abate);\n"
                                       "End;";

} // namespace registrationrules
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

// A new anomaly history row; always the operator's own (manual 1), band
// "AB" when none is given.
inline constexpr char Q_InsereAnomalia[] = R"SQL(BEGIN
INSERT /*PRG# 7570*/ INTO vorpa_pec.historico_anomalia(id_historico_anomalia,
                                                   id_registro_abate,
                                                   resultado_classificacao,
                                                   motivo_desclassificacao,
                                                   ponto_controle ,
                                                   banda,
                                                   manual )
                                            VALUES(vorpa_pec.sq_historico_anomalia.nextval,
                                                   :id_registro_abate,
                                                   :resultado_classificacao,
                                                   :motivo_desclassificacao,
                                                   :ponto_controle,
                                                   nvl(:banda, 'AB' ) ,
                                                   1 );
commit;
end;)SQL";

} // namespace classification

// The motive list of the anomaly grid's lookup button (the visibility line
// of a control point may follow).
inline constexpr char MotivoPesquisa[] = R"SQL(SELECT SIGLA "Sigla", DESCRICAO "Descrição"
  FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M
 WHERE NVL(M.ATIVO, 1) = 1)SQL";

} // namespace lotdetail

// The D.I.A. and ear-tag verification of a registration being saved.
namespace lotdetail {
namespace diaverification {

// The lot's D.I.A. with that number (whole, or its 6 characters from the
// 10th): sex, age class, age in months (from the birth date when none is
// stored), breed, and the highest age class holding that age.
inline constexpr char Q_VerificaDia[] = R"SQL(SELECT V.* ,
      (select max(i.id_idade)
         from  vorpa_pec.idade i
        where v.idade_meses between meses_inicio and meses_fim ) IDADE
  FROM (

SELECT D.ID_DIA,
       D.SEXO,
       D.ID_IDADE,
       NVL(D.IDADE_MESES, TRUNC(months_between(sysdate, D.DATA_NASCIMENTO))) IDADE_MESES,
       D.ID_RACA,
       RACA.DESCRICAO DESCRICAO_RACA
  FROM VORPA_PEC.DIA D,
       VORPA_PEC.RACA,
       VORPA_PEC.GTA G,
       VORPA_PEC.RECEBIMENTO_GADO R,
       VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL C
 WHERE D.ID_GTA                   = G.ID_GTA
   AND D.ID_RACA                  = RACA.ID_RACA(+)
   AND G.ID_RECEBIMENTO_GADO      = R.ID_RECEBIMENTO_GADO
   AND R.ID_RECEBIMENTO_GADO      = I.ID_RECEBIMENTO_GADO
   AND I.ID_ITEM_RECEBIMENTO_GADO = C.ID_ITEM_RECEBIMENTO_GADO
   AND C.ID_LOTE_ABATE              = :LOTE
   AND ((D.NUMERO_DIA               = :DIA) OR
        (SUBSTR(D.NUMERO_DIA, 10,6) = :DIA))
)V)SQL";

// Other registrations of the slaughter date with the same ear tag
// (TIPO 'BRINCO'; the lot destination's traceability identifications never
// count) or the same D.I.A. (TIPO 'DIA').
inline constexpr char Q_RegistroAbate[] = R"SQL(SELECT V.*,
       COUNT(1) OVER() QUANTIDADE
  FROM(
       SELECT R.ID_REGISTRO_ABATE
         FROM VORPA_PEC.REGISTRO_ABATE R
        WHERE :TIPO           = 'BRINCO'
          AND R.DATA_ABATE    = :DATA_ABATE
          AND R.NUMERO_BRINCO = :NUMERO_BRINCO
          AND R.NUMERO_BRINCO NOT IN (SELECT V.IDENTIFICACAO_SIGLA
                                         FROM VORPA_PEC.V_SIGLA_IDENT_RASTREABILIDADE V ,
                                              VORPA_PEC.LOTE_ABATE L
                                        WHERE V.ID_DESTINO_PROCEDENCIA = L.ID_DESTINO_ABATE
                                          AND L.ID_LOTE_ABATE          = R.ID_LOTE_ABATE)
          AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE

       UNION ALL

       SELECT R.ID_REGISTRO_ABATE
         FROM VORPA_PEC.REGISTRO_ABATE R
        WHERE :TIPO        = 'DIA'
          AND R.DATA_ABATE = :DATA_ABATE
          AND R.ID_DIA     = :ID_DIA
          AND R.ID_REGISTRO_ABATE <> :ID_REGISTRO_ABATE
      )V)SQL";

// The age class by months (MES 1) or by age code (MES 0).
inline constexpr char Q_PsqIdade[] = R"SQL(SELECT /*PRG# 7570*/
       I.*
  FROM VORPA_PEC.IDADE I
 WHERE ((:MES = 1) and (:IDADE_MESES BETWEEN I.MESES_INICIO AND I.MESES_FIM))
    or ((:MES = 0) and (I.CODIGO_IDADE = :CODIGO_IDADE)))SQL";

// The animals declared by sex on the GTAs received into the lot's corrals.
inline constexpr char Q_Gta[] = R"SQL(SELECT /*PRG# 7570*/
       SUM(FAIXA1_M) FAIXA1_M,
       SUM(FAIXA1_F) FAIXA1_F,
       SUM(FAIXA2_M) FAIXA2_M,
       SUM(FAIXA2_F) FAIXA2_F,
       SUM(FAIXA3_M) FAIXA3_M,
       SUM(FAIXA3_F) FAIXA3_F,
       SUM(FAIXA4_M) FAIXA4_M,
       SUM(FAIXA4_F) FAIXA4_F,
       SUM(FAIXA5_M) FAIXA5_M,
       SUM(FAIXA5_F) FAIXA5_F,

       SUM(FAIXA1_M + FAIXA2_M + FAIXA3_M + FAIXA4_M + FAIXA5_M) QTD_MACHO,
       SUM(FAIXA1_F + FAIXA2_F + FAIXA3_F + FAIXA4_F + FAIXA5_F) QTD_FEMEA
 FROM(
      SELECT DISTINCT GT.*
        FROM VORPA_PEC.LOTE_ABATE LA,
             VORPA_PEC.LOTE_ABATE_CURRAL LC,
             VORPA_PEC.ITEM_RECEBIMENTO_GADO IR,
             VORPA_PEC.RECEBIMENTO_GADO RG,
             VORPA_PEC.GTA GT
       WHERE LA.ID_LOTE_ABATE            = LC.ID_LOTE_ABATE
         AND LC.ID_ITEM_RECEBIMENTO_GADO = IR.ID_ITEM_RECEBIMENTO_GADO
         AND IR.ID_RECEBIMENTO_GADO      = RG.ID_RECEBIMENTO_GADO
         AND GT.ID_RECEBIMENTO_GADO      = RG.ID_RECEBIMENTO_GADO
         AND LC.ID_LOTE_ABATE            = :ID_LOTE_ABATE
     ))SQL";

// The lot's registrations by sex, as stored.
inline constexpr char Q_FaixaAnimaisAbatidos[] = R"SQL(SELECT /*PRG# 7570*/
       SUM(decode(R.SEXO,'M',1,0)) QTD_MACHO,
       SUM(decode(R.SEXO,'F',1,0)) QTD_FEMEA
  FROM VORPA_PEC.REGISTRO_ABATE R
 WHERE R.ID_LOTE_ABATE = :ID_LOTE_ABATE)SQL";

// The registration's anomaly motives: those a carcass typification carries
// first, then the D.I.A. motive, then the others; the first one governs.
inline constexpr char Q_VerificaDesclassificacao[] = R"SQL(select t.* -- ordeno os condenados primeiro para gravar no registro abate
from(
select * from
 (SELECT h.motivo_desclassificacao,
       1 coluna
  FROM vorpa_pec.historico_anomalia h,
       vorpa_pec.tipificacao_gado t
 WHERE h.id_registro_abate       =  :id_registro_abate
   and h.motivo_desclassificacao = t.motivo_desclassificacao
 order by h.motivo_desclassificacao
)
union all

select * from
 (SELECT h.motivo_desclassificacao,
       2 coluna
  FROM vorpa_pec.historico_anomalia h
 WHERE h.id_registro_abate       =  :id_registro_abate
   and h.motivo_desclassificacao in ('B#D.I.A.')
 order by h.motivo_desclassificacao desc
)
union all
select * from (
SELECT h.motivo_desclassificacao,
       3 coluna
  FROM vorpa_pec.historico_anomalia h
 WHERE h.id_registro_abate       =  :id_registro_abate
   and h.motivo_desclassificacao not in  (SELECT h.motivo_desclassificacao
                                            FROM vorpa_pec.historico_anomalia h,
                                                 vorpa_pec.tipificacao_gado t
                                           WHERE h.id_registro_abate       =  :id_registro_abate
                                             and h.motivo_desclassificacao = t.motivo_desclassificacao
                                           )
)
)t
order by coluna,motivo_desclassificacao)SQL";

} // namespace diaverification
} // namespace lotdetail

// ---------------------------------------------------------------------------
// Slaughter sequence moves: the host package renumbers and commits.
namespace lotdetail {
namespace sequencemoves {

inline constexpr char Q_AdiantaSequencia[] = "BEGIN\n"
                                             "   VORPA_PEC.PKG_REGISTRO_ABATE.ADIANTA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);\n"
                                             "   COMMIT;\n"
                                             "END;";

inline constexpr char Q_RetardaSequencia[] = "BEGIN\n"
                                             "   VORPA_PEC.PKG_REGISTRO_ABATE.RETARDA_SEQUENCIA(:ID_REGISTRO_ABATE, :DATA, :CODIGO_EMPRESA, :ID_LOTE_ABATE);\n"
                                             "   COMMIT;\n"
                                             "END;";

} // namespace sequencemoves
} // namespace lotdetail

// ---------------------------------------------------------------------------
// The anomaly rules of the lot detail: the motive checks of a save, the
// D.I.A.-level anomaly record and the refusals of a removal.
namespace lotdetail {
namespace anomalyrules {

// The motive exists and is active (a control point's visibility line may follow).
inline constexpr char MotivoAtivo[] = " SELECT 1 \n"
                                      "   FROM VORPA_PEC.MOTIVO_DESCLASSIFICACAO M\n"
                                      "  WHERE SIGLA = :MOTIVO \n"
                                      "    AND NVL(M.ATIVO,1) = 1  ";

// The motive condemns the carcass under some typification.
inline constexpr char MotivoCondenacao[] = R"SQL( SELECT T.id_Tipificacao_Gado
   FROM vorpa_pec.tipificacao_gado T
  WHERE T.motivo_desclassificacao = :motivo_desclassificacao
    and t.condenacao = 1)SQL";

// The typification whose motive it is.
inline constexpr char TipificacaoDoMotivo[] = R"SQL( SELECT T.id_Tipificacao_Gado
   FROM vorpa_pec.tipificacao_gado T
  WHERE T.motivo_desclassificacao = :motivo_desclassificacao)SQL";

// The motive was applied to the lot through its GTA.
inline constexpr char MotivoNaGta[] = R"SQL( select 1 existe
from vorpa_pec.motivo_desclassificacao md
    ,vorpa_pec.gta gta
    ,vorpa_pec.item_recebimento_gado ir
    ,vorpa_pec.lote_abate_curral lc
    ,vorpa_pec.lote_abate l
    ,vorpa_pec.registro_abate r
    ,vorpa_pec.historico_anomalia_gta hg
 where hg.id_gta                  = gta.id_gta
  and hg.motivo_desclassificacao  = md.sigla
  and gta.id_recebimento_gado     = ir.id_recebimento_gado
  and ir.id_item_recebimento_gado = lc.id_item_recebimento_gado
  and lc.id_lote_abate            = l.id_lote_abate
  and l.id_lote_abate             = r.id_lote_abate
  and md.sigla                    = :sigla
  and l.id_lote_abate             = :id_lote_abate)SQL";

// The D.I.A.-level row of the motive, deleted before the anomaly row goes.
inline constexpr char ExcluiDiaDoMotivo[] = R"SQL( delete from vorpa_pec.historico_anomalia_dia dia
 where dia.id_dia = :id_dia
   and dia.motivo_desclassificacao = :sigla)SQL";

// Records the D.I.A.-level anomaly once per D.I.A. and motive, flagging the D.I.A.
inline constexpr char Q_InseriAnomaliaDIA[] = R"SQL(DECLARE
   CURSOR C_HISTORICO IS
     SELECT 1 POSSUI
       FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA H
      WHERE H.ID_DIA  = :ID_DIA
        AND H.MOTIVO_DESCLASSIFICACAO = :MOTIVO ;

  V_HISTORICO C_HISTORICO%ROWTYPE ;
BEGIN

   V_HISTORICO := NULL ;

   OPEN C_HISTORICO ;
  FETCH C_HISTORICO INTO V_HISTORICO ;
  CLOSE C_HISTORICO ;

  IF NVL(V_HISTORICO.POSSUI,0) = 0 THEN

    INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA_DIA(ID_HISTORICO_ANOMALIA_DIA
                                                     ,ID_DIA
                                                     ,RESULTADO_CLASSIFICACAO
                                                     ,MOTIVO_DESCLASSIFICACAO)
                                             VALUES (VORPA_PEC.SQ_HISTORICO_ANOMALIA_DIA.NEXTVAL
                                                     ,:ID_DIA
                                                     ,:RESULTADO_CLASSIFICACAO
                                                    ,:MOTIVO  );

     UPDATE VORPA_PEC.DIA
        SET DESCLASSIFICADO = 1  ,
            MOTIVO_DESCLASSIFICACAO = :MOTIVO
      WHERE ID_DIA = :ID_DIA ;

  END IF ;
end;)SQL";

// Removes the D.I.A.-level anomaly and settles the D.I.A.'s flag on what remains.
inline constexpr char Q_ExcluiAnomaliaDIA[] = R"SQL(DECLARE
  CURSOR C_DESCLASSIFICACAO IS
    SELECT 1 DESCLASSIFICADO ,
           MOTIVO_DESCLASSIFICACAO
      FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA DIA
     WHERE DIA.ID_DIA = :ID_DIA  ;

  V_DESCLASSIFICACAO  C_DESCLASSIFICACAO%ROWTYPE ;
BEGIN

    DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA_DIA DIA
     WHERE DIA.ID_DIA   = :ID_DIA
       and  DIA.MOTIVO_DESCLASSIFICACAO = :MOTIVO_DESCLASSIFICACAO ;

    V_DESCLASSIFICACAO:=  NULL ;


     OPEN C_DESCLASSIFICACAO ;
    FETCH C_DESCLASSIFICACAO INTO V_DESCLASSIFICACAO ;
     CLOSE C_DESCLASSIFICACAO ;

    UPDATE VORPA_PEC.DIA
       SET DESCLASSIFICADO         = NVL(V_DESCLASSIFICACAO.DESCLASSIFICADO , 0 )
          ,MOTIVO_DESCLASSIFICACAO = V_DESCLASSIFICACAO.MOTIVO_DESCLASSIFICACAO
     WHERE ID_DIA    = :ID_DIA ;

END;)SQL";

// The pH classification of one band (0 both, 1 A, 2 B).
inline constexpr char Q_ClassificaPH[] = R"SQL(begin
  vorpa_pec.pkg_registro_abate.classifica_ph(:p_id_registro_abate, :banda );
end;)SQL";

} // namespace anomalyrules
} // namespace lotdetail

// ------------------------------------------------------------ item detail
// The entry window for one registration: its D.I.A., destination and age
// class pick lists.
namespace lotdetail {
namespace detailitem {

// The lot's D.I.A.s no registration of the company, day and lot uses yet,
// then the codes for animals without one.
inline constexpr char Q_Dia[] = R"SQL(SELECT /*PRG# 8079*/ DISTINCT
       D.NUMERO_DIA, ID_DIA
  FROM VORPA_PEC.DIA D,
       VORPA_PEC.GTA G,
       VORPA_PEC.RECEBIMENTO_GADO RE,
       VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL L
 WHERE D.ID_GTA                   = G.ID_GTA
   AND G.ID_RECEBIMENTO_GADO      = RE.ID_RECEBIMENTO_GADO
   AND RE.ID_RECEBIMENTO_GADO     = I.ID_RECEBIMENTO_GADO
   AND I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
   AND L.ID_LOTE_ABATE            = :LOTE
   AND RE.ID_ORDEM_COMPRA_GADO    = :OC
   AND NOT EXISTS (SELECT R.ID_DIA
                     FROM VORPA_PEC.REGISTRO_ABATE R
                    WHERE R.CODIGO_EMPRESA = :EMPRESA
                      AND R.DATA_ABATE     = :DATA
                      AND R.ID_LOTE_ABATE  = :LOTE
                      AND R.ID_DIA         = D.ID_DIA)
UNION ALL
SELECT 'SB',
       0
  FROM DUAL
UNION ALL
SELECT 'SB-EX',
       -1
  FROM DUAL
UNION ALL
SELECT 'NR' NUMERO_DIA,
       -2 ID_DIA
  FROM DUAL)SQL";

// Destinations that are not condemnations.
inline constexpr char Q_Tipificacao[] = R"SQL(SELECT /*PRG# 8079*/
       ID_TIPIFICACAO_GADO,
       DESCRICAO,
       DESCONTO,
       SIGLA
  FROM VORPA_PEC.TIPIFICACAO_GADO
 WHERE CONDENACAO = 0)SQL";

inline constexpr char Q_Idade[] = R"SQL(SELECT /*PRG# 8079*/
       I.*
  FROM VORPA_PEC.IDADE I)SQL";

} // namespace detailitem
} // namespace lotdetail

// ---------------------------------------------------------------------------
// Carcass label printing: the label data statement wrapped so that only the
// pieces and bands chosen in the print dialog come out. The chosen values
// wait in the IN-list table: pieces under key 1, bands under key 2.

namespace lotdetail {
namespace labelprinting {

// Opens the wrapping; the data statement and kFiltroFim follow.
inline constexpr char kFiltroInicio[] =
    "SELECT T.*                                                                \r"
    "  FROM (";
inline constexpr char kFiltroFim[] =
    " ) T                                            \r"
    " WHERE 1 = 1 \r";
inline constexpr char kFiltroBanda[] =
    " AND to_char(BANDA)  IN (SELECT CARACTER FROM VORPA.CLAUSULA_IN WHERE CHAVE = 2) \r";
inline constexpr char kFiltroOrigem[] =
    " AND ORIGEM IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 1)   ";

} // namespace labelprinting
} // namespace lotdetail
