// The update-conflict dialog, shown for rows the stand-in database really
// refused: what it shows for each kind of update, with and without a row
// changed by another session, and what the operator's choice does to the row.
#include "../../data/dataset/dataset_fixture.h"
#include "screenfixture.h"

#include "forms/base/modal.h"
#include "forms/base/reconcileerror.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using Rows = QList<QStringList>;

// Each column is expected to have a header item, as its text is read without a null check. A grid
// with no columns gives an empty list.
QStringList headersOf(const QTableWidget &grid)
{
    QStringList list;
    for (int c = 0; c < grid.columnCount(); ++c)
        list << grid.horizontalHeaderItem(c)->text();
    return list;
}

// A cell without an item becomes "?", so that it cannot pass for the empty text the tables expect
// for a null value.
Rows rowsOf(const QTableWidget &grid)
{
    Rows rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.columnCount(); ++c)
            row << (grid.item(r, c) ? grid.item(r, c)->text() : QStringLiteral("?"));
        rows << row;
    }
    return rows;
}

QStringList actionsOf(const QListWidget &list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    return names;
}

// What the operator saw when the dialog came up.
struct Shown {
    QString caption, kind, message;
    QStringList headers;
    Rows rows;
    QStringList actions;
    QString selected;
    bool conflictsOnlyEnabled = false, conflictsOnlyChecked = false;
    bool changedOnlyEnabled = false, changedOnlyChecked = false;
};

// Everything is copied out by value, because the tests compare it after ApplyUpdates has returned,
// when the widgets can no longer be asked.
Shown shownBy(const TReconcileErrorForm &f)
{
    Shown s;
    s.caption = f.windowTitle();
    s.kind = f.UpdateTypeLabel()->text();
    s.message = f.ErrorText()->toPlainText();
    s.headers = headersOf(*f.Grid());
    s.rows = rowsOf(*f.Grid());
    s.actions = actionsOf(*f.Actions());
    // With nothing selected the text stays empty, which matches no action name and so fails the
    // comparison with "Pular".
    s.selected = f.Actions()->currentItem() ? f.Actions()->currentItem()->text() : QString();
    s.conflictsOnlyEnabled = f.ConflictsOnly()->isEnabled();
    s.conflictsOnlyChecked = f.ConflictsOnly()->isChecked();
    s.changedOnlyEnabled = f.ChangedOnly()->isEnabled();
    s.changedOnlyChecked = f.ChangedOnly()->isChecked();
    return s;
}

// Picks an action the way a click on the list does.
void pick(TReconcileErrorForm &f, const QString &name)
{
    const QList<QListWidgetItem *> found = f.Actions()->findItems(name, Qt::MatchExactly);
    // ASSERT leaves only this helper, not the operator's part that called it: after a failure here
    // the caller goes on with the action selected before.
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    f.Actions()->setCurrentItem(found[0]);
}

// Column 0 holds the field names. The row number holds only for the rows now listed, since the
// action and the check boxes rebuild the grid; a field that is filtered out gives -1.
int rowOfField(const TReconcileErrorForm &f, const QString &name)
{
    for (int r = 0; r < f.Grid()->rowCount(); ++r)
        if (f.Grid()->item(r, 0) && f.Grid()->item(r, 0)->text() == name)
            return r;
    return -1;
}

// Compared with the start of the message only, as the database adds the name of the constraint
// after the code.
const QString kUniqueViolation = QStringLiteral("ORA-00001");
// A row changed by the owner and a row deleted by the owner give this same message, since in both
// cases the statement finds no row. The cases tell them apart by the conflict column and the
// actions offered.
const QString kNotFound = QStringLiteral("Record not found or changed by another user");
const QString U = QStringLiteral("<Inalterado>");

// Runs the real path from a refused row to the dialog: a case leaves one pending change,
// ApplyUpdates has it refused, OnReconcileError opens the dialog, and onModal plays the operator
// instead of a modal loop. So operate() has to be called before ApplyUpdates, and the expectations
// on the row come after it.
class ReconcileDialog : public testsupport::ScreenTestOn<datatest::DataSetTest> {
protected:
    void SetUp() override
    {
        testsupport::ScreenTestOn<datatest::DataSetTest>::SetUp();
        // Refused rows go to the dialog; the action it returns is recorded.
        cds.OnReconcileError = [this, dialog = ReconcileWithDialog()](ClientDataSet &ds, const EUpdateError &e,
                                                                         TUpdateKind kind, TReconcileAction &action) {
            dialog(ds, e, kind, action);
            // Recorded after the dialog has run, because it answers through the reference
            // parameter; before the call this would be the value passed in.
            returned.append(action);
        };
    }

