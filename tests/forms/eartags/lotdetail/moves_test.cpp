// The slaughter sequence moves and the removal of a registration from the lot
// on the lot detail: the package's renumbering seen in the database and the
// grid, a pending edit posted first, the weighing refusal, the right to
// delete, and the package and the deletion failing for real.
#include "lotdetail_fixture.h"

#include "forms/base/dbgrid.h"
#include "forms/base/guard.h"

#include <QSqlDriver>

using namespace lotdetailtest;

namespace {

// Drives the sequence and delete buttons of the lot detail and checks three places after each
// click: the stored rows, the grid's data set and the recorded messages. A test prepares rows as
// the owner, opens the detail on one registration through openAt, queues the dialog answers,
// clicks, and then compares. The answers and any injected database fault have to be in place
// before the click, and the fault is removed again before the checks. An in-memory label mark on
// another registration serves in several tests to show whether the grid was reloaded.
const char kConfirma[] = "Deseja realmente excluir o DIA do Lote?";
const char kPesagem[] = "Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue o estorno pelo programa de pesagem!";
const char kDestinoEncerrado[] = "Atenção! Não é possível alterar o Destino em Lotes com Abate Encerrado!";
// Used twice over: it opens the fault rule given to the driver and is also the message the
// operator is expected to see.
const char kInsufficient[] = "ORA-01031: insufficient privileges";

// Starts each test as the operator with lot 1 open, so a test that needs a closed lot or a user
// with fewer rights changes that itself.
class MovesTest : public DetailTest {
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        login(kOperador);
        // The D.I.A. verification has tests of its own.
        owner(QStringLiteral("UPDATE VORPA.CONFIG_VORPA SET VERSAO_RASTREABILIDADE = 0"));
        lotOpen(true);
    }
    // A lot counts as open while USUARIO_ENCERRAMENTO is null; a user name in it closes the lot.
    void lotOpen(bool open)
    {
        owner(QStringLiteral("UPDATE VORPA_PEC.LOTE_ABATE SET USUARIO_ENCERRAMENTO = %1 WHERE ID_LOTE_ABATE = 1")
                  .arg(open ? QStringLiteral("NULL") : QStringLiteral("'OPERADOR'")));
    }
    // The rule is a message followed by "@text=" and a fragment of the statement that is to fail.
    // It stays on the session's connection until an empty string replaces it.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }

    // Leaves the detail on the wanted registration with the messages of the opening dropped, so
    // later message counts cover just the action under test. Expected answers must be queued after
    // this call, as the reset comes last. The locate uses EXPECT because ASSERT cannot return from
    // a function with a result.
    std::unique_ptr<TF_ManutencaoBrincosDetalhe> openAt(int registro)
    {
        auto d = openDetail(0);
        EXPECT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        scripted.Reset();
        return d;
    }
    // Registration -> slaughter sequence of lot 1, as stored.
    QStringList sequences()
    {
        return ownerRows(QStringLiteral("SELECT ID_REGISTRO_ABATE, SEQUENCIA_ABATE FROM VORPA_PEC.REGISTRO_ABATE "
                                        "WHERE ID_LOTE_ABATE = 1 ORDER BY 1"));
    }
    // Keeps three outcomes apart: the value as text, "null" for a stored null, and "<gone>" when
    // the registration has no row.
    QString stored(int registro, const char *column)
    {
        return ownerRows(QStringLiteral("SELECT NVL(TO_CHAR(%1), 'null') FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %2")
                             .arg(QLatin1String(column))
                             .arg(registro))
            .value(0, QStringLiteral("<gone>"));
    }
    // Moves the current record to the marked registration, so a caller that goes on to act on
    // another one must locate it again. A failed ASSERT here leaves this helper but not the
    // calling test.
    static void mark(TF_ManutencaoBrincosDetalhe &d, int registro)
    {
        ASSERT_TRUE(d.cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), registro));
        d.cds_Brincos.Edit();
        d.cds_Brincos.FieldByName(QStringLiteral("ETIQUETA")).SetValue(1);
        d.cds_Brincos.Post();
    }
    static int marks(TF_ManutencaoBrincosDetalhe &d)
    {
        int n = 0;
        for (const QString &v : values(d.cds_Brincos, "ETIQUETA"))
            n += v == QLatin1String("1");
        return n;
    }
    // Takes the exceptions alone; questions and warnings shown as dialogs are not in this list.
    QStringList errors() const
    {
        QStringList texts;
        for (const TRecordedMessage &m : scripted.Messages(TMessageKind::Exception))
            texts << m.text;
        return texts;
    }
};

