#pragma once
// The statements of the lot browser and of its reorganization history, as
// the host database receives them, character for character. The screens,
// the statement catalogue test and the benchmarks take them from here.

namespace lotbrowser {

// The day's lots of a company, in slaughter order.
inline constexpr char Main_QRY[] = R"SQL(SELECT OC.CODIGO_EMPRESA,
       L.DATA,
       SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.PROPRIEDADE_RURAL(OC.ID_ORDEM_COMPRA_GADO),0,200) PROPRIEDADE_RURAL,
       SUBSTR(VORPA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA(OC.ID_ORDEM_COMPRA_GADO),0,200) PECUARISTA,
       L.ID_LOTE_ABATE,
       OC.ID_ORDEM_COMPRA_GADO,
       L.SEQUENCIA,
       L.NUMERO_LOTE,
       DA.SIGLA SIGLA_PROCEDENCIA,
       DA.UTILIZA_CRONOLOGIA,
       (SELECT SUM(IR.QUANTIDADE)
          FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO IR,
               VORPA_PEC.LOTE_ABATE_CURRAL LO
         WHERE IR.ID_ITEM_RECEBIMENTO_GADO = LO.ID_ITEM_RECEBIMENTO_GADO
           AND LO.RASTREADO                = 1
           AND LO.ID_LOTE_ABATE            = L.ID_LOTE_ABATE) TOTAL_RECEBIDO ,
       L.ID_DESTINO_ABATE,
       CASE WHEN ((L.DATA_ENCERRAMENTO IS NOT NULL) AND (L.USUARIO_ENCERRAMENTO IS NOT NULL)) THEN 1 ELSE 0 END ABATE_ENCERRADO
  FROM VORPA_PEC.DESTINO_ABATE DA,
       VORPA_PEC.ORDEM_COMPRA_GADO OC,
       VORPA_PEC.LOTE_ABATE L
 WHERE L.ID_ORDEM_COMPRA_GADO    = OC.ID_ORDEM_COMPRA_GADO
   AND DA.ID_DESTINO_ABATE(+)    = L.ID_DESTINO_ABATE
   and oc.codigo_empresa = :empresa
   and oc.id_ordem_compra_gado = l.id_ordem_compra_gado
   and l.data = :data
ORDER BY SEQUENCIA)SQL";

// The companies the user may see, by name.
inline constexpr char Q_Empresa[] = R"SQL(SELECT *
  FROM (
        SELECT CODIGO_EMPRESA,
               TO_CHAR(CODIGO_EMPRESA,'09')||' - '||RAZAO_SOCIAL RAZAO_SOCIAL
          FROM VORPA_FIS.EMPRESA
         WHERE VORPA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1
       )
ORDER BY RAZAO_SOCIAL)SQL";

// The user's three rights.
inline constexpr char Q_VerificaPermissao[] = R"SQL(SELECT VISUALIZA_RASTREABILIDADE
      ,PERMITE_IMP_ETQ_MAN_BRINCO
     , PERMITE_REORGANIZAR_SEQ_ABATE
  FROM VORPA_RH.FUNCIONARIO
 WHERE USERNAME = :USUARIO)SQL";

// Tracked lots of the day not closed yet.
inline constexpr char Q_VerificaAbate[] = R"SQL(SELECT LO.ID_LOTE_ABATE
  FROM VORPA_PEC.ITEM_RECEBIMENTO_GADO I,
       VORPA_PEC.LOTE_ABATE_CURRAL L,
       VORPA_PEC.GTA G,
       VORPA_PEC.LOTE_ABATE LO,
       VORPA_PEC.ORDEM_COMPRA_GADO OC
 WHERE I.ID_ITEM_RECEBIMENTO_GADO = L.ID_ITEM_RECEBIMENTO_GADO
   AND L.RASTREADO                = 1
   AND I.ID_RECEBIMENTO_GADO      = G.ID_RECEBIMENTO_GADO
   AND LO.ID_LOTE_ABATE           = L.ID_LOTE_ABATE
   AND LO.ID_ORDEM_COMPRA_GADO    = OC.ID_ORDEM_COMPRA_GADO
   AND OC.CODIGO_EMPRESA          = G.CODIGO_EMPRESA
   AND OC.DATA_ABATE              = :DATA_ABATE
   AND G.CODIGO_EMPRESA           = :EMPRESA
   AND LO.DATA_ENCERRAMENTO IS NULL)SQL";

// A row when the day had a whole-day reorganization.
inline constexpr char Q_VerificaSequenciaOrganizada[] = R"SQL(SELECT 1 POSSUI_REORGANIZACAO
  FROM VORPA_PEC.REGISTRO_ABATE R
      ,VORPA_PEC.LOTE_ABATE L
      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H
 WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE
   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND L.DATA                      = :DATA_ABATE
   AND H.REORGANIZAR_SEQUENCIA     = 1
   AND R.CODIGO_EMPRESA            = :EMPRESA)SQL";

// The whole-day reorganization, committed by the block.
inline constexpr char Q_ReorganizaSeq[] = R"SQL(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.REORGANIZA_SEQUENCIA(:DATA, :CODIGO_EMPRESA);
   COMMIT;
END;)SQL";

// Its undo, committed by the block.
inline constexpr char Q_DesfazerReorganizacaoSequencia[] = R"SQL(BEGIN
   VORPA_PEC.PKG_REGISTRO_ABATE.desfazer_reorganizacao_seq(:DATA, :CODIGO_EMPRESA);
   COMMIT;
END;)SQL";

} // namespace lotbrowser

namespace reorganizationhistory {

// How the sequence of the day's registrations was changed, by lot order,
// current sequence and newest change first.
inline constexpr char Q_RegistroAbate[] = R"SQL(SELECT L.SEQUENCIA SEQUENCIA_LOTE ,
       R.DATA_ABATE ,
       E.NOME PECUARISTA ,
       P.DESCRICAO PROPRIEDADE ,
       H.SEQUENCIA_ABATE_ATUAL ,
       H.SEQUENCIA_ABATE_ANTERIOR ,
       R.NUMERO_BRINCO ,
       R.ID_DIA ,
       H.USUARIO_ALTERACAO ,
       H.DATA_ALTERACAO
  FROM VORPA_PEC.REGISTRO_ABATE R
      ,VORPA_PEC.LOTE_ABATE L
      ,VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE H
      ,VORPA_PEC.ORDEM_COMPRA_GADO OC
      ,VORPA_PEC.PROPRIEDADE_RURAL P
      ,VORPA_VEN.ENTIDADE E
 WHERE R.ID_REGISTRO_ABATE = H.ID_REGISTRO_ABATE
   AND L.ID_LOTE_ABATE = R.ID_LOTE_ABATE
   AND P.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL
   AND OC.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO
   AND OC.ID_ENTIDADE_PROPRIETARIO = E.ID_ENTIDADE
   AND L.DATA                      = :DATA_ABATE
   AND R.CODIGO_EMPRESA            = :CODIGO_EMPRESA
   AND H.REORGANIZAR_SEQUENCIA     =  :REORGANIZAR_SEQUENCIA
  ORDER BY L.SEQUENCIA, H.SEQUENCIA_ABATE_ATUAL, h.DATA_ALTERACAO DESC)SQL";

} // namespace reorganizationhistory
