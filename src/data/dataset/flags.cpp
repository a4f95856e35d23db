/*
 * Sets provider flags directly on a data set's fields. SetFlagField overwrites them while
 * SetFlagKey merges, so calling SetFlagField last drops a key mark that its flags lack.
 */
#include "data/dataset/flags.h"

void SetFlagField(TDataSet &dataSet, const QStringList &fields, TProviderFlags flags)
{
    for (const QString &name : fields) {
        TField &f = dataSet.FieldByName(name);
        f.ProviderFlags = flags;
        f.Required = false;
    }
}

void SetFlagKey(TDataSet &dataSet, const QStringList &keys)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField *f = dataSet.Fields(i);
        // The loop walks fields, not keys, so a key name without a field is passed over.
        const bool key = keys.contains(f->FieldName(), Qt::CaseInsensitive);
        if (key)
            f->ProviderFlags |= TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere |
                                TProviderFlag::pfInKey;
        else
            f->ProviderFlags &= ~TProviderFlags(TProviderFlag::pfInWhere);
    }
}