// A move is an exchange of two numbers: advancing 10 stores 9 for it and 10 for registration 9.
// The same must hold at the lot's edge, where delaying 36 swaps it with 37.
TEST_F(MovesTest, TheSequenceButtonsSwapWithTheNeighbourAndKeepTheRegistrationSelected)
{
    const struct {
        const char *name;
        bool advance;
        int registro;
        int neighbour;
        int newSequence; // the registration's; the neighbour takes the old one
    } cases[] = {
        {"advance", true, 10, 9, 9},
        {"delay", false, 10, 11, 11},
        // Registrations 6 and 7 hold each other's numbers already.
        {"advance past a swapped pair", true, 6, 7, 6},
        {"delay the lot's last into the next lot", false, 36, 37, 37},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from sequence equal to registration number, which undoes the previous
        // case's swap.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = ID_REGISTRO_ABATE"));
        // 13 minus the number exchanges the pair: 6 gets 7 and 7 gets 6. Advancing registration 6
        // therefore brings it to 6 and gives 7 to its neighbour, which shows that the stored
        // sequence decides and not the registration number.
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = 13 - ID_REGISTRO_ABATE WHERE ID_REGISTRO_ABATE IN (6, 7)"));
        // Read before the click, since this is the number the neighbour must hold afterwards.
        const QString old = stored(c.registro, "SEQUENCIA_ABATE");
        auto d = openAt(c.registro);
        (c.advance ? d->b_AdiantaSeq : d->b_RetardaSeq)->click();

        EXPECT_TRUE(scripted.Messages().isEmpty());
        EXPECT_EQ(stored(c.registro, "SEQUENCIA_ABATE"), QString::number(c.newSequence));
        EXPECT_EQ(stored(c.neighbour, "SEQUENCIA_ABATE"), old);
        // Reloaded, and the same registration selected at its new place.
        EXPECT_EQ(d->registrations.CurrentKey(), c.registro);
        EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("SEQUENCIA_ABATE")).AsInteger(), c.newSequence);
        // The anomaly query has to be bound to the moved registration; otherwise the reload would
        // leave the list of some other row beside it.
        EXPECT_EQ(d->anomalies.Q_HistoricoAnomalia.ParamByName(QStringLiteral("id_registro_abate")).Value().toInt(), c.registro);
        EXPECT_EQ(d->cxGridGTA->RowValue(d->cxGridGTA->FocusedDisplayRow(), QStringLiteral("ID_REGISTRO_ABATE")).toInt(),
                  c.registro);
        // The detail was built on the browser, so it goes first; the next openDetail would
        // otherwise replace the browser under a living detail.
        d.reset();
        browser.reset();
    }
}

