#include "forms/base/numedit.h"

#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Control characters the key filter sees for Backspace and Ctrl+C/V/X.
constexpr char16_t kBackspace = 8;
constexpr char16_t kCtrlC = 3;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

Qt::Alignment qtAlignment(TNumAlignment a)
{
    switch (a) {
    case TNumAlignment::Left:
        return Qt::AlignLeft;
    case TNumAlignment::Center:
        return Qt::AlignHCenter;
    case TNumAlignment::Right:
        break;
    }
    return Qt::AlignRight;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(qtAlignment(alignment_) | Qt::AlignVCenter);
    // Dropped text would bypass the key filter.
    setAcceptDrops(false);
    writeText(0);
}

QChar TNumEdit::DecimalSeparator()
{
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

QChar TNumEdit::ThousandSeparator()
{
    const QString s = QLocale().groupSeparator();
    return s.isEmpty() ? QLatin1Char(',') : s.at(0);
}

void TNumEdit::SetAlignment(TNumAlignment alignment)
{
    alignment_ = alignment;
    // The edited text follows the painted one.
    QLineEdit::setAlignment(qtAlignment(alignment) | Qt::AlignVCenter);
    update();
}

void TNumEdit::SetDecimals(uint8_t decimals)
{
    const double v = Value();
    decimals_ = decimals;
    writeText(v);
}

void TNumEdit::SetShowSeparator(bool show)
{
    showSeparator_ = show;
    update();
}

double TNumEdit::Value() const
{
    const QString t = text();
    // The control's name is the placeholder text of a fresh control.
    if (t == objectName())
        return 0;
    // Only the digits and the first decimal separator count: signs,
    // thousands separators and anything typed by mistake are skipped.
    const QChar sep = DecimalSeparator();
    QString number = QStringLiteral("0");
    bool sepSeen = false;
    for (const QChar c : t) {
        if (isAsciiDigit(c)) {
            number += c;
        } else if (c == sep && !sepSeen) {
            number += QLatin1Char('.');
            sepSeen = true;
        }
    }
    const double v = QLocale::c().toDouble(number);
    // "-0" is zero, not negative zero.
    if (v != 0 && t.startsWith(QLatin1Char('-')))
        return -v;
    return v;
}

void TNumEdit::SetValue(double value)
{
    writeText(value);
}

void TNumEdit::writeText(double value)
{
    setText(fixedText(value, false));
    if (hasFocus())
        selectAll();
}

QString TNumEdit::fixedText(double value, bool separators) const
{
    QString s = QString::number(value, 'f', decimals_);
    bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    // A value that rounds to zero shows no sign.
    if (negative && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return !isAsciiDigit(c) || c == QLatin1Char('0'); }))
        negative = false;
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    const QString fracPart = dot < 0 ? QString() : s.mid(dot + 1);
    if (separators) {
        const QChar thousands = ThousandSeparator();
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, thousands);
    }
    QString out = negative ? QStringLiteral("-") + intPart : intPart;
    if (!fracPart.isEmpty())
        out += DecimalSeparator() + fracPart;
    return out;
}

QString TNumEdit::DisplayText() const
{
    return fixedText(Value(), showSeparator_);
}

bool TNumEdit::allSelected() const
{
    return selectedText().size() == text().size();
}

void TNumEdit::beep()
{
    if (heldBeeps_ >= 0)
        ++heldBeeps_;
    else
        dialogs().Beep();
}

bool TNumEdit::filterKey(QChar &key, bool backspace)
{
    const QChar sep = DecimalSeparator();
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = sep;

    const bool accepted = isAsciiDigit(key) || key == QLatin1Char('-') || key == sep || backspace ||
                          key == QChar(kCtrlC) || key == QChar(kCtrlV) || key == QChar(kCtrlX);
    if (!accepted) {
        beep();
        return false;
    }

    QString t = text();
    // Qt's cursor may sit at either end of a selection; the filter works from its start.
    int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    // Nothing goes in front of the minus sign.
    if (key != QLatin1Char('-') && t.startsWith(QLatin1Char('-')) && caret == 0 && !hasSelectedText()) {
        beep();
        return false;
    }
    if (key == sep && decimals_ == 0) {
        beep();
        return false;
    }

    // The minus key flips the sign wherever the caret is; typed only over the whole text.
    if (key == QLatin1Char('-') && !allSelected()) {
        const double v = Value();
        if (v > 0) {
            setText(QLatin1Char('-') + t);
            setCursorPosition(caret + 1);
        } else if (v < 0) {
            setText(t.mid(1));
            setCursorPosition(std::max(0, caret - 1));
        }
        return false;
    }

    if (key == sep) {
        const qsizetype existing = t.indexOf(sep);
        if (existing >= 0 && !allSelected()) {
            setCursorPosition(int(existing) + 1);
            return false;
        }
        // What lies behind the new separator cannot be more than the decimals.
        if (!allSelected() && caret + decimals_ < t.size()) {
            setText(t.left(caret + decimals_));
            setCursorPosition(caret);
        }
    }

    // A full decimal part is overwritten, never lengthened.
    t = text();
    caret = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype pos = t.indexOf(sep);
    // Only a typed character takes a place: Backspace and copy/cut/paste
    // must not cost a digit.
    const bool types = !backspace && key != QChar(kCtrlC) && key != QChar(kCtrlV) && key != QChar(kCtrlX);
    if (types && pos >= 0 && caret > pos && t.size() - pos - 1 >= decimals_ && !hasSelectedText()) {
        if (caret < t.size()) {
            setText(t.left(t.size() - 1));
            setCursorPosition(caret);
        } else if (!backspace) {
            beep();
            return false;
        }
    }
    return true;
}

