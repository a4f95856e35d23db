// The slaughter-lot browser: the day's lots, the unfinished-slaughter
// warning, the rights, the whole-day reorganization and its undo, and the
// way into a lot's detail.
#include "lotbrowser_fixture.h"

#include "hostdb/engine/session.h"

#include <QHeaderView>

#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <memory>

using namespace lotbrowsertest;

TEST_F(BrowserTest, TheFirstShowArrangesTheScreenOnTodayAndTheSessionsCompany)
{
    login(kOperador);
    // Built directly and not through browse(), which would load the sample day, so the checks see
    // what the first show sets by itself.
    TF_ManutencaoBrincos form;
    form.ShowModal();
    EXPECT_EQ(form.windowTitle(), "Consulta de Rastreabilidade");
    EXPECT_EQ(form.cxDateEditDataAbate->Date(), QDate::currentDate());
    EXPECT_EQ(form.DBLookupComboBoxEmpresa->KeyValue().toInt(), 1);
    EXPECT_EQ(form.DBLookupComboBoxEmpresa->currentText(), kEmpresa1);
    // Open with no rows means that the first show did run a search; a dataset never searched would
    // be closed.
    EXPECT_TRUE(form.Main_CDS.Active());
    EXPECT_EQ(form.Main_CDS.RecordCount(), 0) << "nothing slaughtered today";
    EXPECT_EQ(form.B_Altera->text(), "&Detalhe");
    // With no lot in the list there is nothing to open, so the detail button starts disabled.
    EXPECT_FALSE(form.B_Altera->isEnabled());
    // isVisibleTo tells whether a widget would be seen if the form were, so a button hidden on
    // purpose is told apart from one whose form is merely not on screen.
    for (QWidget *hidden : std::initializer_list<QWidget *>{form.B_Novo, form.B_Exclui, form.B_Print,
                                                            form.Template_Separator3})
        EXPECT_FALSE(hidden->isVisibleTo(&form)) << hidden->objectName().toStdString();
    EXPECT_TRUE(form.b_historicoReorganizacao->isVisibleTo(&form));
    EXPECT_EQ(form.b_historicoReorganizacao->text(), "&Histórico");
    EXPECT_EQ(form.b_Reorganizar->text(), "&Reorganizar Sequência de Abate");
    EXPECT_EQ(form.b_DesfazerReorganizacao->text(), "D&esfazer Reorganização Sequência");
    EXPECT_TRUE(form.Permitido);
    EXPECT_FALSE(form.b_DesfazerReorganizacao->isEnabled()) << "today was never reorganized";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, TheSampleDayListsCompanyOnesLotsInSlaughterOrder)
{
    login(kOperador);
    // Stored out of order: the list sorts by the lots' slaughter order.
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET SEQUENCIA = 9 WHERE ID_LOTE_ABATE = 2"));
    auto form = browse();
    const TDBGrid &grid = *form->cds_brincos;
    EXPECT_EQ(captions(grid), QStringList({"Sequência", "Pecuarista", "Propriedade Rural", "OC"}));
    ASSERT_EQ(grid.DisplayRowCount(), 8);
    EXPECT_EQ(column(grid, QStringLiteral("SEQUENCIA")), QStringList({"1", "3", "4", "5", "6", "7", "8", "9"}));
    // In the sample, lot and purchase order share their number. Lot 2, moved to slaughter order 9,
    // must therefore come last, after 8, and the other columns below must follow the same row
    // order.
    EXPECT_EQ(column(grid, QStringLiteral("ID_ORDEM_COMPRA_GADO")),
              QStringList({"1", "3", "4", "5", "6", "7", "8", "2"}));
    EXPECT_EQ(column(grid, QStringLiteral("PECUARISTA")),
              QStringList({"AGROPECUÁRIA SÃO BENTO LTDA", "AGROPECUÁRIA BOA VISTA S/A", "MARIA APARECIDA DOS SANTOS",
                           "ANTÔNIO MARCOS OLIVEIRA", "PECUÁRIA RIO VERDE LTDA", "CONDOMÍNIO RURAL TRÊS IRMÃOS",
                           "FRANCISCO RIBEIRO NETO", "JOSÉ CARLOS FERREIRA"}));
    EXPECT_EQ(column(grid, QStringLiteral("PROPRIEDADE_RURAL")),
              QStringList({"FAZENDA SANTA RITA", "FAZENDA TRÊS MARIAS", "FAZENDA PONTE ALTA", "SÍTIO RIO CLARO",
                           "FAZENDA SANTA LUZIA", "FAZENDA ÁGUA LIMPA", "FAZENDA CAPÃO BONITO",
                           "FAZENDA BOA ESPERANÇA"}));
    // The rest of the lot row the detail reads.
    EXPECT_EQ(grid.RowValue(0, QStringLiteral("ABATE_ENCERRADO")).toInt(), 1);
    EXPECT_EQ(grid.RowValue(0, QStringLiteral("TOTAL_RECEBIDO")).toInt(), 36);
    EXPECT_EQ(grid.RowValue(0, QStringLiteral("SIGLA_PROCEDENCIA")).toString(), "UE");
    EXPECT_TRUE(form->B_Altera->isEnabled());
    EXPECT_TRUE(scripted.Messages().isEmpty()) << "the sample day is finished: no warning";
}

