// The slaughter-lot browser and its reorganization history, against the
// sample day of a fresh stand-in database (company 1 unless a test says so).
#include "../data/session_fixture.h"
#include "forms_app.h"
#include "scripteddialogs.h"

#include "data/errors.h"
#include "data/formatsettings.h"
#include "forms/base/dbcontrols.h"
#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"
#include "forms/base/vpfiltro.h"
#include "forms/eartags/f_manutencaobrincohistoricosequencia.h"
#include "forms/eartags/f_manutencaobrincos.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <memory>

namespace {

const QDate kSampleDay(2024, 3, 5);
// The day after the sample: tracked lots still without closing date.
const QDate kDayInProgress(2024, 3, 6);

const QString kEmpresa1 = QStringLiteral(" 01 - FRIGORÍFICO VALE DO CORRENTE LTDA");
const QString kEmpresa2 = QStringLiteral(" 02 - FRIGORÍFICO VALE DO CORRENTE - FILIAL ARAGUAIA");

struct Login {
    const char *user;
    const char *password;
};
const Login kOperador{"OPERADOR", "Operador#2026"};
const Login kConsulta{"CONSULTA", "Consulta#2026"};
const Login kSemImpressao{"SEMIMPRESSAO", "SemImpressao#2026"};

class BrowserTest : public datatest::SessionTest {
protected:
    void SetUp() override
    {
        formstest::ensureApplication();
        datatest::SessionTest::SetUp();
        // The workstation of a Brazilian plant writes dates with "/".
        savedFormat = FormatSettings();
        FormatSettings().DateSeparator = QLatin1Char('/');
        previousDialogs = setDialogs(&scripted);
        // A modal show returns at once; a test may look at the dialog first.
        previousModal = setModalHandler([this](QDialog *d) {
            shown << QLatin1String(d->metaObject()->className());
            return onModal ? onModal(d) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        TF_ManutencaoBrincos::SetDetalheFactory(nullptr);
        setModalHandler(previousModal);
        setDialogs(previousDialogs);
        FormatSettings() = savedFormat;
        datatest::SessionTest::TearDown();
    }

    void login(const Login &who)
    {
        if (lib->DBXConnection().isOpen())
            lib->CloseDBXConnection();
        lib->DBXConnectionParams().UserName = QLatin1String(who.user);
        lib->DBXConnectionParams().Password = QLatin1String(who.password);
        connect(QStringLiteral("1"));
    }

    // The browser after its first show (today: no lots), then on day.
    std::unique_ptr<TF_ManutencaoBrincos> browse(const QDate &day = kSampleDay)
    {
        auto form = std::make_unique<TF_ManutencaoBrincos>();
        form->ShowModal();
        form->cxDateEditDataAbate->SetDate(day);
        form->B_LocalizaClick();
        return form;
    }

    // Shortcuts and focus changes need the active window.
    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // Rows as the owner sees them, columns joined by "|".
    QStringList ownerRows(const QString &sql)
    {
        owner(QStringLiteral("SELECT 1 FROM DUAL")); // opens the owner's connection
        QSqlQuery q(QSqlDatabase::database(kOwner));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << q.value(i).toString();
            rows << cols.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Registration key and slaughter sequence of company 1 on the sample day.
    QStringList sequences()
    {
        return ownerRows(QStringLiteral(
            "SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
            "WHERE CODIGO_EMPRESA = 1 AND DATA_ABATE = TO_DATE('05/03/2024','DD/MM/YYYY') ORDER BY 1"));
    }
    QStringList history()
    {
        return ownerRows(QStringLiteral(
            "SELECT ID_REGISTRO_ABATE, REORGANIZAR_SEQUENCIA, SEQUENCIA_ABATE_ANTERIOR, SEQUENCIA_ABATE_ATUAL "
            "FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE ORDER BY 1, 2, 3, 4"));
    }
    int sequenceOf(int registro)
    {
        return owner(QStringLiteral("SELECT SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                         .arg(registro))
            .toInt();
    }
    void dropWholeDayReorganization()
    {
        owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE WHERE REORGANIZAR_SEQUENCIA = 1"));
    }
    // Every lot of the sample day closed again, as the sample has them.
    void closeSampleDay()
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = DATA + 0.75 "
                             "WHERE DATA = TO_DATE('05/03/2024','DD/MM/YYYY')"));
    }
    void reopenLot(int lote)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA_ENCERRAMENTO = NULL WHERE ID_LOTE_ABATE = %1")
                  .arg(lote));
    }