void TNumEdit::typeText(const QString &text)
{
    // Each character passes the filter as if typed; one beep for the lot.
    heldBeeps_ = 0;
    for (const QChar c : text) {
        QChar key = c;
        if (filterKey(key, false))
            insert(QString(key));
    }
    const int dropped = heldBeeps_;
    heldBeeps_ = -1;
    if (dropped > 0)
        dialogs().Beep();
}

void TNumEdit::pasteFiltered()
{
    if (isReadOnly())
        return;
    QChar key(kCtrlV);
    if (!filterKey(key, false))
        return;
    typeText(QApplication::clipboard()->text());
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    bool backspace = false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->matches(QKeySequence::Paste)) {
        pasteFiltered();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        key = QChar(kBackspace);
        backspace = true;
    } else if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && event->key() >= Qt::Key_A &&
               event->key() <= Qt::Key_Z) {
        // Ctrl+letter types a control character: only copy, paste and cut pass.
        key = QChar(char16_t(event->key() - Qt::Key_A + 1));
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape ||
               event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Commit and navigation keys belong to the form, not to the number.
        QLineEdit::keyPressEvent(event);
        return;
    } else if (event->text().size() > 1) {
        // Several characters in one event (a compose sequence, a scanner):
        // each one is filtered as a key of its own.
        typeText(event->text());
        event->accept();
        return;
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        key = event->text().at(0);
    } else {
        // Caret movement, Delete and the like type nothing.
        QLineEdit::keyPressEvent(event);
        return;
    }

    const QChar typed = key;
    if (!filterKey(key, backspace)) {
        event->accept();
        return;
    }
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replaced(event->type(), event->key(), mods, QString(key), event->isAutoRepeat(), event->count());
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

void TNumEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A commit from the input method is typed text like any other: the
    // preedit is shown as usual, the committed characters pass the filter.
    const QString committed = event->commitString();
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&rest);
    typeText(committed);
    event->accept();
}

void TNumEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste goes through the filter too.
    for (QAction *action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] { pasteFiltered(); });
        }
    }
    menu->popup(event->globalPos());
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Back from a popup (a menu, or a refused exit taking the focus back) is
    // not entering the control; any other way in is, also the focus a window
    // gives its first control when it opens.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    writeText(Value());
    selectAll();
    selectOnClick_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    // Qt gives the focus before the press arrives; the press would put the
    // caret under the mouse and lose the selection.
    const bool selectAllText = selectOnClick_;
    selectOnClick_ = false;
    QLineEdit::mousePressEvent(event);
    if (selectAllText)
        selectAll();
}

bool TNumEdit::ValidaIntervalo() const
{
    if (minValue_ == 0 && maxValue_ == 0)
        return true;
    const double v = Value();
    return minValue_ <= v && v <= maxValue_;
}

void TakeFocusBack(QWidget *control)
{
    // The focus is on its way to another control that has not been told
    // yet. Moving it back without a reason sends no focus events, so that
    // control is neither entered nor left; a later take-back would let it
    // run its own exit rules, and two refusing edits would pass the focus
    // back and forth for ever. The refusing control is then told it has the
    // focus again, as a popup closing would.
    control->setFocus(Qt::NoFocusReason);
    QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(control, &back);
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    selectOnClick_ = false;
    // Losing it to another window or a popup is not leaving it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason ||
        ValidaIntervalo()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    {
        // editingFinished is the exit notification; a refused exit does not raise it.
        const QSignalBlocker blocker(this);
        QLineEdit::focusOutEvent(event);
    }
    TakeFocusBack(this);
    if (OnOutOfRange)
        guarded([this] { OnOutOfRange(this); });
    else
        dialogs().Beep();
    selectAll();
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    if (alignment_ == TNumAlignment::Right)
        r.adjust(0, 0, -1, 0);
    p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::Text) : QColor(Qt::gray));
    p.setFont(font());
    p.drawText(r, int(qtAlignment(alignment_) | Qt::AlignVCenter), DisplayText());
}
