// The quality occurrences of the lot detail: recording one, the question and
// the copy to every marked registration without duplicates, a copy failing in
// the middle of the loop, deleting one or in every marked registration, and
// the right that governs them.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"

#include <QLabel>
#include <QProgressBar>
#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

// The tests compare these questions with the shown message letter for letter, the spelling
// "resgistros" included, so a text changed in the form must be changed here too. The plain delete
// question is expected with no registration marked or just one, the one for all with several.
const char kGerar[] = "Deseja gerar esta ocorrência para todos os resgistros selecionados ?";
const char kExcluir[] = "Deseja excluir esta Ocorrência Qualidade?";
const char kExcluirTodos[] = "Deseja excluir esta Ocorrência para todos os resgistros selecionados?";

// Sample occurrences: registration 12 CONTUS (2) on AB, 13 CORTE (4) on A,
// 20 GORD (3) on B.
class OccurrencesTest : public DetailTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the operator logs in. A test that needs another user
        // logs in again before it opens the window.
        DetailTest::SetUp();
        login(kOperador);
    }
    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openAt(int registro, std::initializer_list<int> marked = {})
    {
        // Marking walks the dataset's cursor from row to row, so the wanted registration is
        // located only after the last mark is posted. The message record is emptied last, which
        // lets a test count its messages from its own first action.
        auto d = openDetail(0);
        for (int m : marked) {
            EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), m));
            d->cds_Brincos.Edit();
            d->cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(1);
            d->cds_Brincos.Post();
        }
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        d->PageControl1->setCurrentWidget(d->tabOcorrencias);
        scripted.Reset();
        return d;
    }
    // What the database holds for these registrations: registration|code|band.
    QStringList stored(const QString &registrations)
    {
        // This reads the database itself and not the form's datasets, so a row still pending in
        // the window doesn't show. The argument goes straight into the IN list and must be one or
        // more numbers with commas between. Rows come ordered by registration, code and band, and
        // expected lists must be written in that order.
        return ownerRows(QStringLiteral("SELECT RAO.ID_REGISTRO_ABATE, OQ.CODIGO, RAO.BANDA "
                                        "FROM VORPA_PEC.REGISTRO_ABATE_OCORRENCIA RAO, VORPA_PEC.OCORRENCIA_QUALIDADE OQ "
                                        "WHERE OQ.ID_OCORRENCIA_QUALIDADE = RAO.ID_OCORRENCIA_QUALIDADE "
                                        "AND RAO.ID_REGISTRO_ABATE IN (%1) ORDER BY 1, 2, 3")
                             .arg(registrations));
    }
    // The operator's new occurrence on the current registration, answering
    // the question when one is asked.
    static void record(TF_ManutencaoBrincosDetalhe &d, int occurrence, const char *band)
    {
        // With several registrations marked this click asks the question, so the answer has to be
        // scripted before record is called.
        d.btnInserirOcorrencias->click();
        // After a No the dataset is no longer inserting, and the helper leaves without filling or
        // saving anything.
        if (d.cds_OcorrenciaQualidade.State() != TDataSetState::dsInsert)
            return;
        // The value set is the occurrence's id, while stored shows its code: 1 reads back as
        // HEMAT, 2 as CONTUS, 5 as PELO.
        d.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).SetValue(occurrence);
        d.cds_OcorrenciaQualidade.FieldByName(QStringLiteral("BANDA")).SetValue(QLatin1String(band));
        d.btnSalvarOcorrencia->click();
    }
    static bool registrationsFree(const TF_ManutencaoBrincosDetalhe &d)
    {
        // Both the registration grid and the panel must be enabled. They are locked while a new
        // occurrence is pending, which keeps the operator on the registration the row belongs to.
        return d.cxGridGTA->isEnabled() && d.Panel2->isEnabled();
    }
    // The rule names the error and, after "@text=", the statement it applies to. It stays on the
    // driver until replaced, and an empty string takes it off.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }
};

