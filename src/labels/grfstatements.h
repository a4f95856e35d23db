#pragma once
// The statements of the GRF upload dialogs, as the host's schema takes them.
// The dialogs, the catalogue test and the benches include this one home.
#include <QString>
#include <QStringList>

namespace grf {

// Every package, unmarked.
inline constexpr char Q_Grf[] = "SELECT 0 SELECIONADO,\n"
                                "P.*\n"
                                "FROM VORPA_PCP.PACOTE_GRF P\n"
                                "ORDER BY P.ID_PACOTE_GRF";

// The packages linked to the layout under list key 99.
inline constexpr char Q_ExpGRF[] = "SELECT\n"
                                   "EXG.ID_PACOTE_GRF\n"
                                   "FROM VORPA_VEN.LAYOUT_EXP_GRF EXG\n"
                                   "WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 99)\n"
                                   "ORDER BY EXG.ID_PACOTE_GRF";

// The layout under list key 99.
inline constexpr char Q_Layout[] = "SELECT LE.ID_LAYOUT_EXP\n"
                                   ",LE.DESCRICAO\n"
                                   "FROM VORPA_VEN.LAYOUT_EXP LE\n"
                                   "WHERE LE.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VORPA.CLAUSULA_IN WHERE CHAVE = 99)\n"
                                   "ORDER BY LE.ID_LAYOUT_EXP ASC";

// Every file of the packages under list key 1, marked, with a blank status.
inline constexpr char Q_GrfItem[] = "SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status\n"
                                    ",P.DESCRICAO DESCRICAO_PACOTE\n"
                                    "FROM VORPA_PCP.ARQUIVOS_GRF G\n"
                                    ",VORPA_PCP.PACOTE_GRF   P\n"
                                    "WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
                                    "AND G.ID_PACOTE_GRF  IN (SELECT NUMERO\n"
                                    "FROM VORPA.CLAUSULA_IN\n"
                                    "WHERE CHAVE = 1)\n"
                                    "ORDER BY P.ID_PACOTE_GRF";

// One file's content.
inline constexpr char Q_ArqGRF[] = "SELECT ARQUIVO\n"
                                   "FROM VORPA_PCP.ARQUIVOS_GRF\n"
                                   "WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF";

// The record of one file sent; commits by itself. Its lines are sent padded
// with blanks to 72 characters (LogBlock), as the host's tools keep them.
inline constexpr const char *kLogLines[] = {
    "BEGIN",
    "insert into vorpa_pcp.arquivos_grf_impressao",
    "(id_arquivos_grf_impressao,",
    "id_arquivos_grf,",
    "descricao_pacote,",
    "nome_arquivo,",
    "data_impressao,",
    "usuario_impressao,",
    "estacao_trabalho,",
    "porta_impressao)",
    "values",
    "(vorpa_pcp.sq_arquivos_grf_impressao.nextval ,",
    ":id_arquivos_grf,",
    ":descricao_pacote,",
    ":nome_arquivo,",
    "sysdate ,",
    "trim(user),",
    ":estacao_trabalho,",
    ":porta_impressao);",
    "commit ;",
    "end ;",
};
inline constexpr int kLogLineWidth = 72;

inline QString LogBlock()
{
    QStringList lines;
    for (const char *line : kLogLines)
        lines << QString::fromLatin1(line).leftJustified(kLogLineWidth, QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

} // namespace grf
