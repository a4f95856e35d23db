#pragma once
// The label engine's statements, as the host's schema takes them. The
// screens, the catalogue test and the benches include this one home.
namespace labelengine {

// Resolution code of the workstation's label printer ("1" 203 dpi, "2" 300, "3" 600).
inline constexpr char Q_Resolucao[] =
    "select B.RESOLUCAO_IMPRESSORA_ZEBRA\n"
    "from vorpa_pcp.parametro_balanca b\n"
    "where b.codigo_empresa = VORPA.PKG_VORPA.Get_Empresa\n"
    "and b.estacao = :estacao";

// A template layout's statement and templates.
inline constexpr char Q_Layout[] =
    "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi\n"
    "FROM VORPA_VEN.LAYOUT_EXP L\n"
    "WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP\n"
    "AND L.NOVO_LAYOUT = 1";

// Stamps a layout's usage date.
inline constexpr char Q_DataUtilizacao[] =
    "begin\n"
    "vorpa_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp);\n"
    "end;";

// Marks the registrations of a badge as printed.
inline constexpr char Q_MarcaImpressao[] =
    "UPDATE VORPA_PEC.REGISTRO_ABATE\n"
    "SET IMPRIMIU = 1 ,\n"
    "PROCEDENCIA_IMPRESSAO   = PROCEDENCIA_FINAL ,\n"
    "PROCEDENCIA_IMPRESSAO_B = PROCEDENCIA_FINAL_B\n"
    "WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)\n"
    "AND DATA_ABATE     = :DATA_ABATE\n"
    "AND CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Records a second copy on the printed registrations of a badge; marks them
// printed when none was.
inline constexpr char Q_MarcaSegundaVia[] =
    "BEGIN\n"
    "UPDATE VORPA_PEC.REGISTRO_ABATE\n"
    "SET SEGUNDA_VIA = 1,\n"
    "USUARIO_SEGUNDA_VIA = TRIM(USER) ,\n"
    "PROCEDENCIA_IMP_SEGUNDA_VIA = PROCEDENCIA_FINAL ,\n"
    "PROCEDENCIA_IMP_SEGUNDA_VIA_B = PROCEDENCIA_FINAL_B ,\n"
    "DATA_IMP_SEGUNDA_VIA          = SYSDATE\n"
    "WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)\n"
    "AND DATA_ABATE     = :DATA_ABATE\n"
    "AND CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "AND NVL(IMPRIMIU,0) = 1;\n"
    "IF SQL%NOTFOUND THEN\n"
    "UPDATE VORPA_PEC.REGISTRO_ABATE\n"
    "SET IMPRIMIU = 1 ,\n"
    "PROCEDENCIA_IMPRESSAO  = PROCEDENCIA_FINAL ,\n"
    "PROCEDENCIA_IMPRESSAO_B  = PROCEDENCIA_FINAL_B\n"
    "WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4)\n"
    "AND DATA_ABATE     = :DATA_ABATE\n"
    "AND CODIGO_EMPRESA = :CODIGO_EMPRESA;\n"
    "END IF;\n"
    "END;";

// The fields of a field-list layout, record by record.
inline constexpr char Q_Campos[] =
    "SELECT /*PRG# 7570*/ R.ORDEM ORDEM_REGISTRO\n"
    ", L.ID_LAYOUT_EXP_CAMPO\n"
    ", L.ID_LAYOUT_EXP_REGISTRO\n"
    ", L.ORDEM\n"
    ", L.TIPO\n"
    ", L.FORMATO\n"
    ", L.TAMANHO\n"
    ", L.CONTEUDO\n"
    ", L.NOME\n"
    "FROM VORPA_VEN.LAYOUT_EXP_CAMPO L,\n"
    "VORPA_VEN.LAYOUT_EXP_REGISTRO R\n"
    "WHERE L.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO\n"
    "AND R.ID_LAYOUT_EXP          = :ID_LAYOUT_EXP\n"
    "ORDER BY R.ORDEM, L.ORDEM";

} // namespace labelengine
