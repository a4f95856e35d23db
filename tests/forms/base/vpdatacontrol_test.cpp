// The record control over the test table: its commands and the states they
// leave, the close check of the detail form, the delete in a transaction,
// the buttons it takes over, and a control given nothing to act on.
#include "../../data/dataset/dataset_fixture.h"
#include "screenfixture.h"

#include "data/errors.h"
#include "forms/base/baseforms.h"
#include "forms/base/vpdatacontrol.h"

#include <QLineEdit>
#include <QSqlDriver>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A detail form with two entries and a close handler of its own.
class TesteDetalhe : public TCF_DetailGrid7 {
public:
    // The form sets its own close handler before the control sees it, so the tests can tell
    // whether the control's check keeps that handler. It records the action it is handed, which
    // shows what the check decided: caNone when the form must stay open, caHide when it may go.
    explicit TesteDetalhe(QWidget *parent) : TCF_DetailGrid7(parent)
    {
        auto *layout = new QVBoxLayout(ClientArea());
        first = new QLineEdit(ClientArea());
        second = new QLineEdit(ClientArea());
        layout->addWidget(first);
        layout->addWidget(second);
        OnClose = [this](QObject *, TCloseAction &Action) { ownCloses << Action; };
    }
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    // What the form's own close handler saw, call by call.
    QList<TCloseAction> ownCloses;
};

// Each test starts with a control that knows the form class and the data set but has no buttons.
// Tests that need a button hand it over themselves, and the data set is still closed at that
// point.
class DataControlTest : public testsupport::ScreenTestOn<datatest::DataSetTest> {
protected:
    void SetUp() override
    {
        testsupport::ScreenTestOn<datatest::DataSetTest>::SetUp();
        screenHolder = std::make_unique<QWidget>();
        // The buttons are children of the screen and are deleted with it, so the raw pointers are
        // valid only while screenHolder lives.
        for (QToolButton **b : {&bInsert, &bEdit, &bDelete, &bPost, &bPostInsert})
            *b = new QToolButton(&screen());
        control = std::make_unique<TvpDataControl>(&screen());
        control->SetFormDetail(formClass<TesteDetalhe>());
        control->SetMainTable(&cds);
    }
    // The control was built on the screen and acts on the fixture's data set, so it goes before
    // either of them. The base fixture is torn down last.
    void TearDown() override
    {
        control.reset();
        screenHolder.reset();
        testsupport::ScreenTestOn<datatest::DataSetTest>::TearDown();
    }

    // Null until the control has made the form. The cast holds because every control in these
    // tests that shows a form was given the TesteDetalhe class.
    TesteDetalhe *detail() const { return static_cast<TesteDetalhe *>(control->vFormDetail()); }
    // Counts in the database itself, not in the data set, so a row that is posted but not yet
    // written does not show up here.
    int rows() { return owner(QStringLiteral("SELECT COUNT(*) FROM VORPA.TESTE_ITEM")).toInt(); }
    // A new row the detail form fills, as the operator types it.
    void typeNewRow(int id, const char *nome)
    {
        // The data set must already be in insert or edit state. The row is only filled here;
        // posting it is left to the command under test.
        cds.FieldByName(QStringLiteral("ID")).SetValue(id);
        cds.FieldByName(QStringLiteral("NOME")).SetValue(QLatin1String(nome));
    }
    // The rule names an Oracle error and the statement text it applies to, and it stays on the
    // connection's driver until an empty string replaces it. Tests clear it before they read the
    // results back.
    void fault(const QString &rule) { lib->DBXConnection().driver()->setProperty("fault", rule); }

    // The list screen the buttons sit on.
    QWidget &screen() { return *screenHolder; }
    std::unique_ptr<QWidget> screenHolder;
    QToolButton *bInsert = nullptr, *bEdit = nullptr, *bDelete = nullptr, *bPost = nullptr, *bPostInsert = nullptr;
    // Declared after screenHolder, so that it would also be destroyed first if the members were
    // left to their destructors.
    std::unique_ptr<TvpDataControl> control;
};

