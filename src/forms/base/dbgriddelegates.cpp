/*
 * Paints data grid cells and edits them in place, with one delegate class per column kind, chosen
 * by CreateDBGridDelegate. For the kinds with an editor, the view calls createEditor, then
 * setEditorData, and on commit setModelData, which calls the model's setData only when the content
 * differs. Those editors are loaded from EditTextRole and compared with it again on commit, so the
 * two steps must use the same role. The check box has no editor and writes straight from
 * editorEvent. Picking from a list, or Enter in a button edit, commits at once through commitData.
 */
#include "forms/base/dbgriddelegates.h"

#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Keys of the list and of the grid's field may be of different numeric types.
    return QVariant::compare(a, b) == QPartialOrdering::Equivalent || a.toString() == b.toString();
}

// Typed text shown in upper case as it is typed.
void forceUpperCase(QLineEdit *edit)
{
    // textEdited is emitted for typing but not for setText, so the setText below does not call
    // this handler again, and a text loaded from the model keeps its letter case until the
    // operator types.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end. Typing "a" before "BC" leaves the cursor at 1,
            // and it has to be back at 1 for the next letter to go in the right place.
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}

} // namespace

// All kinds.

void TDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class fills the cell's background, so the frame has to be drawn after it.
    QStyledItemDelegate::paint(painter, option, index);
    paintCurrentCellFrame(painter, option, index);
}

// Static and separate from paint because the check box delegate draws its cell without the base
// class and then calls this itself.
void TDBGridDelegate::paintCurrentCellFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!view || view->currentIndex() != index)
        return;
    // The view paints its other cells with the same painter, so pen and brush must be restored.
    painter->save();
    // Drawn in the text colour of the selected row, so it shows on any shading.
    QPen pen(option.palette.color(view->hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A 2-pixel pen is centred on its line: moved in by 1, it covers pixels 0 to 2 and stays
    // inside the cell. The dotted 1-pixel line at 2.5 covers 2 to 3, directly inside the solid
    // one.
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    QPen dotted(option.palette.color(QPalette::Text), 1, Qt::DotLine);
    painter->setPen(dotted);
    painter->drawRect(QRectF(option.rect).adjusted(2.5, 2.5, -2.5, -2.5));
    painter->restore();
}

// Text.

QWidget *TDBGridTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    // This covers only what is typed; the model's SetCellValue turns the text to upper case once
    // more before storing it.
    if (column_->UpperCase)
        forceUpperCase(edit);
    return edit;
}

void TDBGridTextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(TDBGridModel::EditTextRole).toString());
}

void TDBGridTextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    // An untouched cell does not put the row into edit.
    if (text == index.data(TDBGridModel::EditTextRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}

// Check box.

void TDBGridCheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // initStyleOption fills in the field's text and a check indicator from the model. Both are
    // taken out again so that the style draws only background and selection, without a second box
    // beside the centred one.
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionButton box;
    box.state = (option.state & QStyle::State_Enabled) ? QStyle::State_Enabled : QStyle::State_None;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    // Only the size of this rectangle is used; its position belongs to a push button layout and is
    // replaced by the centring in the cell.
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, indicator.size(), option.rect);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    paintCurrentCellFrame(painter, option, index);
}

// Toggles without opening an editor: the new state goes to the model at once. A true result tells
// the view that the event is used up.
bool TDBGridCheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                          const QModelIndex &index)
{
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonPress:
    // In a double click this event stands in for the second press. It is reported as handled
    // without toggling, which leaves the change to the releases.
    case QEvent::MouseButtonDblClick:
        // Only the release toggles; the view still selects the cell on the press.
        return event->type() == QEvent::MouseButtonDblClick;
    case QEvent::KeyPress:
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        break;
    default:
        break;
    }
    // The editable flag comes from the model's CellEditable, so read-only columns and closed data
    // sets leave the event to the view.
    if (!toggle || !(model->flags(index) & Qt::ItemIsEditable))
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The model translates the check state into the column's ValueChecked or ValueUnchecked. A
    // field value that equals neither reads as unchecked, so its first toggle writes ValueChecked.
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

// Combo box.

