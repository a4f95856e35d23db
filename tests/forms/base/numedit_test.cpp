// The numeric edit: reading and writing the value, the key filter, the
// display with and without the focus, and the range check on leaving.
#include "forms/base/dialogs.h"
#include "forms/base/numedit.h"

#include "screenfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Brazilian separators unless a test asks otherwise; the default locale is
// put back afterwards.
class NumEditTest : public ::testing::Test {
protected:
    // Runs after the fixture's members are built, so previousLocale_ already holds the earlier
    // default by the time the Brazilian locale replaces it. The application has to exist before a
    // test body creates its first widget.
    void SetUp() override
    {
        testsupport::ensureWidgetApplication();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override
    {
        QLocale::setDefault(previousLocale_);
    }

    // Declared before dialogsScope_, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the scope is gone before the recorder it points to.
    ScriptedDialogs scripted_;

private:
    // A default-constructed QLocale is a copy of the current default, taken here at construction.
    // Moving this capture behind the setDefault call in SetUp would make TearDown restore the
    // Brazilian locale instead of the earlier one.
    QLocale previousLocale_;
    testsupport::DialogsScope dialogsScope_{&scripted_};
};

// Types one key as the keyboard would: "BS" is Backspace, "^C" is Ctrl+C.
void typeKey(QWidget *w, const QString &key)
{
    // The named key is tested first, because the last branch would otherwise type the letter B.
    // The key must not be empty, and apart from the two special forms just its first character is
    // sent.
    if (key == QLatin1String("BS")) {
        QTest::keyClick(w, Qt::Key_Backspace);
    } else if (key.startsWith(QLatin1Char('^'))) {
        // The letter's distance from 'A' is added to Key_A: "^C" gives 'C' - 'A' = 2 and so Key_C.
        // This needs a capital letter behind the caret sign.
        const auto letter = Qt::Key(Qt::Key_A + (key.at(1).unicode() - 'A'));
        QTest::keyClick(w, letter, Qt::ControlModifier);
    } else {
        QTest::keyClick(w, key.at(0).toLatin1());
    }
}

// A negative start cannot be a real text position, so it is free to serve as the marker in
// KeyCase::selStart.
constexpr int kAll = -1;

// One row holds the starting text and caret or selection, one key, and the state expected
// afterwards. The caret is used when nothing is to be selected, and a selStart other than kAll
// counts just when selLength is above zero.
struct KeyCase {
    const char *name;
    const char *text;
    int caret;
    int selStart; // kAll: the whole text selected
    int selLength;
    int decimals;
    const char *key;
    const char *expectText;
    int expectCaret;
    bool beep;
};

TEST_F(NumEditTest, KeyFilter)
{
    // The rows fix where the caret lands as well as the text. A comma at caret 1 of "12345" keeps
    // two of the digits behind it as decimals and drops "45", giving "1,23" with the caret at 2.
    // With full decimals, a 7 at caret 2 of "1,23" goes in and pushes the last digit out, giving
    // "1,72"; at the very end there is no digit left to give way, so the key is refused with a
    // beep.
    const KeyCase cases[] = {
        {"digit typed", "12", 2, 0, 0, 2, "5", "125", 3, false},
        {"letter dropped", "12", 2, 0, 0, 2, "a", "12", 2, true},
        {"space dropped", "12", 1, 0, 0, 2, " ", "12", 1, true},
        {"other control key dropped", "12", 1, 0, 0, 2, "^A", "12", 1, true},
        {"point becomes the separator", "12", 2, 0, 0, 2, ".", "12,", 3, false},
        {"comma is the separator", "12", 2, 0, 0, 2, ",", "12,", 3, false},
        {"separator present: caret jumps behind it", "1,50", 0, 0, 0, 2, ".", "1,50", 2, false},
        {"separator present: from the decimals", "12,5", 4, 0, 0, 2, ",", "12,5", 3, false},
        {"no decimals: separator refused", "12", 2, 0, 0, 0, ",", "12", 2, true},
        {"separator cuts what cannot be decimals", "12345", 1, 0, 0, 2, ",", "1,23", 2, false},
        {"separator with room for the decimals", "123", 1, 0, 0, 2, ",", "1,23", 2, false},
        {"separator over the whole text", "12,50", 0, kAll, 0, 2, ",", ",", 1, false},
        {"nothing in front of the minus sign", "-12", 0, 0, 0, 2, "5", "-12", 0, true},
        {"not even Backspace at the front", "-12", 0, 0, 0, 2, "BS", "-12", 0, true},
        {"minus makes a positive value negative", "12,50", 2, 0, 0, 2, "-", "-12,50", 3, false},
        {"minus makes a negative value positive", "-12,50", 3, 0, 0, 2, "-", "12,50", 2, false},
        {"minus at the front of a negative value", "-12", 0, 0, 0, 2, "-", "12", 0, false},
        {"minus on zero changes nothing", "0,00", 1, 0, 0, 2, "-", "0,00", 1, false},
        {"minus on minus zero changes nothing", "-0", 2, 0, 0, 2, "-", "-0", 2, false},
        {"minus over the whole text is typed", "12", 0, kAll, 0, 2, "-", "-", 1, false},
        {"full decimals: digit at the end refused", "1,23", 4, 0, 0, 2, "7", "1,23", 4, true},
        {"full decimals: digit in the middle overwrites", "1,23", 3, 0, 0, 2, "7", "1,27", 4, false},
        {"full decimals: digit just behind the separator", "1,23", 2, 0, 0, 2, "7", "1,72", 3, false},
        {"full decimals: digit in the integer part", "1,23", 1, 0, 0, 2, "7", "17,23", 2, false},
        {"full decimals: selected digit replaced", "1,23", 0, 3, 1, 2, "7", "1,27", 4, false},
        {"full decimals: Backspace at the end", "1,23", 4, 0, 0, 2, "BS", "1,2", 3, false},
        {"full decimals: Backspace in the middle removes one digit", "1,23", 3, 0, 0, 2, "BS", "1,3", 2, false},
        {"full decimals: Ctrl+C keeps every digit", "1,23", 3, 0, 0, 2, "^C", "1,23", 3, false},
        {"decimals not full: digit at the end", "1,2", 3, 0, 0, 2, "7", "1,27", 4, false},
        {"no decimals: digit at the end", "12", 2, 0, 0, 0, "7", "127", 3, false},
        {"Ctrl+X cuts", "12,50", 0, kAll, 0, 2, "^X", "", 0, false},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_.Reset();
        TNumEdit e;
        // The decimals come before the text because setting them rewrites the text from the value;
        // the other way round, a case such as "1,2" would start as "1,20".
        e.SetDecimals(uint8_t(c.decimals));
        e.setText(QString::fromUtf8(c.text));
        // The three ways to prepare the edit exclude one another: placing the caret after
        // selecting would drop the selection the case is about.
        if (c.selStart == kAll)
            e.selectAll();
        else if (c.selLength > 0)
            e.setSelection(c.selStart, c.selLength);
        else
            e.setCursorPosition(c.caret);

        typeKey(&e, QString::fromUtf8(c.key));

        EXPECT_EQ(e.text(), QString::fromUtf8(c.expectText));
        EXPECT_EQ(e.cursorPosition(), c.expectCaret);
        // The count is compared exactly, so an accepted key must stay silent and a refused one
        // must beep once, not repeatedly.
        EXPECT_EQ(scripted_.Messages(TMessageKind::Beep).size(), c.beep ? 1 : 0);
    }
}

TEST_F(NumEditTest, CopyAndPastePassTheFilter)
{
    // Copying needs a selection, and Ctrl+C has to get past a filter that drops other control keys
    // such as Ctrl+A.
    TNumEdit source;
    source.setText(QStringLiteral("12,50"));
    source.selectAll();
    typeKey(&source, QStringLiteral("^C"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12,50"));

    TNumEdit target;
    // A new edit shows "0,00". It is emptied first, so that the pasted text is the whole result
    // and is not merged with those digits.
    target.setText(QString());
    typeKey(&target, QStringLiteral("^V"));
    EXPECT_EQ(target.text(), QStringLiteral("12,50"));
    EXPECT_TRUE(scripted_.Messages(TMessageKind::Beep).isEmpty());
}

TEST_F(NumEditTest, ValueReadsDigitsAndTheFirstSeparatorOnly)
{
    // Thousands separators and foreign characters are skipped, and the first decimal separator
    // splits the number: "1,2,3" reads as 1.23 because the second comma is ignored. A minus counts
    // when it stands in front of the digits, so "5-" is 5, and two of them do not cancel out, so
    // "--5" is -5. Text without digits gives 0.
    const struct {
        const char *text;
        QLocale locale;
        double value;
    } cases[] = {
        {"1.234,56", QLocale(QLocale::Portuguese, QLocale::Brazil), 1234.56},
        {"1,234.56", QLocale(QLocale::English, QLocale::UnitedStates), 1234.56},
        {"-12,5", QLocale(QLocale::Portuguese, QLocale::Brazil), -12.5},
        {"--5", QLocale(QLocale::Portuguese, QLocale::Brazil), -5},
        {"5-", QLocale(QLocale::Portuguese, QLocale::Brazil), 5},
        {"1,2,3", QLocale(QLocale::Portuguese, QLocale::Brazil), 1.23},
        {"R$ 7x,5", QLocale(QLocale::Portuguese, QLocale::Brazil), 7.5},
        {",5", QLocale(QLocale::Portuguese, QLocale::Brazil), 0.5},
        {"abc", QLocale(QLocale::Portuguese, QLocale::Brazil), 0},
        {"", QLocale(QLocale::Portuguese, QLocale::Brazil), 0},
        {"-0", QLocale(QLocale::Portuguese, QLocale::Brazil), 0},
        {"-0,00", QLocale(QLocale::Portuguese, QLocale::Brazil), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The same characters mean different things under the two locales, so the default is
        // switched before the edit is built and filled. TearDown undoes whichever locale the last
        // row leaves behind.
        QLocale::setDefault(c.locale);
        TNumEdit e;
        e.setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(e.Value(), c.value);
        // Negative zero compares equal to zero, so the comparison above would let it through. The
        // sign bit is checked separately because a "-0" must not come back as a value that prints
        // with a minus.
        if (c.value == 0) {
            EXPECT_FALSE(std::signbit(e.Value())) << "negative zero";
        }
    }
}

TEST_F(NumEditTest, TextEqualToTheNameIsZero)
{
    // A text identical to the object name counts as no entry at all, although its digit alone
    // would read as 1. One more character, as in "NumEdit12", ends the exception and the digits
    // give 12.
    TNumEdit e;
    e.setObjectName(QStringLiteral("NumEdit1"));
    e.setText(QStringLiteral("NumEdit1"));
    EXPECT_EQ(e.Value(), 0);
    e.setText(QStringLiteral("NumEdit12"));
    EXPECT_EQ(e.Value(), 12);
}

TEST_F(NumEditTest, WritingValueOrDecimalsRewritesTheText)
{
    // The steps build on one another, since each change of decimals formats the value the edit
    // holds at that moment. 1234.5 with no decimals becomes 1235, and -1234567.25 with one becomes
    // -1234567,3: an exact half is rounded away from zero. -0.04 rounds to zero and loses its
    // sign.
    TNumEdit e;
    EXPECT_EQ(e.Decimals(), 2);
    EXPECT_EQ(e.text(), QStringLiteral("0,00"));
    e.SetValue(1234.5);
    EXPECT_EQ(e.text(), QStringLiteral("1234,50"));
    e.SetDecimals(3);
    EXPECT_EQ(e.text(), QStringLiteral("1234,500"));
    e.SetDecimals(0);
    EXPECT_EQ(e.text(), QStringLiteral("1235"));
    e.SetDecimals(1);
    e.SetValue(-0.04);
    EXPECT_EQ(e.text(), QStringLiteral("0,0"));
    e.SetValue(-1234567.25);
    EXPECT_EQ(e.text(), QStringLiteral("-1234567,3"));
}

TEST_F(NumEditTest, DisplayTextIsFixedPointWithOptionalThousands)
{
    // Grouping begins at four integer digits, so 999 stays as it is and 1000 becomes "1.000". The
    // number of decimals is fixed: missing ones are filled with zeros and surplus ones rounded, as
    // with -1234567.891 shown to two places.
    const struct {
        double value;
        int decimals;
        bool separators;
        const char *shown;
    } cases[] = {
        {1234.56, 2, true, "1.234,56"},   {1234.56, 2, false, "1234,56"}, {-1234567.891, 2, true, "-1.234.567,89"},
        {999, 0, true, "999"},            {1000, 0, true, "1.000"},       {0, 2, true, "0,00"},
        {123456, 1, true, "123.456,0"},   {-12, 3, true, "-12,000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        TNumEdit e;
        e.SetDecimals(uint8_t(c.decimals));
        e.SetShowSeparator(c.separators);
        e.SetValue(c.value);
        EXPECT_EQ(e.DisplayText(), QString::fromUtf8(c.shown));
    }
    // A new edit under the other locale swaps both separators. It also shows that grouping is on
    // by default, as SetShowSeparator is not called here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TNumEdit e;
    e.SetValue(1234.56);
    EXPECT_EQ(e.DisplayText(), QStringLiteral("1,234.56"));
}

// An inclusive range of pixel columns, both -1 when no dark pixel was found.
struct Ink {
    int first;
    int last;
};

// Columns of the control's inside holding text darker than mid grey.
Ink inkColumns(const QImage &image)
{
    int first = -1, last = -1;
    // A margin of three pixels on all sides keeps the control's frame out of the count. Columns
    // are walked from left to right, so the first hit is the left edge of the text and the latest
    // hit its right edge.
    for (int x = 3; x < image.width() - 3; ++x)
        for (int y = 3; y < image.height() - 3; ++y)
            if (qGray(image.pixel(x, y)) < 100) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return {first, last};
}

TEST_F(NumEditTest, UnfocusedPaintingFollowsAlignmentAndGreysWhenDisabled)
{
    // The edit is never focused, so grab() renders the display text and not the text being edited.
    // With a width of 200, column 100 is the middle against which the alignments are measured.
    TNumEdit e;
    e.resize(200, 24);
    e.SetValue(1234.5);
    e.SetAlignment(TNumAlignment::Right);
    const auto right = inkColumns(e.grab().toImage());
    // Separates text that is missing from text in the wrong place: without ink the column is -1.
    ASSERT_GE(right.first, 0) << "nothing painted";
    EXPECT_GT(right.first, 100);
    e.SetAlignment(TNumAlignment::Left);
    const auto left = inkColumns(e.grab().toImage());
    EXPECT_LT(left.last, 100);
    e.SetAlignment(TNumAlignment::Center);
    const auto centre = inkColumns(e.grab().toImage());
    // The midpoint of the ink is compared and not its edges, because the width of the text depends
    // on the font. Six pixels of tolerance allow for uneven space around the digits.
    EXPECT_NEAR((centre.first + centre.last) / 2.0, 100, 6);
    // The painted text is the formatted one: wider than the plain text.
    e.SetShowSeparator(false);
    // Still centred and with the same value, so the missing thousands separator is the one
    // difference between the two widths.
    const auto plain = inkColumns(e.grab().toImage());
    EXPECT_LT(plain.last - plain.first, centre.last - centre.first);

    e.setEnabled(false);
    // Disabled text has to be painted at a grey level of 100 or lighter, which inkColumns does not
    // count as ink.
    EXPECT_EQ(inkColumns(e.grab().toImage()).first, -1) << "dark text on a disabled control";
}

// A window with two numeric edits that can take the focus.
struct FocusWindow {
    // Has to be the first member: the edits below take it as their parent while the members are
    // being initialised. It also owns them, so they are deleted with it and need no cleanup of
    // their own.
    QWidget window;
    TNumEdit *first = new TNumEdit(&window);
    TNumEdit *second = new TNumEdit(&window);
    FocusWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        // Focus changes take effect in an active window, and activation may arrive later, so the
        // tests wait for it before they move the focus.
        QApplication::setActiveWindow(&window);
    }
};

TEST_F(NumEditTest, FocusedTextHasNoThousandsSeparatorAndIsSelected)
{
    FocusWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // Gives the focus to the neighbour, so that the first edit is entered anew further down and
    // not merely still focused from the window's opening.
    w.second->setFocus(Qt::OtherFocusReason);
    w.first->setText(QStringLiteral("1.234,5"));
    EXPECT_EQ(w.first->DisplayText(), QStringLiteral("1.234,50"));

    w.first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w.first->hasFocus());
    // Entering formats the value again: the typed "1.234,5" loses its grouping point and gains its
    // second decimal.
    EXPECT_EQ(w.first->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234,50"));

    // Writing a value rewrites the text, which in a plain line edit clears the selection. While
    // the edit has the focus, the new text must come out selected too, so the next digit replaces
    // it.
    w.first->SetValue(7);
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("7,00"));
}

TEST_F(NumEditTest, ClickOnTheUnfocusedControlSelectsAll)
{
    FocusWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.first->SetValue(1234.5);
    w.second->setFocus(Qt::OtherFocusReason);
    // A point near the left edge, inside the control's height, so the same click can be repeated
    // once the edit is focused.
    const QPoint inside(4, w.first->height() / 2);

    // A mouse press normally places the caret after the focus has arrived, which would undo a
    // selection made on entering. The selection has to survive that press.
    QTest::mouseClick(w.first, Qt::LeftButton, {}, inside);
    ASSERT_TRUE(w.first->hasFocus());
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234,50"));

    // Once focused, a click places the caret as usual.
    QTest::mouseClick(w.first, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(w.first->hasSelectedText());
}

TEST_F(NumEditTest, RangeCheckOnLeaving)
{
    // Both bounds belong to the range: 10 is accepted and 10.01 is not. With both bounds at 0
    // there is no range, and -50 may leave. The last column says whether the focus is expected to
    // stay.
    const struct {
        const char *name;
        double min, max, value;
        bool handler;
        bool kept;
    } cases[] = {
        {"below the range, with handler", 1, 10, 0, true, true},
        {"below the range, without handler", 1, 10, 0, false, true},
        {"above the range", 1, 10, 10.01, true, true},
        {"negative range", -5, -1, 0, true, true},
        {"inside the range", 1, 10, 5, true, false},
        {"upper bound included", 1, 10, 10, true, false},
        {"lower bound included", 1, 10, 1, false, false},
        {"no range", 0, 0, -50, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_.Reset();
        FocusWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        TNumEdit *e = w.first;
        e->SetMinValue(c.min);
        e->SetMaxValue(c.max);
        e->SetValue(c.value);
        QObject *sender = nullptr;
        if (c.handler)
            e->OnOutOfRange = [&](QObject *s) { sender = s; };
        bool exited = false;
        // The signal stands for the screen's own exit handling, so it must stay silent when
        // leaving was refused.
        QObject::connect(e, &QLineEdit::editingFinished, [&] { exited = true; });

        e->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(e->hasFocus());
        w.second->setFocus(Qt::TabFocusReason);
        // Lets focus changes that are still queued take place before the outcome is read.
        QCoreApplication::processEvents();

        EXPECT_EQ(e->hasFocus(), c.kept);
        EXPECT_EQ(exited, !c.kept);
        // A handler receives the edit itself as sender and replaces the beep; without a handler
        // the refusal is announced by one beep. An accepted exit produces neither.
        EXPECT_EQ(sender, c.kept && c.handler ? e : nullptr);
        EXPECT_EQ(scripted_.Messages(TMessageKind::Beep).size(), c.kept && !c.handler ? 1 : 0);
        if (c.kept) {
            // A refused value is selected again, so typing replaces it.
            EXPECT_EQ(e->selectedText(), e->text());
        }
    }
}

TEST_F(NumEditTest, HandlerErrorsGoToTheDefaultErrorDisplay)
{
    FocusWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // The edit starts at 0, below this minimum, so the first attempt to leave calls the handler.
    w.first->SetMinValue(1);
    w.first->SetMaxValue(10);
    // The handler runs inside Qt's event delivery, through which an exception must not pass. It is
    // therefore caught on the way and shown as a message, while the exit is still refused.
    w.first->OnOutOfRange = [](QObject *) { throw std::runtime_error("fora da faixa"); };
    scripted_.Expect(TMessageKind::Exception);
    w.first->setFocus(Qt::TabFocusReason);
    w.second->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.first->hasFocus());
    const auto shown = scripted_.Messages(TMessageKind::Exception);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, QStringLiteral("fora da faixa"));
}

TEST_F(NumEditTest, AlignmentFollowsToTheEditedText)
{
    TNumEdit e;
    EXPECT_EQ(e.Alignment(), TNumAlignment::Right);
    // The flags are tested with a mask, since alignment() may carry vertical bits besides the
    // horizontal one.
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    e.SetAlignment(TNumAlignment::Center);
    EXPECT_TRUE(e.alignment() & Qt::AlignHCenter);
    e.SetAlignment(TNumAlignment::Left);
    EXPECT_TRUE(e.alignment() & Qt::AlignLeft);
}

// Counts the focus events a control receives.
struct FocusCounter : QObject {
    int in = 0;
    int out = 0;
    // Returns false for all events, so it counts without holding anything back and the watched
    // edit behaves as it would without it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            ++in;
        else if (event->type() == QEvent::FocusOut)
            ++out;
        return false;
    }
};

TEST_F(NumEditTest, ARefusedExitKeepsTheFocusWithoutEnteringTheNextControl)
{
    // The four ways reach the focus change by different routes: two through the key handling, one
    // through a mouse press on the other control, one through a direct call. The window has two
    // edits, so Tab and Shift+Tab both lead to the second.
    const struct {
        const char *name;
        std::function<void(FocusWindow &)> leave;
    } cases[] = {
        {"Tab", [](FocusWindow &w) { QTest::keyClick(w.first, Qt::Key_Tab); }},
        {"Shift+Tab", [](FocusWindow &w) { QTest::keyClick(w.first, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"a click on the next edit",
         [](FocusWindow &w) { QTest::mouseClick(w.second, Qt::LeftButton, {}, QPoint(4, w.second->height() / 2)); }},
        {"focus moved by the program", [](FocusWindow &w) { w.second->setFocus(Qt::OtherFocusReason); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted_.Reset();
        FocusWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        // Both out of their range: each would refuse the other.
        int firstRefusals = 0;
        int secondRefusals = 0;
        for (TNumEdit *e : {w.first, w.second}) {
            e->SetMinValue(1);
            e->SetMaxValue(10);
            e->SetValue(0);
        }
        w.first->OnOutOfRange = [&](QObject *) { ++firstRefusals; };
        w.second->OnOutOfRange = [&](QObject *) { ++secondRefusals; };
        bool secondExited = false;
        QObject::connect(w.second, &QLineEdit::editingFinished, [&] { secondExited = true; });
        // The first edit is entered before the counter is attached, so focus events from the
        // preparation do not count against the second edit.
        w.first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w.first->hasFocus());
        FocusCounter counter;
        w.second->installEventFilter(&counter);

        c.leave(w);
        // Several rounds of events, because two edits that refuse each other could pass the focus
        // back and forth, and a late repeat would not show in a single round.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();

        EXPECT_TRUE(w.first->hasFocus());
        EXPECT_EQ(firstRefusals, 1) << "once per attempt";
        EXPECT_EQ(secondRefusals, 0);
        EXPECT_EQ(counter.in, 0) << "the next control is never entered";
        EXPECT_EQ(counter.out, 0);
        EXPECT_FALSE(secondExited);
        EXPECT_EQ(w.first->selectedText(), w.first->text());
        w.second->removeEventFilter(&counter);
    }
}

TEST_F(NumEditTest, EnteringByAnyWayRewritesAndSelectsTheText)
{
    const struct {
        const char *name;
        Qt::FocusReason reason;
    } cases[] = {
        {"Tab", Qt::TabFocusReason},
        {"Shift+Tab", Qt::BacktabFocusReason},
        {"shortcut", Qt::ShortcutFocusReason},
        {"program", Qt::OtherFocusReason},
        {"window activation", Qt::ActiveWindowFocusReason},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FocusWindow w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.second->setFocus(Qt::OtherFocusReason);
        // Three decimals and a grouping point, so that the rewriting is visible: the value
        // 1234.567 comes back as "1234,57".
        w.first->setText(QStringLiteral("1.234,567"));
        w.first->setFocus(c.reason);
        ASSERT_TRUE(w.first->hasFocus());
        EXPECT_EQ(w.first->text(), QStringLiteral("1234,57"));
        EXPECT_EQ(w.first->selectedText(), QStringLiteral("1234,57"));
        // A real key confirms the selection: the digit replaces the whole text, where an
        // unselected text would have kept its other digits.
        QTest::keyClick(w.first, '7');
        EXPECT_EQ(w.first->text(), QStringLiteral("7"));
    }
}

TEST_F(NumEditTest, TheFirstControlOfAnOpeningWindowIsEntered)
{
    QWidget window;
    // Created before the plain edit, which puts it first in the tab order. The test never calls
    // setFocus, so the focus it expects comes from the window's activation.
    auto *e = new TNumEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(e);
    layout->addWidget(new QLineEdit(&window));
    e->SetValue(1234.57);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), QStringLiteral("1234,57"));
    QTest::keyClick(e, '7');
    EXPECT_EQ(e->text(), QStringLiteral("7"));
}

// Ways several characters reach the edit at once.
enum class Insertion { CtrlV, ShiftInsert, MenuPaste, KeyEvent, InputMethod };

// Returns nothing because gtest's ASSERT macros need a void function. A failed one leaves just
// this helper, and the caller goes on to its own checks.
void insertText(TNumEdit &e, Insertion how, const QString &text)
{
    switch (how) {
    case Insertion::CtrlV:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
        break;
    case Insertion::ShiftInsert:
        QApplication::clipboard()->setText(text);
        QTest::keyClick(&e, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Insertion::MenuPaste: {
        QApplication::clipboard()->setText(text);
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), e.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&e, &menuEvent);
        // The popup is found among the edit's child menus, and it must be visible, so a menu that
        // exists but is not open is not mistaken for it.
        QMenu *menu = nullptr;
        for (QMenu *m : e.findChildren<QMenu *>())
            if (m->isVisible())
                menu = m;
        ASSERT_NE(menu, nullptr);
        QAction *paste = nullptr;
        // The text of a menu action may carry its shortcut behind a tab, so the part in front of
        // it is compared. The label goes through QLineEdit's own translation and so matches in
        // other languages too.
        for (QAction *a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste"))
                paste = a;
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        // Triggering the action from code does not close the popup as a click would.
        menu->close();
        break;
    }
    case Insertion::KeyEvent: {
        // One key press carrying the whole text, with no key code that could be interpreted
        // instead of the characters.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&e, &press);
        break;
    }
    case Insertion::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&e, &commit);
        break;
    }
    }
}

TEST_F(NumEditTest, SeveralCharactersAtOncePassTheFilterOneByOne)
{
    // The characters act as if typed in turn. In "2abc,,,--" the letters are refused, the first
    // comma is typed, the others find it present, and the two minus signs turn the value negative
    // and back, leaving "2,". From ",4567" behind a 7, the digits 6 and 7 find the decimals full.
    const struct {
        const char *name;
        const char *text;
        int caret;
        const char *inserted;
        const char *expectText;
        bool beep;
    } cases[] = {
        {"letters dropped, separators and signs as keys", "", 0, "2abc,,,--", "2,", true},
        {"digits and one separator", "", 0, "12,50", "12,50", false},
        {"no third decimal at the end of a full part", "1,23", 4, "4", "1,23", true},
        {"decimals past the second dropped", "7", 1, ",4567", "7,45", true},
        {"point read as the separator", "3", 1, ".5", "3,5", false},
        {"nothing in front of the minus sign", "-5", 0, "9", "-5", true},
    };
    const struct {
        const char *name;
        Insertion how;
    } ways[] = {
        {"Ctrl+V", Insertion::CtrlV},
        {"Shift+Insert", Insertion::ShiftInsert},
        {"menu paste", Insertion::MenuPaste},
        {"one key event", Insertion::KeyEvent},
        {"input method commit", Insertion::InputMethod},
    };
    for (const auto &way : ways) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            scripted_.Reset();
            TNumEdit e;
            e.setText(QString::fromUtf8(c.text));
            // Set after the text, because setText moves the caret to the end and would undo it.
            e.setCursorPosition(c.caret);
            insertText(e, way.how, QString::fromUtf8(c.inserted));
            EXPECT_EQ(e.text(), QString::fromUtf8(c.expectText));
            // Several refused characters in one insertion still give a single beep, so pasting a
            // long text does not set off a series of them.
            EXPECT_EQ(scripted_.Messages(TMessageKind::Beep).size(), c.beep ? 1 : 0) << "one beep for the lot";
        }
    }
}

} // namespace