TEST_F(DataControlTest, CommandsLeaveTheDataSetAndTheDatabaseInTheirStates)
{
    // The table starts each case with three rows, so storedRows reads as 4 after a saved insert, 2
    // after a delete and 3 when nothing was written. A case with opensItself set starts on a
    // closed data set, and the command has to open it.
    const struct {
        const char *name;
        bool opensItself;
        std::function<void()> command;
        TDataSetState state;
        int formsShown;
        int storedRows;
    } cases[] = {
        {"insert with the detail form: the row stays pending while the form is up", true,
         [this] {
             // The callback stands in for the operator and returns with the form still up. The
             // control then closes it, which raises the save question, so the answer is queued
             // before Insert runs although it is used only after this callback returns.
             onModal = [this](QDialog *) {
                 EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
                 typeNewRow(10, "Dez");
                 return 0;
             };
             scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes); // saved when the form closes
             control->Insert(true);
         },
         TDataSetState::dsBrowse, 1, 4},
        {"insert without the form", true, [this] { control->Insert(false); }, TDataSetState::dsInsert, 0, 3},
        {"post of a new row writes it", true,
         [this] {
             // Without the form nobody asks: Post both posts the row and writes it to the
             // database.
             control->Insert(false);
             typeNewRow(10, "Dez");
             control->Post();
         },
         TDataSetState::dsBrowse, 0, 4},
        {"post outside editing does nothing", false, [this] { control->Post(); }, TDataSetState::dsBrowse, 0, 3},
        {"edit shows the form over the current row", false, [this] { control->Edit(); },
         TDataSetState::dsBrowse, 1, 3},
        {"delete answered Yes", false,
         [this] {
             scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
             control->Delete();
         },
         TDataSetState::dsBrowse, 0, 2},
        {"delete answered No", false,
         [this] {
             scripted.Expect(TMessageKind::MessageDlg, TModalResult::No);
             control->Delete();
         },
         TDataSetState::dsBrowse, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case wrote: the inserted ID 10 goes, and row 1 comes back if
        // the delete case removed it. Row 1 is the one deleted because it is current right after
        // opening.
        owner(QStringLiteral("DELETE FROM VORPA.TESTE_ITEM WHERE ID > 3"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME) SELECT 1, 'Um' FROM DUAL WHERE NOT EXISTS "
                             "(SELECT 1 FROM VORPA.TESTE_ITEM WHERE ID = 1)"));
        // Closing makes the opensItself cases meaningful and forces the others to read the
        // restored rows again.
        cds.Close();
        shown.clear();
        onModal = nullptr;
        if (!c.opensItself)
            control->OpenDataSet();
        c.command();
        EXPECT_TRUE(cds.Active());
        EXPECT_EQ(cds.State(), c.state);
        EXPECT_EQ(shown.size(), c.formsShown);
        EXPECT_EQ(rows(), c.storedRows);
        // This holds for the case left in dsInsert as well, because a row not yet posted is not
        // counted as a change.
        EXPECT_EQ(cds.ChangeCount(), 0) << "nothing left unapplied";
        EXPECT_FALSE(scripted.Pending());
        // The insert without the form ends with a pending row, which is dropped here before the
        // next case closes the data set.
        if (cds.State() != TDataSetState::dsBrowse)
            cds.Cancel();
    }
    EXPECT_EQ(stored(10, QStringLiteral("NOME")), QVariant()) << "the last case left nothing behind";
}

