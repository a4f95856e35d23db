/*
 * Reopens the lot list, saving ID_LOTE_ABATE first because closing loses the position; a closed or
 * empty list gives a null id and skips the Locate.
 */
#include "forms/eartags/lotcontext.h"

#include "data/dataset/dataset.h"
#include "data/dataset/datasource.h"

void LotContext::refreshLots()
{
    TDataSet *lots = lotRow().DataSet();
    if (!lots)
        return;
    const QVariant lot = lots->Active() && lots->CurrentRow() >= 0
                             ? lots->FieldByName(QStringLiteral("ID_LOTE_ABATE")).Value()
                             : QVariant();
    lots->Close();
    lots->Open();
    if (!lot.isNull())
        lots->Locate(QStringLiteral("ID_LOTE_ABATE"), lot);
}