    // The operator's part, run in place of the modal show; gives the dialog's result.
    void operate(std::function<int(TReconcileErrorForm &)> operatorPart)
    {
        // The operator's part is copied into the handler, but what it captures by reference must
        // live until ApplyUpdates returns. The int given back stands for the result of the modal
        // show.
        onModal = [this, operatorPart](QDialog *d) {
            auto *f = qobject_cast<TReconcileErrorForm *>(d);
            EXPECT_NE(f, nullptr);
            // EXPECT with a return by hand, since ASSERT cannot be used in a lambda that returns a
            // value. The cast keeps both returns int, as the deduced return type needs.
            if (!f)
                return int(QDialog::Rejected);
            ++shows;
            return operatorPart(*f);
        };
    }

    // The table as the fixture made it, and the data set closed.
    void reset()
    {
        // Closed first, so that a change left pending by the case before, as after "Pular" or an
        // abort, does not reach the next one.
        cds.Close();
        owner("DELETE FROM VORPA.TESTE_ITEM");
        owner("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD, DATA) VALUES (1, 'Um', 1.5, TO_DATE('05/03/2024','DD/MM/YYYY'))");
        owner("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD) VALUES (2, 'Dois', 2)");
        owner("INSERT INTO VORPA.TESTE_ITEM (ID, NOME, QTD, OBS) VALUES (3, 'Tres', NULL, 'x')");
        owner("COMMIT");
        // openComparingQtd switches to upWhereAll; without this the later cases in a table would
        // go on comparing more than the key.
        provider.UpdateMode = TUpdateMode::upWhereKeyOnly;
        returned.clear();
        shows = 0;
    }

public:
    // Refused rows (public: the case tables point at them). A conflict: the owner changes a column the statement
    // compares between the fetch and the apply.
    void openComparingQtd()
    {
        // Both settings are needed to get QTD into the WHERE: the mode that compares original
        // values and the flag on the field. The flag is set once the data set is open and its
        // fields can be looked up.
        provider.UpdateMode = TUpdateMode::upWhereAll;
        cds.Open();
        cds.FieldByName("QTD").ProviderFlags |= TProviderFlag::pfInWhere;
    }
    void modifyChangedByOwner()
    {
        openComparingQtd();
        cds.Edit();
        cds.FieldByName("NOME").SetAsString("Meu");
        cds.Post();
        // Done after the Post and before the apply: the data set still holds 1.5 as the original
        // value while the table has 7, so a WHERE asking for 1.5 finds no row.
        owner("UPDATE VORPA.TESTE_ITEM SET QTD = 7 WHERE ID = 1");
    }
    void modifyToTakenName()
    {
        // The cursor is on ID 1 after Open, and the table already has "Dois" in row 2, so the new
        // name breaks the unique constraint. No one else touched row 1, hence no conflicting
        // values.
        cds.Open();
        cds.Edit();
        cds.FieldByName("NOME").SetAsString("Dois");
        cds.Post();
    }
    void modifyOfVanishedRow()
    {
        // The WHERE has only the key here, so the statement misses the row because it is gone and
        // not because a value differs. There is no current row left to read conflicting values
        // from.
        cds.Open();
        cds.Edit();
        cds.FieldByName("OBS").SetAsString("novo");
        cds.Post();
        owner("DELETE FROM VORPA.TESTE_ITEM WHERE ID = 1");
    }
    void insertOfTakenKey()
    {
        // Only the key is taken, "Outro" being free. The row stored under ID 1 then supplies the
        // conflicting values, which gives an insert the conflict column too.
        cds.Open();
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(1);
        cds.FieldByName("NOME").SetAsString("Outro");
        cds.Post();
    }
    void insertOfTakenName()
    {
        // ID 50 is free, so no stored row has this key to compare with, although the name "Um"
        // belongs to row 1. The dialog therefore shows no conflict.
        cds.Open();
        cds.Append();
        cds.FieldByName("ID").SetAsInteger(50);
        cds.FieldByName("NOME").SetAsString("Um");
        cds.Post();
    }
    void deleteChangedByOwner()
    {
        openComparingQtd();
        cds.Delete();
        owner("UPDATE VORPA.TESTE_ITEM SET QTD = 7 WHERE ID = 1");
    }
    void deleteOfVanishedRow()
    {
        cds.Open();
        cds.Delete();
        owner("DELETE FROM VORPA.TESTE_ITEM WHERE ID = 1");
    }