TEST_F(DataControlTest, EditOnAnEmptyOrClosedDataSetDoesNothing)
{
    // Edit does not open the data set, unlike Insert. The second half repeats the call on an open
    // data set without rows, the other way to have no current row.
    control->Edit();
    EXPECT_FALSE(cds.Active());
    owner(QStringLiteral("DELETE FROM VORPA.TESTE_ITEM"));
    cds.Open();
    ASSERT_TRUE(cds.IsEmpty());
    control->Edit();
    EXPECT_TRUE(shown.isEmpty());
    // The form is made on first real use, so a command that turns back early must not leave one
    // behind.
    EXPECT_EQ(control->vFormDetail(), nullptr) << "not even made";
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DataControlTest, ClosingWithAPendingRowAsksAndFollowsTheAnswer)
{
    // Each answer belongs to one attempt to close, and ownCloses lists what the form's own handler
    // saw at each. For Cancel then No that is caNone, then caHide.
    const struct {
        const char *name;
        QList<TModalResult> answers; // one per close the operator tries
        bool storedRow;
        QList<TCloseAction> ownCloses;
    } cases[] = {
        {"Yes saves and closes", {TModalResult::Yes}, true, {TCloseAction::caHide}},
        {"No discards and closes", {TModalResult::No}, false, {TCloseAction::caHide}},
        {"Cancel keeps the form open with the row pending, then No",
         {TModalResult::Cancel, TModalResult::No},
         false,
         {TCloseAction::caNone, TCloseAction::caHide}},
        {"a box closed without an answer counts as Cancel", {TModalResult::None, TModalResult::Yes}, true,
         {TCloseAction::caNone, TCloseAction::caHide}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        owner(QStringLiteral("DELETE FROM VORPA.TESTE_ITEM WHERE ID = 10"));
        // The old control is released before the new one is built. Assigning alone would create
        // the new one first, leaving two controls on the same screen and data set for a moment. A
        // new control also means a new form, so ownCloses starts empty.
        control.reset();
        control = std::make_unique<TvpDataControl>(&screen());
        control->SetMainTable(&cds);
        // The table is given before the form class here, the reverse of SetUp.
        control->SetFormDetail(formClass<TesteDetalhe>());
        cds.Close();
        scripted.Reset();

        QList<bool> openAfterClose;
        QList<TDataSetState> stateAfterClose;
        onModal = [&](QDialog *d) {
            // The row is typed once, before the first attempt. After a Cancel the same pending row
            // must still be there for the next answer to act on.
            typeNewRow(10, "Dez");
            for (TModalResult answer : c.answers) {
                scripted.Expect(TMessageKind::MessageDlg, answer);
                d->close();
                openAfterClose << d->isVisible();
                stateAfterClose << cds.State();
            }
            return 0;
        };
        control->Insert(true);

        // One question per attempt and no more: once the last answer has closed the form, the
        // control has nothing left to ask when the show returns.
        ASSERT_EQ(scripted.Messages().size(), c.answers.size());
        for (const TRecordedMessage &m : scripted.Messages()) {
            EXPECT_EQ(m.text, "Deseja gravar os dados alterados ?");
            EXPECT_EQ(m.type, TMsgDlgType::Confirmation);
            EXPECT_EQ(m.buttons, TMsgDlgButtons::YesNoCancel);
        }
        // Only the last answer ends the edit. With two answers, i = 0 must find the form visible
        // in dsInsert and i = 1 must find it hidden in dsBrowse.
        for (int i = 0; i < c.answers.size(); ++i) {
            const bool last = i == c.answers.size() - 1;
            EXPECT_EQ(openAfterClose[i], !last) << i;
            EXPECT_EQ(stateAfterClose[i], last ? TDataSetState::dsBrowse : TDataSetState::dsInsert) << i;
        }
        EXPECT_FALSE(detail()->isVisible());
        EXPECT_EQ(detail()->ownCloses, c.ownCloses) << "the form's own handler runs after the check, every time";
        EXPECT_EQ(stored(10, QStringLiteral("NOME")), c.storedRow ? QVariant(QStringLiteral("Dez")) : QVariant());
        // A discarded row has to be gone from the data set as well as from the table, so Locate
        // must fail when nothing was stored.
        EXPECT_EQ(cds.Locate(QStringLiteral("ID"), 10), c.storedRow);
    }
}

TEST_F(DataControlTest, ClosingWithNothingPendingDoesNotAsk)
{
    onModal = [](QDialog *d) {
        d->close();
        EXPECT_FALSE(d->isVisible());
        return 0;
    };
    // Edit leaves a closed data set alone, so it has to be opened first.
    control->OpenDataSet();
    control->Edit();
    ASSERT_NE(detail(), nullptr);
    TesteDetalhe *first = detail();
    EXPECT_EQ(first->ownCloses, QList<TCloseAction>({TCloseAction::caHide}));

    // Made once, shown again; a show that ends with the form still up is
    // closed by the control.
    bool upAfterShow = false;
    // This time the callback does not close the form. The second caHide recorded below therefore
    // comes from the control's own close after the show.
    onModal = [&](QDialog *d) {
        upAfterShow = d->isVisible();
        return 0;
    };
    control->Edit();
    EXPECT_EQ(detail(), first);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(upAfterShow);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->ownCloses, QList<TCloseAction>({TCloseAction::caHide, TCloseAction::caHide}));
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(DataControlTest, GivingTheFormClassAgainPutsTheCloseCheckBackOnTheForm)
{
    control->OpenDataSet();
    // The first use makes the form and puts the check in front of its own handler. It also
    // accounts for the first entry in ownCloses.
    control->Edit();
    ASSERT_NE(detail(), nullptr);
    // Something replaced the form's close handler: no check any more.
    detail()->OnClose = nullptr;
    // The form already exists, so the class is not needed to make one. Giving it again must
    // restore the check on the form in use.
    control->SetFormDetail(formClass<TesteDetalhe>());

    onModal = [&](QDialog *d) {
        cds.Edit();
        cds.FieldByName(QStringLiteral("OBS")).SetValue(QStringLiteral("editado"));
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        d->close();
        return 0;
    };
    control->Edit();
    EXPECT_EQ(scripted.Messages().size(), 1);
    EXPECT_EQ(stored(1, QStringLiteral("OBS")), QStringLiteral("editado"));
    // One close from the first use and one from this one. A count of 1 would mean that restoring
    // the check had lost the form's own handler.
    EXPECT_EQ(detail()->ownCloses.size(), 2) << "the handler saved at the first use still runs";
}

TEST_F(DataControlTest, AFailingSaveOnClosingKeepsTheFormOpenAndTheRowPending)
{
    // Only the insert into the table is refused, so the row can still be posted in the data set
    // before the write fails.
    fault(QStringLiteral("ORA-01031@text=INSERT INTO VORPA.TESTE_ITEM"));
    // The failure is expected to be shown as a message, so it is recorded next to the questions
    // instead of failing the test.
    scripted.ExpectExceptions();
    onModal = [&](QDialog *d) {
        typeNewRow(10, "Dez");
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        d->close();
        EXPECT_TRUE(d->isVisible()) << "the save failed";
        EXPECT_EQ(cds.ChangeCount(), 1) << "the row is posted, not written";
        fault(QString());
        // Posted, the row no longer counts as unsaved for the close check.
        d->close();
        // Just one answer was queued. The second close must get by without a question, since the
        // state is no longer insert although the change is still unapplied.
        EXPECT_FALSE(d->isVisible());
        return 0;
    };
    control->Insert(true);
    ASSERT_EQ(scripted.Messages().size(), 2);
    EXPECT_EQ(scripted.Messages()[0].kind, TMessageKind::MessageDlg);
    EXPECT_EQ(scripted.Messages()[1].kind, TMessageKind::Exception);
    EXPECT_TRUE(scripted.Messages()[1].text.contains(QStringLiteral("ORA-01031")))
        << scripted.Messages()[1].text.toStdString();
    EXPECT_EQ(stored(10, QStringLiteral("NOME")), QVariant());
    EXPECT_EQ(cds.ChangeCount(), 1) << "still pending";

    // The next save writes it along with its own row.
    control->Insert(false);
    typeNewRow(11, "Onze");
    control->Post();
    EXPECT_EQ(stored(10, QStringLiteral("NOME")), QStringLiteral("Dez"));
    EXPECT_EQ(stored(11, QStringLiteral("NOME")), QStringLiteral("Onze"));
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(DataControlTest, AFailingDeleteLeavesDatabaseAndDataSetAsTheyWere)
{
    // The two rules fail at different points. In the second the DELETE has already run, so the row
    // survives only if the transaction is rolled back.
    const struct {
        const char *name;
        const char *rule;
    } cases[] = {
        {"the delete statement refused", "ORA-01031@text=DELETE FROM VORPA.TESTE_ITEM"},
        {"the commit refused after the delete went through", "ORA-01031@text=COMMIT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        control->OpenDataSet();
        cds.Refresh();
        // A middle row is chosen because a data set that lost its position and went back to the
        // first row would then be noticed.
        ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), 2));
        // The second pass hands over the same button again. Exactly two messages per click, one
        // question and one error, show that the command still runs once.
        control->SetButtonDelete(bDelete);

        fault(QLatin1String(c.rule));
        scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        scripted.ExpectExceptions();
        bDelete->click();
        // Cleared before the checks, so that the rule cannot get in the way of the statements that
        // follow.
        fault(QString());

        // The operator saw the question, then the database's error.
        ASSERT_EQ(scripted.Messages().size(), 2);
        EXPECT_EQ(scripted.Messages()[0].text, "Deseja excluir registro?");
        EXPECT_EQ(scripted.Messages()[0].buttons, TMsgDlgButtons::YesNo);
        EXPECT_EQ(scripted.Messages()[1].kind, TMessageKind::Exception);
        EXPECT_TRUE(scripted.Messages()[1].text.contains(QStringLiteral("ORA-01031")))
            << scripted.Messages()[1].text.toStdString();

        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(stored(2, QStringLiteral("NOME")), QStringLiteral("Dois"));
        EXPECT_EQ(names(), QStringList({"Um", "Dois", "Tres"}));
        // The row must be back in the data set and also be the current one, because the delete at
        // the end of the test relies on it.
        EXPECT_EQ(cds.FieldByName(QStringLiteral("ID")).AsInteger(), 2) << "still on the row";
        EXPECT_EQ(cds.ChangeCount(), 0);
        EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    }

    // The transaction ended: a new one starts and the delete goes through.
    scripted.Reset();
    scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    // No new Locate is needed: the data set still stands on ID 2, so "Dois" is the row that goes.
    bDelete->click();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(names(), QStringList({"Um", "Tres"}));
}

