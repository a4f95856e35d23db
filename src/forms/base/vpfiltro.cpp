/*
 * Runs a filter strip whose search button reopens a main table and whose clear button closes it
 * and empties the inputs, and provides a date edit for such inputs. The date edit's mask doubles
 * as state: it is on while the edit has the focus or holds a date, and without it Date and IsEmpty
 * report nothing typed. TypedDate splits the masked text both for the validator and for these
 * readers. Leaving the edit writes the date out in full, drops the mask from an empty edit, or
 * takes the focus back.
 */
#include "forms/base/vpfiltro.h"

#include "data/errors.h"
#include "data/formatsettings.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"
#include "forms/base/icons.h"
#include "forms/base/numedit.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QValidator>
#include <QToolButton>
#include <typeinfo>

namespace {

constexpr int kPanelHeight = 50;
constexpr int kButtonsWidth = 29;

QToolButton *flatButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(23, 22);
    b->setIconSize(QSize(16, 16));
    // A click leaves the focus in the input being typed in, so pressing search or clear does not
    // run that input's leaving checks.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The panel's constructor makes the buttons after these options, so this can be called only once
// the panel is built.
void TBrivanto::SetHintButton(const QString &hint)
{
    hintButton_ = hint;
    owner_.button_->setToolTip(hint);
    owner_.btnClear_->setToolTip(QStringLiteral("Limpar Filtro"));
}

void TBrivanto::SetMainTable(FilterTable *table)
{
    adapter_.reset();
    mainTable_ = table;
}

namespace {

constexpr char16_t kBlank = u'_';

// The digits typed in each part of the masked text ("dd/mm/yyyy" positions).
struct TypedDate {
    QString day, month, year;

    // Parts are cut by position, whatever the separator: "5_/3_/24__" gives "5", "3" and "24", the
    // blanks being dropped by digitsOf.
    explicit TypedDate(const QString &text)
        : day(digitsOf(text.mid(0, 2))), month(digitsOf(text.mid(3, 2))), year(digitsOf(text.mid(6, 4)))
    {
    }
    static QString digitsOf(const QString &part)
    {
        QString d;
        for (const QChar c : part)
            if (c.isDigit())
                d += c;
        return d;
    }
    bool empty() const { return day.isEmpty() && month.isEmpty() && year.isEmpty(); }
    // 0 means the year is not usable yet: "202_" gives 0, while "2024" is taken as it stands.
    int fullYear() const
    {
        if (year.size() == 4)
            return year.toInt();
        if (year.size() != 2)
            return 0;
        // Two digits: the same century window as dates typed into fields.
        return windowedYear(year.toInt(), QDate::currentDate().year());
    }
    // Null when not a whole, possible date.
    QDate date() const
    {
        if (day.isEmpty() || month.isEmpty() || fullYear() == 0)
            return {};
        return QDate(fullYear(), month.toInt(), day.toInt());
    }
};

// February gets 29 because the year may not be typed yet; a month out of range sets no tighter
// limit than 31.
int maxDaysOf(int month)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? days[month - 1] : 31;
}

// Refuses, as it is typed, what can no longer become a date.
class TypedDateValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Only parts with all their digits are judged, since a lone "3" can still become 30. So 31/04
    // is refused at the month's second digit, while 29/02 stays possible until the year is typed.
    State validate(QString &input, int &) const override
    {
        const TypedDate t(input);
        if (t.empty())
            return Acceptable;
        const int d = t.day.toInt();
        const int m = t.month.toInt();
        if (t.day.size() == 2 && (d < 1 || d > 31))
            return Invalid;
        if (t.month.size() == 2 && (m < 1 || m > 12))
            return Invalid;
        if (t.day.size() == 2 && t.month.size() == 2 && d > maxDaysOf(m))
            return Invalid;
        // The leap day is settled here: 29/02/2023 is refused at its last digit, while 29/02/23 is
        // only Intermediate, as two more year digits may follow.
        if (t.day.size() == 2 && t.month.size() == 2 && t.year.size() == 4 && !t.date().isValid())
            return Invalid;
        return t.date().isValid() ? Acceptable : Intermediate;
    }
};

