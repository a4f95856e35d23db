#pragma once
// A small table of the host's schema, its sequence, and a client data set
// over it on the module's connection (the chain query -> provider -> data set).
#include "sessionfixture.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/flags.h"
#include "data/dataset/query.h"

#include <QStringList>

namespace datatest {

class DataSetTest : public testsupport::SessionTest {
protected:
    void SetUp() override
    {
        testsupport::SessionTest::SetUp();
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_ITEM (ID NUMBER(8) PRIMARY KEY, NOME VARCHAR2(30) NOT NULL, "
                             "QTD NUMBER(10,2), DATA DATE, OBS VARCHAR2(40))"));
        owner(QStringLiteral("CREATE UNIQUE INDEX VORPA.UX_TESTE_ITEM_NOME ON VORPA.TESTE_ITEM (NOME)"));
        owner(QStringLiteral("CREATE SEQUENCE VORPA.SQ_TESTE_ITEM START WITH 100 INCREMENT BY 1"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD, DATA) VALUES (1, 'Um', 1.5, TO_DATE('05/03/2024','DD/MM/YYYY'))"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD) VALUES (2, 'Dois', 2)"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD, OBS) VALUES (3, 'Tres', NULL, 'x')"));
        owner(QStringLiteral("COMMIT"));
        connect();
        query.SetSQL(QStringLiteral("SELECT ID, NOME, QTD, DATA, OBS FROM VORPA.TESTE_ITEM ORDER BY ID"));
        // The key is set where the screens set it: when the query has opened.
        query.AfterOpen = [](TDataSet &q) { SetFlagKey(q, {QStringLiteral("ID")}); };
        provider.UpdateMode = TUpdateMode::upWhereKeyOnly;
        cds.SetProvider(&provider);
    }

    // One column of the table as the owner sees it, by ID.
    QVariant stored(int id, const QString &column)
    {
        return owner(QStringLiteral("SELECT %1 FROM VORPA.TESTE_ITEM WHERE ID = %2").arg(column).arg(id));
    }

    QStringList names()
    {
        QStringList list;
        for (int i = 0; i < cds.RowCount(); ++i)
            list << cds.RowValue(i, cds.FieldByName(QStringLiteral("NOME")).Index()).toString();
        return list;
    }

    TQuery query{QStringLiteral("Q_Item")};
    TDataSetProvider provider{&query, QStringLiteral("dsp_Item")};
    ClientDataSet cds{QStringLiteral("cds_Item")};
};

} // namespace datatest
