// The base forms: the tool strip's buttons and their popup twins, the
// session's permissions, filter-panel binding, Enter navigation, the grid
// preview and the update-conflict hook, on throwaway screens.
#include "../../data/dataset/dataset_fixture.h"
#include "screenfixture.h"

#include "data/errors.h"
#include "forms/base/baseforms.h"
#include "forms/base/dbgrid.h"
#include "forms/base/dialogs.h"
#include "forms/base/frmvpreq.h"
#include "forms/base/icons.h"
#include "forms/base/modal.h"
#include "forms/base/reconcileerror.h"
#include "forms/base/vpfiltro.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A list screen over the test table, with an optional filter panel.
class TesteLista : public TCF_EntryGrid7 {
public:
    // The MINIMO parameter lets a test choose how many rows the list shows: 0 gives all of them, 2
    // gives two, 3 gives one and 99 gives none.
    explicit TesteLista(bool withFilter)
    {
        auto *layout = new QVBoxLayout(ClientArea());
        if (withFilter) {
            // The panel is a child of the client area, which owns it; the member pointer is only
            // for the tests' access and stays null on a screen without a filter.
            filtro = new TvpFiltro(ClientArea());
            filtro->BrivantoOptions().SetMainTable(&Main_CDS);
            // Counts how often the panel asks for its parameters, which is how a test sees that a
            // search was really started.
            filtro->OnParam = [this](QObject *) { ++params; };
            layout->addWidget(filtro);
        }
        grid = new TDBGrid(ClientArea());
        grid->SetDataSource(&Main_DTS);
        layout->addWidget(grid);
        Main_QRY.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_ITEM WHERE ID >= :MINIMO ORDER BY ID"));
        resize(500, 300);
    }

    // The base runs first because it updates the buttons on each open. The row count noted
    // afterwards shows at which point of the show sequence the data arrived.
    void Main_CDSAfterOpen(TDataSet &d) override
    {
        TCF_EntryGrid7::Main_CDSAfterOpen(d);
        steps << QStringLiteral("after open, %1 rows").arg(d.RecordCount());
    }

    TvpFiltro *filtro = nullptr;
    TDBGrid *grid = nullptr;
    int params = 0;
    QStringList steps;

protected:
    // Noted after the base call, so the order of the entries in steps tells whether the list was
    // opened before the screen's own code ran.
    void FormShow() override
    {
        TCF_EntryGrid7::FormShow();
        steps << QStringLiteral("screen's show steps");
    }
};

// A detail window that only counts: shows rises with each run of the show logic and saves with
// each click on the save button, including clicks made through a shortcut.
class TesteEntrada : public TCF_DetailGrid7 {
public:
    int shows = 0;
    int saves = 0;
    TesteEntrada()
    {
        connect(B_Grava, &QToolButton::clicked, this, [this] { ++saves; });
    }

protected:
    void FormShow() override { ++shows; }
};

// A one-record screen with an edit that asks before it closes while the
// edit is pending, as a screen with unsaved changes does.
class ScreenWithPendingEdit : public TCF_Single_Form7 {
public:
    bool pending = false;
    // The initializer may call ClientArea() because the base class is fully constructed before the
    // members of this class.
    QLineEdit *edit = new QLineEdit(ClientArea());

protected:
    // Ignoring the event and returning before the base call keeps the window open. The question is
    // asked only while pending is set, and any answer but Yes counts as a refusal.
    void closeEvent(QCloseEvent *event) override
    {
        if (pending && dialogs().MessageDlg(QStringLiteral("Descartar a alteração?"), TMsgDlgType::Confirmation,
                                            TMsgDlgButtons::YesNo) != TModalResult::Yes) {
            event->ignore();
            return;
        }
        TCF_Single_Form7::closeEvent(event);
    }
};