QString dateText(const QDate &date)
{
    return FormatDate(QStringLiteral("dd/mm/yyyy"), date);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    const QChar sep = FormatSettings().DateSeparator;
    const QString literal = QStringLiteral("\\") + sep;
    mask_ = QStringLiteral("99") + literal + QStringLiteral("99") + literal + QStringLiteral("9999;") + QChar(kBlank);
    setValidator(new TypedDateValidator(this));
    connect(this, &QLineEdit::inputRejected, this, [] { dialogs().Beep(); });
    QAction *drop = addAction(moduleIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendar"));
    connect(drop, &QAction::triggered, this, [this] { ShowCalendar(); });
}

TDateEdit::~TDateEdit() = default;

// keyPressEvent calls this for each key it passes on, so an unchanged state must return early:
// setting the mask anew would lay the text out again and move the caret.
void TDateEdit::setMasked(bool masked)
{
    if (masked == !inputMask().isEmpty())
        return;
    setInputMask(masked ? mask_ : QString());
}

QDate TDateEdit::Date() const
{
    // displayText keeps the blanks, so each part stays at its fixed position; text() would strip
    // them and turn "5_/3_/2024" into "5/3/2024", shifting the month and year.
    return inputMask().isEmpty() ? QDate() : TypedDate(displayText()).date();
}

bool TDateEdit::IsEmpty() const
{
    return inputMask().isEmpty() || TypedDate(displayText()).empty();
}

bool TDateEdit::Acceptable() const
{
    return IsEmpty() || Date().isValid();
}

// The mask goes on before the text, so that the date is laid over it. A null date in an unfocused
// edit drops the mask, leaving no bare separators on show; a focused edit keeps it for typing.
void TDateEdit::SetDate(const QDate &date)
{
    if (date.isValid()) {
        setMasked(true);
        setText(dateText(date));
    } else {
        setMasked(hasFocus());
        clear();
        if (hasFocus())
            setCursorPosition(0);
    }
    if (hasFocus() && date.isValid())
        selectAll();
}

void TDateEdit::stepAtCaret(int delta)
{
    const QDate current = Date();
    if (!current.isValid()) {
        if (!IsEmpty()) {
            dialogs().Beep();
            return;
        }
        // An empty edit starts from today.
        SetDate(QDate::currentDate());
        setCursorPosition(0);
        return;
    }
    // Positions 0 to 2 step the day, 3 to 5 the month, later ones the year. QDate keeps the result
    // possible: 31/01/2024 with the caret at 4 steps up to 29/02/2024.
    const int caret = cursorPosition();
    QDate next;
    if (caret <= 2)
        next = current.addDays(delta);
    else if (caret <= 5)
        next = current.addMonths(delta);
    else
        next = current.addYears(delta);
    setText(dateText(next));
    // setText moves the caret to the end, which would make the next step change the year.
    setCursorPosition(caret);
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Down && mods == Qt::AltModifier) || (event->key() == Qt::Key_F4 && !mods)) {
        ShowCalendar();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !mods) {
        stepAtCaret(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    setMasked(true);
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    setMasked(true);
    QLineEdit::focusInEvent(event);
    // Coming back from a popup, such as the calendar, keeps the caret and selection as they were.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Typing starts over the whole date, from the day.
    if (IsEmpty())
        setCursorPosition(0);
    else
        selectAll();
    // The press that gave the focus arrives after this event and moves the caret, so
    // mousePressEvent is told to put it back to the day in an empty edit.
    selectOnClick_ = event->reason() == Qt::MouseFocusReason;
}

void TDateEdit::mousePressEvent(QMouseEvent *event)
{
    const bool entering = selectOnClick_;
    selectOnClick_ = false;
    QLineEdit::mousePressEvent(event);
    if (entering && IsEmpty())
        setCursorPosition(0);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    selectOnClick_ = false;
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    if (!Acceptable()) {
        {
            // The base handler still has to run, but with signals blocked no listener hears
            // editingFinished for a refused date.
            const QSignalBlocker blocker(this);
            QLineEdit::focusOutEvent(event);
        }
        TakeFocusBack(this);
        dialogs().Beep();
        selectAll();
        return;
    }
    // What was typed is shown in full ("5/3/24" as "05/03/2024"); nothing
    // typed leaves the edit blank.
    const QDate date = Date();
    // Done before the base handler, which emits editingFinished only for acceptable text:
    // "05/03/24__" does not fill the mask, and neither does an empty one.
    if (date.isValid())
        setText(dateText(date));
    else
        setMasked(false);
    QLineEdit::focusOutEvent(event);
    emit exited();
}

QCalendarWidget *TDateEdit::Calendar()
{
    if (!calendar_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("calendarPopup"));
        popup_->setFrameStyle(QFrame::Box | QFrame::Plain);
        auto *box = new QVBoxLayout(popup_);
        box->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        box->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::activated, this, &TDateEdit::calendarPicked);
        connect(calendar_, &QCalendarWidget::clicked, this, &TDateEdit::calendarPicked);
    }
    return calendar_;
}

