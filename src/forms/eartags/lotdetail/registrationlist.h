#pragma once
// The lot's slaughter registrations as the lot detail edits them: read in
// sequence order, written back into VORPA_PEC.REGISTRO_ABATE by key only,
// changed fields only.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

class RegistrationList {
public:
    RegistrationList();
    RegistrationList(const RegistrationList &) = delete;
    RegistrationList &operator=(const RegistrationList &) = delete;

    TQuery Q_Brincos{QStringLiteral("Q_Brincos")};
    TDataSetProvider dsp_Brincos{&Q_Brincos, QStringLiteral("dsp_Brincos")};
    ClientDataSet cds_Brincos{QStringLiteral("cds_Brincos")};
    TDataSource ds_Brincos{&cds_Brincos};

    // The lot whose registrations are read at the next open.
    void SetLot(qint64 idLoteAbate);
    qint64 Lot() const { return lot_; }

    // Key of the current registration; 0 when there is none (closed or empty).
    qint64 CurrentKey() const;
    // A field of the current registration; Null when there is none.
    QVariant Current(const QString &field) const;
    bool Editing() const;

    // Fields the provider leaves out of every statement: they come from
    // joins or exist only on the screen.
    static const QStringList &ScreenOnlyFields();

private:
    void Q_BrincosAfterOpen(TDataSet &DataSet);
    qint64 lot_ = 0;
};
