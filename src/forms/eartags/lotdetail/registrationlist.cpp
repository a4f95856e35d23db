/*
 * Feeds the grid with one lot's slaughter registrations and sends edits back to a single table.
 * SetLot only stores and binds the lot key, so the rows stay as they are until the dataset is
 * reopened. Each open of the query runs the handler that marks the key and the fields to leave out
 * of updates.
 */
#include "forms/eartags/lotdetail/registrationlist.h"

#include "data/dataset/flags.h"
#include "forms/eartags/lotdetail/statements.h"

RegistrationList::RegistrationList()
{
    Q_Brincos.SetSQL(QString::fromUtf8(lotdetail::Q_Brincos));
    Q_Brincos.ParamByName(QStringLiteral("ID_LOTE_ABATE")).DataType = TFieldType::ftFloat;
    Q_Brincos.AfterOpen = [this](TDataSet &d) { Q_BrincosAfterOpen(d); };
    // The query joins five tables; only the registration table is written.
    dsp_Brincos.UpdateTableName = QStringLiteral("VORPA_PEC.REGISTRO_ABATE");
    // An update finds its row by the key flagged in Q_BrincosAfterOpen, without comparing the old
    // field values.
    dsp_Brincos.UpdateMode = TUpdateMode::upWhereKeyOnly;
    cds_Brincos.SetProvider(&dsp_Brincos);
}

const QStringList &RegistrationList::ScreenOnlyFields()
{
    static const QStringList fields{
        QStringLiteral("ID_ORDEM_COMPRA_GADO"), QStringLiteral("BRINCO"),       QStringLiteral("DESCRICAO_IDADE"),
        QStringLiteral("TOTAL_ABATIDO"),        QStringLiteral("SITUACAO"),     QStringLiteral("CODIGO_IDADE"),
        QStringLiteral("ETIQUETA"),             QStringLiteral("DESCRICAO_TIPIFICACAO"), QStringLiteral("NUMERO_DIA"),
        QStringLiteral("DESCRICAO_RACA"),
    };
    return fields;
}

void RegistrationList::Q_BrincosAfterOpen(TDataSet &DataSet)
{
    SetFlagKey(DataSet, {QStringLiteral("ID_REGISTRO_ABATE")});
    SetFlagField(DataSet, ScreenOnlyFields(), {});
}

void RegistrationList::SetLot(qint64 idLoteAbate)
{
    lot_ = idLoteAbate;
    Q_Brincos.ParamByName(QStringLiteral("ID_LOTE_ABATE")).SetAsFloat(double(idLoteAbate));
}

qint64 RegistrationList::CurrentKey() const
{
    // The 0 returned for Null is also what PickLists::Reload takes as "no registration".
    const QVariant key = Current(QStringLiteral("ID_REGISTRO_ABATE"));
    return key.isNull() ? 0 : key.toLongLong();
}

QVariant RegistrationList::Current(const QString &field) const
{
    // A dataset can be open and still have no current row, so both conditions are tested before a
    // field is read.
    if (!cds_Brincos.Active() || cds_Brincos.CurrentRow() < 0)
        return {};
    return cds_Brincos.FieldByName(field).Value();
}

bool RegistrationList::Editing() const
{
    const TDataSetState s = cds_Brincos.State();
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}
