// The data grid over a client data set of the stand-in database.
#include "dbgrid_fixture.h"

#include "data/errors.h"
#include "data/formatsettings.h"

#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QToolButton>

namespace gridtest {
namespace {

// A page that keeps the texts painted on it.
class TextPage : public QPaintDevice {
public:
    QStringList Texts() const { return engine_.texts; }
    QPaintEngine *paintEngine() const override { return &engine_; }

protected:
    // QPainter asks these figures of its device before it lays out text. At 96 dots per inch a
    // 12-point font is 16 pixels tall, and the page is 800 pixels wide, the same width as the area
    // the report test paints into. Measures not named here answer 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this metric by the same scale to get the pixel ratio, so returning the bare
        // scale means a ratio of 1. The default answer of 0 would give a ratio of zero.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Turns painting into a list of strings: drawTextItem keeps what it is given and the other
    // drawing calls are swallowed, so tests can ask what a page says without comparing pixels.
    struct Engine : QPaintEngine {
        QStringList texts;
        // QPainter refuses to start on a device whose engine returns false here, and then no text
        // would reach drawTextItem.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // Qt's own fallbacks for lines and shapes call each other.
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // One entry is kept per text item, exactly as it was painted. Callers look for whole
        // entries with contains(), so a text that was cut or split while painting would not be
        // found.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
        Type type() const override { return User; }
    };
    // paintEngine() is const but must hand out an engine the painter can change, and drawTextItem
    // appends to its list, so this member has to be mutable.
    mutable Engine engine_;
};

// Reads each kind of column by two routes, the grid's own DisplayText and the model cell the view
// paints from, and expects the same text from both.
TEST_F(GridTest, ListsEveryRowWithTheTextOfEachColumnKind)
{
    // Fatal on purpose: the cases below index rows 0 to 2 directly.
    ASSERT_EQ(grid->DisplayRowCount(), 3);
    const struct {
        int row;
        const char *field;
        QString text;
    } cases[] = {
        {0, "NOME", QStringLiteral("BOI ALFA")},
        {1, "ATIVO", QStringLiteral("0")},            // check box: the field's text
        {0, "SEXO", QStringLiteral("Macho")},         // fixed item shown for the stored value
        {1, "SEXO", QStringLiteral("Fêmea")},
        {1, "ID_RACA", QStringLiteral("ANGUS")},      // lookup: the list field of the key's row
        {2, "ID_RACA", QStringLiteral("BRANGUS")},
        {1, "MOTIVO", QStringLiteral("PESO")},
        {0, "MOTIVO", QString()},
        {2, "ID", QStringLiteral("3")},               // hidden column still readable
        {1, "OBS", QStringLiteral("segundo")},        // a field no column shows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(c.row));
        EXPECT_EQ(grid->DisplayText(c.row, QLatin1String(c.field)), c.text);
        const int col = column(QLatin1String(c.field));
        // Two kinds of case skip the cell check: a field without a column, such as OBS, has no
        // cell to ask, and a check box cell is tested further down by its check state instead of
        // its text.
        if (col >= 0 && grid->Column(col).Kind != TDBGridColumnKind::CheckBox) {
            EXPECT_EQ(cell(c.row, QLatin1String(c.field)).data().toString(), c.text);
        }
    }
    // RowValue gives the stored key, 3, where DisplayText gives BRANGUS for the same cell.
    EXPECT_EQ(grid->RowValue(2, QStringLiteral("ID_RACA")).toInt(), 3);
    EXPECT_EQ(cell(0, QStringLiteral("ATIVO")).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(cell(1, QStringLiteral("ATIVO")).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(grid->isColumnHidden(column(QStringLiteral("ID"))));
}

TEST_F(GridTest, ColumnsMadeFromTheFieldsAfterTheSourceIsSet)
{
    TDBGrid other;
    // The source is attached while the grid has no columns, and the data set then moves to ID 2.
    // Columns made afterwards must still find the rows already read and the current record: ID 2
    // is the second row, hence display row 1.
    other.SetDataSource(&source);
    ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), 2));
    other.CreateColumnsFromFields();
    ASSERT_EQ(other.ColumnCount(), cds.FieldCount());
    for (int i = 0; i < cds.FieldCount(); ++i)
        EXPECT_EQ(other.Column(i).FieldName, cds.Fields(i)->FieldName());
    EXPECT_EQ(other.DisplayText(1, QStringLiteral("OBS")), QStringLiteral("segundo"));
    EXPECT_EQ(other.FocusedDisplayRow(), 1);
}

// The column is asked for by field name while there is no cell that could be current. The grid has
// to remember the request and carry it out once rows arrive, then keep it when the same set is
// closed and opened again.
TEST_F(GridTest, AFocusedColumnSetWithoutRowsHoldsWhenRowsComeAndAfterAReopen)
{
    cds.Close();
    // No row has a negative ID, so the set opens empty but with the same fields, which is a
    // different state from being closed.
    query.SetSQL(QStringLiteral("SELECT ID, NOME, ATIVO, SEXO, ID_RACA, MOTIVO, OBS FROM VORPA.TESTE_GRADE WHERE ID < 0"));
    cds.Open();
    ASSERT_TRUE(cds.IsEmpty());
    grid->SetFocusedColumn(QStringLiteral("SEXO"));
    EXPECT_EQ(grid->FocusedColumn(), nullptr); // no row to focus yet

    // Both passes run the same statements but start differently: the first goes from an empty set
    // to a filled one, the second from a filled set to a fresh reading of it.
    for (const char *step : {"rows arrive", "reopened"}) {
        SCOPED_TRACE(step);
        cds.Close();
        query.SetSQL(QStringLiteral("SELECT ID, NOME, ATIVO, SEXO, ID_RACA, MOTIVO, OBS FROM VORPA.TESTE_GRADE ORDER BY ID"));
        cds.Open();
        ASSERT_NE(grid->FocusedColumn(), nullptr);
        EXPECT_EQ(grid->FocusedColumn()->FieldName, QStringLiteral("SEXO"));
    }
}

TEST_F(GridTest, HeadersShowCaptionsOrTheFieldsDisplayLabel)
{
    // The label is changed after the fixture has set the grid up, so UpdateColumns is called
    // before the headers are read. The caption is looked for in this order: the column's own, the
    // field's display label, the field name.
    cds.FieldByName(QStringLiteral("SEXO")).SetDisplayLabel(QStringLiteral("Sexo"));
    grid->UpdateColumns();
    const struct {
        const char *field;
        QString caption;
    } cases[] = {
        {"NOME", QStringLiteral("Nome")},   // the column's own caption
        {"SEXO", QStringLiteral("Sexo")},   // the field's display label
        {"MOTIVO", QStringLiteral("MOTIVO")}, // no label: the field name
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid->model()->headerData(column(QLatin1String(c.field)), Qt::Horizontal).toString(), c.caption)
            << c.field;

    // Changing Caption or Visible on a column is followed by one UpdateColumns, after which both
    // the header text and the hidden state must have caught up.
    grid->Column(column(QStringLiteral("NOME"))).Caption = QStringLiteral("Animal");
    grid->Column(column(QStringLiteral("MOTIVO"))).Visible = false;
    grid->UpdateColumns();
    EXPECT_EQ(grid->model()->headerData(column(QStringLiteral("NOME")), Qt::Horizontal).toString(), QStringLiteral("Animal"));
    EXPECT_TRUE(grid->isColumnHidden(column(QStringLiteral("MOTIVO"))));
}

// The sort happens in the grid, so display rows and data rows part ways. For NOME ascending the
// texts are BOI ALFA, BOI GAMA, VACA BETA, giving IDs 1, 3, 2. The lookup sorts as ANGUS, BRANGUS,
// NELORE, giving 2, 3, 1, where sorting by the stored keys would have given 1, 2, 3.
TEST_F(GridTest, HeaderClicksSortAndDisplayOrderFollows)
{
    const struct {
        const char *name;
        const char *field;
        int clicks;
        QStringList ids;
    } cases[] = {
        {"text ascending", "NOME", 1, {"1", "3", "2"}},
        {"text descending", "NOME", 2, {"2", "3", "1"}},
        {"lookup by the text shown", "ID_RACA", 1, {"2", "3", "1"}},
        {"combo by the text shown", "SEXO", 1, {"2", "1", "3"}},
        {"check box does not sort", "ATIVO", 1, {"1", "2", "3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A second click on the same header turns the order round, so each case must start
        // unsorted for its click count to mean what it says.
        grid->ClearSort();
        for (int i = 0; i < c.clicks; ++i)
            clickHeader(QLatin1String(c.field));
        EXPECT_EQ(displayedIds(), c.ids);
        // The data set holds the IDs 1, 2, 3 in that order, so the data row is the ID less one.
        // Display row 1 showing ID 3 must therefore map to data row 2.
        for (int r = 0; r < grid->DisplayRowCount(); ++r)
            EXPECT_EQ(grid->DataRowOfDisplayRow(r), c.ids[r].toInt() - 1);
    }
}

// With ServerSideSort the grid only reports the field and direction of a click. The handler
// rewrites the query and reopens the set, so the new order comes from the database and the grid
// adds none of its own.
TEST_F(GridTest, ServerSideSortLeavesTheOrderToTheDataSet)
{
    grid->ServerSideSort = true;
    QStringList told;
    grid->OnSortChanged = [&](TDBGrid &, const QString &field, Qt::SortOrder order) {
        const QString direction = order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
        told << field + QLatin1Char(' ') + direction;
        query.SetSQL(QStringLiteral("SELECT ID, NOME, ATIVO, SEXO, ID_RACA, MOTIVO, OBS FROM VORPA.TESTE_GRADE ORDER BY %1 %2")
                         .arg(field, direction));
        cds.Close();
        cds.Open();
    };
    const struct {
        int clicks;
        QStringList told;
        QStringList ids;
    } cases[] = {
        {1, {"NOME ASC"}, {"1", "3", "2"}},
        {2, {"NOME ASC", "NOME DESC"}, {"2", "3", "1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clicks);
        // The list is emptied after the sort is cleared, so that only notices caused by the clicks
        // are compared. Two clicks must leave two entries, ascending and then descending.
        grid->ClearSort();
        told.clear();
        for (int i = 0; i < c.clicks; ++i)
            clickHeader(QStringLiteral("NOME"));
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(displayedIds(), c.ids);
        // The grid keeps the data set's order.
        for (int r = 0; r < grid->DisplayRowCount(); ++r)
            EXPECT_EQ(grid->DataRowOfDisplayRow(r), r);
    }
}

TEST_F(GridTest, UpdatesHeldByTheGridAreReadOnceAtTheEnd)
{
    // Between BeginUpdate and EndUpdate the grid keeps showing the rows it had, even though the
    // new one is already posted: the count stays 3. EndUpdate then brings it to 4 and lands on the
    // record that is current in the data set, ID 4.
    grid->BeginUpdate();
    cds.Append();
    cds.FieldByName(QStringLiteral("ID")).SetAsInteger(4);
    cds.Post();
    EXPECT_EQ(grid->DisplayRowCount(), 3);
    grid->EndUpdate();
    EXPECT_EQ(grid->DisplayRowCount(), 4);
    EXPECT_EQ(grid->DisplayText(grid->FocusedDisplayRow(), QStringLiteral("ID")), QStringLiteral("4"));
}

// Checks both directions under a sort, where mixing up display and data rows would show. With the
// display order 1, 3, 2, display row 1 is ID 3 (data row 2), and locating ID 2 (data row 1) must
// focus display row 2.
TEST_F(GridTest, CurrentRowAndCurrentRecordFollowEachOther)
{
    clickHeader(QStringLiteral("NOME")); // display order 1, 3, 2
    click(1, QStringLiteral("NOME"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ID")).AsInteger(), 3);

    ASSERT_TRUE(cds.Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(grid->FocusedDisplayRow(), 2);
    EXPECT_EQ(grid->DataRowOfDisplayRow(grid->FocusedDisplayRow()), cds.CurrentRow());

    cds.First();
    EXPECT_EQ(grid->FocusedDisplayRow(), 0);
    grid->FocusDisplayRow(2);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
}

TEST_F(GridTest, DisabledControlsHoldTheViewUntilEnabled)
{
    // The view stays on row 0 while the set goes to its last record. Reading the displayed IDs at
    // that point must not depend on where the set stands, and EnableControls then moves the focus
    // to row 2 in one step.
    cds.First();
    cds.DisableControls();
    cds.Last();
    EXPECT_EQ(grid->FocusedDisplayRow(), 0);
    // The rows stay readable while the set moves underneath.
    EXPECT_EQ(displayedIds(), (QStringList{"1", "2", "3"}));
    cds.EnableControls();
    EXPECT_EQ(grid->FocusedDisplayRow(), 2);
}

// A record being inserted counts as a row before it is posted, so Append alone gives 4 rows and
// cancelling it gives back 3. Whenever there are rows, the focused one must map to the data set's
// current record; a closed set has none to compare.
TEST_F(GridTest, RowsComeAndGoWithTheDataSet)
{
    const struct {
        const char *name;
        std::function<void()> change;
        int rows;
    } cases[] = {
        {"row being inserted", [&] { cds.Append(); }, 4},
        {"insert cancelled", [&] { cds.Append(); cds.Cancel(); }, 3},
        {"row deleted", [&] { cds.Last(); cds.Delete(); }, 2},
        {"closed", [&] { cds.Close(); }, 0},
        {"reopened", [&] { cds.Close(); cds.Open(); }, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(grid->DisplayRowCount(), c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(grid->DataRowOfDisplayRow(grid->FocusedDisplayRow()), cds.CurrentRow());
        }
        // Nothing here is applied to the database, so closing and opening drops the pending insert
        // or delete and each case starts from the same three rows.
        cds.Close();
        cds.Open();
    }
}

// Each way of changing a cell of the first row; leaving the row posts the
// change to the log and ApplyUpdates writes it.
TEST_F(GridTest, CellEditsArePostedWhenTheRowIsLeftAndApplied)
{
    // The counter runs over the whole test and is never reset. The exact values 1 and 2 expected
    // below hold because only the lookup case opens an editor on ID_RACA; another case doing so
    // earlier would shift them.
    int dropDowns = 0;
    grid->ColumnByField(QStringLiteral("ID_RACA"))->OnBeforeDropDown = [&](TDBGridColumn &column) {
        ++dropDowns;
        column.ListDataSet->Close(); // the screens reload the list here
        column.ListDataSet->Open();
    };
    QList<int> buttons;
    // The handler writes to the field, not to the editor. The button cases then read CRO from the
    // open editor, which proves that the editor follows a change made to its field from outside.
    grid->ColumnByField(QStringLiteral("MOTIVO"))->OnButtonClick = [&](TDBGridColumn &column, int button) {
        buttons << button;
        cds.FieldByName(column.FieldName).SetAsString(QStringLiteral("CRO"));
    };

    const struct {
        const char *name;
        const char *field;
        std::function<void()> edit;
        QVariant stored;
    } cases[] = {
        {"text typed", "NOME",
         [&] { openEditor<QLineEdit>(0, QStringLiteral("NOME"))->setText(QStringLiteral("BOI DELTA")); },
         QStringLiteral("BOI DELTA")},
        {"check box clicked", "ATIVO", [&] { click(0, QStringLiteral("ATIVO")); }, 0},
        {"check box by space bar", "ATIVO",
         [&] {
             // The key goes to the grid itself with the cell current; a check box is toggled
             // without an editor being opened.
             grid->setCurrentIndex(cell(0, QStringLiteral("ATIVO")));
             QTest::keyClick(grid.get(), Qt::Key_Space);
         },
         0},
        {"combo item chosen", "SEXO",
         [&] {
             auto *box = openEditor<TDBGridComboBox>(0, QStringLiteral("SEXO"));
             ASSERT_NE(box, nullptr);
             box->setCurrentIndex(box->findText(QStringLiteral("Fêmea")));
             // QComboBox emits activated only for a choice made by the user, not for
             // setCurrentIndex, so the signal is sent by hand to stand for the operator's pick.
             emit box->activated(box->currentIndex());
         },
         QStringLiteral("F")},
        {"lookup entry chosen", "ID_RACA",
         [&] {
             auto *box = openEditor<TDBGridComboBox>(0, QStringLiteral("ID_RACA"));
             ASSERT_NE(box, nullptr);
             EXPECT_EQ(box->currentText(), QStringLiteral("NELORE"));
             // The hook makes the list when the editor opens, and again when it drops down.
             EXPECT_EQ(dropDowns, 1);
             // Opening the list runs the hook, which closes and reopens the list's data set under
             // the open editor. The entry chosen before, NELORE, must be found again in the
             // reloaded list.
             box->showPopup();
             EXPECT_EQ(dropDowns, 2);
             EXPECT_EQ(box->currentText(), QStringLiteral("NELORE")); // kept across the reload
             box->hidePopup();
             // No activated signal follows here, unlike the combo case. Leaving the row must take
             // the entry the editor holds, and what gets stored is its key, 5, not the text
             // HEREFORD.
             box->setCurrentIndex(box->findText(QStringLiteral("HEREFORD")));
         },
         5},
        {"button pressed", "MOTIVO",
         [&] {
             auto *edit = openEditor<TDBGridButtonEdit>(0, QStringLiteral("MOTIVO"));
             ASSERT_NE(edit, nullptr);
             QTest::mouseClick(edit->Button(0), Qt::LeftButton);
             EXPECT_EQ(edit->Edit()->text(), QStringLiteral("CRO"));
         },
         QStringLiteral("CRO")},
        {"F3 in the button edit", "MOTIVO",
         [&] {
             auto *edit = openEditor<TDBGridButtonEdit>(0, QStringLiteral("MOTIVO"));
             ASSERT_NE(edit, nullptr);
             QTest::keyClick(edit->Edit(), Qt::Key_F3);
             EXPECT_EQ(edit->Edit()->text(), QStringLiteral("CRO"));
         },
         QStringLiteral("CRO")},
        {"button edit typed in lower case", "MOTIVO",
         [&] {
             auto *edit = openEditor<TDBGridButtonEdit>(0, QStringLiteral("MOTIVO"));
             ASSERT_NE(edit, nullptr);
             QTest::keyClicks(edit->Edit(), QStringLiteral("ph"));
         },
         QStringLiteral("PH")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QLatin1String(c.field);
        c.edit();
        // The click on the second row is what posts. After it the set is browsing with one change
        // in its log, and the database is read only once ApplyUpdates has written that change.
        click(1, QStringLiteral("NOME")); // leave the row
        EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(cds.ChangeCount(), 1);
        EXPECT_EQ(cds.ApplyUpdates(-1), 0);
        EXPECT_EQ(stored(field, 1), c.stored);
        // Back to the fetched rows for the next case.
        owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET NOME = 'BOI ALFA', ATIVO = 1, SEXO = 'M', ID_RACA = 1, "
                             "MOTIVO = NULL WHERE ID = 1"));
        // Reopening discards what the set held and reads the restored row. Without it the next
        // case would start from the previous edit.
        cds.Close();
        cds.Open();
    }
    // Exactly two cases trigger the button, one by mouse and one by F3, and both must report
    // button 0.
    EXPECT_EQ(buttons, (QList<int>{0, 0}));
}

// Leaving the row tries to post it and the exception stops that. The click on row 1 must then not
// move anything: the set stays in edit on row 0, the typed text stays visible, and nothing enters
// the change log.
TEST_F(GridTest, RefusedPostKeepsTheViewOnTheEditedRow)
{
    cds.BeforePost = [](TDataSet &) { throw EAbort(); };
    openEditor<QLineEdit>(0, QStringLiteral("NOME"))->setText(QStringLiteral("BOI DELTA"));
    click(1, QStringLiteral("NOME"));
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cds.CurrentRow(), 0);
    EXPECT_EQ(grid->FocusedDisplayRow(), 0);
    EXPECT_EQ(grid->DisplayText(0, QStringLiteral("NOME")), QStringLiteral("BOI DELTA"));
    EXPECT_EQ(cds.ChangeCount(), 0);
}

// No other row is clicked here: with ImmediatePost the edit itself has to end in a post, and the
// set must stay on the same record.
TEST_F(GridTest, ImmediatePostColumnsPostWithoutLeavingTheRow)
{
    const struct {
        const char *name;
        const char *field;
        std::function<void()> edit;
        QVariant value;
    } cases[] = {
        {"check box", "ATIVO", [&] { click(0, QStringLiteral("ATIVO")); }, 0},
        {"combo", "SEXO",
         [&] {
             auto *box = openEditor<TDBGridComboBox>(0, QStringLiteral("SEXO"));
             ASSERT_NE(box, nullptr);
             box->setCurrentIndex(box->findText(QStringLiteral("Fêmea")));
             emit box->activated(box->currentIndex());
         },
         QStringLiteral("F")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDBGridColumn &column = *grid->ColumnByField(QLatin1String(c.field));
        column.ImmediatePost = true;
        QList<TDataSetState> statesSeen;
        // The handler notes the state at the moment it is called. Seeing dsEdit once shows that it
        // runs a single time and before the post, while the field can still be changed.
        column.OnEditValueChanged = [&](TDBGridColumn &) { statesSeen << cds.State(); };
        c.edit();
        EXPECT_EQ(statesSeen, QList<TDataSetState>{TDataSetState::dsEdit}); // before the post
        EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(cds.CurrentRow(), 0);
        EXPECT_EQ(cds.ChangeCount(), 1);
        EXPECT_EQ(cds.FieldByName(QLatin1String(c.field)).Value(), c.value);
        // Drops the posted change from the log, so the next case again counts exactly one.
        cds.CancelUpdates();
    }
}

// A toolbar button takes no focus: posting the row being edited from it must
// still take what the open editor holds, as Enter does.
// Esc first closes a cell editor, keeping the row's edit; with no editor
// open it gives the row's edit up, as the operator expects of a data grid.
TEST_F(GridTest, EscClosesTheCellEditorThenGivesUpTheRowsEdit)
{
    QLineEdit *editor = openEditor<QLineEdit>(0, QStringLiteral("NOME"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("BOI DELTA"));
    // Sends the editor's text to the field while leaving the editor open. The row is then in edit
    // with an editor on top, which is the state in which the first Esc must close only the editor.
    emit grid->itemDelegateForColumn(grid->Model().ColumnOfField(QStringLiteral("NOME")))->commitData(editor);
    ASSERT_EQ(cds.State(), TDataSetState::dsEdit);
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->indexWidget(cell(0, QStringLiteral("NOME"))), nullptr) << "the editor is closed";
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit) << "the row's edit stays";
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME")).Value(), QStringLiteral("BOI DELTA"));

    // This Esc goes to the grid, as no editor is open any more. It gives up the row's edit: the
    // field returns to BOI ALFA and nothing is left in the change log.
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME")).Value(), QStringLiteral("BOI ALFA"));
    EXPECT_EQ(cds.ChangeCount(), 0) << "nothing pending";
}

TEST_F(GridTest, AnOpenEditorIsWrittenWhenTheRowIsPostedOrEnterPressed)
{
    const struct {
        const char *name;
        const char *field;
        std::function<void()> edit;
        std::function<void()> finish;
        QVariant value;
    } cases[] = {
        {"text, then a post", "NOME",
         [&] {
             // Post needs a row in edit, and typing alone leaves the text in the editor. Starting
             // the edit first lets the Post below show that it collects the editor's text on its
             // way.
             cds.Edit();
             QTest::keyClicks(openEditor<QLineEdit>(0, QStringLiteral("NOME")), QStringLiteral("BOI DELTA"));
         },
         [&] { cds.Post(); }, QStringLiteral("BOI DELTA")},
        {"button edit, then a post", "MOTIVO",
         [&] {
             cds.Edit();
             QTest::keyClicks(openEditor<TDBGridButtonEdit>(0, QStringLiteral("MOTIVO"))->Edit(), QStringLiteral("hem"));
         },
         [&] { cds.Post(); }, QStringLiteral("HEM")},
        {"button edit, then Enter", "MOTIVO",
         [&] { QTest::keyClicks(openEditor<TDBGridButtonEdit>(0, QStringLiteral("MOTIVO"))->Edit(), QStringLiteral("hem")); },
         [&] {
             // The key is sent to the widget that has the focus, because a button edit is a
             // container around the line edit that does the typing.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // Qt's stock delegate queues the commit that follows Enter, so events have to run
             // before the field and the editor are looked at.
             QCoreApplication::processEvents();
         },
         QStringLiteral("HEM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        c.finish();
        EXPECT_EQ(grid->indexWidget(cell(0, QLatin1String(c.field))), nullptr) << "the editor is closed";
        EXPECT_EQ(cds.FieldByName(QLatin1String(c.field)).Value(), c.value);
        // The cases that post are already browsing here, while Enter may leave the row in edit.
        // Posting whatever is still open lets one count of changes serve every case.
        if (cds.State() != TDataSetState::dsBrowse)
            cds.Post();
        EXPECT_EQ(cds.ChangeCount(), 1);
        cds.CancelUpdates();
    }
}

// The handler gets the value by reference before it reaches the field. It can replace it, as in
// BOI DELTA becoming BOI DELTA II, or throw to refuse it, in which case both the field and the
// cell keep BOI ALFA.
TEST_F(GridTest, ColumnValidationMayChangeOrRefuseTheValue)
{
    const struct {
        const char *name;
        std::function<void(TDBGridColumn &, QVariant &)> validate;
        QString typed;
        QString kept;
        QString error;
    } cases[] = {
        {"accepted", {}, QStringLiteral("BOI DELTA"), QStringLiteral("BOI DELTA"), QString()},
        {"changed by the handler",
         [](TDBGridColumn &, QVariant &v) { v = v.toString() + QStringLiteral(" II"); },
         QStringLiteral("BOI DELTA"), QStringLiteral("BOI DELTA II"), QString()},
        {"refused silently", [](TDBGridColumn &, QVariant &) { throw EAbort(); }, QStringLiteral("BOI DELTA"),
         QStringLiteral("BOI ALFA"), QString()},
        {"refused with an error",
         [](TDBGridColumn &, QVariant &) { throw EModuleError(QStringLiteral("Nome inválido.")); },
         QStringLiteral("BOI DELTA"), QStringLiteral("BOI ALFA"), QStringLiteral("Nome inválido.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        // Only a refusal with a text is announced beforehand. EAbort refuses without any message,
        // so that case expects an empty list just like the accepted ones.
        if (!c.error.isEmpty())
            scripted.Expect(TMessageKind::Exception);
        grid->ColumnByField(QStringLiteral("NOME"))->OnValidate = c.validate;
        openEditor<QLineEdit>(0, QStringLiteral("NOME"))->setText(c.typed);
        grid->PostEditor();
        EXPECT_EQ(cds.FieldByName(QStringLiteral("NOME")).AsString(), c.kept);
        EXPECT_EQ(grid->DisplayText(0, QStringLiteral("NOME")), c.kept);
        const auto shown = scripted.Messages(TMessageKind::Exception);
        EXPECT_EQ(shown.isEmpty() ? QString() : shown.first().text, c.error);
        // Gives up the row's edit, so that the next case again starts from BOI ALFA.
        cds.Cancel();
    }
}

TEST_F(GridTest, ReadOnlyCellsOpenNoEditor)
{
    grid->ColumnByField(QStringLiteral("SEXO"))->ReadOnly = true;
    const struct {
        const char *name;
        const char *field;
        bool gridReadOnly;
        bool autoEdit;
        bool editable;
    } cases[] = {
        {"editable column", "NOME", false, true, true},
        {"read-only column", "SEXO", false, true, false},
        {"read-only grid", "NOME", true, true, false},
        {"no auto edit in browse", "NOME", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetReadOnly(c.gridReadOnly);
        // With AutoEdit off, a set that is merely browsing may not be put into edit by the grid,
        // so even an editable column opens no editor.
        source.AutoEdit = c.autoEdit;
        const QModelIndex index = cell(0, QLatin1String(c.field));
        grid->setCurrentIndex(index);
        grid->edit(index);
        EXPECT_EQ(grid->indexWidget(index) != nullptr, c.editable);
        grid->PostEditor();
        // The model's flag must agree with what edit() did, since views ask the flag before
        // opening an editor.
        EXPECT_EQ(bool(grid->model()->flags(index) & Qt::ItemIsEditable), c.editable);
    }
}

// Pages are cut by display rows, not data rows. With the order 1, 3, 2 the first page holds IDs 1
// and 3 and returns 2 as the row to go on from. The second page holds ID 2 and returns 3, the row
// count, as nothing is left. The word primeiro belongs to OBS, which has no column and so is never
// printed.
TEST_F(GridTest, ReportPagesFollowDisplayOrder)
{
    clickHeader(QStringLiteral("NOME")); // 1, 3, 2
    const struct {
        int from;
        int next;
        QStringList printed;
        QStringList notPrinted;
    } cases[] = {
        {0, 2, {"Nome", "Raça", "BOI ALFA", "NELORE", "BOI GAMA", "BRANGUS"}, {"VACA BETA", "primeiro"}},
        {2, 3, {"Nome", "VACA BETA", "ANGUS", "Fêmea", "PESO"}, {"BOI ALFA"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        TextPage page;
        QPainter painter(&page);
        // Room for the header and two rows.
        const QRect area(0, 0, 800, 3 * grid->ReportLineHeight(painter));
        EXPECT_EQ(grid->PaintReport(painter, area, c.from), c.next);
        painter.end();
        for (const QString &text : c.printed)
            EXPECT_TRUE(page.Texts().contains(text)) << text.toStdString();
        for (const QString &text : c.notPrinted)
            EXPECT_FALSE(page.Texts().contains(text)) << text.toStdString();
    }
}

TEST_F(GridTest, RowStyleAndClickHooks)
{
    // The row given to the style function is used directly as a model row. Only rows whose ATIVO
    // is not 1 get a colour; for the others the foreground stays unset and the cell returns no
    // value, leaving the view's own colour.
    grid->SetRowStyle([&](int row) {
        TDBGridRowStyle style;
        if (grid->Model().FieldValue(row, QStringLiteral("ATIVO")).toInt() != 1)
            style.Foreground = Qt::red;
        return style;
    });
    EXPECT_EQ(cell(1, QStringLiteral("NOME")).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(cell(0, QStringLiteral("NOME")).data(Qt::ForegroundRole).isValid());

    grid->SetReadOnly(true); // a double click is the grid's, not an editor's
    QStringList seen;
    grid->OnCellClick = [&](TDBGrid &g, TDBGridColumn &column) {
        // The handler reads the focused row, so the expected "click SEXO 3" also proves that the
        // focus has moved to the clicked cell before the hook runs.
        seen << QStringLiteral("click %1 %2").arg(column.FieldName, g.DisplayText(g.FocusedDisplayRow(), QStringLiteral("ID")));
    };
    grid->OnDblClick = [&](TDBGrid &) {
        seen << QStringLiteral("double %1").arg(cds.FieldByName(QStringLiteral("ID")).AsString());
        throw EAbort(); // swallowed by the guard
    };
    click(2, QStringLiteral("SEXO"));
    click(1, QStringLiteral("NOME"));
    emit grid->doubleClicked(cell(1, QStringLiteral("NOME")));
    EXPECT_EQ(seen, (QStringList{"click SEXO 3", "click NOME 2", "double 2"}));
    EXPECT_EQ(grid->FocusedColumn()->FieldName, QStringLiteral("NOME"));
    grid->SetFocusedColumn(QStringLiteral("ID_RACA"));
    EXPECT_EQ(grid->FocusedColumn()->FieldName, QStringLiteral("ID_RACA"));
}

// The height follows the font: after each setFont both RowHeight and the rows already on display
// must match the new metrics plus one margin.
TEST_F(GridTest, RowsAreOneTextLineAndAMarginHigh)
{
    for (const int points : {8, 10, 14}) {
        SCOPED_TRACE(points);
        QFont font = grid->font();
        font.setPointSize(points);
        grid->setFont(font);
        const int expected = QFontMetrics(font).height() + TDBGrid::kRowMargin;
        EXPECT_EQ(grid->RowHeight(), expected);
        for (int row = 0; row < grid->DisplayRowCount(); ++row)
            EXPECT_EQ(grid->rowHeight(row), expected) << "row " << row;
    }
}

TEST_F(GridTest, NumbersSitRightAndDatesUseTheWorkstationsSeparator)
{
    // FormatSettings() hands out shared settings that are changed in place, so a copy is kept and
    // put back at the end. Only non-fatal checks are used in between, so a failed one does not
    // skip the restore.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DateSeparator = QLatin1Char('.');
    TQuery q;
    // The first row is ID 1, which makes QTD 1 * 1.5 = 1.5 and DIA the 5th of March plus one day,
    // the 6th. DIA has no time part and shows as a date alone, while MOMENTO shows its time as
    // well.
    q.SetSQL(QStringLiteral("SELECT ID, NOME, ID * 1.5 QTD, TO_DATE('05/03/2024','DD/MM/YYYY') + ID DIA, "
                            "TO_DATE('05/03/2024 14:30:00','DD/MM/YYYY HH24:MI:SS') MOMENTO, OBS "
                            "FROM VORPA.TESTE_GRADE ORDER BY ID"));
    TDataSetProvider p{&q, QStringLiteral("p")};
    ClientDataSet c{QStringLiteral("c")};
    c.SetProvider(&p);
    c.Open();
    TDataSource s{&c};
    TDBGrid g;
    for (const char *field : {"ID", "NOME", "QTD", "DIA", "MOMENTO", "OBS"})
        g.AddColumn(QLatin1String(field));
    // OBS holds text, which would sit left by default. This shows that an alignment set on the
    // column wins over the one derived from the field.
    g.Column(5).Alignment = Qt::AlignRight;
    g.UpdateColumns();
    g.SetDataSource(&s);

    const struct {
        const char *field;
        Qt::Alignment alignment;
        const char *firstRowText;
    } cases[] = {
        {"ID", Qt::AlignRight, "1"},
        {"NOME", Qt::AlignLeft, "BOI ALFA"},
        {"QTD", Qt::AlignRight, "1,5"},
        {"DIA", Qt::AlignLeft, "06.03.2024"},
        {"MOMENTO", Qt::AlignLeft, "05.03.2024 14:30:00"},
        {"OBS", Qt::AlignRight, "primeiro"}, // the column's own choice
    };
    const QLocale savedLocale;
    // The decimal comma in 1,5 comes from this locale, whereas the dots in the dates come from the
    // separator set above.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const auto &c2 : cases) {
        SCOPED_TRACE(c2.field);
        const int column = g.Model().ColumnOfField(QLatin1String(c2.field));
        const QModelIndex index = g.SortModel().index(0, column);
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        // Only the horizontal part is compared, because the role also carries the vertical
        // centring checked on the next line.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, c2.alignment);
        EXPECT_TRUE(alignment & Qt::AlignVCenter);
        EXPECT_EQ(g.DisplayText(0, QLatin1String(c2.field)), QString::fromUtf8(c2.firstRowText));
    }
    // The check-box column of the fixture stays centred.
    EXPECT_EQ(Qt::Alignment(cell(0, QStringLiteral("ATIVO")).data(Qt::TextAlignmentRole).toInt()), Qt::AlignCenter);
    QLocale::setDefault(savedLocale);
    FormatSettings() = saved;
}

TEST_F(GridTest, LookupTextsFollowTheListWhenItReopensOrChanges)
{
    // Reads the model by data row, which is the ID less one, so no sort or current record can
    // influence the result.
    const auto racaOf = [this](int id) { return grid->Model().FieldText(id - 1, QStringLiteral("ID_RACA")); };
    const QString first = racaOf(1);
    ASSERT_FALSE(first.isEmpty());
    // Changes the list's table in the database behind the open list, so the grid must go on
    // showing the old text until racas is read again.
    owner(QStringLiteral("UPDATE VORPA_PEC.RACA SET DESCRICAO = 'RACA RENOMEADA' WHERE ID_RACA = 1"));
    EXPECT_EQ(racaOf(1), first) << "the list as read until it is read again";
    racas.Close();
    racas.Open();
    EXPECT_EQ(racaOf(1), "RACA RENOMEADA");
    // A change made in the list's rows shows at once.
    ASSERT_TRUE(racas.Locate(QStringLiteral("ID_RACA"), 2));
    racas.Edit();
    racas.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(QStringLiteral("EDITADA"));
    racas.Post();
    EXPECT_EQ(racaOf(2), "EDITADA");
    // Keys match as numbers whatever their type; unknown keys and a closed list show nothing.
    cds.Locate(QStringLiteral("ID"), 3);
    cds.Edit();
    // A floating 2.0 has to find the entry whose key is the integer 2; a comparison by type or by
    // text could miss it.
    cds.FieldByName(QStringLiteral("ID_RACA")).SetValue(2.0);
    EXPECT_EQ(racaOf(3), "EDITADA");
    cds.FieldByName(QStringLiteral("ID_RACA")).SetValue(999);
    EXPECT_EQ(racaOf(3), "");
    cds.Cancel();
    racas.Close();
    EXPECT_EQ(racaOf(1), "");
    racas.Open();
}

// Rows are read in blocks of 50 as they are needed, so the row count is what has been read so far,
// not the size of the result. Sorting needs all of them: if only the first 50 were ordered, the
// top N entry would be N050 instead of N120.
TEST_F(GridTest, AGridOverALargeQueryReadsRowsAsItScrollsAndEveryRowToSort)
{
    // Adds 117 rows to the fixture's three, making 120. The number in the name is padded to three
    // digits, so N004 to N120 sort as text in the same order as their IDs.
    for (int id = 4; id <= 120; ++id)
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_GRADE (ID, NOME) VALUES (%1, 'N%2')").arg(id).arg(id, 3, 10, QLatin1Char('0')));
    TQuery large(QStringLiteral("Q_Large"));
    large.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_GRADE ORDER BY ID"));
    TDataSource largeSource(&large);
    TDBGrid view;
    view.AddColumn(QStringLiteral("ID"));
    view.AddColumn(QStringLiteral("NOME"));
    view.SetDataSource(&largeSource);
    large.Open();
    EXPECT_EQ(view.DisplayRowCount(), 50);
    ASSERT_TRUE(view.Model().canFetchMore(QModelIndex()));
    view.Model().fetchMore(QModelIndex());
    EXPECT_EQ(view.DisplayRowCount(), 100);
    EXPECT_EQ(view.DisplayText(99, QStringLiteral("ID")), "100");
    // The data set reading on its own shows too.
    large.Last();
    EXPECT_EQ(view.DisplayRowCount(), 120);
    EXPECT_EQ(view.FocusedDisplayRow(), 119);
    EXPECT_FALSE(view.Model().canFetchMore(QModelIndex()));
    // A sort orders every row, also after the rows are read again.
    large.Close();
    large.Open();
    EXPECT_EQ(view.DisplayRowCount(), 50);
    view.SortByField(QStringLiteral("NOME"), Qt::DescendingOrder);
    EXPECT_EQ(view.DisplayRowCount(), 120);
    EXPECT_EQ(view.DisplayText(0, QStringLiteral("NOME")), "VACA BETA");
    EXPECT_EQ(view.DisplayText(1, QStringLiteral("NOME")), "N120");
    // The sort is still in force, so reopening must read all 120 rows at once. After ClearSort
    // below, a reopen falls back to the first 50.
    large.Close();
    large.Open();
    EXPECT_EQ(view.DisplayRowCount(), 120);
    EXPECT_EQ(view.DisplayText(1, QStringLiteral("NOME")), "N120");
    view.ClearSort();
    large.Close();
    large.Open();
    EXPECT_EQ(view.DisplayRowCount(), 50);
    view.SetDataSource(nullptr);
}

TEST_F(GridTest, AKeyTheListLacksShowsEmptyOrAsItselfWhenTheColumnSaysSo)
{
    racas.Close();
    // Leaves key 2 out of the list, and the second row of the grid holds that key. Key 3 on the
    // third row stays listed as the control.
    racas.SetSQL(QStringLiteral("SELECT ID_RACA, DESCRICAO FROM VORPA_PEC.RACA WHERE ID_RACA <> 2 ORDER BY ID_RACA"));
    racas.Open();
    TDBGridColumn &raca = grid->Column(column(QStringLiteral("ID_RACA")));
    grid->Model().LookupListChanged(&racas);
    EXPECT_EQ(grid->DisplayText(1, QStringLiteral("ID_RACA")), QString());
    EXPECT_EQ(grid->DisplayText(2, QStringLiteral("ID_RACA")), "BRANGUS");
    raca.ShowUnlistedKey = true;
    // The texts are worked out again after ShowUnlistedKey is switched on, so the cell that was
    // empty now shows its key, 2.
    grid->Model().LookupListChanged(&racas);
    EXPECT_EQ(grid->DisplayText(1, QStringLiteral("ID_RACA")), "2");
    EXPECT_EQ(grid->DisplayText(2, QStringLiteral("ID_RACA")), "BRANGUS") << "listed keys show their text";
    racas.Close();
    EXPECT_EQ(grid->DisplayText(1, QStringLiteral("ID_RACA")), "2") << "also while the list is closed";
}

TEST_F(GridTest, FittedColumnsTooWideForTheGridShrinkOnlyWhereAllowed)
{
    const QStringList fields{QStringLiteral("NOME"), QStringLiteral("ATIVO"), QStringLiteral("SEXO"),
                             QStringLiteral("ID_RACA"), QStringLiteral("MOTIVO")};
    for (const QString &f : fields)
        grid->Column(column(f)).Width = 300; // 1,500 pixels on an 800-pixel grid
    grid->Column(column(QStringLiteral("NOME"))).KeepWidth = true;
    grid->UpdateColumns();
    grid->SetFitColumns(true);
    auto widths = [&] {
        QList<int> w;
        for (const QString &f : fields)
            w << grid->columnWidth(column(f));
        return w;
    };
    // Fitting alone does not go below the set widths; only ShrinkToFit, switched on next, allows
    // that.
    EXPECT_EQ(widths(), QList<int>(5, 300)) << "without shrinking the grid scrolls";

    grid->ShrinkToFit = true;
    grid->UpdateColumns();
    const int room = grid->viewport()->width();
    const QList<int> shrunk = widths();
    EXPECT_EQ(shrunk[0], 300) << "kept";
    int total = 0;
    for (int w : shrunk)
        total += w;
    EXPECT_EQ(total, room);
    // The kept column takes its 300 pixels and the other four share the rest in whole pixels. With
    // a room of 798 that is 498 / 4 = 124 for each of the three checked here, and the last column
    // takes the remainder, 126, so that the total fills the room exactly.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(shrunk[i], (room - 300) / 4);

    // Room to spare: every column grows, the kept one too.
    grid->resize(2000, 300);
    // Lets the pending resize and layout events arrive before the widths are read. The grid is now
    // wider than the 1,500 pixels asked for, so there is space to hand out.
    QCoreApplication::processEvents();
    EXPECT_GT(widths()[0], 300);
}

} // namespace
} // namespace gridtest
