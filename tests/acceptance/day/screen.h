#pragma once
// An operator's hands on the module's screens: widgets found by the names
// and captions the operator sees, cells clicked, typed into and left with
// the mouse and the keyboard.
#include <QAbstractButton>
#include <QString>
#include <QTableView>
#include <QWidget>

namespace acceptance {

// Lets queued work (repaints, deferred posts) run.
void settle(int rounds = 3);

template <typename W = QWidget>
W *find(QWidget *form, const QString &name)
{
    return form ? form->findChild<W *>(name) : nullptr;
}

// Clicks a button by its object name; false when it is missing or disabled.
bool press(QWidget *form, const QString &name);

// The grid column whose header reads caption (hidden columns included); -1 when none.
int columnOf(const QTableView *grid, const QString &caption);
QString cellText(const QTableView *grid, int row, int column);
// The display row whose column shows text; -1 when none.
int rowWhere(const QTableView *grid, int column, const QString &text);

// Clicks the cell: the current row follows (posting the row left).
void clickCell(QTableView *grid, int row, int column);
// The cell made current as an operator does: a click, or within the
// current row the arrow keys.
void goToCell(QTableView *grid, int row, int column);
// The cell's editor opened with F2; for a list the entry whose text is
// choice is picked from the keyboard, for a text cell choice is typed;
// then Enter. False when no editor opened or the list lacks the choice.
bool editCell(QTableView *grid, int row, int column, const QString &choice);
// Esc on the grid: cancels the row's pending edit.
void escape(QTableView *grid);
// Ticks or clears a check-box cell with the mouse.
void toggle(QTableView *grid, int row, int column);
bool checked(const QTableView *grid, int row, int column);

} // namespace acceptance