TEST_F(MovesTest, AFailingMoveShowsTheDatabaseMessageAndLeavesTheGridAsItWas)
{
    // The first case needs no fault, because the refusal comes from the day's first registration
    // having nothing before it. The other two make the statement naming the procedure fail.
    const struct {
        const char *name;
        bool advance;
        int registro;
        QString fault;
        QString shown;
    } cases[] = {
        {"advancing the day's first", true, 1, {}, QStringLiteral("O registro já é o primeiro da sequência de abate.")},
        {"the advance failing", true, 10, QStringLiteral("ADIANTA_SEQUENCIA"), QString::fromLatin1(kInsufficient)},
        {"the delay failing", false, 10, QStringLiteral("RETARDA_SEQUENCIA"), QString::fromLatin1(kInsufficient)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = sequences();
        auto d = openAt(c.registro);
        mark(*d, 3);
        // Marking moved the current record to registration 3, and the buttons act on the current
        // one.
        ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), c.registro));
        if (!c.fault.isEmpty())
            fault(QString::fromLatin1(kInsufficient) + QStringLiteral("@text=") + c.fault);
        // Announced before the click, as the exception is raised during it.
        scripted.ExpectExceptions();
        (c.advance ? d->b_AdiantaSeq : d->b_RetardaSeq)->click();
        fault(QString());

        ASSERT_EQ(errors().size(), 1);
        EXPECT_TRUE(errors()[0].contains(c.shown)) << errors()[0].toStdString();
        EXPECT_EQ(sequences(), before);
        // Not reloaded: the in-memory mark is still there.
        EXPECT_EQ(marks(*d), 1);
        EXPECT_EQ(d->registrations.CurrentKey(), c.registro);
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

// The fault makes any statement that names the browser's breeder function fail, so a move or
// deletion that read the lots again would leave an error behind. The browser must also stay open
// on its row.
TEST_F(MovesTest, MovesAndDeletionsReadTheRegistrationsAgainNotTheBrowsersLots)
{
    // Without a linked weighing the deletion in the last case is allowed to go through.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 10"));
    // The deletion has to be the last case, since the others need registration 10 to exist.
    const struct {
        const char *name;
        QToolButton *TF_ManutencaoBrincosDetalhe::*button;
        bool asks;
        const char *sequence10; // as stored afterwards
    } cases[] = {
        {"advance", &TF_ManutencaoBrincosDetalhe::b_AdiantaSeq, false, "9"},
        {"delay", &TF_ManutencaoBrincosDetalhe::b_RetardaSeq, false, "11"},
        {"deletion", &TF_ManutencaoBrincosDetalhe::b_Exclui, true, "<gone>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET SEQUENCIA_ABATE = ID_REGISTRO_ABATE"));
        auto d = openAt(10);
        // The detail is already open here. The fault set next must not come earlier, because
        // opening the browser reads the lots itself.
        const int lotRow = browser->Main_CDS.RecNo();
        // Reading the browser's lots again would fail now.
        fault(QString::fromLatin1(kInsufficient) + QStringLiteral("@text=PKG_LOTE_ABATE.NOME_PECUARISTA"));
        if (c.asks)
            scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        (d.get()->*c.button)->click();
        fault(QString());

        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored(10, "SEQUENCIA_ABATE"), QLatin1String(c.sequence10));
        EXPECT_TRUE(browser->Main_CDS.Active());
        EXPECT_EQ(browser->Main_CDS.RecNo(), lotRow);
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

// The edit is left unposted on purpose. Reading F from both the database and the reloaded grid
// shows that it was saved before the reload could discard it.
TEST_F(MovesTest, AMoveFirstPostsThePendingEditThroughTheRegistrationRules)
{
    auto d = openAt(10);
    d->cds_Brincos.Edit();
    d->cds_Brincos.FieldByName(QStringLiteral("SEXO")).SetValue(QStringLiteral("F"));
    d->b_AdiantaSeq->click();

    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(stored(10, "SEXO"), "F");
    EXPECT_EQ(stored(10, "SEQUENCIA_ABATE"), "9");
    EXPECT_EQ(d->registrations.CurrentKey(), 10);
    EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("SEXO")).AsString(), "F");
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsBrowse);
}

