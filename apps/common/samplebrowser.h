#pragma once
// The lot browser as the picture programs use it: its own opening steps run,
// then shown without blocking on today's sample day with the first lot
// current, ready for a lot detail over it.
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincos.h"

#include <QDate>

inline void showSampleBrowser(TF_ManutencaoBrincos &browser)
{
    const TModalHandler previous = setModalHandler([](QDialog *) { return int(QDialog::Rejected); });
    browser.ShowModal();
    setModalHandler(previous);
    browser.show();
    browser.cxDateEditDataAbate->SetDate(QDate::currentDate());
    browser.B_LocalizaClick();
    browser.cds_brincos->FocusDisplayRow(0);
}
