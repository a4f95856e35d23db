/*
 * Builds a grid on live data for tests: a query feeds a provider, the provider feeds a client data
 * set, and a data source hands its rows to the grid. A second query supplies the list for the
 * lookup column. The helpers take a row as displayed and a field name, and turn them into model
 * indexes, mouse clicks or an open editor. Changes made through the grid land in the client data
 * set first, while stored() reads the table, so a test can tell pending from applied changes. The
 * grid is destroyed before the data sets are closed.
 */
#pragma once
// A grid over a small table of the stand-in database: a client data set fed
// by a provider, a breed list for the lookup column, scripted dialogs.
#include "screenfixture.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"
#include "forms/base/dbgrid.h"

#include <QHeaderView>
#include <QTest>
#include <memory>

namespace gridtest {

class GridTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        testsupport::ScreenTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be checked
        // here before the database is used.
        if (HasFatalFailure())
            return;
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_GRADE (ID NUMBER(8) PRIMARY KEY, NOME VARCHAR2(30), "
                             "ATIVO NUMBER(1), SEXO VARCHAR2(1), ID_RACA NUMBER, MOTIVO VARCHAR2(10), OBS VARCHAR2(20))"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_GRADE VALUES (1, 'BOI ALFA', 1, 'M', 1, NULL, 'primeiro')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_GRADE VALUES (2, 'VACA BETA', 0, 'F', 2, 'PESO', 'segundo')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_GRADE VALUES (3, 'BOI GAMA', 1, 'M', 3, NULL, 'terceiro')"));
        connect(QStringLiteral("1"));

        query.SetSQL(QStringLiteral("SELECT ID, NOME, ATIVO, SEXO, ID_RACA, MOTIVO, OBS FROM VORPA.TESTE_GRADE ORDER BY ID"));
        // Set before the client data set is opened. ID is flagged as the key, and with
        // upWhereKeyOnly an update finds its row by ID alone, whatever happened to the other
        // columns.
        query.AfterOpen = [](TDataSet &q) {
            q.FieldByName(QStringLiteral("ID")).ProviderFlags =
                TProviderFlags(TProviderFlag::pfInUpdate) | TProviderFlag::pfInWhere | TProviderFlag::pfInKey;
        };
        provider.UpdateMode = TUpdateMode::upWhereKeyOnly;
        cds.SetProvider(&provider);
        racas.SetSQL(QStringLiteral("SELECT ID_RACA, DESCRICAO FROM VORPA_PEC.RACA ORDER BY ID_RACA"));
        racas.Open();
        cds.Open();

        grid = std::make_unique<TDBGrid>();
        // Hidden but still part of the model, so displayedIds() can identify rows by it.
        grid->AddColumn(QStringLiteral("ID")).Visible = false;
        grid->AddColumn(QStringLiteral("NOME")).Caption = QStringLiteral("Nome");
        TDBGridColumn &ativo = grid->AddColumn(QStringLiteral("ATIVO"), TDBGridColumnKind::CheckBox);
        ativo.Sortable = false;
        TDBGridColumn &sexo = grid->AddColumn(QStringLiteral("SEXO"), TDBGridColumnKind::Combo);
        // Each pair is the text shown and the code stored: a row with M reads Macho.
        sexo.Items = {{QStringLiteral("Macho"), QStringLiteral("M")}, {QStringLiteral("Fêmea"), QStringLiteral("F")}};
        TDBGridColumn &raca = grid->AddColumn(QStringLiteral("ID_RACA"), TDBGridColumnKind::Lookup);
        raca.Caption = QStringLiteral("Raça");
        raca.ListDataSet = &racas;
        raca.KeyField = QStringLiteral("ID_RACA");
        raca.ListField = QStringLiteral("DESCRICAO");
        TDBGridColumn &motivo = grid->AddColumn(QStringLiteral("MOTIVO"), TDBGridColumnKind::ButtonEdit);
        motivo.UpperCase = true;
        // Captions, lists and flags were changed through the references that AddColumn returned,
        // so the columns are refreshed once all of them are set.
        grid->UpdateColumns();
        grid->SetDataSource(&source);
        grid->resize(800, 300);
        grid->show();
        // Lets the pending show and layout events run, since the click helpers depend on final
        // cell positions.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        grid.reset();
        cds.Close();
        racas.Close();
        testsupport::ScreenTest::TearDown();
    }

    int column(const QString &field) const { return grid->Model().ColumnOfField(field); }
    QModelIndex cell(int displayRow, const QString &field) const
    {
        // Goes through the sort model, so row 0 is the first row on screen under the current
        // sorting and not the first record.
        return grid->SortModel().index(displayRow, column(field));
    }
    QPoint centre(int displayRow, const QString &field) const { return grid->visualRect(cell(displayRow, field)).center(); }
    void click(int displayRow, const QString &field)
    {
        // Sent to the viewport because visualRect() gives viewport coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre(displayRow, field));
    }
    void clickHeader(const QString &field)
    {
        QHeaderView *header = grid->horizontalHeader();
        const int section = column(field);
        // The middle of the section, clear of the edges where a drag would resize it. A section at
        // 50 that is 100 wide is clicked at 100.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Opens the cell's editor and returns it.
    template <typename Editor> Editor *openEditor(int displayRow, const QString &field)
    {
        const QModelIndex index = cell(displayRow, field);
        grid->setCurrentIndex(index);
        grid->edit(index);
        // Null when no editor opened or when it is of another type, so callers should check the
        // result. The grid keeps ownership of the editor.
        return qobject_cast<Editor *>(grid->indexWidget(index));
    }
    // The ids in display order.
    QStringList displayedIds() const
    {
        QStringList ids;
        for (int r = 0; r < grid->DisplayRowCount(); ++r)
            ids << grid->DisplayText(r, QStringLiteral("ID"));
        return ids;
    }
    QVariant stored(const QString &field, int id)
    {
        return owner(QStringLiteral("SELECT %1 FROM VORPA.TESTE_GRADE WHERE ID = %2").arg(field).arg(id));
    }

    // Members are destroyed in reverse order, so the grid, the source and the provider each go
    // before the object they point to.
    TQuery query{QStringLiteral("Q_Grade")};
    TDataSetProvider provider{&query, QStringLiteral("dsp_Grade")};
    ClientDataSet cds{QStringLiteral("cds_Grade")};
    TDataSource source{&cds};
    TQuery racas{QStringLiteral("Q_Raca")};
    std::unique_ptr<TDBGrid> grid;
};

} // namespace gridtest