TEST_F(OccurrencesTest, ANewOccurrenceIsPendingUntilSavedAndThenWritten)
{
    auto d = openAt(10);
    d->btnInserirOcorrencias->click();
    ASSERT_EQ(d->cds_OcorrenciaQualidade.State(), TDataSetState::dsInsert);
    EXPECT_FALSE(registrationsFree(*d));
    // The new row already carries its registration and its own key before the operator types
    // anything; only the occurrence and the band are left to fill in.
    EXPECT_EQ(d->cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_REGISTRO_ABATE")).AsInteger(), 10);
    EXPECT_FALSE(d->cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA")).Value().isNull());
    d->cds_OcorrenciaQualidade.FieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).SetValue(5);
    d->cds_OcorrenciaQualidade.FieldByName(QStringLiteral("BANDA")).SetValue(QStringLiteral("B"));
    d->btnSalvarOcorrencia->click();

    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_TRUE(registrationsFree(*d));
    EXPECT_EQ(stored(QStringLiteral("10")), QStringList({"10|PELO|B"}));
    // No change may stay in the dataset after the save, otherwise the next save would have
    // something left to send.
    EXPECT_EQ(d->cds_OcorrenciaQualidade.ChangeCount(), 0);
    // Saving with nothing pending does nothing.
    d->btnSalvarOcorrencia->click();
    EXPECT_EQ(stored(QStringLiteral("10")), QStringList({"10|PELO|B"}));
}

TEST_F(OccurrencesTest, WithoutTheEditRightTheTabStillRecords)
{
    login(kConsulta);
    auto d = openAt(10);
    // This checks the premise: if the user had the right, the save below would prove nothing about
    // working without it.
    ASSERT_FALSE(d->Context().mayView());
    record(*d, 1, "AB");
    EXPECT_EQ(stored(QStringLiteral("10")), QStringList({"10|HEMAT|AB"}));
}

TEST_F(OccurrencesTest, WithTwoMarkedNoDiscardsTheNewRow)
{
    auto d = openAt(10, {10, 11});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
    // The question comes at the insert click, before an occurrence or a band is chosen, so No has
    // only an empty new row to discard.
    d->btnInserirOcorrencias->click();

    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kGerar));
    EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Confirmation);
    EXPECT_EQ(scripted.Messages()[0].buttons, TMsgDlgButtons::YesNo);
    EXPECT_EQ(d->cds_OcorrenciaQualidade.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(d->cds_OcorrenciaQualidade.IsEmpty());
    EXPECT_TRUE(registrationsFree(*d));
    // The flag for inserting in several registrations has to drop on No as well, or a later single
    // insert would start with it still set.
    EXPECT_FALSE(d->vInserindoEmMultiplosRegistrosOcorrencia);
    EXPECT_EQ(stored(QStringLiteral("10, 11")), QStringList());
}

TEST_F(OccurrencesTest, YesCopiesToEveryMarkedRegistrationWithoutDuplicates)
{
    // Registration 12 starts with CONTUS on AB, the very occurrence to be copied, and 13 with
    // CORTE on A, a different one. So 12 must end with one row and 13 with two. Registration 14 is
    // unmarked and is queried only to show that it gets nothing.
    auto d = openAt(10, {10, 11, 12, 13});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    record(*d, 2, "AB"); // CONTUS, which 12 already has on AB

    EXPECT_EQ(scripted.Messages().size(), 1);
    const QStringList once = {"10|CONTUS|AB", "11|CONTUS|AB", "12|CONTUS|AB", "13|CONTUS|AB", "13|CORTE|A"};
    EXPECT_EQ(stored(QStringLiteral("10, 11, 12, 13, 14")), once);
    // Back on the registration the operator was on, progress hidden.
    EXPECT_EQ(d->registrations.CurrentKey(), 10);
    EXPECT_EQ(values(d->cds_OcorrenciaQualidade, "BANDA"), QStringList({"AB"}));
    EXPECT_FALSE(d->lblEtiquetas->isVisible());
    EXPECT_FALSE(d->Gauge1->isVisible());
    // The copy moves through the registrations, so the test checks that the dataset's controls are
    // live again afterwards and that both insertion flags are down.
    EXPECT_FALSE(d->cds_Brincos.ControlsDisabled());
    EXPECT_FALSE(d->vInserindoEmMultiplosRegistrosOcorrencia);
    EXPECT_FALSE(d->vInserindoVariasAnomalia);
    EXPECT_TRUE(registrationsFree(*d));

    // The same again from 11: nothing new anywhere but the operator's own row.
    ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 11));
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    record(*d, 2, "A");
    // A duplicate means the same code and the same band. CONTUS on A is therefore added to all
    // four registrations although each has CONTUS on AB: five rows before, nine after.
    EXPECT_EQ(stored(QStringLiteral("10, 11, 12, 13")),
              QStringList({"10|CONTUS|A", "10|CONTUS|AB", "11|CONTUS|A", "11|CONTUS|AB", "12|CONTUS|A", "12|CONTUS|AB",
                           "13|CONTUS|A", "13|CONTUS|AB", "13|CORTE|A"}))
        << "another band is another occurrence";
    EXPECT_EQ(d->registrations.CurrentKey(), 11);
}