TEST_F(BrowserTest, ADayWithoutLotsGivesAnEmptyListAndNoWarning)
{
    login(kOperador);
    // The day before the sample day, which has no lots at all.
    auto form = browse(QDate(2024, 3, 4));
    EXPECT_TRUE(form->Main_CDS.Active());
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 0);
    EXPECT_FALSE(form->B_Altera->isEnabled());
    // The Altera1 action has to follow the button, or the detail could still be called for from an
    // empty list.
    EXPECT_FALSE(form->Altera1->isEnabled());
    EXPECT_TRUE(reorganizeShown(*form)) << "the permission rule still applies";
    // Shown by right, yet disabled, because this day has no whole-day reorganization to take back.
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled());
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, AnUnfinishedTrackedSlaughterWarnsWithItsDateAndHidesTheReorganization)
{
    // Only tracked lots count as unfinished: reopening lot 1 brings the warning, reopening lot 5
    // does not, though both lie on the same day.
    const struct {
        const char *name;
        QDate day;
        int reopenLot; // 0: none
        const char *warning; // nullptr: none
    } cases[] = {
        {"the day in progress", kDayInProgress, 0,
         "Ainda não terminou o abate dos animais rastreados nesta data (06/03/2024) !"},
        {"a tracked lot of the sample day reopened", kSampleDay, 1,
         "Ainda não terminou o abate dos animais rastreados nesta data (05/03/2024) !"},
        {"an untracked lot reopened", kSampleDay, 5, nullptr},
    };
    login(kOperador);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reopenLot)
            reopenLot(c.reopenLot);
        // The answer is queued before browse(), since the warning comes up during the search that
        // browse() runs.
        if (c.warning)
            scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
        auto form = browse(c.day);
        if (c.warning) {
            ASSERT_EQ(scripted.Messages().size(), 1);
            const TRecordedMessage &m = scripted.Messages()[0];
            EXPECT_EQ(m.kind, TMessageKind::MessageDlg);
            EXPECT_EQ(m.text, QString::fromUtf8(c.warning));
            EXPECT_EQ(m.type, TMsgDlgType::Warning);
            EXPECT_EQ(m.buttons, TMsgDlgButtons::OK);
            EXPECT_FALSE(reorganizeShown(*form));
        } else {
            EXPECT_TRUE(scripted.Messages().isEmpty());
            EXPECT_TRUE(reorganizeShown(*form));
        }
        EXPECT_GT(form->cds_brincos->DisplayRowCount(), 0) << "the lots are listed all the same";
        // The form goes first, then the recorded messages, then the reopened lot is closed.
        // Without that last step lot 1 would still be open in the third case, which expects no
        // warning.
        form.reset();
        scripted.Reset();
        closeSampleDay();
    }
}

TEST_F(BrowserTest, TheUnfinishedSlaughterWarningComesOncePerDayTheOperatorLoads)
{
    const QString kWarning = QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (%1) !");
    login(kOperador);
    scripted.Expect(TMessageKind::MessageDlg);
    auto form = browse(kDayInProgress);
    ASSERT_EQ(scripted.Messages().size(), 1);
    // Emptied after the first warning, so that each later check for no messages covers only the
    // steps that follow it.
    scripted.Reset();

    // The focus passing through the date (opening a lot takes it away): the
    // same day is read again without a word.
    emit form->cxDateEditDataAbate->exited();
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_FALSE(reorganizeShown(*form));
    // A screen above reading the lots again: the same.
    form->refreshLots();
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_FALSE(reorganizeShown(*form));
    // Read again indeed: the day finished meanwhile shows the buttons.
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = DATA + 0.75 WHERE DATA = TO_DATE('06/03/2024','DD/MM/YYYY')"));
    // The update sets the closing time to DATA + 0.75, three quarters of a day in Oracle date
    // arithmetic, so no lot of 06/03 is open any more. The buttons can come back only if this
    // quiet pass really queries the database.
    emit form->cxDateEditDataAbate->exited();
    EXPECT_TRUE(reorganizeShown(*form));
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL WHERE DATA = TO_DATE('06/03/2024','DD/MM/YYYY')"));
    // With the closing times gone the day is unfinished once more. The hiding is worked out at
    // each reading, while the message is held back for a day already announced.
    form->refreshLots();
    EXPECT_FALSE(reorganizeShown(*form)) << "hidden again, quietly";
    EXPECT_TRUE(scripted.Messages().isEmpty());

    // Another date typed: that day's warning.
    reopenLot(1);
    // Setting the date does not search by itself, so there is still time to queue the answer
    // before the exit signal starts the search.
    form->cxDateEditDataAbate->SetDate(kSampleDay);
    scripted.Expect(TMessageKind::MessageDlg);
    emit form->cxDateEditDataAbate->exited();
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, kWarning.arg(QStringLiteral("05/03/2024")));
    scripted.Reset();
    // "&Localiza" is the operator asking: told again.
    scripted.Expect(TMessageKind::MessageDlg);
    // Same date as the search just before. Leaving the edit would stay silent here, but the button
    // repeats the warning.
    form->B_LocalizaClick();
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, kWarning.arg(QStringLiteral("05/03/2024")));
    closeSampleDay();
}

