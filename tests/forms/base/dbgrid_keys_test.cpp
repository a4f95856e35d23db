// The data grid under the operator's keys: real key events go where the focus
// is (an open cell editor or its list included), as the window system
// delivers them. Leaving a row posts it, and a post here reloads every row of
// the grid, as the lot detail's does; nothing the keys do afterwards may use
// what the reload replaced, a pick is never changed by the arrows that
// follow it, a typed list value is kept exactly or refused aloud, and a
// refused post leaves the operator in the cell being left.
#include "dbgrid_fixture.h"

#include "data/errors.h"
#include "forms/base/dialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

using namespace gridtest;

namespace {

class GridKeysTest : public GridTest {
public:
    using GridTest::click;

    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every post is applied and the rows read again, the current one found by its key.
        cds.AfterPost = [this](TDataSet &) {
            const QVariant id = cds.FieldByName(QStringLiteral("ID")).Value();
            cds.ApplyUpdates(0);
            cds.Close();
            cds.Open();
            cds.Locate(QStringLiteral("ID"), id);
            ++reloads;
        };
        activate(grid.get());
        grid->setFocus();
    }

    // Where a key goes: the open list, else the focused widget.
    static QWidget *focused()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = focused();
        ASSERT_NE(target, nullptr) << "no widget has the focus";
        QTest::keyClick(target, key, modifiers);
    }
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QWidget *target = focused();
            ASSERT_NE(target, nullptr);
            // Latin-1 letters have the key code of their capital.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        }
    }
    // The cell made current from the keyboard. (A click on a cell of the
    // current row would open its editor a moment later, as a second click
    // does, and keys pressed before then would find it opening.)
    void focusCell(int displayRow, const QString &field)
    {
        grid->setFocus();
        press(Qt::Key_Home, Qt::ControlModifier);
        for (int r = 0; r < displayRow; ++r)
            press(Qt::Key_Down);
        for (int guard = 0; grid->currentIndex().column() != column(field) && guard < grid->ColumnCount(); ++guard)
            press(Qt::Key_Right);
        ASSERT_EQ(grid->currentIndex(), cell(displayRow, field));
    }
    // F2 on the cell, the list opened with Alt+Down, walked with the arrows to
    // the entry and taken with Enter.
    void pick(int displayRow, const QString &field, const QString &entry)
    {
        focusCell(displayRow, field);
        press(Qt::Key_F2);
        auto *box = qobject_cast<TDBGridComboBox *>(focused());
        ASSERT_NE(box, nullptr) << "no list editor opened: " << (focused() ? focused()->metaObject()->className() : "none")
                                << " editing " << (grid->indexWidget(grid->currentIndex()) != nullptr);
        press(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(box->view()->isVisible()) << "the list did not open";
        const int target = box->findText(entry);
        ASSERT_GE(target, 0) << qPrintable(entry);
        for (int guard = 0; box->view()->currentIndex().row() != target && guard < box->count(); ++guard)
            press(box->view()->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        press(Qt::Key_Return);
        ASSERT_FALSE(box->view()->isVisible());
        ASSERT_EQ(box->currentText(), entry);
    }
    // The view shows the data set's row, and a cell of it is current.
    void expectViewOnDataSet()
    {
        ASSERT_TRUE(grid->currentIndex().isValid());
        EXPECT_EQ(grid->DataRowOfDisplayRow(grid->currentIndex().row()), cds.CurrentRow());
    }
    QString currentField() const
    {
        const TDBGridColumn *c = grid->FocusedColumn();
        return c ? c->FieldName : QStringLiteral("<none>");
    }

    int reloads = 0;
};

} // namespace