TEST_F(MovesTest, ARefusedPendingEditStopsTheMove)
{
    // Closed before the detail opens; with the lot closed, a change of ID_TIPIFICACAO is refused
    // when the move posts it.
    lotOpen(false);
    const QStringList before = sequences();
    auto d = openAt(10);
    d->cds_Brincos.Edit();
    d->cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO")).SetValue(2);
    scripted.Expect(TMessageKind::MessageDlg);
    d->b_RetardaSeq->click();

    ASSERT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kDestinoEncerrado));
    // The refusal has to end the click: running the move anyway would have swapped 10 with 11.
    EXPECT_EQ(sequences(), before);
    // The operator's edit is still there to correct.
    EXPECT_EQ(d->cds_Brincos.State(), TDataSetState::dsEdit);
    EXPECT_EQ(d->cds_Brincos.FieldByName(QStringLiteral("ID_TIPIFICACAO")).AsInteger(), 2);
    d->cds_Brincos.Cancel();
}

TEST_F(MovesTest, DeletingAsksFirstAndRemovesTheRegistrationWithoutRenumbering)
{
    // Registration 10 gets no weighing and 11 gets the number 0, so the two forms of "no weighing"
    // are both covered.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 10"));
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = 0 WHERE ID_REGISTRO_ABATE = 11"));
    // The refusal by No comes before the Yes on the same registration, which is gone afterwards.
    const struct {
        const char *name;
        int registro;
        TModalResult answer;
        bool deleted;
    } cases[] = {
        {"No keeps it", 10, TModalResult::No, false},
        {"Yes removes one without a weighing", 10, TModalResult::Yes, true},
        {"a weighing of 0 counts as none", 11, TModalResult::Yes, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = openAt(c.registro);
        // Registration 12 follows both deleted ones, so closing the gap they leave would show in
        // its number.
        const QString sequence12 = stored(12, "SEQUENCIA_ABATE");
        const int rows = d->cds_Brincos.RecordCount();
        scripted.Expect(TMessageKind::MessageDlg, c.answer);
        d->b_Exclui->click();

        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages()[0].text, QString::fromUtf8(kConfirma));
        EXPECT_EQ(scripted.Messages()[0].type, TMsgDlgType::Confirmation);
        EXPECT_EQ(scripted.Messages()[0].buttons, TMsgDlgButtons::YesNo);
        EXPECT_EQ(stored(c.registro, "ID_REGISTRO_ABATE") == QLatin1String("<gone>"), c.deleted);
        EXPECT_EQ(d->cds_Brincos.RecordCount(), rows - (c.deleted ? 1 : 0));
        EXPECT_EQ(stored(12, "SEQUENCIA_ABATE"), sequence12) << "nothing renumbered";
        if (c.deleted) {
            EXPECT_EQ(d->cds_Brincos.RecNo(), 1) << "reopened at the first registration";
            EXPECT_FALSE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), c.registro));
        }
        // The deletion must already be written; a row removed just from the grid would still count
        // as a pending change.
        EXPECT_EQ(d->cds_Brincos.ChangeCount(), 0);
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

// Registration 5 keeps the weighing of the sample data. The question comes before the weighing
// check, so a Yes is needed to reach the warning, and two dialogs are expected in that order.
TEST_F(MovesTest, ALinkedWeighingRefusesTheDeletion)
{
    auto d = openAt(5);
    mark(*d, 3);
    ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 5));
    const int rows = d->cds_Brincos.RecordCount();
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    scripted.Expect(TMessageKind::MessageDlg);
    d->b_Exclui->click();

    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[1].text, QString::fromUtf8(kPesagem));
    EXPECT_EQ(scripted.Messages()[1].type, TMsgDlgType::Warning);
    EXPECT_EQ(scripted.Messages()[1].buttons, TMsgDlgButtons::OK);
    EXPECT_EQ(stored(5, "ID_REGISTRO_ABATE"), "5");
    // Grid unchanged: same rows, same registration, the mark kept.
    EXPECT_EQ(d->cds_Brincos.RecordCount(), rows);
    EXPECT_EQ(d->registrations.CurrentKey(), 5);
    // A reload would have lost the mark on registration 3, so this shows that the refusal left the
    // rows alone.
    EXPECT_EQ(marks(*d), 1);
}