    static QStringList column(const TDBGrid &grid, const QString &field)
    {
        QStringList texts;
        for (int row = 0; row < grid.DisplayRowCount(); ++row)
            texts << grid.DisplayText(row, field);
        return texts;
    }
    static QStringList captions(const TDBGrid &grid)
    {
        QStringList list;
        for (int i = 0; i < grid.model()->columnCount(); ++i)
            list << grid.model()->headerData(i, Qt::Horizontal).toString();
        return list;
    }
    static bool reorganizeShown(const TF_ManutencaoBrincos &form)
    {
        EXPECT_EQ(form.b_Reorganizar->isVisibleTo(&form), form.b_DesfazerReorganizacao->isVisibleTo(&form))
            << "the two buttons go together";
        return form.b_Reorganizar->isVisibleTo(&form);
    }

    TFormatSettings savedFormat;
    ScriptedDialogs scripted;
    Dialogs *previousDialogs = nullptr;
    TModalHandler previousModal;
    std::function<int(QDialog *)> onModal;
    QStringList shown;
};

class HistoryTest : public BrowserTest {
protected:
    static QStringList rows(const TF_ManutencaoBrincoHistoricoSequencia &h)
    {
        QStringList list;
        for (int row = 0; row < h.grdHistorico->DisplayRowCount(); ++row)
            // lot order: previous > current sequence
            list << QStringLiteral("%1:%2>%3")
                        .arg(h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_LOTE")),
                             h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_ABATE_ANTERIOR")),
                             h.grdHistorico->DisplayText(row, QStringLiteral("SEQUENCIA_ABATE_ATUAL")));
        return list;
    }
};

} // namespace

TEST_F(BrowserTest, TheFirstShowArrangesTheScreenOnTodayAndTheSessionsCompany)
{
    login(kOperador);
    TF_ManutencaoBrincos form;
    form.ShowModal();
    EXPECT_EQ(form.windowTitle(), "Consulta de Rastreabilidade");
    EXPECT_EQ(form.cxDateEditDataAbate->Date(), QDate::currentDate());
    EXPECT_EQ(form.DBLookupComboBoxEmpresa->KeyValue().toInt(), 1);
    EXPECT_EQ(form.DBLookupComboBoxEmpresa->currentText(), kEmpresa1);
    EXPECT_TRUE(form.Main_CDS.Active());
    EXPECT_EQ(form.Main_CDS.RecordCount(), 0) << "nothing slaughtered today";
    EXPECT_EQ(form.B_Altera->text(), "&Detalhe");
    EXPECT_FALSE(form.B_Altera->isEnabled());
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
    auto form = browse(QDate(2024, 3, 4));
    EXPECT_TRUE(form->Main_CDS.Active());
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 0);
    EXPECT_FALSE(form->B_Altera->isEnabled());
    EXPECT_FALSE(form->Altera1->isEnabled());
    EXPECT_TRUE(reorganizeShown(*form)) << "the permission rule still applies";
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled());
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BrowserTest, AnUnfinishedTrackedSlaughterWarnsWithItsDateAndHidesTheReorganization)
{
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
        form.reset();
        scripted.Reset();
        closeSampleDay();
    }
}

TEST_F(BrowserTest, AtTheFirstShowTheRightsDecideTheButtonsEvenAfterTheWarning)
{
    // The day in progress moved to today, the date the first show searches.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = TO_DATE('%1','DD/MM/YYYY') "
                         "WHERE ID_LOTE_ABATE IN (11, 12)").arg(today));
    owner(QStringLiteral("UPDATE VORPA_PEC.ORDEM_COMPRA_GADO SET DATA_ABATE = TO_DATE('%1','DD/MM/YYYY') "
                         "WHERE ID_ORDEM_COMPRA_GADO IN (11, 12)").arg(today));
    login(kOperador);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    TF_ManutencaoBrincos form;
    form.ShowModal();
    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text,
              QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (%1) !").arg(today));
    EXPECT_EQ(form.cds_brincos->DisplayRowCount(), 2);
    EXPECT_TRUE(reorganizeShown(form)) << "the rights are read after the search";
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
        bool shownFirst, shownAfterReload;
    } cases[] = {
        {"every right", kOperador, nullptr, true, true, true},
        // Reorganizing without the view right is no right at all, from the first show on.
        {"no view, may reorganize", kConsulta, nullptr, false, false, false},
        {"view, may not reorganize", kSemImpressao, nullptr, true, false, false},
        {"no employee row", kOperador, "DELETE FROM VORPA_RH.FUNCIONARIO WHERE USERNAME = 'OPERADOR'", false, false,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixture)
            owner(QLatin1String(c.fixture));
        login(c.who);
        TF_ManutencaoBrincos form;
        form.ShowModal();
        EXPECT_EQ(form.Permitido, c.permitido);
        EXPECT_EQ(reorganizeShown(form), c.shownFirst);
        form.cxDateEditDataAbate->SetDate(kSampleDay);
        form.B_LocalizaClick();
        EXPECT_EQ(reorganizeShown(form), c.shownAfterReload);
        EXPECT_TRUE(form.b_historicoReorganizacao->isVisibleTo(&form));
        EXPECT_TRUE(scripted.Messages().isEmpty());
    }
}