TEST_F(DataControlTest, ButtonsRunTheCommandAndTheScreensHandlerInTheirOrder)
{
    // What the screen's handler saw of the command when it ran.
    struct Seen {
        TDataSetState state;
        qsizetype formsShown;
        int rows;
    };
    // The before column is a snapshot taken inside the screen's handler, so it tells which side
    // ran first. For save it still shows dsEdit, so the handler ran before the command. For
    // save-then-insert it already shows dsInsert, so the handler ran after both steps.
    const struct {
        const char *name;
        QToolButton *const *button;
        void (TvpDataControl::*assign)(QAbstractButton *);
        bool startEditing;
        QList<TModalResult> answers;
        Seen before;  // what the handler must see
        Seen after;   // what is left after the click
    } cases[] = {
        {"insert: the screen's handler first", &bInsert, &TvpDataControl::SetButtonInsert, false,
         {TModalResult::No}, {TDataSetState::dsBrowse, 0, 3}, {TDataSetState::dsBrowse, 1, 3}},
        {"edit: the form first", &bEdit, &TvpDataControl::SetButtonEdit, false, {},
         {TDataSetState::dsBrowse, 1, 3}, {TDataSetState::dsBrowse, 1, 3}},
        {"delete: the delete first", &bDelete, &TvpDataControl::SetButtonDelete, false,
         {TModalResult::Yes}, {TDataSetState::dsBrowse, 0, 2}, {TDataSetState::dsBrowse, 0, 2}},
        {"save: the screen's handler first", &bPost, &TvpDataControl::SetButtonPost, true, {},
         {TDataSetState::dsEdit, 0, 3}, {TDataSetState::dsBrowse, 0, 3}},
        {"save-then-insert: the screen's handler last", &bPostInsert,
         &TvpDataControl::SetButtonPostInsert, true, {}, {TDataSetState::dsInsert, 0, 3},
         {TDataSetState::dsInsert, 0, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is rebuilt in full, because a case may have removed row 1 or left a value in
        // its OBS.
        owner(QStringLiteral("DELETE FROM VORPA.TESTE_ITEM"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME) VALUES (1, 'Um')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME) VALUES (2, 'Dois')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_ITEM (ID, NOME) VALUES (3, 'Tres')"));
        control.reset();
        control = std::make_unique<TvpDataControl>(&screen());
        control->SetMainTable(&cds);
        control->SetFormDetail(formClass<TesteDetalhe>());
        cds.Close();
        cds.Open();
        shown.clear();
        scripted.Reset();

        QToolButton *button = *c.button;
        QList<Seen> seen;
        // The handler goes on the button before the control takes it over, since the control has
        // to find it there to run it along with the command. Rows are counted in the data set
        // here, whereas the check after the click counts them in the database.
        SetButtonOnClick(button, [&] { seen << Seen{cds.State(), shown.size(), cds.RecordCount()}; });
        (control.get()->*c.assign)(button);
        // The save cases need an open edit on the current row, which is ID 1 right after opening.
        if (c.startEditing) {
            cds.Edit();
            cds.FieldByName(QStringLiteral("OBS")).SetValue(QStringLiteral("editado"));
        }
        for (TModalResult answer : c.answers)
            scripted.Expect(TMessageKind::MessageDlg, answer);
        // For the insert case no callback is set, so the form is shown and then closed by the
        // control with the new row pending. The queued No discards it and the count stays at 3.
        button->click();

        ASSERT_EQ(seen.size(), 1) << "the screen's handler runs once";
        EXPECT_EQ(seen[0].state, c.before.state);
        EXPECT_EQ(seen[0].formsShown, c.before.formsShown);
        EXPECT_EQ(seen[0].rows, c.before.rows);
        EXPECT_EQ(cds.State(), c.after.state);
        EXPECT_EQ(shown.size(), c.after.formsShown);
        EXPECT_EQ(rows(), c.after.rows);
        EXPECT_FALSE(scripted.Pending());
        if (c.startEditing) {
            EXPECT_EQ(stored(1, QStringLiteral("OBS")), QStringLiteral("editado")) << "saved";
        }
        if (cds.State() != TDataSetState::dsBrowse)
            cds.Cancel();

        // Let go of, the button gets the screen's handler back.
        control.reset();
        button->click();
        EXPECT_EQ(seen.size(), 2);
        EXPECT_EQ(shown.size(), c.after.formsShown) << "no command ran";
    }
}

TEST_F(DataControlTest, TheSaveButtonClosesTheDetailForm)
{
    control->SetButtonPost(bPost);
    onModal = [&](QDialog *d) {
        typeNewRow(10, "Dez");
        // The button sits on the list screen, not on the form, yet its command must both save the
        // row and close the form that is up.
        bPost->click();
        EXPECT_FALSE(d->isVisible());
        return 0;
    };
    control->Insert(true);
    // No answer was queued and none may be needed: the save comes before the close, so the check
    // finds nothing pending.
    EXPECT_TRUE(scripted.Messages().isEmpty()) << "saved: nothing to ask";
    EXPECT_EQ(stored(10, QStringLiteral("NOME")), QStringLiteral("Dez"));
}

TEST_F(DataControlTest, TheFirstTabFieldTakesTheFocusOnceTheFormHasOne)
{
    control->OpenDataSet();
    control->Edit(); // makes the form
    ASSERT_NE(detail(), nullptr);
    // Focus is put on the other entry first, so that finding it on the second one can only come
    // from the control.
    detail()->first->setFocus();
    // The entry belongs to the form, so it can be named only after a first Edit has made the form.
    control->SetFirstTabField(detail()->second);
    QWidget *focused = nullptr;
    onModal = [&](QDialog *d) {
        focused = d->focusWidget();
        return 0;
    };
    control->Edit();
    EXPECT_EQ(focused, detail()->second);

    // The form's own pointer is cleared by hand, while the control has to notice the deletion by
    // itself. The Edit that follows would otherwise set the focus on a deleted widget.
    delete detail()->second;
    detail()->second = nullptr;
    EXPECT_EQ(control->FirstTabField(), nullptr) << "forgotten with the control";
    control->Edit();
    EXPECT_EQ(shown.size(), 3);
}

TEST_F(DataControlTest, WithoutDataSetAndButtonsNothingHappens)
{
    control.reset();
    // SetUp had already given its control a data set, so a new one is needed that has the form
    // class and nothing else.
    control = std::make_unique<TvpDataControl>(&screen());
    control->SetFormDetail(formClass<TesteDetalhe>());
    control->OpenDataSet();
    control->Insert(true);
    control->Edit();
    control->Delete();
    control->Post();
    // Knowing the form class is not enough: without a data set Insert and Edit stop before the
    // form is made.
    EXPECT_EQ(control->vFormDetail(), nullptr);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_FALSE(cds.Active());
    for (QToolButton *b : {bInsert, bEdit, bDelete, bPost, bPostInsert})
        EXPECT_FALSE(ButtonOnClick(b)) << "no button taken over";
}

} // namespace