TEST_F(MovesTest, DeletingTheOnlyRegistrationLeavesEmptyLists)
{
    // Leaves registration 12 as the lot's single row, so that deleting it empties the grid.
    owner(QStringLiteral("DELETE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_LOTE_ABATE = 1 AND ID_REGISTRO_ABATE <> 12"));
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 12"));
    owner(QStringLiteral("DELETE FROM VORPA_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = 12"));
    // The existing anomalies were removed just before, so the list starts with exactly this one
    // row. Starting from one makes the later zero meaningful.
    owner(QStringLiteral("INSERT INTO VORPA_PEC.HISTORICO_ANOMALIA (ID_HISTORICO_ANOMALIA, ID_REGISTRO_ABATE, MOTIVO_DESCLASSIFICACAO, "
                         "RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, BANDA, MANUAL) VALUES (9901, 12, 'CIS', 'NE', 'DIF', 'AB', 1)"));
    auto d = openAt(12);
    ASSERT_EQ(d->cds_Brincos.RecordCount(), 1);
    ASSERT_EQ(d->cds_HistoricoAnomalia.RecordCount(), 1);
    ASSERT_EQ(d->cds_OcorrenciaQualidade.RecordCount(), 1);
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    d->b_Exclui->click();

    EXPECT_EQ(stored(12, "ID_REGISTRO_ABATE"), "<gone>");
    EXPECT_TRUE(d->cds_Brincos.IsEmpty());
    EXPECT_EQ(d->cds_HistoricoAnomalia.RecordCount(), 0);
    EXPECT_EQ(d->cds_OcorrenciaQualidade.RecordCount(), 0);
    // The one message is the confirmation. The count has to stay at one after the next clicks too,
    // because a question about an empty lot would add a second.
    EXPECT_EQ(scripted.Messages().size(), 1);
    // An empty lot: the buttons have nothing to act on.
    d->b_Exclui->click();
    d->b_AdiantaSeq->click();
    EXPECT_EQ(scripted.Messages().size(), 1);
}