TEST_F(BrowserTest, AtTheFirstShowTheRightsDecideTheButtonsEvenAfterTheWarning)
{
    // The day in progress moved to today, the date the first show searches.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = TO_DATE('%1','DD/MM/YYYY') "
                         "WHERE ID_LOTE_ABATE IN (11, 12)").arg(today));
    owner(QStringLiteral("UPDATE VORPA_PEC.ORDEM_COMPRA_GADO SET DATA_ABATE = TO_DATE('%1','DD/MM/YYYY') "
                         "WHERE ID_ORDEM_COMPRA_GADO IN (11, 12)").arg(today));
    // Lots 11 and 12 and their purchase orders have been moved together above, so that the two
    // tables agree on the day. This must be done before the form is shown, as the first show
    // searches at once.
    login(kOperador);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    TF_ManutencaoBrincos form;
    // Two steps decide the buttons here, and the later one wins: the search finds the open lots
    // and hides them, then the rights are read and show them again.
    form.ShowModal();
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text,
              QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (%1) !").arg(today));
    EXPECT_EQ(form.cds_brincos->DisplayRowCount(), 2);
    EXPECT_TRUE(reorganizeShown(form)) << "the rights are read after the search";
    // A second warning for the same day, because it is the search button that asks. The rights are
    // not read again after this search, so the hiding stands.
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    form.B_LocalizaClick();
    EXPECT_FALSE(reorganizeShown(form)) << "from the next search on the warning hides them";
}

TEST_F(BrowserTest, TheReorganizationButtonsFollowTheUsersRights)
{
    const struct {
        const char *name;
        Login who;
        const char *fixture; // run as owner before login; nullptr: none
        bool permitido;
        // Visibility after the first show, which searches today, and after a search on the sample
        // day, which is finished, so that only the rights can hide the buttons.
        bool shownFirst, shownAfterReload;
    } cases[] = {
        {"every right", kOperador, nullptr, true, true, true},
        // Reorganizing without the view right is no right at all, from the first show on.
        {"no view, may reorganize", kConsulta, nullptr, false, false, false},
        {"view, may not reorganize", kSemImpressao, nullptr, true, false, false},
        {"no employee row", kOperador, "DELETE FROM VORPA_RH.FUNCIONARIO WHERE USERNAME = 'OPERADOR'", false, false,
         false},
    };
    // A fixture's change is not undone between the rounds. The case that deletes OPERADOR's
    // employee row has to stay last, or the first case, with the same user, would lose its rights.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixture)
            owner(QLatin1String(c.fixture));
        login(c.who);
        TF_ManutencaoBrincos form;
        form.ShowModal();
        // Permitido goes with the view right alone: the user who may view but not reorganize has
        // it, the one who may reorganize but not view does not. The buttons need both rights.
        EXPECT_EQ(form.Permitido, c.permitido);
        EXPECT_EQ(reorganizeShown(form), c.shownFirst);
        form.cxDateEditDataAbate->SetDate(kSampleDay);
        form.B_LocalizaClick();
        EXPECT_EQ(reorganizeShown(form), c.shownAfterReload);
        // The history button depends on none of these rights and stays even for a user without an
        // employee row.
        EXPECT_TRUE(form.b_historicoReorganizacao->isVisibleTo(&form));
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}

TEST_F(BrowserTest, UndoIsEnabledOnlyForADayWithAWholeDayReorganization)
{
    login(kOperador);
    auto form = browse();
    // The sample day already carries one whole-day reorganization, which is what enables the
    // button at the start.
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled());
    // Takes away the whole-day rows only. The single moves stay in the history table, so the check
    // below shows that the search tells the two kinds apart.
    dropWholeDayReorganization();
    form->B_LocalizaClick();
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled()) << "single moves do not count";
    EXPECT_TRUE(reorganizeShown(*form)) << "disabled, not hidden";
}

TEST_F(BrowserTest, AnsweringNoSendsNothing)
{
    const struct {
        const char *name;
        QToolButton *TF_ManutencaoBrincos::*button;
        const char *question;
    } cases[] = {
        {"reorganize", &TF_ManutencaoBrincos::b_Reorganizar,
         "Deseja reorganizar toda a sequência de abate do dia: 05/03/2024?"},
        {"undo", &TF_ManutencaoBrincos::b_DesfazerReorganizacao,
         "Deseja Desfazer a reorganização de toda a sequência do abate do dia: 05/03/2024?"},
    };
    login(kOperador);
    // Out of order, so that a reorganization would change something.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 73 - SEQUENCIA_ABATE "
                         "WHERE ID_REGISTRO_ABATE IN (36, 37)"));
    // The update above swaps two neighbours in one statement: 73 - 36 = 37 and 73 - 37 = 36. Had
    // the day been in order already, an unwanted reorganization would have changed nothing and
    // gone unnoticed.
    auto form = browse();
    const QStringList seqBefore = sequences();
    const QStringList historyBefore = history();
    // Pointers to members let one loop press either button on the same form. Both rounds compare
    // with the same snapshots, so a change made by the first would also show in the second.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        // Only the question has an answer queued. A result message after it would make the count
        // below two.
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
        ((*form).*(c.button))->click();
        ASSERT_EQ(scripted.Messages().size(), 1) << "the question only";
        const TRecordedMessage &m = scripted.Messages()[0];
        EXPECT_EQ(m.text, QString::fromUtf8(c.question));
        EXPECT_EQ(m.type, TMsgDlgType::Confirmation);
        EXPECT_EQ(m.buttons, TMsgDlgButtons::YesNo);
        EXPECT_EQ(sequences(), seqBefore);
        // The history is compared too, since a reorganization could leave its rows there even when
        // the numbers look the same.
        EXPECT_EQ(history(), historyBefore);
    }
}

