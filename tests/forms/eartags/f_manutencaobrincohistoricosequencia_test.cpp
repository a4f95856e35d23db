// The reorganization history, opened from the lot browser over its day and
// company.
#include "lotbrowser_fixture.h"

using namespace lotbrowsertest;

TEST_F(HistoryTest, HistoricoOpensTheHistoryOfTheBrowsersDayModally)
{
    login(kOperador);
    auto form = browse();
    // A count can't be negative, so -1 left in place means the hook never ran or was handed some
    // other form.
    int listed = -1;
    onModal = [&](QDialog *d) {
        auto *h = qobject_cast<TF_ManutencaoBrincoHistoricoSequencia *>(d);
        EXPECT_NE(h, nullptr);
        if (h)
            listed = h->grdHistorico->DisplayRowCount();
        return int(QDialog::Rejected);
    };
    shown.clear();
    // The click returns only after the hook has run and the dialog is gone, so the row count has
    // to be copied out inside the hook.
    form->b_historicoReorganizacao->click();
    EXPECT_EQ(shown, QStringList({"TF_ManutencaoBrincoHistoricoSequencia"}));
    EXPECT_EQ(listed, 9) << "the whole-day rows, listed before the modal loop";
    EXPECT_TRUE(form->findChildren<TF_ManutencaoBrincoHistoricoSequencia *>().isEmpty()) << "released";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(HistoryTest, TheTabsSeparateWholeDayFromSingleChanges)
{
    login(kOperador);
    auto form = browse();
    TF_ManutencaoBrincoHistoricoSequencia h(*form, form.get());
    // The test goes on after ShowModal with no operator closing the dialog, and the checks below
    // read the form as the show left it.
    h.ShowModal();
    EXPECT_EQ(h.windowTitle(), "Histórico de Reorganização da Sequência de Abate");
    EXPECT_EQ(captions(*h.grdHistorico), QStringList({"Seq.", "Pecuarista", "Propriedade Rural", "Seq. Atual",
                                                      "Seq. Anterior", "Número DIA", "Brinco", "Usuário", "Data"}));
    EXPECT_EQ(h.tabSequencia->currentIndex(), 0);
    EXPECT_EQ(h.tabSequencia->tabText(0), "Sequência Organizada em Lote");
    EXPECT_EQ(h.tabSequencia->tabText(1), "Sequência Organizada Individualmente");
    // Lot 3's late animals back among their lot, lot 4's first five after them.
    EXPECT_EQ(rows(h), QStringList({"3:100>95", "3:101>96", "3:102>97", "3:103>98", "4:95>99", "4:96>100",
                                    "4:97>101", "4:98>102", "4:99>103"}));
    EXPECT_EQ(h.lblEmpresa->text(), kEmpresa1);
    EXPECT_EQ(h.lblDataAbate->text(), "05/03/2024");
    EXPECT_EQ(h.grdHistorico->DisplayText(0, QStringLiteral("USUARIO_ALTERACAO")), "OPERADOR");
    EXPECT_EQ(h.grdHistorico->DisplayText(0, QStringLiteral("PECUARISTA")), "AGROPECUÁRIA BOA VISTA S/A");
    EXPECT_EQ(h.grdHistorico->DisplayText(0, QStringLiteral("PROPRIEDADE")), "FAZENDA TRÊS MARIAS");

    h.tabSequencia->setCurrentIndex(1);
    // An exchange leaves two rows, one for each animal: lot 1's 7 and 6 trade places, and so do
    // lot 4's 97 and 96. Each row reads lot, previous number, then current number.
    EXPECT_EQ(rows(h), QStringList({"1:7>6", "1:6>7", "4:97>96", "4:96>97"}));

    h.tabSequencia->setCurrentIndex(0);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 9) << "back to the whole-day rows";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(HistoryTest, ARegistrationChangedTwiceShowsTheNewerChangeFirst)
{
    login(kOperador);
    // Registration 7 moved to 6 at 10:12 and, after a move away, back to 6 at 15:30.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE (ID_REGISTRO_ABATE, "
                         "REORGANIZAR_SEQUENCIA, SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL, USUARIO_ALTERACAO, "
                         "DATA_ALTERACAO) VALUES (7, 0, 5, 6, 'CONSULTA', "
                         "TO_DATE('05/03/2024 15:30','DD/MM/YYYY HH24:MI'))"));
    auto form = browse();
    TF_ManutencaoBrincoHistoricoSequencia h(*form, form.get());
    h.ShowModal();
    h.tabSequencia->setCurrentIndex(1);
    // The sample's four single moves plus the row inserted above.
    ASSERT_EQ(h.grdHistorico->DisplayRowCount(), 5);
    // Both changes of registration 7 end at 6, so the previous number and the user tell them
    // apart: the inserted 5 to 6 comes first, the sample's 7 to 6 second.
    EXPECT_EQ(h.grdHistorico->DisplayText(0, QStringLiteral("SEQUENCIA_ABATE_ANTERIOR")), "5");
    EXPECT_EQ(h.grdHistorico->DisplayText(0, QStringLiteral("USUARIO_ALTERACAO")), "CONSULTA");
    EXPECT_EQ(h.grdHistorico->DisplayText(1, QStringLiteral("SEQUENCIA_ABATE_ANTERIOR")), "7");
    EXPECT_EQ(h.grdHistorico->DisplayText(1, QStringLiteral("USUARIO_ALTERACAO")), "OPERADOR");
    EXPECT_EQ(h.grdHistorico->RowValue(0, QStringLiteral("DATA_ALTERACAO")).toDateTime(),
              QDateTime(kSampleDay, QTime(15, 30)));
}