    QList<TReconcileAction> returned;
    int shows = 0;
    // Built with the decimal point of the default locale, so the expected text holds both where
    // 1.5 is written "1,5" and where it is "1.5".
    const QString oneAndHalf = QStringLiteral("1") + QLocale().decimalPoint() + QStringLiteral("5");
};

// With a conflict the dialog opens filtered to conflicting fields, so the changed row lists QTD
// alone; without one it lists all five fields. In the insert with a taken key, OBS is left out
// because row 1 has no value there, while ID is listed although both sides are 1.
TEST_F(ReconcileDialog, ColumnsActionsAndFiltersFollowTheKindOfUpdateAndTheConflict)
{
    const QString d1 = QStringLiteral("05/03/2024");
    const QStringList withConflict{"Pular", "Cancelar", "Corrigir", "Atualizar", "Juntar"};
    const QStringList withoutConflict{"Pular", "Cancelar", "Corrigir"};
    const struct {
        const char *name;
        void (ReconcileDialog::*arrange)();
        QString message;
        QString kind;
        QStringList headers;
        bool conflictsOnly; // enabled and checked
        bool changedOnlyEnabled;
        QStringList actions;
        Rows rows; // as first shown
    } cases[] = {
        {"modify, row changed by the owner", &ReconcileDialog::modifyChangedByOwner, kNotFound, "Alteração",
         {"Nome do Campo", "Alteração do Valor", "Valor Conflitante", "Valor Original"}, true, true, withConflict,
         {{"QTD", U, "7", oneAndHalf}}},
        {"modify, name taken", &ReconcileDialog::modifyToTakenName, kUniqueViolation, "Alteração",
         {"Nome do Campo", "Alteração do Valor", "Valor Original"}, false, true, withoutConflict,
         {{"ID", U, "1"}, {"NOME", "Dois", "Um"}, {"QTD", U, oneAndHalf}, {"DATA", U, d1}, {"OBS", U, ""}}},
        {"modify, row gone", &ReconcileDialog::modifyOfVanishedRow, kNotFound, "Alteração",
         {"Nome do Campo", "Alteração do Valor", "Valor Original"}, false, true, withoutConflict,
         {{"ID", U, "1"}, {"NOME", U, "Um"}, {"QTD", U, oneAndHalf}, {"DATA", U, d1}, {"OBS", "novo", ""}}},
        {"insert, key taken", &ReconcileDialog::insertOfTakenKey, kUniqueViolation, "Inclusão",
         {"Nome do Campo", "Inclusão do Valor", "Valor Conflitante"}, true, true, withConflict,
         {{"ID", "1", "1"}, {"NOME", "Outro", "Um"}, {"QTD", "", oneAndHalf}, {"DATA", "", d1}}},
        {"insert, name taken", &ReconcileDialog::insertOfTakenName, kUniqueViolation, "Inclusão",
         {"Nome do Campo", "Inclusão do Valor"}, false, true, withoutConflict,
         {{"ID", "50"}, {"NOME", "Um"}, {"QTD", ""}, {"DATA", ""}, {"OBS", ""}}},
        {"delete, row changed by the owner", &ReconcileDialog::deleteChangedByOwner, kNotFound, "Exclusão",
         {"Nome do Campo", "Valor Original", "Valor Conflitante"}, true, false, withConflict,
         {{"QTD", oneAndHalf, "7"}}},
        {"delete, row gone", &ReconcileDialog::deleteOfVanishedRow, kNotFound, "Exclusão",
         {"Nome do Campo", "Valor Original"}, false, false, withoutConflict,
         {{"ID", "1"}, {"NOME", "Um"}, {"QTD", oneAndHalf}, {"DATA", d1}, {"OBS", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        Shown shown;
        operate([&](TReconcileErrorForm &f) {
            shown = shownBy(f);
            f.CancelButton()->click();
            return f.result();
        });
        (this->*c.arrange)();
        // -1 sets no limit on errors, and the result is the number of rows still refused: one,
        // since closing by the button aborts.
        EXPECT_EQ(cds.ApplyUpdates(-1), 1);
        // Stops the test here, as without a show the copied state would be empty and every
        // comparison below would fail for that reason alone.
        ASSERT_EQ(shows, 1);
        EXPECT_EQ(shown.caption, "Erro na Atualização - cds_Item");
        EXPECT_EQ(shown.kind, c.kind);
        EXPECT_TRUE(shown.message.startsWith(c.message)) << shown.message.toStdString();
        EXPECT_EQ(shown.headers, c.headers);
        EXPECT_EQ(shown.conflictsOnlyEnabled, c.conflictsOnly);
        EXPECT_EQ(shown.conflictsOnlyChecked, c.conflictsOnly);
        EXPECT_EQ(shown.changedOnlyEnabled, c.changedOnlyEnabled);
        EXPECT_FALSE(shown.changedOnlyChecked);
        EXPECT_EQ(shown.actions, c.actions);
        EXPECT_EQ(shown.selected, "Pular");
        EXPECT_EQ(shown.rows, c.rows);
    }
}

TEST_F(ReconcileDialog, TheGridFollowsTheActionAndTheCheckBoxes)
{
    const QStringList id{"ID", U, U, "1"};
    const QStringList nome{"NOME", "Meu", U, "Um"};
    // "Cancelar" and "Atualizar" give up the operator's edit, so "Meu" disappears from the column
    // of new values.
    const QStringList nomeDropped{"NOME", U, U, "Um"};
    const QStringList qtd{"QTD", U, "7", oneAndHalf};
    // "Atualizar" and "Juntar" take the database's 7 as the new original value, in place of 1.5.
    const QStringList qtdFromDatabase{"QTD", U, "7", "7"};
    const QStringList data{"DATA", U, U, "05/03/2024"};
    const QStringList obs{"OBS", U, U, ""}; // Null is empty text, not "<Inalterado>"
    // The two filters add up: QTD is in conflict but was not edited, NOME was edited but is not in
    // conflict, so with both boxes checked nothing is left but the "<Sem Registros>" row.
    const struct {
        const char *action;
        bool conflictsOnly, changedOnly;
        Rows rows;
    } cases[] = {
        {"Pular", true, false, {qtd}},
        {"Pular", false, false, {id, nome, qtd, data, obs}},
        {"Pular", false, true, {nome}},
        {"Pular", true, true, {{"<Sem Registros>", "", "", ""}}},
        {"Corrigir", false, true, {nome}},
        {"Cancelar", false, false, {id, nomeDropped, qtd, data, obs}},
        {"Atualizar", false, false, {id, nomeDropped, qtdFromDatabase, data, obs}},
        {"Juntar", false, false, {id, nome, qtdFromDatabase, data, obs}},
        {"Juntar", true, false, {qtdFromDatabase}},
    };
    modifyChangedByOwner();
    operate([&](TReconcileErrorForm &f) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.action << " conflicts only " << c.conflictsOnly << " changed only "
                                            << c.changedOnly);
            // Each case sets the action and both boxes, because all of them share one open dialog
            // and would otherwise inherit the state of the case before.
            pick(f, c.action);
            f.ConflictsOnly()->setChecked(c.conflictsOnly);
            f.ChangedOnly()->setChecked(c.changedOnly);
            EXPECT_EQ(rowsOf(*f.Grid()), c.rows);
        }
        f.CancelButton()->click();
        return f.result();
    });
    cds.ApplyUpdates(-1);
    EXPECT_EQ(shows, 1);
}