TEST_F(BrowserTest, ReorganizingRenumbersTheDayAndUndoingGivesTheNumbersBack)
{
    login(kOperador);
    // Lot 1's last animal and lot 2's first swapped: out of lot order.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 73 - SEQUENCIA_ABATE "
                         "WHERE ID_REGISTRO_ABATE IN (36, 37)"));
    auto form = browse();
    // Taken after the swap, with registration 36 at 37 and registration 37 at 36. This is the
    // state the undo has to return to, not the tidy lot order.
    const QStringList before = sequences();
    // The sample brings history rows of its own, so the new ones can be found only by comparing
    // with this list.
    const QStringList historyBefore = history();

    // Answers are used in the order they are queued: Yes for the question, OK for the message that
    // reports the result.
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    form->b_Reorganizar->click();
    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[1].text, "Sequência organizada com sucesso!");
    EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
    EXPECT_EQ(scripted.Messages()[1].buttons, TMsgDlgButtons::OK);
    EXPECT_EQ(sequenceOf(36), 36);
    EXPECT_EQ(sequenceOf(37), 37);
    // Entries read registration, then sequence number. Replacing the two swapped ones where they
    // stand keeps the list's order, so the comparison also catches any third animal that moved.
    QStringList expected = before;
    expected.replace(expected.indexOf(QStringLiteral("36|37")), QStringLiteral("36|36"));
    expected.replace(expected.indexOf(QStringLiteral("37|36")), QStringLiteral("37|37"));
    EXPECT_EQ(sequences(), expected) << "only the two out of place move";
    // Removes one match for each old row, so an equal row written anew would still be left over.
    // What remains reads registration, whole-day flag, previous and current number: "36|1|37|36"
    // is registration 36 going from 37 to 36.
    QStringList added = history();
    for (const QString &row : historyBefore)
        added.removeOne(row);
    EXPECT_EQ(added, QStringList({"36|1|37|36", "37|1|36|37"}));

    scripted.Reset();
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    form->b_DesfazerReorganizacao->click();
    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[1].text, "Reorganização desfeita com Sucesso!");
    EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
    // The swapped numbers are back, and the sample's earlier whole-day reorganization is still in
    // effect, so one undo takes back the latest reorganization only.
    EXPECT_EQ(sequences(), before);
}

TEST_F(BrowserTest, ASearchOnADayWithALongReorganizationHistoryReadsOneBatchOfIt)
{
    login(kOperador);
    auto form = browse();
    // Three whole-day reorganizations of every registration of company 1:
    // far more history rows than one batch.
    for (int batch = 1; batch <= 3; ++batch)
        owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE (ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA, "
                             "SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL, ID_REORGANIZACAO) "
                             "SELECT ID_REGISTRO_ABATE, 1, SEQUENCIA_ABATE, SEQUENCIA_ABATE, %1 FROM VORPA_PEC.REGISTRO_ABATE "
                             "WHERE CODIGO_EMPRESA = 1 AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY')")
                  .arg(batch));
    // Makes sure the test can fail: with more rows than two batches hold, reading the whole
    // history would need at least a third fetch and push the count of round trips up.
    ASSERT_GT(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE")).toInt(),
              2 * TDataSet::kFetchBatch);
    QSqlDriver *driver = lib->DBXConnection().driver();
    // Called by name through Qt's meta-object system, because QSqlDriver itself declares no such
    // method. The reset comes right before the search, so that login and browse() are not counted.
    QMetaObject::invokeMethod(driver, "resetCounters");
    form->B_LocalizaClick();
    // The lots, the unfinished-slaughter check (no row) and the history check:
    // a statement each, their first rows coming with them.
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), 3);
    // The first batch is enough to know that a whole-day reorganization exists, so the button is
    // right although the rest of the history is not read.
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled());
    EXPECT_EQ(form->Main_CDS.RecordCount(), 8);
}

