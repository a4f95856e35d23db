// The marking buttons under the operator's mouse: afterwards the
// registration the operator was on is still the highlighted one and the
// anomaly and occurrence lists are its own, and a cell edited just before
// shows what the database holds.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"

#include <QAbstractItemView>
#include <QSet>
#include <QToolButton>

using namespace lotdetailtest;

namespace {

// Lot 1 of company 1: registration 25 has an anomaly (HEM at DIF on half
// B), registration 1 has none.
constexpr int kComAnomalia = 25;
constexpr int kSemAnomalia = 1;

class MarkingTest : public DetailTest {
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        login(kOperador);
        // No D.I.A. verification questions on the way.
        owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET VERSAO_RASTREABILIDADE = 0"));
    }

    static int displayRowOf(TDBGrid &grid, int registro)
    {
        for (int row = 0; row < grid.DisplayRowCount(); ++row)
            if (grid.RowValue(row, QStringLiteral("ID_REGISTRO_ABATE")).toInt() == registro)
                return row;
        return -1;
    }
    static void clickCell(TDBGrid &grid, int displayRow, const char *field)
    {
        const QModelIndex at = grid.SortModel().index(displayRow, grid.Model().ColumnOfField(QLatin1String(field)));
        grid.scrollTo(at);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(at).center());
    }
    // The registration highlighted in the grid, the current one of the data
    // set, and the registrations the anomaly and occurrence lists belong to.
    struct Screen {
        int highlighted = -1;
        int current = -1;
        QSet<int> anomalies;
        QSet<int> occurrences;
    };
    static Screen screen(TF_ManutencaoBrincosDetalhe &d)
    {
        Screen s;
        s.highlighted = d.cxGridGTA->RowValue(d.cxGridGTA->FocusedDisplayRow(), QStringLiteral("ID_REGISTRO_ABATE")).toInt();
        s.current = int(d.registrations.CurrentKey());
        for (const QString &id : values(d.cds_HistoricoAnomalia, "ID_REGISTRO_ABATE"))
            s.anomalies << id.toInt();
        for (const QString &id : values(d.cds_OcorrenciaQualidade, "ID_REGISTRO_ABATE"))
            s.occurrences << id.toInt();
        return s;
    }
};

TEST_F(MarkingTest, TheRegistrationClickedStaysCurrentWithItsOwnLists)
{
    const struct {
        const char *button;
        QToolButton *TF_ManutencaoBrincosDetalhe::*widget;
    } buttons[] = {
        {"Selecionar Todos", &TF_ManutencaoBrincosDetalhe::b_SelecionarTodos},
        {"Desmarcar Todos", &TF_ManutencaoBrincosDetalhe::b_DesmarcarTodos},
        {"Inverter Seleção", &TF_ManutencaoBrincosDetalhe::b_InverterSelecao},
    };
    const int occurrence = owner(QStringLiteral("SELECT MIN(ID_OCORRENCIA_QUALIDADE) FROM VORPA_PEC.OCORRENCIA_QUALIDADE")).toInt();
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (VORPA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA.NEXTVAL, %1, %2, 'A')")
              .arg(kComAnomalia)
              .arg(occurrence));
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.button);
        auto d = openDetail(0);
        activate(d.get());
        scripted.Reset();
        // Not the first row and not the last: the marking walks past both.
        const int row = displayRowOf(*d->cxGridGTA, kComAnomalia);
        ASSERT_GT(row, 0);
        ASSERT_LT(row, d->cxGridGTA->DisplayRowCount() - 1);
        clickCell(*d->cxGridGTA, row, "SEQUENCIA_ABATE");
        Screen before = screen(*d);
        ASSERT_EQ(before.current, kComAnomalia);
        ASSERT_EQ(before.anomalies, QSet<int>{kComAnomalia});
        ASSERT_EQ(before.occurrences, QSet<int>{kComAnomalia});

        QTest::mouseClick(d.get()->*b.widget, Qt::LeftButton);

        const Screen after = screen(*d);
        EXPECT_EQ(after.highlighted, kComAnomalia);
        EXPECT_EQ(after.current, kComAnomalia);
        EXPECT_EQ(after.anomalies, QSet<int>{kComAnomalia});
        EXPECT_EQ(after.occurrences, QSet<int>{kComAnomalia});
        EXPECT_FALSE(d->p_MarcouEtiqueta);
        EXPECT_TRUE(scripted.Messages().isEmpty());
        d.reset();
        browser.reset();
    }
}

TEST_F(MarkingTest, ACellPickedBeforeTheMarkingShowsWhatTheDatabaseHolds)
{
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_DIA = 1 WHERE ID_REGISTRO_ABATE = %1").arg(kSemAnomalia));
    // The lot open for editing.
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = 1"));
    auto d = openDetail(0);
    activate(d.get());
    scripted.Reset();
    const int row = displayRowOf(*d->cxGridGTA, kSemAnomalia);
    ASSERT_GE(row, 0);
    ASSERT_FALSE(d->cxGridGTA->DisplayText(row, QStringLiteral("NUMERO_DIA")).isEmpty());
    clickCell(*d->cxGridGTA, row, "NUMERO_DIA");
    ASSERT_EQ(int(d->registrations.CurrentKey()), kSemAnomalia);
    // The pick the cell's list writes into the row, not saved yet.
    d->cds_Brincos.Edit();
    d->cds_Brincos.FieldByName(QStringLiteral("NUMERO_DIA")).SetAsString(QStringLiteral("Sem DIA"));

    QTest::mouseClick(d->b_SelecionarTodos, Qt::LeftButton);

    EXPECT_EQ(ownerRows(QStringLiteral("SELECT NVL(TO_CHAR(ID_DIA), 'null') FROM VORPA_PEC.REGISTRO_ABATE "
                                       "WHERE ID_REGISTRO_ABATE = %1")
                            .arg(kSemAnomalia)),
              QStringList{QStringLiteral("null")});
    const int shownRow = displayRowOf(*d->cxGridGTA, kSemAnomalia);
    ASSERT_GE(shownRow, 0);
    EXPECT_EQ(d->cxGridGTA->DisplayText(shownRow, QStringLiteral("NUMERO_DIA")), QString()) << "the registration has no D.I.A. now";
    EXPECT_EQ(d->cxGridGTA->RowValue(shownRow, QStringLiteral("ETIQUETA")).toInt(), 1) << "and is marked";
    const Screen after = screen(*d);
    EXPECT_EQ(after.highlighted, kSemAnomalia);
    EXPECT_EQ(after.current, kSemAnomalia);
    EXPECT_TRUE(after.anomalies.isEmpty() || after.anomalies == QSet<int>{kSemAnomalia});
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

} // namespace