TEST_F(ReconcileDialog, OkReturnsTheSelectedActionAndAnyOtherCloseAborts)
{
    enum Close { ByOk, ByCancel, ByEscape };
    // "Pular" and an abort leave the same data behind, the change still pending, so only the
    // recorded action tells them apart. "Juntar" keeps "Meu" and takes 7 as the original QTD; the
    // comparison then matches the table, the name is written and no change is left.
    const struct {
        const char *action;
        Close close;
        TReconcileAction returned;
        int changesLeft;
        const char *nomeInTable;
        const char *nomeInDataSet;
        double qtdInDataSet;
    } cases[] = {
        {"Pular", ByOk, TReconcileAction::raSkip, 1, "Um", "Meu", 1.5},
        {"Cancelar", ByOk, TReconcileAction::raCancel, 0, "Um", "Um", 1.5},
        {"Atualizar", ByOk, TReconcileAction::raRefresh, 0, "Um", "Um", 7},
        {"Juntar", ByOk, TReconcileAction::raMerge, 0, "Meu", "Meu", 7},
        {"Pular", ByCancel, TReconcileAction::raAbort, 1, "Um", "Meu", 1.5},
        {"Cancelar", ByCancel, TReconcileAction::raAbort, 1, "Um", "Meu", 1.5},
        {"Juntar", ByCancel, TReconcileAction::raAbort, 1, "Um", "Meu", 1.5},
        {"Atualizar", ByEscape, TReconcileAction::raAbort, 1, "Um", "Meu", 1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " closed by " << c.close);
        reset();
        operate([&](TReconcileErrorForm &f) {
            pick(f, c.action);
            switch (c.close) {
            case ByOk: f.OkButton()->click(); break;
            case ByCancel: f.CancelButton()->click(); break;
            case ByEscape: QTest::keyClick(&f, Qt::Key_Escape); break;
            }
            // The button or key has already closed the form through its own accept or reject, so
            // its own result is passed on.
            return f.result();
        });
        modifyChangedByOwner();
        cds.ApplyUpdates(-1);
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(returned, QList<TReconcileAction>{c.returned});
        EXPECT_EQ(cds.ChangeCount(), c.changesLeft);
        EXPECT_EQ(stored(1, "NOME").toString(), QLatin1String(c.nomeInTable));
        // The fields are read from the current row, so the cursor is put on ID 1 first, wherever
        // the apply left it.
        ASSERT_TRUE(cds.Locate("ID", 1));
        EXPECT_EQ(cds.FieldByName("NOME").AsString(), QLatin1String(c.nomeInDataSet));
        EXPECT_DOUBLE_EQ(cds.FieldByName("QTD").AsFloat(), c.qtdInDataSet);
    }
}