TEST_F(BrowserTest, UndoingTheDaysOnlyReorganizationLeavesTheButtonAsItIsUntilTheNextSearch)
{
    login(kOperador);
    auto form = browse();
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    form->b_DesfazerReorganizacao->click();
    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[1].text, "Reorganização desfeita com Sucesso!");
    // The sample's reorganization had moved lot 3's late animals (100..103) to 95..98.
    for (int registro = 100; registro <= 103; ++registro)
        EXPECT_EQ(sequenceOf(registro), registro);
    // Undoing also removes the history rows of what it takes back. As this was the day's only
    // reorganization, none with the whole-day flag may remain.
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE "
                                   "WHERE REORGANIZAR_SEQUENCIA = 1"))
                  .toInt(),
              0);
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled()) << "not refreshed by the operation";
    // The button's state is worked out by the search, and it now finds no whole-day row.
    form->B_LocalizaClick();
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled());
}

TEST_F(BrowserTest, APackageRefusalShowsErroFollowedByTheDatabaseMessage)
{
    // Each case needs a button that is still offered while the database already disagrees, so that
    // the refusal comes from the package and not from the form. Codes from ORA-20000 to ORA-20999
    // are the range Oracle leaves to applications; the text after "Erro:" is the database's own.
    const struct {
        const char *name;
        QToolButton *TF_ManutencaoBrincos::*button;
        bool reopen, dropReorganization;
        const char *message;
    } cases[] = {
        {"reorganize while lot 1 is open", &TF_ManutencaoBrincos::b_Reorganizar, true, false,
         "Erro:ORA-20001: Ainda não terminou o abate dos animais rastreados nesta data (05/03/2024): a sequência de "
         "abate não pode ser alterada."},
        {"undo with nothing to undo", &TF_ManutencaoBrincos::b_DesfazerReorganizacao, false, true,
         "Erro:ORA-20002: Não há reorganização da sequência de abate para desfazer nesta data (05/03/2024)."},
    };
    login(kOperador);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, searched while the day is finished and reorganized, which
        // leaves both buttons visible and enabled.
        auto form = browse();
        // After the search, so that the buttons are still offered.
        if (c.reopen)
            reopenLot(1);
        if (c.dropReorganization)
            dropWholeDayReorganization();
        const QStringList before = sequences();
        // Drops whatever was recorded so far, so the two messages counted below are the question
        // and the refusal.
        scripted.Reset();
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
        ((*form).*(c.button))->click();
        ASSERT_EQ(scripted.Messages().size(), 2);
        EXPECT_EQ(scripted.Messages()[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
        EXPECT_EQ(scripted.Messages()[1].buttons, TMsgDlgButtons::OK);
        // A refused call must leave no partly renumbered day behind.
        EXPECT_EQ(sequences(), before);
        EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "the list stays as it was";
        // Lot 1 was reopened by the first case. Left open, it would make the next browse() warn
        // and hide the undo button that case presses.
        closeSampleDay();
    }
}

TEST_F(BrowserTest, LeavingTheDateEditReloadsEvenWithTheSameDate)
{
    login(kOperador);
    auto form = browse();
    // A Qt widget has the focus only while its window is active, so the form is activated before
    // any focus is set or checked.
    activate(form.get());
    form->cxDateEditDataAbate->setFocus();
    ASSERT_TRUE(form->cxDateEditDataAbate->hasFocus());
    // Moves lot 8 ten days on, so a reloaded list has seven rows instead of eight. The date in the
    // edit stays the same and can't be the cause of the difference.
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = DATA + 10 WHERE ID_LOTE_ABATE = 8"));
    dropWholeDayReorganization();
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "nothing reloads while the focus stays";
    // Moving the focus to the grid takes it from the date edit, and that alone must start the
    // search.
    form->cds_brincos->setFocus();
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 7);
    EXPECT_EQ(form->cxDateEditDataAbate->Date(), kSampleDay);
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled()) << "a full search, not only the list";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, F10ClearsTheDateAndClosesTheListAndF9SearchesAgain)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    form->cds_brincos->setFocus();
    // F10 leaves the dataset closed, not merely empty, which is why the attempt to open a detail
    // below ends in an exception.
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_FALSE(form->Main_CDS.Active());
    EXPECT_FALSE(form->cxDateEditDataAbate->Date().isValid());
    EXPECT_EQ(form->DBLookupComboBoxEmpresa->KeyValue().toInt(), 1) << "the company stays";
    EXPECT_EQ(form->DBLookupComboBoxEmpresa->currentText(), kEmpresa1);

    // The closed list leaves "&Detalhe" as it was, but there is no lot to open.
    scripted.ExpectExceptions();
    shown.clear();
    // Reading the lot from the closed dataset fails before a detail form exists. The exception
    // does not come out of click(); it is recorded as a message, as the checks below read it.
    form->B_Altera->click();
    EXPECT_TRUE(shown.isEmpty()) << "no detail made";
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text,
              "Main_CDS: Cannot perform this operation on a closed dataset");
    scripted.Reset();

    // F10 has cleared the date, so F9 needs one set again to find the sample day's lots.
    form->cxDateEditDataAbate->SetDate(kSampleDay);
    dropWholeDayReorganization();
    // The whole-day history is gone by now, yet the undo button keeps its earlier state, because
    // F9 does not run the history check that the search button and leaving the edit do.
    QTest::keyClick(form.get(), Qt::Key_F9);
    ASSERT_TRUE(form->Main_CDS.Active());
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8);
    EXPECT_TRUE(form->B_Altera->isEnabled());
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled()) << "F9 reloads the list only";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, AfterF10ADateTypedIntoTheEmptyEditIsSearched)
{
    const struct {
        const char *name;
        const char *keys;
        Qt::Key leaveWith;
    } cases[] = {
        {"day, month and year, Tab", "05032024", Qt::Key_Tab},
        {"with separators, Enter", "5/3/2024", Qt::Key_Return},
        {"two-digit year, Tab", "050324", Qt::Key_Tab},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Login and form are made anew in each round, so every case types into an edit that its
        // own F10 has just emptied.
        login(kOperador);
        auto form = browse();
        scripted.Reset();
        activate(form.get());
        form->cds_brincos->setFocus();
        QTest::keyClick(form.get(), Qt::Key_F10);
        ASSERT_FALSE(form->Main_CDS.Active());
        ASSERT_FALSE(form->cxDateEditDataAbate->Date().isValid());

        // Into the empty edit from the company list, as the operator tabs.
        form->DBLookupComboBoxEmpresa->setFocus(Qt::TabFocusReason);
        // Tab is pressed on the company list instead of setting the focus directly, so the tab
        // order from the list to the date is tested as well.
        QTest::keyClick(form->DBLookupComboBoxEmpresa, Qt::Key_Tab);
        ASSERT_TRUE(form->cxDateEditDataAbate->hasFocus());
        QTest::keyClicks(form->cxDateEditDataAbate, QString::fromUtf8(c.keys));
        // The date is complete before the edit is left. The year typed as 24 has become 2024, and
        // the day and month typed as one digit each are understood too.
        EXPECT_EQ(form->cxDateEditDataAbate->Date(), kSampleDay);
        QTest::keyClick(form->cxDateEditDataAbate, c.leaveWith);

        EXPECT_FALSE(form->cxDateEditDataAbate->hasFocus()) << "one key leaves the edit";
        ASSERT_TRUE(form->Main_CDS.Active());
        EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "the lots of the typed day";
        // Read from the lot row itself, so the list is known to belong to the typed day and not to
        // be left from before F10.
        EXPECT_EQ(form->Main_CDS.FieldByName(QStringLiteral("DATA")).AsDateTime().date(), kSampleDay);
        // Whatever way it was typed, the date is shown with two-digit day and month and a
        // four-digit year: 5/3/2024 becomes 05/03/2024.
        EXPECT_EQ(form->cxDateEditDataAbate->text(), QStringLiteral("05/03/2024"));
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}

TEST_F(BrowserTest, APartlyTypedDateIsNeverSearched)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    form->cxDateEditDataAbate->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form->cxDateEditDataAbate, QStringLiteral("0603"));
    // With lot 8 moved away a reload would give seven rows, so eight further down proves that none
    // of the three attempts searched.
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = DATA + 10 WHERE ID_LOTE_ABATE = 8"));
    QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Tab);
    EXPECT_TRUE(form->cxDateEditDataAbate->hasFocus());
    // The search button and F9 are tried as well as Tab, since each is a way to start a search.
    // Each attempt is refused with one beep, three in all.
    form->B_Localiza->click();
    QTest::keyClick(form.get(), Qt::Key_F9);
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "the list stays as it was";
    EXPECT_EQ(scripted.Messages(TMessageKind::Beep).size(), 3);

    // Typed in full, Tab leaves and the search runs (a day without lots).
    form->cxDateEditDataAbate->setCursorPosition(6);
    // The cursor stands at position 6, just past "06/03/", so these digits fill the missing year
    // and complete the date as 06/03/2025.
    QTest::keyClicks(form->cxDateEditDataAbate, QStringLiteral("2025"));
    QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Tab);
    EXPECT_FALSE(form->cxDateEditDataAbate->hasFocus());
    EXPECT_EQ(form->cxDateEditDataAbate->Date(), QDate(2025, 3, 6));
    // Zero rows, neither eight nor seven, so the list was really read for the new day.
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 0);
}