// The row is left from a list editor in every way the operator has: the post
// reloads the rows in the middle of the move, and the move still lands.
TEST_F(GridKeysTest, LeavingARowAfterAPickPostsItAndLandsWhereTheKeyPoints)
{
    const struct {
        const char *name;
        int startRow;
        std::function<void(GridKeysTest &)> leave;
        int landRow;
        const char *landField;
    } cases[] = {
        {"Tab out of the last editable column", 0,
         [](GridKeysTest &t) {
             for (int i = 0; i < 3; ++i)
                 t.press(Qt::Key_Tab);
         },
         1, "NOME"},
        {"Shift+Tab out of the first column", 1,
         [](GridKeysTest &t) {
             for (int i = 0; i < 3; ++i)
                 t.press(Qt::Key_Backtab);
         },
         0, "MOTIVO"},
        {"Down", 0, [](GridKeysTest &t) { t.press(Qt::Key_Down); }, 1, "SEXO"},
        {"Up", 1, [](GridKeysTest &t) { t.press(Qt::Key_Up); }, 0, "SEXO"},
        {"Page Down", 0, [](GridKeysTest &t) { t.press(Qt::Key_PageDown); }, 2, "SEXO"},
        {"Ctrl+End after Esc", 0,
         [](GridKeysTest &t) {
             t.press(Qt::Key_Escape); // closes the editor, keeps the pick
             t.press(Qt::Key_End, Qt::ControlModifier);
         },
         2, "MOTIVO"},
        {"a click on another row", 0, [](GridKeysTest &t) { t.click(2, QStringLiteral("NOME")); }, 2, "NOME"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = c.startRow + 1;
        const QString before = stored(QStringLiteral("SEXO"), id).toString();
        const QString picked = before == QLatin1String("M") ? QStringLiteral("Fêmea") : QStringLiteral("Macho");
        pick(c.startRow, QStringLiteral("SEXO"), picked);
        reloads = 0;
        c.leave(*this);
        EXPECT_EQ(reloads, 1) << "the row was posted once";
        EXPECT_EQ(stored(QStringLiteral("SEXO"), id), picked.left(1) == QLatin1String("F") ? "F" : "M");
        EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(cds.CurrentRow(), c.landRow);
        expectViewOnDataSet();
        EXPECT_EQ(currentField(), QLatin1String(c.landField));
        // The grid keeps the keyboard: the next keys are the operator's too.
        EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
        owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET SEXO = '%1' WHERE ID = %2").arg(before).arg(id));
        press(Qt::Key_Escape);
        cds.Close();
        cds.Open();
    }
}

// Tab from a cell editor opens the next cell's editor, across the row's end too.
TEST_F(GridKeysTest, TabWalksTheEditorsFromCellToCellAndIntoTheNextRow)
{
    pick(0, QStringLiteral("SEXO"), QStringLiteral("Fêmea"));
    press(Qt::Key_Tab);
    EXPECT_EQ(currentField(), "ID_RACA");
    EXPECT_NE(qobject_cast<TDBGridComboBox *>(focused()), nullptr);
    press(Qt::Key_Tab);
    EXPECT_EQ(currentField(), "MOTIVO");
    EXPECT_NE(qobject_cast<QLineEdit *>(focused()), nullptr);
    press(Qt::Key_Tab);
    EXPECT_EQ(cds.CurrentRow(), 1);
    EXPECT_EQ(currentField(), "NOME");
    ASSERT_NE(qobject_cast<QLineEdit *>(focused()), nullptr) << "the next row's first cell is open for typing";
    type(QStringLiteral("VACA EPSILON"));
    press(Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("SEXO"), 1), "F");
    EXPECT_EQ(stored(QStringLiteral("NOME"), 2), "VACA EPSILON");
    EXPECT_EQ(cds.CurrentRow(), 2);
}