class BaseFormTest : public testsupport::ScreenTestOn<datatest::DataSetTest> {
protected:
    // Changes the operator's row in the database, so it has to run before a form is shown: the
    // form reads the permissions during its show and keeps them in NO_Insert and NO_Delete.
    void restrict(int noInsert, int noDelete)
    {
        owner(QStringLiteral("UPDATE HOSTDB.USERS SET NO_INSERT = %1, NO_DELETE = %2 WHERE USERNAME = 'OPERADOR'")
                  .arg(noInsert)
                  .arg(noDelete));
    }
};

} // namespace

TEST_F(BaseFormTest, ButtonsFollowTheSessionsPermissionsAndTheRows)
{
    // A button needs both the permission and, except for Novo, a row to act on. With no rows and
    // full rights Novo stays enabled while Altera, Exclui and Print are disabled; with deletion
    // forbidden Exclui is disabled even when rows exist.
    const struct {
        const char *name;
        int noInsert, noDelete, minimo;
        bool novoHidden;
        bool novo, altera, exclui, print;
    } cases[] = {
        {"everything allowed", 0, 0, 0, false, true, true, true, true},
        {"no insert", 1, 0, 0, false, false, true, true, true},
        {"no insert, Novo hidden", 1, 0, 0, true, false, true, true, true},
        {"no delete", 0, 1, 0, false, true, true, false, true},
        {"no rows", 0, 0, 99, false, true, false, false, false},
        {"no rows and no delete", 0, 1, 99, false, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restrict(c.noInsert, c.noDelete);
        TesteLista form(false);
        // Hiding Novo must not change the outcome: the permission still disables the button and
        // its popup item.
        form.B_Novo->setVisible(!c.novoHidden);
        form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(c.minimo);
        // The call returns without a user, and the form stays on screen, so the button states
        // below are those of a shown form.
        EXPECT_EQ(form.ShowModal(), int(QDialog::Rejected));
        EXPECT_EQ(form.NO_Insert, c.noInsert == 1);
        EXPECT_EQ(form.NO_Delete, c.noDelete == 1);
        EXPECT_EQ(form.B_Novo->isEnabled(), c.novo);
        // Each popup item is checked against the same expectation as its button, since the two
        // offer the same action.
        EXPECT_EQ(form.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(form.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(form.Altera1->isEnabled(), c.altera);
        EXPECT_EQ(form.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(form.Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(form.B_Print->isEnabled(), c.print);
        EXPECT_EQ(form.Imprime1->isEnabled(), c.print);
    }
}

TEST_F(BaseFormTest, AHiddenPrintButtonKeepsItsStateAndCtrlPFollowsIt)
{
    TesteLista form(false);
    form.PrintGrid = form.grid;
    form.B_Print->setVisible(false);
    // Disabled by the screen itself. The list will have rows, which would enable a visible print
    // button.
    form.B_Print->setEnabled(false);
    form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(0);
    form.ShowModal();
    // Forgets the form's own modal show, so that shown lists only dialogs opened from here on.
    shown.clear();
    EXPECT_FALSE(form.B_Print->isEnabled()) << "rows exist, but the hidden button is the screen's";
    EXPECT_FALSE(form.Imprime1->isEnabled());
    // Qt triggers a shortcut only in the active window, so the form is activated before keys are
    // sent.
    activate(&form);
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(shown.isEmpty()) << "Ctrl+P disabled";
    form.B_Print->setEnabled(true);
    // The popup item and the shortcut follow the button when the states are refreshed, so the
    // refresh comes after the button was enabled by hand.
    form.AtualizaBotoes();
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(shown.size(), 1) << "Ctrl+P clicks the hidden button";
    EXPECT_EQ(shown[0], "QPrintPreviewDialog");
}

TEST_F(BaseFormTest, TheBaseShowRunsBeforeTheScreensOwnSteps)
{
    TesteLista form(false);
    form.ShowModal(); // MINIMO never given: the list opens empty
    EXPECT_EQ(form.steps, QStringList({"after open, 0 rows", "screen's show steps"}));
    // The parameter is changed while the list is closed and takes effect with the next open, which
    // fetches the rows with ids 2 and 3.
    form.Main_CDS.Close();
    form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(2);
    form.Main_CDS.Open();
    EXPECT_EQ(form.steps.last(), "after open, 2 rows");
    EXPECT_TRUE(form.B_Altera->isEnabled()) << "every open updates the buttons";
}

TEST_F(BaseFormTest, APermissionErrorHidesTheFormAndReachesTheCaller)
{
    TesteLista form(false);
    // Without a connection the permissions cannot be read, which makes the show fail before the
    // modal loop starts.
    lib->CloseDBXConnection();
    EXPECT_THROW(form.ShowModal(), EDatabaseError);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(shown.isEmpty()) << "no modal loop after a failed show";
}

TEST_F(BaseFormTest, F9AndF10WorkThroughTheFilterPanelOnly)
{
    {
        TesteLista form(true);
        form.ShowModal();
        EXPECT_TRUE(form.Localizar->isVisible());
        EXPECT_TRUE(form.LimparFiltro->isVisible());
        activate(&form);
        // F10 goes first, so that the reopened list below can only come from F9.
        QTest::keyClick(&form, Qt::Key_F10);
        EXPECT_FALSE(form.Main_CDS.Active()) << "F10 clears: the list closes";
        // Set after the clearing, straight on the data set, because the test's OnParam only counts
        // and supplies no value. With 3 as the minimum, one row is left.
        form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(3);
        QTest::keyClick(&form, Qt::Key_F9);
        EXPECT_EQ(form.params, 1);
        EXPECT_TRUE(form.Main_CDS.Active());
        EXPECT_EQ(form.Main_CDS.RecordCount(), 1);
    }
    {
        TesteLista form(false);
        form.ShowModal();
        EXPECT_FALSE(form.Localizar->isVisible());
        EXPECT_FALSE(form.LimparFiltro->isVisible());
        activate(&form);
        QTest::keyClick(&form, Qt::Key_F10);
        EXPECT_TRUE(form.Main_CDS.Active()) << "F10 does nothing without a panel";
    }
    {
        // Here the panel is never bound to a data set. Its presence in the client area is enough
        // to show the two popup items, on a one-record screen as on a list.
        TCF_Single_Form7 single;
        auto *panel = new TvpFiltro(single.ClientArea());
        (void)panel;
        single.ShowModal();
        EXPECT_TRUE(single.Localizar->isVisible());
        TCF_Single_Form7 bare;
        bare.ShowModal();
        EXPECT_FALSE(bare.Localizar->isVisible());
        EXPECT_FALSE(bare.LimparFiltro->isVisible());
    }
    // Neither searching nor clearing may have raised a message box on any of these screens.
    EXPECT_TRUE(scripted.Messages().isEmpty());
}

TEST_F(BaseFormTest, EnterMovesTheFocusOnOrTheClassicGridsColumn)
{
    TCF_Single_Form7 form;
    auto *layout = new QVBoxLayout(form.ClientArea());
    auto *first = new QLineEdit(form.ClientArea());
    auto *second = new QLineEdit(form.ClientArea());
    auto *grid = new QTableWidget(2, 3, form.ClientArea());
    // The property is what marks an ordinary table widget as a classic grid, in which Enter moves
    // between columns instead of leaving the control.
    grid->setProperty(kClassicDataGridProperty, true);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(grid);
    int returns = 0;
    // returnPressed would fire if the key reached the edit. A count of zero shows that the form
    // took the key first and turned it into a focus change.
    QObject::connect(first, &QLineEdit::returnPressed, [&] { ++returns; });
    activate(&form);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(returns, 0) << "the edit never saw the Enter";

    grid->setFocus();
    // Enter goes one column to the right and wraps from the last column, 2, to column 0 of the
    // same row; it does not move down. These moves use the keypad key, while the edits above use
    // the main one.
    const struct {
        int fromColumn, toColumn;
    } moves[] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto &m : moves) {
        grid->setCurrentCell(1, m.fromColumn);
        QTest::keyClick(grid, Qt::Key_Enter);
        EXPECT_EQ(grid->currentColumn(), m.toColumn);
        EXPECT_EQ(grid->currentRow(), 1);
    }
    EXPECT_TRUE(grid->hasFocus()) << "Enter stays in a classic grid";
}

TEST_F(BaseFormTest, TheDetailWindowsButtonsAndShortcuts)
{
    // The show logic runs once for the show itself, then again for the click on Novo and for
    // Insert, which gives the counts 1, 2 and 3.
    TesteEntrada form;
    form.ShowModal();
    EXPECT_EQ(form.shows, 1);
    activate(&form);
    form.B_Novo->click();
    EXPECT_EQ(form.shows, 2) << "Novo runs the show logic again";
    QTest::keyClick(&form, Qt::Key_Insert);
    EXPECT_EQ(form.shows, 3);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form.saves, 1);
    // Sent while the window is active, so its staying open means that the shortcut has no effect
    // here, not that the key was lost.
    QTest::keyClick(&form, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(form.isVisible()) << "Ctrl+F4 does nothing here";
    form.B_Sair->click();
    EXPECT_FALSE(form.isVisible());

    // The contrast to the detail window: the same keys do close a plain one-record screen.
    TCF_Single_Form7 single;
    single.ShowModal();
    activate(&single);
    QTest::keyClick(&single, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(single.isVisible()) << "Ctrl+F4 leaves a one-record screen";
}

TEST_F(BaseFormTest, ThePrintButtonPreviewsTheGridAsAReport)
{
    TesteLista form(false);
    form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(0);
    form.ShowModal();
    // The form's own show is already recorded, so it is dropped before counting previews.
    shown.clear();
    form.B_Print->click();
    EXPECT_TRUE(shown.isEmpty()) << "no report: nothing happens";

    form.PrintGrid = form.grid;
    // Supplies a unique file name for the printer to write to, and removes the file when the test
    // ends.
    QTemporaryFile pdf;
    ASSERT_TRUE(pdf.open());
    // Runs in place of the modal loop when the preview opens. The preview is not left to paint by
    // itself: its signal is emitted with a PDF printer, so the report is drawn into a file that
    // can be examined.
    onModal = [&](QDialog *d) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(d);
        // A failed cast is recorded but does not stop the handler, hence the separate check before
        // the pointer is used.
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_TRUE(preview->windowState().testFlag(Qt::WindowMaximized));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf.fileName());
            emit preview->paintRequested(&printer);
        }
        return int(QDialog::Accepted);
    };
    form.B_Print->click();
    EXPECT_EQ(shown.size(), 1);
    QFile out(pdf.fileName());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().startsWith("%PDF")) << "the report was painted";
}

TEST_F(BaseFormTest, ARefusedRowOfTheMasterDataSetGoesToTheConflictDialog)
{
    TesteLista form(false);
    // Replaces the filtered query with one that has no parameter, so the show opens the list with
    // its rows and the first record can be edited.
    form.Main_QRY.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_ITEM ORDER BY ID"));
    // Marks ID as the key each time the query opens, and so has to be in place before the show.
    // The update then finds its row by ID.
    form.Main_QRY.AfterOpen = [](TDataSet &q) { TCF_Global_Form7::SetFlagKey(q, {QStringLiteral("ID")}); };
    form.ShowModal();
    form.Main_CDS.Edit();
    // The current record is row 1, Um. Renaming it to Dois collides with another row, so the
    // database refuses the update.
    form.Main_CDS.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Dois")); // a name taken
    form.Main_CDS.Post();
    QString caption;
    // Keeps the title for the check below and answers as a user who cancels the conflict dialog.
    onModal = [&](QDialog *d) {
        caption = d->windowTitle();
        return int(QDialog::Rejected); // cancelled: abort
    };
    // The result is the number of refused rows. The edit stays in the change log and the table
    // keeps the old name, so the user's change is neither lost nor half applied.
    EXPECT_EQ(form.Main_CDS.ApplyUpdates(-1), 1);
    EXPECT_EQ(caption, "Erro na Atualização - Main_CDS");
    EXPECT_EQ(form.Main_CDS.ChangeCount(), 1) << "aborted: the change waits";
    EXPECT_EQ(stored(1, QStringLiteral("NOME")).toString(), "Um");
}

TEST_F(BaseFormTest, EscNeverClosesAScreenPastItsCloseRules)
{
    // A plain QDialog treats Esc as reject(), which hides it without a close event, so a pending
    // edit would vanish unasked. Esc must therefore do nothing, while the close box goes through
    // closeEvent and its question.
    const struct {
        const char *name;
        bool pending;
        bool viaCloseBox;
        TModalResult answer; // None: no question expected
        bool closes;
    } cases[] = {
        {"Esc, nothing pending", false, false, TModalResult::None, false},
        {"Esc, an edit pending", true, false, TModalResult::None, false},
        {"close box, an edit pending, kept", true, true, TModalResult::No, false},
        {"close box, an edit pending, discarded", true, true, TModalResult::Yes, true},
        {"close box, nothing pending", false, true, TModalResult::None, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the messages of the previous case, because the count at the end of the loop is
        // per case.
        scripted.Reset();
        ScreenWithPendingEdit form;
        form.pending = c.pending;
        form.ShowModal();
        activate(&form);
        form.edit->setFocus();
        // The answer must be queued before the close, since the question is asked during the call
        // to close().
        if (c.answer != TModalResult::None)
            scripted.Expect(TMessageKind::MessageDlg, c.answer);
        if (c.viaCloseBox)
            form.close();
        else
            QTest::keyClick(form.edit, Qt::Key_Escape);
        EXPECT_EQ(form.isVisible(), !c.closes);
        // Checks the number of questions too: one in the cases that script an answer, none in the
        // others, so Esc may not even ask.
        EXPECT_EQ(scripted.Messages(TMessageKind::MessageDlg).size(), c.answer == TModalResult::None ? 0 : 1);
    }

    // The list screens behave alike.
    TesteLista lista(false);
    lista.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(0);
    lista.ShowModal();
    activate(&lista);
    // The key is sent to the grid, the control that normally has the focus on a list screen.
    lista.grid->setFocus();
    QTest::keyClick(lista.grid, Qt::Key_Escape);
    EXPECT_TRUE(lista.isVisible());
}

TEST_F(BaseFormTest, AltWithEitherEnterKeyTriggersAltera)
{
    // Qt reports the two Enter keys as different key codes, and the keypad one with an extra
    // modifier, so a shortcut for one does not match the other.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"main Enter", Qt::Key_Return, Qt::AltModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TesteLista form(false);
        form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(0);
        form.ShowModal();
        int alteras = 0;
        // Counts real clicks, so a key press that triggered the button twice would also fail.
        QObject::connect(form.B_Altera, &QToolButton::clicked, [&] { ++alteras; });
        activate(&form);
        form.grid->setFocus();
        // A disabled button ignores its shortcut, so the count below would mean nothing without
        // this check.
        ASSERT_TRUE(form.B_Altera->isEnabled());
        QTest::keyClick(form.grid, c.key, c.modifiers);
        EXPECT_EQ(alteras, 1);
        EXPECT_TRUE(form.isVisible());
    }
}

TEST_F(BaseFormTest, PopupItemsCarryTheImagesOfWhatTheyDo)
{
    TesteLista form(true);
    // Source of the two filter images, compared with the popup items that do the same work as the
    // panel's buttons.
    const TFrmVpImagem images;
    const struct {
        const char *name;
        QAction *item;
        QIcon expected;
    } cases[] = {
        {"Novo1", form.Novo1, form.B_Novo->icon()},
        {"Altera1", form.Altera1, form.B_Altera->icon()},
        {"Exclui1", form.Exclui1, form.B_Exclui->icon()},
        {"Localizar", form.Localizar, QIcon(images.spdImagem())},
        {"LimparFiltro", form.LimparFiltro, QIcon(images.spdClear())},
        {"Imprime1", form.Imprime1, form.B_Print->icon()},
        {"Sair1", form.Sair1, form.B_Sair->icon()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Checked first because two missing icons would both give an empty image and compare as
        // equal.
        ASSERT_FALSE(c.item->icon().isNull());
        // QIcon has no equality operator, and equal pictures may have different cache keys, so the
        // drawn pixels are compared at one size.
        EXPECT_EQ(c.item->icon().pixmap(16, 16).toImage(), c.expected.pixmap(16, 16).toImage());
    }
}

// Each new icon keys its drawn pixmaps afresh in the application's pixmap
// cache; screens opened all day must draw from the same icons instead.
TEST_F(BaseFormTest, ScreensOpenedOneAfterAnotherShareTheirButtonImagesUntilTheModuleGoes)
{
    // Takes a sample from the tool strip, the filter panel and the popup menu. Copies of one icon
    // share a cache key while separately built icons differ, so equal keys prove sharing and not
    // mere likeness.
    const auto keys = [](const TesteLista &form) {
        return QList<qint64>{form.B_Novo->icon().cacheKey(), form.B_Sair->icon().cacheKey(),
                             form.filtro->Button()->icon().cacheKey(), form.filtro->BtnClear()->icon().cacheKey(),
                             form.Localizar->icon().cacheKey()};
    };
    QList<qint64> first;
    {
        // This screen is destroyed before the next one is built, so the icons must outlive the
        // screens that use them.
        TesteLista form(true);
        first = keys(form);
    }
    TesteLista again(true);
    EXPECT_EQ(keys(again), first);

    // After the release, a new screen has to build its icons again, which shows in five different
    // keys. The last check makes sure that they are usable icons and not empty ones.
    releaseModuleIcons();
    TesteLista afterUnload(true);
    const QList<qint64> fresh = keys(afterUnload);
    for (int i = 0; i < fresh.size(); ++i)
        EXPECT_NE(fresh[i], first[i]) << "button " << i;
    EXPECT_FALSE(afterUnload.B_Sair->icon().isNull());
}

TEST_F(BaseFormTest, ThePrintedReportHoldsTheGridsHeadersAndCells)
{
    const struct {
        const char *name;
        bool withColumns;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {"the grid's columns", true, {"ID", "NOME", "Um", "Dois"}, {}},
        {"a grid without columns prints no cell", false, {}, {"Um", "Dois"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TesteLista form(false);
        form.Main_CDS.ParamByName(QStringLiteral("MINIMO")).SetValue(0);
        form.ShowModal();
        // The columns are settled after the show, when the fields are known, and before the click
        // that prints them. A grid without columns still opens a preview, but its report holds
        // neither of the names.
        if (c.withColumns)
            form.grid->CreateColumnsFromFields();
        else
            form.grid->ClearColumns();
        form.PrintGrid = form.grid;
        QTemporaryFile pdf;
        ASSERT_TRUE(pdf.open());
        // Paints the report into the file during the click on the print button, so the file is
        // complete when the text is extracted.
        onModal = [&](QDialog *d) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(d);
            if (preview) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf.fileName());
                emit preview->paintRequested(&printer);
            }
            return int(QDialog::Accepted);
        };
        form.B_Print->click();
        // The text of the painted page, as Debian's PDF tools read it.
        QProcess text;
        // The final dash sends the text to standard output, so no second file is needed.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf.fileName(), QStringLiteral("-")});
        // Also false when the program cannot be started, so a machine without the tool fails here
        // with a clear message.
        ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
        ASSERT_EQ(text.exitCode(), 0);
        // Splitting at any run of white space frees the check from the page layout: headers and
        // cells are looked up as whole words, wherever they were placed.
        const QStringList words = QString::fromUtf8(text.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &w : c.expected)
            EXPECT_TRUE(words.contains(w)) << w.toStdString() << " in " << words.join(' ').toStdString();
        for (const QString &w : c.absent)
            EXPECT_FALSE(words.contains(w)) << w.toStdString();
    }
}