TEST_F(BrowserTest, TabLeavesTheDateEditInOnePressAndReloads)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    // The focus arrives with the tab reason, as when the operator reaches the edit from the
    // keyboard.
    form->cxDateEditDataAbate->setFocus(Qt::TabFocusReason);
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = DATA + 10 WHERE ID_LOTE_ABATE = 8"));
    dropWholeDayReorganization();
    QTest::keyClick(form->cxDateEditDataAbate, Qt::Key_Tab);
    EXPECT_FALSE(form->cxDateEditDataAbate->hasFocus());
    // Seven rows and the disabled undo button together show a full search, the same as when the
    // focus leaves the edit in other ways.
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 7);
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled());
}

TEST_F(BrowserTest, EscClosesNeitherTheBrowserNorTheHistory)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    // Escape goes first to the widget with the focus, so it is tried from the grid and from the
    // date edit, either of which could treat the key differently.
    for (QWidget *w : std::initializer_list<QWidget *>{form->cds_brincos, form->cxDateEditDataAbate}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
    }
    TF_ManutencaoBrincoHistoricoSequencia historico(*form);
    historico.ShowModal();
    activate(&historico);
    // A plain QDialog rejects itself on Escape, so the form must hold the key back to remain
    // visible.
    QTest::keyClick(&historico, Qt::Key_Escape);
    EXPECT_TRUE(historico.isVisible());
}