TEST_F(HistoryTest, ADayNeverReorganizedShowsAnEmptyListAndNoDate)
{
    login(kOperador);
    dropWholeDayReorganization();
    auto form = browse();
    TF_ManutencaoBrincoHistoricoSequencia h(*form, form.get());
    h.ShowModal();
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0);
    // The date label depends on the rows found and not on the browser's date, which is still the
    // sample day. It is blank over the empty list and filled again once the second tab finds its
    // four moves.
    EXPECT_EQ(h.lblDataAbate->text(), "");
    EXPECT_EQ(h.lblEmpresa->text(), kEmpresa1);
    h.tabSequencia->setCurrentIndex(1);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 4) << "the single moves are still there";
    EXPECT_EQ(h.lblDataAbate->text(), "05/03/2024");
}

TEST_F(HistoryTest, TheCompanyIsTheOneChosenInTheBrowser)
{
    login(kOperador);
    auto form = browse();
    form->DBLookupComboBoxEmpresa->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the signal
    // is sent by hand to run what a real choice would run.
    emit form->DBLookupComboBoxEmpresa->activated(1);
    TF_ManutencaoBrincoHistoricoSequencia h(*form, form.get());
    h.ShowModal();
    EXPECT_EQ(h.lblEmpresa->text(), kEmpresa2);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0) << "company 2's day has no history";
    h.tabSequencia->setCurrentIndex(1);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0);
}

namespace {

// A lot context of the test's own, changed between the history's reads.
class OwnContext : public LotContext {
public:
    // The constructor only sets the SQL; the test must open the query before company() can read a
    // row. Ordering by code puts company 1 on the first row and company 2 on the next.
    OwnContext()
    {
        companies.SetSQL(QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VORPA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"));
    }
    // The answer follows the query's current row, so First() and Next() change the company without
    // telling the dialog anything.
    QVariant company() const override
    {
        return companies.FieldByName(QStringLiteral("CODIGO_EMPRESA")).Value();
    }
    TDataSource &companyRow() override { return companySource; }
    QDate slaughterDate() const override { return date; }
    // The lots query has no SQL and stays closed, so the history is shown here without any lot row
    // to read.
    TDataSource &lotRow() override { return lotSource; }
    bool mayView() const override { return true; }
    bool mayReorganize() const override { return false; }
    bool mayPrintLabels() const override { return false; }

    // Each query is declared before the data source that points to it. Members are destroyed in
    // reverse order, so a source never outlives its query.
    TQuery companies{QStringLiteral("Q_Companies")};
    TDataSource companySource{&companies};
    TQuery lots{QStringLiteral("Q_Lots")};
    TDataSource lotSource{&lots};
    // Null until the test assigns a day, which it must do before the first show.
    QDate date;
};

} // namespace

TEST_F(HistoryTest, TheDayAndCompanyAreReadAtEveryTabChange)
{
    login(kOperador);
    // Declared before the dialog, which works on this object, so that it is destroyed after it.
    OwnContext context;
    context.companies.Open();
    context.date = kSampleDay;
    TF_ManutencaoBrincoHistoricoSequencia h(context);
    h.ShowModal();
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 9);
    EXPECT_TRUE(h.lblEmpresa->text().endsWith(QStringLiteral("FRIGORÍFICO VALE DO CORRENTE LTDA")));

    // The context changes first and the tab second, because the tab change is what triggers the
    // reading. The index has to differ every time, since setting the current tab again emits no
    // change; hence the order 1, 0, 1.
    context.date = QDate(2024, 3, 4);
    h.tabSequencia->setCurrentIndex(1);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0) << "a day without changes, read anew";

    context.date = kSampleDay;
    context.companies.Next();
    h.tabSequencia->setCurrentIndex(0);
    EXPECT_EQ(h.lblEmpresa->text(), context.companies.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString());
    EXPECT_TRUE(h.lblEmpresa->text().endsWith(QStringLiteral("FILIAL ARAGUAIA")));
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0) << "company 2's day has no history";

    // Back on company 1 with the sample day still set, the second tab finds its four single moves,
    // so the earlier empty result was not kept.
    context.companies.First();
    h.tabSequencia->setCurrentIndex(1);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 4);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}
