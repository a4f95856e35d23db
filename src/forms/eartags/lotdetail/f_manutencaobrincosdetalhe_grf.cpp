// The lot detail's "&Carregar GRF": the GRF packages of the label layout of
// the session's company.
#include "forms/eartags/lotdetail/f_manutencaobrincosdetalhe.h"

#include "data/helpers.h"
#include "forms/base/guard.h"
#include "labels/f_impressaogrf.h"

namespace {

// The list key the package dialog reads the label layout from.
constexpr int kListaLayout = 99;

} // namespace

void TF_ManutencaoBrincosDetalhe::wireGrfButton()
{
    connectGuarded(B_CarregarGRF, &QToolButton::clicked, this, &TF_ManutencaoBrincosDetalhe::B_CarregarGRFClick);
}

void TF_ManutencaoBrincosDetalhe::B_CarregarGRFClick()
{
    // The session's company, not the one picked in the browser.
    parameters.Open(EmpresaAtual());
    LimpaClausulaIn(kListaLayout);
    InsereClausulaIn(kListaLayout, double(parameters.Value("LAYOUT_ETIQUETA_CLASSIFICACAO")));
    TF_ImpressaoGRF7 dialog(this);
    dialog.ShowModal();
}