TEST_F(BrowserTest, AFortyLotDayShowsAtLeastTwentyRowsWithNumbersToTheRight)
{
    const QDate day = kSampleDay.addDays(20);
    {
        // The block ends the generator's session before the browser logs in, so the new day is
        // complete when the form reads it.
        auto session = hostdb::Session::open(path);
        hostdb::GenerateOptions options;
        options.date = day;
        options.lots = 40;
        options.animals = 400;
        options.company = 1;
        hostdb::generateDay(*session, options);
    }
    login(kOperador);
    auto form = browse(day);
    activate(form.get());
    // Lets pending layout and resize events run; until then the viewport's height and the row
    // positions may not be final.
    QCoreApplication::processEvents();
    TDBGrid *grid = form->cds_brincos;
    ASSERT_EQ(grid->DisplayRowCount(), 40);
    // Counts only rows whose lower edge lies inside the viewport. With a viewport 400 high, a row
    // 20 high at 380 ends at 400 and counts, while one at 390 ends at 410 and does not.
    int whole = 0;
    for (int row = 0; row < grid->DisplayRowCount(); ++row)
        if (grid->rowViewportPosition(row) + grid->rowHeight(row) <= grid->viewport()->height())
            ++whole;
    EXPECT_GE(whole, 20) << "row height " << grid->rowHeight(0);

    const struct {
        const char *field;
        Qt::Alignment alignment;
    } columns[] = {
        {"SEQUENCIA", Qt::AlignRight},
        {"PECUARISTA", Qt::AlignLeft},
        {"PROPRIEDADE_RURAL", Qt::AlignLeft},
        {"ID_ORDEM_COMPRA_GADO", Qt::AlignRight},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.field);
        // The column number is looked up by field name in the grid's model, while the index comes
        // from the sort model, which is what the grid displays.
        const QModelIndex index = grid->SortModel().index(0, grid->Model().ColumnOfField(QLatin1String(c.field)));
        // The role's value may also hold a vertical alignment; the mask removes it, so only left
        // or right is compared.
        EXPECT_EQ(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask, c.alignment);
    }
}

TEST_F(BrowserTest, TheCompanyListHoldsThePermittedCompaniesAndTheChoiceDrivesTheSearch)
{
    const struct {
        const char *name;
        const char *fixture;
        QStringList items;
    } cases[] = {
        {"both companies", nullptr, {kEmpresa1, kEmpresa2}},
        {"company 2 withdrawn", "DELETE FROM HOSTDB.USER_COMPANIES WHERE USERNAME = 'OPERADOR' AND CODIGO_EMPRESA = 2",
         {kEmpresa1}},
    };
    // The withdrawal of company 2 is not undone, so the case that expects both companies has to
    // run first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixture)
            owner(QLatin1String(c.fixture));
        // Comes after the fixture, so that session and form are both made when the permission is
        // already gone.
        login(kOperador);
        auto form = browse();
        QStringList items;
        for (int i = 0; i < form->DBLookupComboBoxEmpresa->count(); ++i)
            items << form->DBLookupComboBoxEmpresa->itemText(i);
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(BrowserTest, ChoosingAnotherCompanyMovesItsRowAndReloadsOnSearch)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    TDBLookupComboBox &combo = *form->DBLookupComboBoxEmpresa;
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    EXPECT_EQ(combo.KeyValue().toInt(), 2);
    // The choice also moves the company dataset to the chosen row, so whoever reads the company
    // from there gets the same one as the combo shows.
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 2);
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(), kEmpresa2);
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "choosing alone does not search";

    form->cds_brincos->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F9);
    // Company 2 has two lots on the same day. They appear only now, although the choice was made
    // before the key was pressed.
    EXPECT_EQ(column(*form->cds_brincos, QStringLiteral("PECUARISTA")),
              QStringList({"JOÃO BATISTA MENDES", "ANA PAULA CARVALHO"}));

    combo.setCurrentIndex(0);
    emit combo.activated(0);
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 1);
    // The search button is used from here on, because F9 would not work out the undo button again,
    // and that button has to differ between the companies.
    form->B_Localiza->click();
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8);
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled());
    combo.setCurrentIndex(1);
    emit combo.activated(1);
    form->B_Localiza->click();
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 2);
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled()) << "company 2's day was never reorganized";
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, DetalheShowsTheCurrentLotsDetailModallyAndReleasesIt)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    QList<qint64> lots;
    // A QPointer turns null when its object is destroyed, which makes the release of the dialog
    // visible from outside.
    QPointer<QDialog> made;
    QDialog *seenAsReference = nullptr;
    onModal = [&](QDialog *d) {
        auto *detail = qobject_cast<TF_ManutencaoBrincosDetalhe *>(d);
        EXPECT_TRUE(detail);
        if (detail) {
            // The detail must refer to the browser's own context and not to a copy, so the
            // addresses are compared, not the contents.
            EXPECT_EQ(&detail->Context(), static_cast<LotContext *>(form.get()));
            lots << detail->registrations.Lot();
        }
        made = d;
        // The reference is copied during the show, because it is the value at that moment that
        // counts.
        seenAsReference = F_ManutencaoBrincosDetalhe.data();
        return int(QDialog::Rejected);
    };
    TDBGrid &grid = *form->cds_brincos;

    // In the sample day's list display row n holds lot n + 1: row 0 is lot 1, row 2 is lot 3 and
    // row 4 is lot 5.
    const struct {
        const char *name;
        int displayRow;
        bool doubleClick;
        qint64 lot;
    } cases[] = {
        {"button, first lot", 0, false, 1},
        {"button, third lot", 2, false, 3},
        {"double click, fifth lot", 4, true, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lots.clear();
        shown.clear();
        grid.FocusDisplayRow(c.displayRow);
        if (c.doubleClick) {
            const QRect cell = grid.visualRect(grid.model()->index(c.displayRow, 1));
            // Press and release, then the second press that Qt reports as the double click.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            form->B_Altera->click();
        }
        EXPECT_EQ(lots, QList<qint64>({c.lot}));
        EXPECT_EQ(shown, QStringList({"TF_ManutencaoBrincosDetalhe"}));
        EXPECT_EQ(seenAsReference, made.data()) << "the module-wide reference during the show";
        // An object released with deleteLater lives until its deferred delete event is handled. No
        // event loop runs here to do that, so the event is delivered by hand before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(made.isNull()) << "released after the show";
    }

    // With "&Detalhe" disabled a double click opens nothing.
    lots.clear();
    form->B_Altera->setEnabled(false);
    // Another row than the last one opened. The double click has to respect the button's state, or
    // it would open a detail while the button refuses to.
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(lots.isEmpty());
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, AFailingDetailShowStillReleasesTheForm)
{
    login(kOperador);
    auto form = browse();
    QPointer<QDialog> made;
    // Throwing from the hook puts the failure in the middle of the show, when the dialog exists
    // and its release is still to come.
    onModal = [&](QDialog *d) -> int {
        made = d;
        throw EModuleError(QStringLiteral("falhou"));
    };
    scripted.ExpectExceptions();
    form->B_Altera->click();
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text, "falhou");
    // Without this check a detail that was never made would also pass, since the pointer would be
    // null from the start.
    ASSERT_FALSE(made.isNull()) << "the detail was shown";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.isNull());
}