TEST_F(ReconcileDialog, ACorrectionTypedWhileCorrigirIsSelectedIsWritten)
{
    modifyToTakenName();
    operate([&](TReconcileErrorForm &f) {
        QTableWidget &grid = *f.Grid();
        const int row = rowOfField(f, "NOME");
        EXPECT_GE(row, 0);
        if (row < 0)
            return int(QDialog::Rejected);
        // Only the column of the values being written, and only while correcting.
        const struct {
            const char *action;
            bool editable;
        } cases[] = {{"Pular", false}, {"Cancelar", false}, {"Corrigir", true}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.action);
            pick(f, c.action);
            for (int col = 0; col < grid.columnCount(); ++col)
                EXPECT_EQ(bool(grid.item(row, col)->flags() & Qt::ItemIsEditable), c.editable && col == f.NewColIdx())
                    << "column " << col;
        }

        // Typed the way the operator types: an editor on the cell, Enter to commit.
        grid.setCurrentCell(row, f.NewColIdx());
        // The loop above ended on "Corrigir", which makes this cell editable. With another action
        // last, no editor would open.
        grid.editItem(grid.item(row, f.NewColIdx()));
        auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.model()->index(row, f.NewColIdx())));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        // Typing then replaces "Dois" instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, "Um corrigido");
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on Return through a queued call: deliver it.
        QCoreApplication::sendPostedEvents(grid.itemDelegate(), QEvent::MetaCall);
        // Index 1 is NOME, the second field after ID.
        EXPECT_TRUE(f.DataFields()[1].Edited);
        EXPECT_EQ(f.DataFields()[1].EditValue, "Um corrigido");

        // Other actions show the value that was refused; the correction waits.
        pick(f, "Pular");
        EXPECT_EQ(grid.item(row, f.NewColIdx())->text(), "Dois");
        pick(f, "Corrigir");
        EXPECT_EQ(grid.item(row, f.NewColIdx())->text(), "Um corrigido");
        f.OkButton()->click();
        return f.result();
    });
    // Nothing stays refused: "Um corrigido" is a free name, so the corrected row is written within
    // the same call.
    EXPECT_EQ(cds.ApplyUpdates(-1), 0);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(returned, QList<TReconcileAction>{TReconcileAction::raCorrect});
    EXPECT_EQ(stored(1, "NOME").toString(), "Um corrigido");
    EXPECT_EQ(cds.FieldByName("NOME").AsString(), "Um corrigido");
    EXPECT_EQ(cds.ChangeCount(), 0);
}

