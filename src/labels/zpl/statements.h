#pragma once
// The label preview's statements, as the host's schema takes them.
namespace labels::zpl::statements {

// The GRF files of the packages linked to a label layout, as uploaded.
inline constexpr char kLayoutGraphics[] =
    "SELECT A.NOME_ARQUIVO, A.ARQUIVO\n"
    "FROM VORPA_VEN.LAYOUT_EXP_GRF G, VORPA_PCP.ARQUIVOS_GRF A\n"
    "WHERE G.ID_LAYOUT_EXP = :ID_LAYOUT_EXP\n"
    "AND A.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
    "ORDER BY G.ID_PACOTE_GRF, A.ID_ARQUIVOS_GRF";

} // namespace labels::zpl::statements