// The key must lead to the same question, weighing refusal and right check as the button, not to
// the grid deleting the row by itself.
TEST_F(MovesTest, CtrlDeleteOnTheRegistrationGridDeletesThroughTheButtonsRules)
{
    // Registration 11 is freed as well, so in the last case the missing right is the sole reason
    // left for it to stay.
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE IN (10, 11)"));
    const struct {
        const char *name;
        Login who;
        int registro;
        std::vector<TModalResult> answers;
        QStringList shown;
        bool deleted;
    } cases[] = {
        {"No keeps it", kOperador, 10, {TModalResult::No}, {QString::fromUtf8(kConfirma)}, false},
        {"Yes removes it", kOperador, 10, {TModalResult::Yes}, {QString::fromUtf8(kConfirma)}, true},
        {"a linked weighing refuses it", kOperador, 5, {TModalResult::Yes, TModalResult::OK},
         {QString::fromUtf8(kConfirma), QString::fromUtf8(kPesagem)}, false},
        {"without the edit right nothing is asked", kConsulta, 11, {}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Logs in for each case because the user differs, and before the detail opens, which is
        // when the session's rights matter to it.
        login(c.who);
        auto d = openAt(c.registro);
        const int rows = d->cds_Brincos.RecordCount();
        // The key press goes through the grid's own key handling, so the window is activated and
        // the grid focused first.
        activate(d.get());
        d->cxGridGTA->setFocus();
        // Answers are queued in the order of the dialogs: for registration 5, Yes to the question
        // and then OK to the weighing warning.
        for (TModalResult a : c.answers)
            scripted.Expect(TMessageKind::MessageDlg, a);
        QTest::keyClick(d->cxGridGTA, Qt::Key_Delete, Qt::ControlModifier);

        QStringList shown;
        for (const TRecordedMessage &m : scripted.Messages())
            shown << m.text;
        // Compares the whole list, so an extra dialog fails the case just as a missing one does.
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(stored(c.registro, "ID_REGISTRO_ABATE") == QLatin1String("<gone>"), c.deleted);
        EXPECT_EQ(d->cds_Brincos.RecordCount(), rows - (c.deleted ? 1 : 0));
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

TEST_F(MovesTest, WithoutTheEditRightDeletingDoesNothing)
{
    login(kConsulta);
    owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 10"));
    auto d = openAt(10);
    // In this screen mayView() is what tells the two users apart: it is false for the one without
    // the edit right.
    ASSERT_FALSE(d->Context().mayView());
    // Calls the handler directly, so the check inside it is tested whatever state the button
    // itself is in.
    d->b_ExcluiClick();
    EXPECT_TRUE(scripted.Messages().isEmpty()) << "not even asked";
    EXPECT_EQ(stored(10, "ID_REGISTRO_ABATE"), "10");
}

TEST_F(MovesTest, ARefusedDeletionShowsTheDatabasesMessageAndTheRowAsStored)
{
    const QString kGone = QStringLiteral("Record not found or changed by another user");
    // The case where the database refuses comes first because it leaves registration 10 in place;
    // the second case really deletes it.
    const struct {
        const char *name;
        const char *meanwhile; // another station's write, as the owner; nullptr: none
        const char *fault;     // nullptr: none
        QString shown;
        bool listed; // registration 10 still in the grid
    } cases[] = {
        {"the database refuses", nullptr, "DELETE FROM VORPA_PEC.REGISTRO_ABATE", QString::fromLatin1(kInsufficient), true},
        {"another station deleted it first", "DELETE FROM VORPA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 10", nullptr,
         kGone, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner(QStringLiteral("UPDATE VORPA_PEC.REGISTRO_ABATE SET ID_CARCACA_PESAGEM = NULL WHERE ID_REGISTRO_ABATE = 10"));
        auto d = openAt(12);
        // A label mark in memory: the screen's own, it stays.
        mark(*d, 3);
        // Back to 10, since the mark left registration 3 current.
        ASSERT_TRUE(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 10));
        const int rows = d->cds_Brincos.RecordCount();
        // Runs after the grid has loaded, so the grid still lists a registration that the database
        // no longer has.
        if (c.meanwhile)
            owner(QLatin1String(c.meanwhile));
        QStringList dialogsShown;
        // Records the class name of each modal dialog and closes it as rejected, so an unexpected
        // one fails the comparison below. It holds a reference to this round's list and must be
        // cleared before the round ends.
        onModal = [&](QDialog *dialog) {
            dialogsShown << QLatin1String(dialog->metaObject()->className());
            return int(QDialog::Rejected);
        };
        if (c.fault)
            fault(QString::fromLatin1(kInsufficient) + QStringLiteral("@text=") + QLatin1String(c.fault));
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        scripted.ExpectExceptions();
        d->b_Exclui->click();
        // Removed before the checks, so that nothing read from here on can run into it.
        fault(QString());
        onModal = nullptr;

        EXPECT_EQ(dialogsShown, QStringList()) << "no conflict dialog";
        EXPECT_EQ(errors(), QStringList({c.shown}));
        EXPECT_EQ(stored(10, "ID_REGISTRO_ABATE"), c.listed ? QStringLiteral("10") : QStringLiteral("<gone>"));
        // After a refusal the row is back in the grid. After the other station's deletion it stays
        // out, although the operator's own attempt ended in an error.
        EXPECT_EQ(d->cds_Brincos.RecordCount(), rows - (c.listed ? 0 : 1));
        EXPECT_EQ(d->cds_Brincos.Locate(QStringLiteral("ID_REGISTRO_ABATE"), 10), c.listed);
        // The failed deletion must not stay queued, or a later save would try it again. The label
        // mark is still set at this point, so a mark does not count as a pending change.
        EXPECT_EQ(d->cds_Brincos.ChangeCount(), 0);
        EXPECT_EQ(marks(*d), 1);
        scripted.Reset();
        d.reset();
        browser.reset();
    }
}

} // namespace