TEST_F(ReconcileDialog, TypingOutsideCorrigirChangesNothing)
{
    modifyToTakenName();
    operate([&](TReconcileErrorForm &f) {
        QTableWidget &grid = *f.Grid();
        const int row = rowOfField(f, "NOME");
        EXPECT_GE(row, 0);
        if (row < 0)
            return int(QDialog::Rejected);
        // No action has been picked yet, so "Pular" is still selected and the cell is not
        // editable.
        grid.setCurrentCell(row, f.NewColIdx());
        grid.editItem(grid.item(row, f.NewColIdx()));
        EXPECT_EQ(grid.indexWidget(grid.model()->index(row, f.NewColIdx())), nullptr) << "no editor opens";
        // Sent to the grid itself, to cover typing over the current cell as well as the explicit
        // request for an editor.
        QTest::keyClicks(&grid, "Outro");
        EXPECT_EQ(grid.item(row, f.NewColIdx())->text(), "Dois");
        EXPECT_FALSE(f.DataFields()[1].Edited);
        // Picking Corrigir afterwards writes nothing typed before it.
        pick(f, "Corrigir");
        f.OkButton()->click();
        return f.result();
    });
    // With no correction typed the value is still "Dois", so the row stays refused and its change
    // pending. The single recorded action shows that the dialog is not opened a second time.
    EXPECT_EQ(cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(returned, QList<TReconcileAction>{TReconcileAction::raCorrect});
    EXPECT_EQ(stored(1, "NOME").toString(), "Um");
    EXPECT_EQ(cds.ChangeCount(), 1);
}

TEST_F(ReconcileDialog, TheMessageBoxShowsTheContextAsAFurtherLine)
{
    cds.Open();
    const struct {
        const char *context;
        const char *shown;
    } cases[] = {
        {"", "ORA-20001: recusado"},
        {"UPDATE VORPA.TESTE_ITEM", "ORA-20001: recusado\nUPDATE VORPA.TESTE_ITEM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.context);
        // Built by hand from a made-up error, with no row refused. An empty context must not leave
        // a line break at the end.
        TReconcileErrorForm f(&cds, TUpdateKind::ukModify, EUpdateError("ORA-20001: recusado", c.context));
        EXPECT_EQ(f.ErrorText()->toPlainText(), QLatin1String(c.shown));
        EXPECT_EQ(f.UpdateTypeLabel()->text(), "Alteração");
    }
    // Without a data set the dialog stays as designed.
    TReconcileErrorForm bare(nullptr, TUpdateKind::ukModify, EUpdateError("x"));
    EXPECT_EQ(bare.windowTitle(), "Erro");
    EXPECT_EQ(bare.Grid()->columnCount(), 0);
    EXPECT_EQ(bare.Actions()->count(), 0);
}

TEST_F(ReconcileDialog, RowsAreOneTextLineHighAndValueColumnsShareTheWidth)
{
    modifyChangedByOwner();
    operate([&](TReconcileErrorForm &f) {
        const QTableWidget &grid = *f.Grid();
        EXPECT_EQ(grid.verticalHeader()->sectionSize(0),
                  QFontMetrics(grid.font()).size(Qt::TextSingleLine, "SWgjp").height() + 7);
        // The grid gets its real width from the layout once the form is shown, and the shares are
        // worked out from that width.
        f.show();
        for (const int width : {600, 900}) {
            SCOPED_TRACE(width);
            f.resize(width, 400);
            // The conflict gives three value columns, which divide what the name column leaves.
            // With a viewport of 590 and a name column of 110, the share is 480 / 3 = 160 and each
            // column is 159 wide.
            const int share = (grid.viewport()->width() - grid.columnWidth(0)) / 3;
            EXPECT_GT(share, 50);
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(grid.columnWidth(col), share - 1) << "column " << col;
        }
        f.CancelButton()->click();
        return f.result();
    });
    cds.ApplyUpdates(-1);
    EXPECT_EQ(shows, 1);
}

TEST_F(ReconcileDialog, TheCloseButtonCannotBeTakenForTheCancelAction)
{
    modifyChangedByOwner();
    operate([&](TReconcileErrorForm &f) {
        EXPECT_EQ(f.CancelButton()->text(), "Abortar");
        // The "&" is taken out of both texts, so that a shortcut mark cannot hide two equal
        // captions. text() returns a copy, so the widgets keep theirs.
        for (int i = 0; i < f.Actions()->count(); ++i)
            EXPECT_NE(f.Actions()->item(i)->text().remove(QLatin1Char('&')), f.CancelButton()->text().remove(QLatin1Char('&')));
        f.CancelButton()->click();
        return f.result();
    });
    cds.ApplyUpdates(-1);
    EXPECT_EQ(returned, QList<TReconcileAction>{TReconcileAction::raAbort});
}

TEST_F(ReconcileDialog, DestroyedWithACellEditorOpenCallsNothingOfTheForm)
{
    modifyToTakenName();
    operate([&](TReconcileErrorForm &f) {
        f.show();
        // The editor can hold the keyboard focus only in an active window. Losing the focus makes
        // the item delegate commit, and that is the signal that could reach the form while it is
        // being destroyed.
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QTableWidget &grid = *f.Grid();
        pick(f, "Corrigir");
        const int row = rowOfField(f, "NOME");
        EXPECT_GE(row, 0);
        if (row < 0)
            return int(QDialog::Rejected);
        grid.setCurrentCell(row, f.NewColIdx());
        grid.editItem(grid.item(row, f.NewColIdx()));
        auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.model()->index(row, f.NewColIdx())));
        EXPECT_NE(editor, nullptr);
        if (editor) {
            editor->setFocus();
            editor->selectAll();
            QTest::keyClicks(editor, "meio digitado");
        }
        // Closed with the editor still open; the dialog is destroyed next.
        return int(QDialog::Rejected);
    });
    cds.ApplyUpdates(-1);
    EXPECT_EQ(returned, QList<TReconcileAction>{TReconcileAction::raAbort});
    // The half-typed text must not get into the table.
    EXPECT_EQ(stored(1, "NOME").toString(), "Um");
}