TEST_F(OccurrencesTest, ACopyFailingInTheLoopIsShownOnceAfterIt)
{
    // The second copy's key is taken already: that insert fails.
    const qint64 next = owner(QStringLiteral("SELECT VORPA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA.NEXTVAL FROM DUAL")).toLongLong();
    // The blocking row sits on registration 30, outside the marked ones and outside the later
    // query, so it collides by key alone.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (%1, 30, 6, 'AB')")
              .arg(next + 3));
    auto d = openAt(10, {10, 11, 14, 15});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    // The second expected dialog is the error. It has to be scripted after the question because
    // the form shows it once the loop has ended.
    scripted.Expect(TMessageKind::MessageDlg);
    record(*d, 1, "A");

    ASSERT_EQ(scripted.Messages().size(), 2);
    const TRecordedMessage &m = scripted.Messages()[1];
    EXPECT_EQ(m.type, TMsgDlgType::Error);
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Erro:\nSeq. 14: ORA-00001"))) << m.text.toStdString();
    // The only line break is the one after "Erro:", so no second failure is listed.
    EXPECT_EQ(m.text.count(QLatin1Char('\n')), 1) << "one failed registration";
    // The loop went on past the failure.
    EXPECT_EQ(stored(QStringLiteral("10, 11, 14, 15")), QStringList({"10|HEMAT|A", "11|HEMAT|A", "15|HEMAT|A"}));
    EXPECT_EQ(d->registrations.CurrentKey(), 10);
    EXPECT_FALSE(d->Gauge1->isVisible());
    EXPECT_FALSE(d->cds_Brincos.ControlsDisabled());
    EXPECT_TRUE(registrationsFree(*d));
}

TEST_F(OccurrencesTest, ASaveTheDatabaseRefusesIsShownAndFreesTheRegistrations)
{
    auto d = openAt(10);
    // Only the insert into the occurrence table is refused; other statements still reach the
    // database.
    fault(QStringLiteral("ORA-01031: insufficient privileges@text=INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA"));
    scripted.ExpectExceptions();
    record(*d, 1, "A");
    fault(QString());

    // A refused save of the operator's own row arrives as an exception, unlike a failed copy,
    // which is gathered into an error dialog.
    ASSERT_EQ(scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_TRUE(scripted.Messages(TMessageKind::Exception)[0].text.contains(QStringLiteral("ORA-01031")));
    EXPECT_EQ(stored(QStringLiteral("10")), QStringList());
    EXPECT_TRUE(registrationsFree(*d));
}

TEST_F(OccurrencesTest, DeletingOneOccurrenceAsksFirst)
{
    // No has to come first: both passes share one database, and the Yes pass needs the row that No
    // left in place.
    for (TModalResult answer : {TModalResult::No, TModalResult::Yes}) {
        SCOPED_TRACE(answer == TModalResult::Yes ? "Yes" : "No");
        auto d = openAt(12, {12});
        ASSERT_EQ(d->cds_OcorrenciaQualidade.RecordCount(), 1);
        scripted.Expect(TMessageKind::MessageDlg, answer);
        d->btnExcluirOcorrencias->click();
        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kExcluir));
        const bool gone = answer == TModalResult::Yes;
        EXPECT_EQ(stored(QStringLiteral("12")), gone ? QStringList() : QStringList({"12|CONTUS|AB"}));
        EXPECT_EQ(d->cds_OcorrenciaQualidade.RecordCount(), gone ? 0 : 1);
        EXPECT_TRUE(registrationsFree(*d));
        // The window is released before the browser, and the next pass opens a new one.
        d.reset();
        browser.reset();
    }
}