bool TDateEdit::CalendarOpen() const
{
    return popup_ && popup_->isVisible();
}

void TDateEdit::ShowCalendar()
{
    QCalendarWidget *calendar = Calendar();
    // On the date shown; an empty edit opens on today.
    const QDate date = Date().isValid() ? Date() : QDate::currentDate();
    calendar->setSelectedDate(date);
    calendar->setCurrentPage(date.year(), date.month());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    // The popup reason makes focusOutEvent skip its checks, so a date typed in part survives
    // opening the calendar.
    calendar->setFocus(Qt::PopupFocusReason);
}

void TDateEdit::calendarPicked(const QDate &date)
{
    // Hidden first so that the focus can return to the edit, because SetDate looks at hasFocus.
    if (popup_)
        popup_->hide();
    SetDate(date);
    if (hasFocus())
        selectAll();
}

// Built with new because TBrivanto's constructor is private: its friend TvpFiltro may call it,
// make_unique may not.
TvpFiltro::TvpFiltro(QWidget *parent) : QFrame(parent), brivanto_(new TBrivanto(*this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFixedHeight(kPanelHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (parent) {
        if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
            box->insertWidget(0, this);
        } else {
            // No layout to do it: keep to the top edge at the parent's width.
            setGeometry(0, 0, parent->width(), kPanelHeight);
            parent->installEventFilter(this);
        }
    }

    panel_ = new QFrame(this);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel_->setLineWidth(2);
    auto *column = new QVBoxLayout(panel_);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(0);
    column->addStretch();
    button_ = flatButton(panel_);
    btnClear_ = flatButton(panel_);
    column->addWidget(btnClear_, 0, Qt::AlignHCenter);
    column->addWidget(button_, 0, Qt::AlignHCenter);

    button_->setIcon(searchGlyphIcon());
    btnClear_->setIcon(clearGlyphIcon());

    connectGuarded(button_, &QToolButton::clicked, this, &TvpFiltro::Param);
    connectGuarded(btnClear_, &QToolButton::clicked, this, &TvpFiltro::Clear);
    panel_->setGeometry(width() - kButtonsWidth, 0, kButtonsWidth, height());
}

TvpFiltro::~TvpFiltro() = default;

bool TvpFiltro::eventFilter(QObject *watched, QEvent *event)
{
    // A layout given to the parent later takes over the width, so the panel then stops following
    // by itself.
    if (watched == parent() && event->type() == QEvent::Resize && !parentWidget()->layout())
        setGeometry(0, 0, parentWidget()->width(), height());
    return QFrame::eventFilter(watched, event);
}

void TvpFiltro::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Qt holds resize events back until a widget is shown, so the constructor has made panel_ by
    // the time this runs.
    panel_->setGeometry(width() - kButtonsWidth, 0, kButtonsWidth, height());
}

void TvpFiltro::Param()
{
    FilterTable *table = brivanto_->MainTable();
    if (!table)
        throw EModuleError(QStringLiteral("Propriedade MainTable não Informada"));
    if (OnParam)
        OnParam(this);
    // Closed first so that Open fetches again with the values OnParam has just bound.
    table->Close();
    table->Open();
    if (table->IsEmpty() && brivanto_->ShowMessage())
        throw EModuleError(brivanto_->MsgNotFound());
}

void TvpFiltro::Clear()
{
    if (FilterTable *table = brivanto_->MainTable())
        table->Close();

    // Only the inputs of the form in front are cleared: a panel on a form
    // behind a dialog keeps its values.
    QWidget *form = QApplication::activeWindow();
    if (form && form != window())
        return;
    // Only direct children are visited, so an input placed inside another container on the panel
    // keeps its value.
    for (QObject *child : children()) {
        // Exact classes: specialised edits and bound lists keep their values.
        const std::type_info &type = typeid(*child);
        if (type == typeid(QLineEdit) || type == typeid(TNumEdit))
            static_cast<QLineEdit *>(child)->clear();
        else if (type == typeid(TDateEdit))
            static_cast<TDateEdit *>(child)->ClearDate();
        else if (type == typeid(QComboBox))
            static_cast<QComboBox *>(child)->setCurrentIndex(0);
    }
}