// A pick is final: the arrows after it go to the grid, never to the closed list.
TEST_F(GridKeysTest, ArrowsAfterAPickMoveTheGridAndNeverChangeThePick)
{
    const struct {
        const char *name;
        const char *field;
        int row;
        const char *entry;
        QVariant saved;
        Qt::Key key;
        int landRow;
    } cases[] = {
        {"sex, then Down", "SEXO", 1, "Macho", QStringLiteral("M"), Qt::Key_Down, 2},
        {"sex, then Up", "SEXO", 1, "Macho", QStringLiteral("M"), Qt::Key_Up, 0},
        {"breed, then Down", "ID_RACA", 0, "BRANGUS", 3, Qt::Key_Down, 1},
        {"breed, then Up", "ID_RACA", 2, "ANGUS", 2, Qt::Key_Up, 1},
        {"breed, then Page Down", "ID_RACA", 0, "CRUZAMENTO INDUSTRIAL", 4, Qt::Key_PageDown, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QLatin1String(c.field);
        const int id = c.row + 1;
        const QVariant before = stored(field, id);
        pick(c.row, field, QString::fromUtf8(c.entry));
        press(c.key);
        EXPECT_EQ(stored(field, id).toString(), c.saved.toString());
        EXPECT_EQ(cds.CurrentRow(), c.landRow);
        expectViewOnDataSet();
        EXPECT_EQ(currentField(), field);
        owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET %1 = '%2' WHERE ID = %3").arg(field, before.toString()).arg(id));
        cds.Close();
        cds.Open();
    }
}

TEST_F(GridKeysTest, TheWheelOverAClosedListLeavesItsValue)
{
    focusCell(0, QStringLiteral("ID_RACA"));
    press(Qt::Key_F2);
    auto *box = qobject_cast<TDBGridComboBox *>(focused());
    ASSERT_NE(box, nullptr);
    const QString shown = box->currentText();
    QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
    EXPECT_EQ(box->currentText(), shown);
    press(Qt::Key_Down);
    EXPECT_EQ(stored(QStringLiteral("ID_RACA"), 1), 1);
    EXPECT_EQ(reloads, 0) << "nothing changed, nothing posted";
}

// Typing into a list cell: a text naming an entry (letter case aside) is that
// entry; anything else is refused with a message and the cell keeps its
// value; never completed to the nearest entry.
TEST_F(GridKeysTest, ATypedListValueIsTakenExactlyOrRefusedAloud)
{
    const struct {
        const char *name;
        const char *field;
        const char *typed;
        QVariant saved; // what the row holds afterwards
        bool refused;
    } cases[] = {
        {"whole entry in lower case", "ID_RACA", "hereford", 5, false},
        {"entry with blanks around", "ID_RACA", " angus ", 2, false},
        {"start of an entry", "ID_RACA", "NEL", 1, true},
        {"start of another entry", "ID_RACA", "HERE", 1, true},
        {"no entry at all", "ID_RACA", "ZEBU", 1, true},
        {"sex by its text", "SEXO", "fêmea", QStringLiteral("F"), false},
        {"sex by a letter no entry has", "SEXO", "X", QStringLiteral("M"), true},
        {"only a blank, as a stray Space", "ID_RACA", " ", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString field = QLatin1String(c.field);
        const QVariant before = stored(field, 1);
        focusCell(0, field);
        if (c.refused)
            scripted.Expect(TMessageKind::MessageDlg);
        // The first key opens the editor and is its first character.
        type(QString::fromUtf8(c.typed));
        ASSERT_NE(qobject_cast<TDBGridComboBox *>(focused()), nullptr);
        press(Qt::Key_Down);
        EXPECT_EQ(stored(field, 1).toString(), c.saved.toString());
        const QList<TRecordedMessage> messages = scripted.Messages();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].text, TypedValueNotListed(QString::fromUtf8(c.typed)));
            EXPECT_EQ(messages[0].type, TMsgDlgType::Warning);
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_EQ(cds.CurrentRow(), 1) << "the row is left either way";
        scripted.Reset();
        owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET %1 = '%2' WHERE ID = 1").arg(field, before.toString()));
        cds.Close();
        cds.Open();
    }
}

TEST_F(GridKeysTest, AnUnlistedKeyTypedBackAsItIsChangesNothing)
{
    TDBGridColumn &raca = *grid->ColumnByField(QStringLiteral("ID_RACA"));
    raca.ShowUnlistedKey = true;
    owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET ID_RACA = 99 WHERE ID = 1"));
    cds.Close();
    cds.Open();
    focusCell(0, QStringLiteral("ID_RACA"));
    press(Qt::Key_F2);
    auto *box = qobject_cast<TDBGridComboBox *>(focused());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "99");
    press(Qt::Key_Tab);
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_TRUE(scripted.Messages().isEmpty());
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(stored(QStringLiteral("ID_RACA"), 1), 99);
}

