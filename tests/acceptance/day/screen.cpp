#include "screen.h"

// DAY_DEBUG=1 prints each click and each editor the day opens, to see where
// a scripted step lost its way.

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace acceptance {

void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool press(QWidget *form, const QString &name)
{
    auto *b = find<QAbstractButton>(form, name);
    if (!b || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    return true;
}

int columnOf(const QTableView *grid, const QString &caption)
{
    const QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
            return c;
    return -1;
}

QString cellText(const QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::DisplayRole).toString();
}

int rowWhere(const QTableView *grid, int column, const QString &text)
{
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (cellText(grid, r, column) == text)
            return r;
    return -1;
}

void clickCell(QTableView *grid, int row, int column)
{
    const QModelIndex cell = grid->model()->index(row, column);
    grid->scrollTo(cell);
    settle(1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    settle();
    if (qEnvironmentVariableIsSet("DAY_DEBUG")) {
        // The click may have reset the model: the index taken before it is stale.
        const QRect rect = grid->visualRect(grid->model()->index(row, column));
        qWarning("click %s r%d c%d rect %d,%d %dx%d -> current r%d c%d visible %d viewport %dx%d", qPrintable(grid->objectName()), row, column,
                 rect.x(), rect.y(), rect.width(), rect.height(),
                 grid->currentIndex().row(), grid->currentIndex().column(), grid->isVisible(), grid->viewport()->width(), grid->viewport()->height());
    }
}

// Within the row being worked on the cell is reached with the arrow keys: a
// click on a cell of the selected row would start the view's delayed edit,
// and F2 is not taken while that is pending.
void goToCell(QTableView *grid, int row, int column)
{
    if (grid->currentIndex().row() != row) {
        clickCell(grid, row, column);
        return;
    }
    grid->setFocus();
    for (int guard = 0; grid->currentIndex().column() != column && guard < 64; ++guard)
        QTest::keyClick(grid, grid->currentIndex().column() < column ? Qt::Key_Right : Qt::Key_Left);
    settle();
}

bool editCell(QTableView *grid, int row, int column, const QString &choice)
{
    goToCell(grid, row, column);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    settle();
    QWidget *editor = QApplication::focusWidget();
    // In a window that is not active the editor has the focus only within it.
    if (!editor || editor == grid)
        for (QWidget *w : grid->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                editor = w->focusProxy() ? w->focusProxy() : w;
    if (qEnvironmentVariableIsSet("DAY_DEBUG"))
        qWarning("editor %s", editor ? editor->metaObject()->className() : "none");
    if (!editor || editor == grid)
        return false;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // Dropped down with F4 and walked in the list, so that only the entry
        // picked with Enter counts as a choice.
        QTest::keyClick(box, Qt::Key_F4);
        settle();
        QAbstractItemView *list = box->view();
        const int target = box->findText(choice);
        if (qEnvironmentVariableIsSet("DAY_DEBUG"))
            qWarning("combo %d items, target %d (%s), popup %d, first %s", box->count(), target, qPrintable(choice), list->isVisible(),
                     qPrintable(box->itemText(0)));
        if (target < 0 || !list->isVisible()) {
            if (list->isVisible())
                QTest::keyClick(list, Qt::Key_Escape);
            QTest::keyClick(box, Qt::Key_Escape);
            settle();
            return false;
        }
        for (int guard = 0; list->currentIndex().row() != target && guard < 10000; ++guard)
            QTest::keyClick(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        const QPointer<QComboBox> still(box);
        QTest::keyClick(list, Qt::Key_Return);
        settle();
        // A column that posts at once closes its editor with the choice;
        // any other is closed with Enter, as the operator moves on.
        if (!still)
            return true;
        const bool chosen = still->currentIndex() == target;
        QTest::keyClick(still, Qt::Key_Return);
        settle();
        return chosen;
    } else {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, choice);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    return true;
}

void escape(QTableView *grid)
{
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Escape);
    settle();
}

void toggle(QTableView *grid, int row, int column)
{
    clickCell(grid, row, column);
}

bool checked(const QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

} // namespace acceptance