TEST_F(BrowserTest, UndoIsEnabledOnlyForADayWithAWholeDayReorganization)
{
    login(kOperador);
    auto form = browse();
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled());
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
    auto form = browse();
    const QStringList seqBefore = sequences();
    const QStringList historyBefore = history();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
        ((*form).*(c.button))->click();
        ASSERT_EQ(scripted.Messages().size(), 1) << "the question only";
        const TRecordedMessage &m = scripted.Messages()[0];
        EXPECT_EQ(m.text, QString::fromUtf8(c.question));
        EXPECT_EQ(m.type, TMsgDlgType::Confirmation);
        EXPECT_EQ(m.buttons, TMsgDlgButtons::YesNo);
        EXPECT_EQ(sequences(), seqBefore);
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
    const QStringList before = sequences();
    const QStringList historyBefore = history();

    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
    form->b_Reorganizar->click();
    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[1].text, "Sequência organizada com sucesso!");
    EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
    EXPECT_EQ(scripted.Messages()[1].buttons, TMsgDlgButtons::OK);
    EXPECT_EQ(sequenceOf(36), 36);
    EXPECT_EQ(sequenceOf(37), 37);
    QStringList expected = before;
    expected.replace(expected.indexOf(QStringLiteral("36|37")), QStringLiteral("36|36"));
    expected.replace(expected.indexOf(QStringLiteral("37|36")), QStringLiteral("37|37"));
    EXPECT_EQ(sequences(), expected) << "only the two out of place move";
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
    ASSERT_GT(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE")).toInt(),
              2 * TDataSet::kFetchBatch);
    QSqlDriver *driver = lib->DBXConnection().driver();
    QMetaObject::invokeMethod(driver, "resetCounters");
    form->B_LocalizaClick();
    // The lots, the unfinished-slaughter check (no row) and the history check: a statement each, one batch for rows.
    EXPECT_EQ(driver->property("roundTrips").toLongLong(), 5);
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
    EXPECT_EQ(owner(QStringLiteral("SELECT COUNT(*) FROM VORPA_PEC.HISTORICO_SEQ_REGISTRO_ABATE "
                                   "WHERE REORGANIZAR_SEQUENCIA = 1"))
                  .toInt(),
              0);
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled()) << "not refreshed by the operation";
    form->B_LocalizaClick();
    EXPECT_FALSE(form->b_DesfazerReorganizacao->isEnabled());
}

TEST_F(BrowserTest, APackageRefusalShowsErroFollowedByTheDatabaseMessage)
{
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
        auto form = browse();
        // After the search, so that the buttons are still offered.
        if (c.reopen)
            reopenLot(1);
        if (c.dropReorganization)
            dropWholeDayReorganization();
        const QStringList before = sequences();
        scripted.Reset();
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::OK);
        ((*form).*(c.button))->click();
        ASSERT_EQ(scripted.Messages().size(), 2);
        EXPECT_EQ(scripted.Messages()[1].text, QString::fromUtf8(c.message));
        EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
        EXPECT_EQ(scripted.Messages()[1].buttons, TMsgDlgButtons::OK);
        EXPECT_EQ(sequences(), before);
        EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "the list stays as it was";
        closeSampleDay();
    }
}

