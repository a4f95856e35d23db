/*
 * Loads the grid's four lookup lists: the constructor gives each query its statement and each
 * client dataset its provider, and Reopen fetches the rows again.
 */
#include "forms/eartags/lotdetail/registrationcatalogues.h"

#include "forms/eartags/lotdetail/statements.h"

RegistrationCatalogues::RegistrationCatalogues()
{
    Q_Tipificacao.SetSQL(QString::fromUtf8(lotdetail::Q_Tipificacao));
    CDS_Tipificacao.SetProvider(&dspTipificacao);
    Q_TipificacaoB.SetSQL(QString::fromUtf8(lotdetail::Q_TipificacaoB));
    CDS_TipificacaoB.SetProvider(&dspTipificacaoB);
    Q_Idade.SetSQL(QString::fromUtf8(lotdetail::Q_Idade));
    cdsIdade.SetProvider(&dspIdade);
    Q_Raca.SetSQL(QString::fromUtf8(lotdetail::Q_Raca));
    CDS_Raca.SetProvider(&DSP_Raca);
}

void RegistrationCatalogues::Reopen()
{
    // Closing first makes each Open fetch afresh, so catalogue rows changed since the last call
    // appear.
    for (ClientDataSet *list : {&cdsIdade, &CDS_Raca}) {
        list->Close();
        list->Open();
    }
    Q_Tipificacao.Close();
    CDS_Tipificacao.Close();
    CDS_Tipificacao.Open();
    Q_TipificacaoB.Close();
    CDS_TipificacaoB.Close();
    CDS_TipificacaoB.Open();
}