TDBGridComboBox::TDBGridComboBox(QWidget *parent) : QComboBox(parent)
{
    // This creates the line edit, so it must come before setCompleter and lineEdit(). NoInsert
    // keeps Enter from adding the typed text to the list as a new entry.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion would turn a typed number into the nearest entry's.
    setCompleter(nullptr);
    lineEdit()->setFrame(false);
}

void TDBGridComboBox::showPopup()
{
    // The hook may refill the list, so it runs before the search for the typed text.
    if (OnBeforePopup)
        OnBeforePopup(*this);
    // The list opens on the entry the text names, if any.
    if (const int typed = IndexOfText(currentText()); typed >= 0 && typed != currentIndex()) {
        // Selecting an entry overwrites the line edit. The text is put back as typed, for example
        // "azul" over the entry "Azul", and the blocked signals keep this from looking like a
        // choice.
        const QString text = currentText();
        const QSignalBlocker blocker(this);
        setCurrentIndex(typed);
        setEditText(text);
    }
    QComboBox::showPopup();
}

void TDBGridComboBox::keyPressEvent(QKeyEvent *event)
{
    const bool open = view() && view()->isVisible();
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // On a closed list the base class would step to the neighbouring entry and change the
        // value. Keys with Alt still reach it, so Alt+Down opens the list.
        if (!open && !alt) {
            event->ignore(); // the grid moves to another row
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void TDBGridComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel scrolls the grid; it never changes a closed list's value.
    event->ignore();
}

// Blanks at either end are ignored on both sides, and a blank text finds nothing even if an entry
// is blank. With the same text at entries 2 and 5 and 5 current, the result is 5, so a chosen
// value does not slip to its namesake.
int TDBGridComboBox::IndexOfText(const QString &text) const
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return -1;
    if (currentIndex() >= 0 && itemText(currentIndex()).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
        return currentIndex();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDBGridComboBox::SetListCaption(const QString &caption)
{
    if (caption.isEmpty())
        return;
    // A table view is used because it has a header to carry the caption. The combo box takes
    // ownership of it in setView.
    auto *list = new QTableView(this);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setShowGrid(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setView(list);
    model()->setHeaderData(0, Qt::Horizontal, caption);
}

// The first entry with the value wins. A null value finds an entry whose own value is null, and -1
// can go straight to setCurrentIndex, where it means no selection.
int TDBGridComboBox::IndexOfValue(const QVariant &value) const
{
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), value))
            return i;
    return -1;
}

void TDBGridComboBox::SetItems(const QList<TDBGridComboItem> &items, const QVariant &current)
{
    // Clearing, adding and selecting would each send change signals, though the operator has
    // chosen nothing.
    const QSignalBlocker blocker(this);
    // Reloading the list keeps what the operator typed.
    const QString typed = currentText();
    // The text counts as typed when no entry is current or it differs from the current one, such
    // as "Azu" over "Azul". Otherwise it follows the newly selected entry. On the first fill this
    // keeps the empty text, which setEditorData replaces later.
    const bool keepTyped = currentIndex() < 0 || typed != itemText(currentIndex());
    const QVariant caption = model()->headerData(0, Qt::Horizontal);
    clear();
    for (const TDBGridComboItem &item : items)
        addItem(item.Text, item.Value);
    if (caption.isValid())
        model()->setHeaderData(0, Qt::Horizontal, caption);
    // Adding to an empty combo box selects the first entry, so this call is needed for -1 too: it
    // takes that selection away when no entry holds the value.
    setCurrentIndex(IndexOfValue(current));
    if (keepTyped)
        setEditText(typed);
}

QWidget *TDBGridComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new TDBGridComboBox(parent);
    box->SetListCaption(column_->ListCaption);
    // No value is passed here; setEditorData selects the cell's entry afterwards.
    box->SetItems(column_->Items, QVariant());
    commitOnChoice(box);
    return box;
}

void TDBGridComboDelegate::commitOnChoice(TDBGridComboBox *box) const
{
    // activated is emitted for the operator's choice and not for setCurrentIndex, so loading the
    // editor commits nothing.
    connect(box, &QComboBox::activated, this, [this, box] {
        auto *self = const_cast<TDBGridComboDelegate *>(this);
        // A long entry shows from its start.
        box->lineEdit()->setCursorPosition(0);
        emit self->commitData(box);
    });
}

void TDBGridComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<TDBGridComboBox *>(editor);
    const QSignalBlocker blocker(box);
    // The index is set before the text because selecting an entry overwrites the line edit.
    box->setCurrentIndex(box->IndexOfValue(index.data(Qt::EditRole)));
    // A value the list does not hold shows as the cell shows it.
    box->setEditText(index.data(TDBGridModel::EditTextRole).toString());
    // Typing replaces the value instead of adding to it; a long text shows from its start.
    const int length = int(box->currentText().size());
    // A negative length selects backwards: for "Azul", setSelection(4, -4) marks all four letters
    // and leaves the cursor at 0.
    box->lineEdit()->setSelection(length, -length);
}

// Finds the value the text stands for, from the strictest match to the loosest, and writes it only
// if it differs from the field's. Returning early leaves the field untouched.
void TDBGridComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<TDBGridComboBox *>(editor);
    const QString typed = box->currentText();
    const QString shown = index.data(TDBGridModel::EditTextRole).toString();
    QVariant chosen;
    // Typing does not move the current index, so the index counts only while its text still stands
    // in the editor. Checking it first keeps the chosen entry when several share a text.
    if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == typed) {
        chosen = box->currentData();
    } else if (typed.isEmpty()) {
        chosen = QVariant(); // an emptied cell clears the field
    } else if (typed.trimmed().isEmpty()) {
        return; // blanks name nothing: a stray key never clears a value
    } else if (const int entry = box->IndexOfText(typed); entry >= 0) {
        chosen = box->itemData(entry);
    } else {
        // The cell's own value, shown though the list no longer offers it.
        if (typed.trimmed().compare(shown.trimmed(), Qt::CaseInsensitive) == 0)
            return;
        refuseTyped(box, typed, shown);
        return;
    }
    // Typing "azul" over "Azul" ends at the same key, and the row is then not put into edit.
    if (sameKey(chosen, index.data(Qt::EditRole)))
        return;
    model->setData(index, chosen, Qt::EditRole);
}

void TDBGridComboDelegate::refuseTyped(TDBGridComboBox *box, const QString &typed, const QString &shown) const
{
    // The editor shows the cell's value again first: the message takes the
    // focus, and the commit that follows must find nothing to write.
    {
        const QSignalBlocker blocker(box);
        box->setEditText(shown);
    }
    dialogs().MessageDlg(TypedValueNotListed(typed), TMsgDlgType::Warning, TMsgDlgButtons::OK);
}

// Lookup.

QWidget *TDBGridLookupDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *box = new TDBGridComboBox(parent);
    // Rows can be inserted or removed while the editor is open; a persistent index follows its
    // cell or turns invalid, where a plain one would go stale.
    const QPersistentModelIndex cell(index);
    TDBGridColumn *column = column_;
    TDBGridModel *model = model_;
    box->OnBeforePopup = [column, model, cell](TDBGridComboBox &b) {
        // The hook may reopen the list: read it again afterwards, keeping the choice.
        const QVariant current = b.currentIndex() >= 0 ? b.currentData()
                                 : cell.isValid()      ? cell.data(Qt::EditRole)
                                                       : QVariant();
        // The list is read again below even if the hook has changed nothing, so the entries always
        // match the data set at the moment of opening.
        if (column->OnBeforeDropDown)
            guarded([&] { column->OnBeforeDropDown(*column); });
        b.SetItems(model->LookupItems(*column), current);
        // The hook may have altered the rows of the list, so the cells that take their texts from
        // it are repainted.
        model->LookupListChanged(column->ListDataSet);
    };
    // The list as the hook makes it for this row from the start: a typed
    // text is taken only when it names one of its entries.
    if (column_->OnBeforeDropDown) {
        guarded([&] { column_->OnBeforeDropDown(*column_); });
        model_->LookupListChanged(column_->ListDataSet);
    }
    box->SetListCaption(column_->ListCaption);
    box->SetItems(model_->LookupItems(*column_), index.data(Qt::EditRole));
    commitOnChoice(box);
    return box;
}

void TDBGridLookupDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    TDBGridComboDelegate::setEditorData(editor, index);
}

// Button edit.

TDBGridButtonEdit::TDBGridButtonEdit(int buttonCount, bool upperCase, QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_->setFrame(false);
    layout->addWidget(edit_, 1);
    // A count of 0 or less still gives one button. The loop index is the number passed on to
    // buttonClicked.
    for (int i = 0; i < std::max(1, buttonCount); ++i) {
        auto *button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        // Without focus on the buttons, a click leaves it in the text and does not look like
        // leaving the editor.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        buttons_.append(button);
        connect(button, &QToolButton::clicked, this, [this, i] { emit buttonClicked(i); });
    }
    if (upperCase)
        forceUpperCase(edit_);
    edit_->installEventFilter(this);
    // The view gives the focus to the outer widget, which passes it on to the text. The filled
    // background below keeps the painted cell from showing through.
    setFocusProxy(edit_);
    setAutoFillBackground(true);
}

// Sees the keys before the line edit does; returning true keeps F3 and Enter from going any
// further.
bool TDBGridButtonEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_F3) {
            emit buttonClicked(0);
            return true;
        }
        // The view hears keys of the editor itself, not of the text inside.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit editingDone();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *TDBGridButtonEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *editor = new TDBGridButtonEdit(column_->ButtonCount, column_->UpperCase, parent);
    const QPersistentModelIndex cell(index);
    connect(editor, &TDBGridButtonEdit::buttonClicked, this,
            [this, editor, cell](int button) { ButtonClicked(editor, cell, button); });
    auto *self = const_cast<TDBGridButtonEditDelegate *>(this);
    // The commit must come first, because closing lets the view dispose of the editor and its
    // text.
    connect(editor, &TDBGridButtonEdit::editingDone, this, [self, editor] {
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
    return editor;
}

// The index is checked twice: the row may be gone before the click arrives, and the handler may
// make the model reload, which invalidates persistent indexes.
void TDBGridButtonEditDelegate::ButtonClicked(TDBGridButtonEdit *editor, const QPersistentModelIndex &index, int button) const
{
    if (!index.isValid())
        return;
    const int row = index.data(TDBGridModel::DataRowRole).toInt();
    const int column = index.column();
    guarded([&] {
        // EditCell throws when the cell cannot be edited, and the column's handler is then not
        // called.
        model_->EditCell(row, column);
        if (column_->OnButtonClick)
            column_->OnButtonClick(*column_, button);
    });
    // The handler writes the field; the editor must not put its old text back.
    if (index.isValid())
        setEditorData(editor, index);
}

void TDBGridButtonEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<TDBGridButtonEdit *>(editor)->Edit()->setText(index.data(TDBGridModel::EditTextRole).toString());
}

void TDBGridButtonEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<TDBGridButtonEdit *>(editor)->Edit()->text();
    // After a button handler has written the field, the editor was reloaded from it, so the commit
    // that follows ends here.
    if (text == index.data(TDBGridModel::EditTextRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}

QString TypedValueNotListed(const QString &typed)
{
    return QStringLiteral("O valor \"%1\" não consta na lista.").arg(typed.trimmed());
}

// Text, and a kind without a case of its own, ends at the text delegate. The new delegate belongs
// to parent and keeps both pointers, so model and column must outlive it.
TDBGridDelegate *CreateDBGridDelegate(TDBGridModel *model, TDBGridColumn *column, QObject *parent)
{
    switch (column->Kind) {
    case TDBGridColumnKind::CheckBox:
        return new TDBGridCheckBoxDelegate(model, column, parent);
    case TDBGridColumnKind::Combo:
        return new TDBGridComboDelegate(model, column, parent);
    case TDBGridColumnKind::Lookup:
        return new TDBGridLookupDelegate(model, column, parent);
    case TDBGridColumnKind::ButtonEdit:
        return new TDBGridButtonEditDelegate(model, column, parent);
    case TDBGridColumnKind::Text:
        break;
    }
    return new TDBGridTextDelegate(model, column, parent);
}