// A post refused by the screen's rules leaves the operator in the row and in
// the cell being left, whichever key tried to leave it.
TEST_F(GridKeysTest, ARefusedPostKeepsTheCellBeingLeft)
{
    bool cancelToo = false;
    cds.BeforePost = [&](TDataSet &d) {
        dialogs().MessageDlg(QStringLiteral("O Destino Banda A está inativo. Verifique"), TMsgDlgType::Warning,
                             TMsgDlgButtons::OK);
        if (cancelToo)
            d.Cancel();
        throw EAbort();
    };
    const struct {
        const char *name;
        bool cancel;
        std::function<void(GridKeysTest &)> leave;
        const char *stay; // the cell the operator was in when the key was pressed
    } cases[] = {
        {"Tab across the row's end", false,
         [](GridKeysTest &t) {
             t.press(Qt::Key_Tab);
             t.press(Qt::Key_Tab);
             t.press(Qt::Key_Tab);
         },
         "MOTIVO"},
        {"Down", false, [](GridKeysTest &t) { t.press(Qt::Key_Down); }, "SEXO"},
        {"a click on another row's first column", false, [](GridKeysTest &t) { t.click(1, QStringLiteral("NOME")); },
         "SEXO"},
        {"Down, the rule giving the edit up", true, [](GridKeysTest &t) { t.press(Qt::Key_Down); }, "SEXO"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cancelToo = c.cancel;
        pick(0, QStringLiteral("SEXO"), QStringLiteral("Fêmea"));
        press(Qt::Key_Escape); // the editor closes, the pick stays in the row
        scripted.Expect(TMessageKind::MessageDlg);
        c.leave(*this);
        EXPECT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(cds.CurrentRow(), 0);
        expectViewOnDataSet();
        EXPECT_EQ(currentField(), QLatin1String(c.stay));
        EXPECT_EQ(stored(QStringLiteral("SEXO"), 1), "M");
        if (!c.cancel) {
            EXPECT_EQ(grid->DisplayText(0, QStringLiteral("SEXO")), QString::fromUtf8("Fêmea")) << "the edit is kept";
            press(Qt::Key_Escape); // gives the row's edit up
            EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
        }
        EXPECT_EQ(grid->DisplayText(0, QStringLiteral("SEXO")), "Macho");
        scripted.Reset();
    }
}

// Where am I: the current cell carries a frame the other cells of its
// highlighted row do not.
TEST_F(GridKeysTest, TheCurrentCellIsFramedWithinItsRow)
{
    focusCell(1, QStringLiteral("SEXO"));
    QCoreApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    const auto edgeColours = [&](const QString &field) {
        const QRect r = grid->visualRect(cell(1, field));
        return QList<QRgb>{shot.pixel(r.left() + 1, r.center().y()), shot.pixel(r.center().x(), r.top() + 1)};
    };
    const QList<QRgb> current = edgeColours(QStringLiteral("SEXO"));
    const QList<QRgb> other = edgeColours(QStringLiteral("NOME"));
    EXPECT_NE(current, other);
    press(Qt::Key_Right);
    QCoreApplication::processEvents();
    const QImage after = grid->viewport()->grab().toImage();
    const QRect sexo = grid->visualRect(cell(1, QStringLiteral("SEXO")));
    EXPECT_NE(after.pixel(sexo.left() + 1, sexo.center().y()), current[0]) << "the frame moved on";
}

TEST_F(GridKeysTest, ACutCellTextShowsWholeAsItsTooltip)
{
    owner(QStringLiteral("UPDATE VORPA.TESTE_GRADE SET NOME = 'BOI DE NOME COMPRIDO DEMAIS' WHERE ID = 1"));
    cds.Close();
    cds.Open();
    grid->setColumnWidth(column(QStringLiteral("NOME")), 40);
    const auto tooltipAt = [&](int row) {
        const QPoint at = centre(row, QStringLiteral("NOME"));
        QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipAt(0), "BOI DE NOME COMPRIDO DEMAIS");
    grid->setColumnWidth(column(QStringLiteral("NOME")), 600);
    EXPECT_NE(tooltipAt(1), "VACA BETA") << "a text that fits needs none";
    QToolTip::hideText();
}

TEST_F(GridKeysTest, EditFirstCellOpensTheFirstEditableCellOfTheCurrentRow)
{
    grid->ColumnByField(QStringLiteral("NOME"))->ReadOnly = true;
    cds.Locate(QStringLiteral("ID"), 2);
    grid->clearFocus();
    grid->EditFirstCell();
    EXPECT_EQ(currentField(), "SEXO") << "read-only cells and check boxes are passed over";
    EXPECT_EQ(grid->FocusedDisplayRow(), 1);
    EXPECT_NE(qobject_cast<TDBGridComboBox *>(focused()), nullptr);
}

// A list with a caption shows it over its entries when it drops down.
TEST_F(GridKeysTest, ADropDownListShowsItsColumnCaption)
{
    grid->ColumnByField(QStringLiteral("ID_RACA"))->ListCaption = QString::fromUtf8("Descrição");
    focusCell(0, QStringLiteral("ID_RACA"));
    press(Qt::Key_F2);
    auto *box = qobject_cast<TDBGridComboBox *>(focused());
    ASSERT_NE(box, nullptr);
    press(Qt::Key_F4);
    auto *list = qobject_cast<QTableView *>(box->view());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->horizontalHeader()->isVisible());
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Descrição"));
    EXPECT_EQ(list->model()->rowCount(), racas.RecordCount());
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
}
