// The filter panel over a real client data set on the stand-in database: the
// screen binds its parameter in OnParam, the panel reopens and closes.
#include "../data/session_fixture.h"
#include "forms_app.h"
#include "scripteddialogs.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/provider.h"
#include "data/dataset/query.h"
#include "data/errors.h"
#include "forms/base/vpfiltro.h"

#include <QLineEdit>
#include <memory>

namespace {

class FilterPanelDataSetTest : public datatest::SessionTest {
protected:
    void SetUp() override
    {
        // Widgets need a running application, and so does the library path set next.
        formstest::ensureApplication();
        // Added before the base SetUp, so that plugins loaded from there on can be found under
        // this folder.
        QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
        datatest::SessionTest::SetUp();
        // A fatal failure in the base SetUp only ends that call, so it has to be tested before the
        // tables are touched.
        if (HasFatalFailure())
            return;
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_FILTRO (ID NUMBER(8) PRIMARY KEY, NOME VARCHAR2(30))"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (1, 'BOI ALFA')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (2, 'VACA BETA')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (3, 'BOI GAMA')"));
        connect(QStringLiteral("1"));
        query.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_FILTRO WHERE NOME LIKE :NOME ORDER BY ID"));
        cds.SetProvider(&provider);

        form = std::make_unique<QWidget>();
        panel = new TvpFiltro(form.get());
        // A direct child of the panel, which is what lets Clear find and empty it.
        filter = new QLineEdit(panel);
        panel->BrivantoOptions().SetMainTable(&cds);
        panel->BrivantoOptions().SetMsgNotFound(QStringLiteral("Nenhum animal encontrado"));
        // What a screen does: its filter input becomes the query parameter.
        panel->OnParam = [this](QObject *) {
            // The text becomes a prefix search: "BOI" is bound as "BOI%" and matches rows 1 and 3,
            // while an empty filter would bind "%" and match every row here.
            cds.ParamByName(QStringLiteral("NOME")).SetAsString(filter->text() + QLatin1Char('%'));
        };
    }

    void TearDown() override
    {
        // The panel goes before the data set it points to is closed, and the data set is closed
        // while the session still exists.
        form.reset();
        cds.Close();
        datatest::SessionTest::TearDown();
    }

    // The query, the provider and the client data set are declared in the order they depend on
    // each other, so they are destroyed in reverse.
    TQuery query{QStringLiteral("Q_Filtro")};
    TDataSetProvider provider{&query, QStringLiteral("dsp_Filtro")};
    ClientDataSet cds{QStringLiteral("cds_Filtro")};
    // Built in SetUp, once the application exists.
    std::unique_ptr<QWidget> form;
    TvpFiltro *panel = nullptr;
    QLineEdit *filter = nullptr;
};

TEST_F(FilterPanelDataSetTest, SearchReopensWithTheBoundFilter)
{
    filter->setText(QStringLiteral("BOI"));
    panel->Param();
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 2);

    filter->setText(QStringLiteral("VACA"));
    // The data set is already open here, so a count of 1 proves that it was closed and run again
    // with the new value.
    panel->Param();
    EXPECT_EQ(cds.RecordCount(), 1);
}

TEST_F(FilterPanelDataSetTest, EmptyResult)
{
    filter->setText(QStringLiteral("TOURO"));
    panel->Param(); // not reported by default
    EXPECT_TRUE(cds.Active());
    EXPECT_TRUE(cds.IsEmpty());

    // The same empty search now raises the configured text as an exception, which the caller of
    // Param receives.
    panel->BrivantoOptions().SetShowMessage(true);
    try {
        panel->Param();
        FAIL() << "no error";
    } catch (const EModuleError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nenhum animal encontrado"));
    }
}

TEST_F(FilterPanelDataSetTest, ClearClosesTheDataSetAndEmptiesTheFilter)
{
    filter->setText(QStringLiteral("BOI"));
    panel->Param();
    // The form is never shown in this test; Clear works on it all the same.
    panel->Clear();
    EXPECT_FALSE(cds.Active());
    EXPECT_TRUE(filter->text().isEmpty());
}

} // namespace