TEST_F(BrowserTest, TheLotContextIsTheBrowserAsItIsNow)
{
    const struct {
        const char *name;
        Login who;
        // The rights as stored, each for itself. The user without the view right still reports
        // reorganizing and printing as allowed, although the browser hides the reorganization
        // buttons from the same user.
        bool view, reorganize, print;
    } cases[] = {
        {"every right", kOperador, true, true, true},
        {"no view, the rest stored", kConsulta, false, true, true},
        {"view only", kSemImpressao, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        login(c.who);
        {
            // The rights are read during the show, so a form that is only constructed has to deny
            // all three.
            TF_ManutencaoBrincos unshown;
            const LotContext &context = unshown;
            EXPECT_FALSE(context.mayView() || context.mayReorganize() || context.mayPrintLabels())
                << "no rights before they are read";
        }
        auto form = browse();
        LotContext &context = *form;
        EXPECT_EQ(context.mayView(), c.view);
        EXPECT_EQ(context.mayReorganize(), c.reorganize);
        EXPECT_EQ(context.mayPrintLabels(), c.print);
        EXPECT_EQ(context.company().toInt(), 1);
        EXPECT_EQ(context.companyRow().DataSet()->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(), kEmpresa1);
        EXPECT_EQ(context.slaughterDate(), kSampleDay);
        // Moving the grid's focus moves the dataset behind lotRow(), so display row 2 gives lot 3.
        form->cds_brincos->FocusDisplayRow(2);
        EXPECT_EQ(context.lotRow().DataSet()->FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger(), 3);

        // What the operator changes afterwards is what the next read gives.
        form->DBLookupComboBoxEmpresa->setCurrentIndex(1);
        emit form->DBLookupComboBoxEmpresa->activated(1);
        EXPECT_EQ(context.company().toInt(), 2);
        EXPECT_EQ(context.companyRow().DataSet()->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(), kEmpresa2);
        form->cxDateEditDataAbate->SetDate(kDayInProgress);
        EXPECT_EQ(context.slaughterDate(), kDayInProgress);
        form->cxDateEditDataAbate->ClearDate();
        // A cleared edit gives an invalid date and not the last one entered, so a caller has to
        // check it before use.
        EXPECT_FALSE(context.slaughterDate().isValid());
        // Company and date have changed since, but nothing has searched. The list still holds the
        // sample day's lots of company 1, and display row 4 is still lot 5.
        form->cds_brincos->FocusDisplayRow(4);
        EXPECT_EQ(context.lotRow().DataSet()->FieldByName(QStringLiteral("ID_LOTE_ABATE")).AsInteger(), 5);
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}