TEST(ReconcileTextoValor, UnassignedNullBinaryAndPlainValues)
{
    // Unassigned() and a null QVariant are different values: the first means not changed, the
    // second is an empty field. Unassigned is decided before the type, so even a blob gives
    // "<Inalterado>". A timestamp at midnight shows the date alone, and 100000.0 must not turn
    // into exponent form.
    const struct {
        const char *name;
        TFieldType type;
        QVariant value;
        QString text;
    } cases[] = {
        {"unassigned", TFieldType::ftString, Unassigned(), "<Inalterado>"},
        {"unassigned blob", TFieldType::ftBlob, Unassigned(), "<Inalterado>"},
        {"null", TFieldType::ftString, QVariant(), ""},
        {"blob", TFieldType::ftBlob, QByteArray("\x01\x02", 2), "(Binary)"},
        {"text", TFieldType::ftString, QStringLiteral("Boi"), "Boi"},
        {"date", TFieldType::ftTimeStamp, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "05/03/2024"},
        {"integer", TFieldType::ftInteger, 42, "42"},
        // A layout's statement (a CLOB) is text, not binary.
        {"memo", TFieldType::ftMemo, QStringLiteral("SELECT 1 FROM DUAL"), "SELECT 1 FROM DUAL"},
        {"whole number in a double field", TFieldType::ftFloat, 100000.0, "100000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The field belongs to no data set, so the text can come only from its type and the value
        // passed in.
        const TField field(nullptr, QStringLiteral("F"), c.type);
        EXPECT_EQ(TextoValor(&field, c.value), c.text);
    }
}

} // namespace