TEST_F(OccurrencesTest, DeletingForAllMarkedRemovesTheSameCodeAndBandOnly)
{
    // Row 901 gives 13 the same code and band as the current row of 12, so it must go. Row 902
    // gives 20 the same code on band A, so it must stay.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (901, 13, 2, 'AB')"));
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (902, 20, 2, 'A')"));
    // Unmarked: kept whatever it holds.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, "
                         "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (903, 21, 2, 'AB')"));
    const QString all = QStringLiteral("12, 13, 20, 21, 22");
    const QStringList before = stored(all);

    // The current row, CONTUS on AB of registration 12, is the pattern for the deletion.
    // Registration 22 is marked too but holds no occurrence, so the loop also meets a registration
    // with nothing to remove.
    auto d = openAt(12, {12, 13, 20, 22});
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
    d->btnExcluirOcorrencias->click();
    EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kExcluirTodos));
    EXPECT_EQ(stored(all), before);

    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    d->btnExcluirOcorrencias->click();
    // The count covers both clicks, since the record isn't reset between the No and the Yes.
    EXPECT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(stored(all), QStringList({"13|CORTE|A", "20|CONTUS|A", "20|GORD|B", "21|CONTUS|AB"}));
    EXPECT_EQ(d->registrations.CurrentKey(), 12);
    EXPECT_TRUE(d->cds_OcorrenciaQualidade.IsEmpty());
    EXPECT_FALSE(d->lblEtiquetas->isVisible());
    EXPECT_FALSE(d->cds_Brincos.ControlsDisabled());
    EXPECT_TRUE(registrationsFree(*d));
}

TEST_F(OccurrencesTest, DeletingOnAnEmptyListAsksFirstAndChangesNothing)
{
    const QString all = QStringLiteral("10, 12, 13, 20");
    const QStringList before = stored(all);
    for (TModalResult answer : {TModalResult::No, TModalResult::Yes}) {
        const bool yes = answer == TModalResult::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        // Nothing is marked here, so the question is the one for a single occurrence even though
        // the list is empty.
        auto d = openAt(10);
        ASSERT_TRUE(d->cds_OcorrenciaQualidade.IsEmpty());
        scripted.Expect(TMessageKind::MessageDlg, answer);
        // An exception is announced only for Yes; No must end without one.
        if (yes)
            scripted.ExpectExceptions();
        d->btnExcluirOcorrencias->click();
        ASSERT_FALSE(scripted.Messages().isEmpty());
        EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kExcluir));
        EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Confirmation);
        // Yes: the deletion finds nothing to delete and says so.
        EXPECT_EQ(scripted.Messages(TMessageKind::Exception).size(), yes ? 1 : 0);
        EXPECT_EQ(stored(all), before);
        EXPECT_TRUE(registrationsFree(*d));
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(OccurrencesTest, TheCopyAndRemovalLoopsStepTheGaugeAtEveryGridRow)
{
    // The order of the cases matters. The copy leaves HEMAT on A at 10 and 20, and the removal
    // then starts from those rows and takes both away, which leaves the sample rows as they were.
    const struct {
        const char *name;
        int registro;
        std::initializer_list<int> marked;
        bool copy;
        // The rows expected for 10, 13 and 20 after the case; 13 is unmarked and must never
        // change.
        QStringList after;
    } cases[] = {
        {"copy", 10, {10, 20}, true, {"10|HEMAT|A", "13|CORTE|A", "20|GORD|B", "20|HEMAT|A"}},
        {"removal", 10, {10, 20}, false, {"13|CORTE|A", "20|GORD|B"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(c.registro, c.marked);
        // The watcher is set on the gauge before the click, so that it sees the loop from its
        // first step.
        GaugePaints paints(d->Gauge1);
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        if (c.copy)
            record(*d, 1, "A");
        else
            d->btnExcluirOcorrencias->click();
        EXPECT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(stored(QStringLiteral("10, 13, 20")), c.after);
        // The gauge runs over the displayed grid rows and not over the marked registrations: with
        // 16 rows shown its maximum is 15, even though only two are marked.
        EXPECT_EQ(d->Gauge1->maximum(), d->cxGridGTA->DisplayRowCount() - 1);
        EXPECT_TRUE(paints.everyStepPainted());
        EXPECT_FALSE(d->Gauge1->isVisible());
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

} // namespace