TEST_F(BrowserTest, LeavingTheDateEditReloadsEvenWithTheSameDate)
{
    login(kOperador);
    auto form = browse();
    activate(form.get());
    form->cxDateEditDataAbate->setFocus();
    ASSERT_TRUE(form->cxDateEditDataAbate->hasFocus());
    owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET DATA = DATA + 10 WHERE ID_LOTE_ABATE = 8"));
    dropWholeDayReorganization();
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "nothing reloads while the focus stays";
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
    QTest::keyClick(form.get(), Qt::Key_F10);
    EXPECT_FALSE(form->Main_CDS.Active());
    EXPECT_FALSE(form->cxDateEditDataAbate->Date().isValid());
    EXPECT_EQ(form->DBLookupComboBoxEmpresa->KeyValue().toInt(), 1) << "the company stays";
    EXPECT_EQ(form->DBLookupComboBoxEmpresa->currentText(), kEmpresa1);

    // The closed list leaves "&Detalhe" as it was, but there is no lot to open.
    int factoryCalls = 0;
    TF_ManutencaoBrincos::SetDetalheFactory([&](TF_ManutencaoBrincos &, qint64) -> QDialog * {
        ++factoryCalls;
        return nullptr;
    });
    scripted.ExpectExceptions();
    form->B_Altera->click();
    TF_ManutencaoBrincos::SetDetalheFactory(nullptr);
    EXPECT_EQ(factoryCalls, 0);
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text,
              "Main_CDS: Cannot perform this operation on a closed dataset");
    scripted.Reset();

    form->cxDateEditDataAbate->SetDate(kSampleDay);
    dropWholeDayReorganization();
    QTest::keyClick(form.get(), Qt::Key_F9);
    ASSERT_TRUE(form->Main_CDS.Active());
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8);
    EXPECT_TRUE(form->B_Altera->isEnabled());
    EXPECT_TRUE(form->b_DesfazerReorganizacao->isEnabled()) << "F9 reloads the list only";
    EXPECT_TRUE(scripted.Messages().isEmpty());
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixture)
            owner(QLatin1String(c.fixture));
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
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 2);
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(), kEmpresa2);
    EXPECT_EQ(form->cds_brincos->DisplayRowCount(), 8) << "choosing alone does not search";

    form->cds_brincos->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F9);
    EXPECT_EQ(column(*form->cds_brincos, QStringLiteral("PECUARISTA")),
              QStringList({"JOÃO BATISTA MENDES", "ANA PAULA CARVALHO"}));

    combo.setCurrentIndex(0);
    emit combo.activated(0);
    EXPECT_EQ(form->cds_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(), 1);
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
    QPointer<QDialog> made;
    QDialog *seenAsReference = nullptr;
    TF_ManutencaoBrincos::SetDetalheFactory([&](TF_ManutencaoBrincos &browser, qint64 lot) {
        EXPECT_EQ(&browser, form.get());
        lots << lot;
        made = new QDialog;
        return made.data();
    });
    onModal = [&](QDialog *d) {
        EXPECT_EQ(d, made.data());
        seenAsReference = F_ManutencaoBrincosDetalhe.data();
        return int(QDialog::Rejected);
    };
    TDBGrid &grid = *form->cds_brincos;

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
        EXPECT_EQ(shown, QStringList({"QDialog"}));
        EXPECT_EQ(seenAsReference, made.data()) << "the module-wide reference during the show";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(made.isNull()) << "released after the show";
    }

    // With "&Detalhe" disabled a double click opens nothing.
    lots.clear();
    form->B_Altera->setEnabled(false);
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
    TF_ManutencaoBrincos::SetDetalheFactory([&](TF_ManutencaoBrincos &, qint64) {
        made = new QDialog;
        return made.data();
    });
    onModal = [](QDialog *) -> int { throw EModuleError(QStringLiteral("falhou")); };
    scripted.ExpectExceptions();
    form->B_Altera->click();
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception)[0].text, "falhou");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made.isNull());
}

TEST_F(HistoryTest, HistoricoOpensTheHistoryOfTheBrowsersDayModally)
{
    login(kOperador);
    auto form = browse();
    int listed = -1;
    onModal = [&](QDialog *d) {
        auto *h = qobject_cast<TF_ManutencaoBrincoHistoricoSequencia *>(d);
        EXPECT_NE(h, nullptr);
        if (h)
            listed = h->grdHistorico->DisplayRowCount();
        return int(QDialog::Rejected);
    };
    shown.clear();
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
    TF_ManutencaoBrincoHistoricoSequencia h(form.get());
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
    TF_ManutencaoBrincoHistoricoSequencia h(form.get());
    h.ShowModal();
    h.tabSequencia->setCurrentIndex(1);
    ASSERT_EQ(h.grdHistorico->DisplayRowCount(), 5);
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
    TF_ManutencaoBrincoHistoricoSequencia h(form.get());
    h.ShowModal();
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0);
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
    emit form->DBLookupComboBoxEmpresa->activated(1);
    TF_ManutencaoBrincoHistoricoSequencia h(form.get());
    h.ShowModal();
    EXPECT_EQ(h.lblEmpresa->text(), kEmpresa2);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0) << "company 2's day has no history";
    h.tabSequencia->setCurrentIndex(1);
    EXPECT_EQ(h.grdHistorico->DisplayRowCount(), 0);
}
