// The filter panel: its search and clear, its buttons and the image holder
// their glyphs come from, alone and over a client data set.
#include "screenfixture.h"

#include "data/dataset/clientdataset.h"
#include "data/dataset/provider.h"
#include "data/dataset/query.h"
#include "data/errors.h"
#include "data/formatsettings.h"
#include "forms/base/dialogs.h"
#include "forms/base/frmvpreq.h"
#include "forms/base/numedit.h"
#include "forms/base/vpfiltro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// A main table that records what the panel asks of it.
class FakeTable : public FilterTable {
public:
    // Points to the fixture's list. Handlers in the tests append to the same list, so it shows
    // their order relative to the table's calls.
    QStringList *log;
    bool emptyAfterOpen = false;
    bool failOpen = false;
    // Starts as true, so that a false value later can only come from Close.
    bool open = true;

    explicit FakeTable(QStringList *calls) : log(calls) {}
    void Close() override
    {
        log->append(QStringLiteral("Close"));
        open = false;
    }
    void Open() override
    {
        // Logged before the failure, so a refused attempt still shows in the list. The table then
        // stays closed, as Close left it.
        log->append(QStringLiteral("Open"));
        if (failOpen)
            throw EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
        open = true;
    }
    // Not logged, which keeps the expected call lists down to Close and Open.
    bool IsEmpty() override { return emptyAfterOpen; }
};

class FilterPanelTest : public ::testing::Test {
protected:
    // Each widget needs the application to exist; the fixture's own members are not widgets and
    // can be built before it.
    void SetUp() override { testsupport::ensureWidgetApplication(); }

    ScriptedDialogs scripted_;
    QStringList calls_;
    // Takes the address of the list above, so it has to be declared after it.
    FakeTable table_{&calls_};

private:
    // Declared after the scripted dialogs it is given, so it is destroyed while they still exist.
    testsupport::DialogsScope dialogsScope_{&scripted_};
};

TEST_F(FilterPanelTest, ParamWithoutMainTableFailsBeforeAnythingElse)
{
    QWidget form;
    // A child on the stack is fine as long as it is declared after its parent: it is destroyed
    // first and removes itself from the form, which then has nothing to delete twice.
    TvpFiltro panel(&form);
    panel.OnParam = [&](QObject *) { calls_.append(QStringLiteral("OnParam")); };
    try {
        panel.Param();
        FAIL() << "no error";
    } catch (const EModuleError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Propriedade MainTable não Informada"));
    }
    // The missing table is noticed before the handler runs, so a screen's OnParam is not called
    // for a search that cannot happen.
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(FilterPanelTest, ParamBindsThenReopens)
{
    QWidget form;
    TvpFiltro panel(&form);
    panel.BrivantoOptions().SetMainTable(&table_);
    QObject *sender = nullptr;
    panel.OnParam = [&](QObject *s) {
        sender = s;
        calls_.append(QStringLiteral("OnParam"));
    };
    panel.Param();
    // The handler has to come first, because the parameters it sets are used by the Open that
    // follows. Close comes in between, so that Open really runs the query again.
    EXPECT_EQ(calls_, QStringList({"OnParam", "Close", "Open"}));
    EXPECT_EQ(sender, &panel);
    // Without a handler the data set is reopened all the same.
    calls_.clear();
    panel.OnParam = nullptr;
    panel.Param();
    EXPECT_EQ(calls_, QStringList({"Close", "Open"}));
}

TEST_F(FilterPanelTest, EmptyResultReportedOnlyWhenAsked)
{
    // The message needs both an empty result and ShowMessage; either one alone raises nothing.
    const struct {
        const char *name;
        bool empty;
        bool show;
        const char *message; // nullptr: keep the default
        const char *raised;  // nullptr: nothing raised
    } cases[] = {
        {"empty, reported", true, true, "Nenhum lote encontrado", "Nenhum lote encontrado"},
        {"empty, reported with the default text", true, true, nullptr, "<...>"},
        {"empty, not reported", true, false, "Nenhum lote encontrado", nullptr},
        {"rows found", false, true, "Nenhum lote encontrado", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        TvpFiltro panel(&form);
        // Checked on a new panel in each round, before the case sets it: reporting is off by
        // default.
        EXPECT_FALSE(panel.BrivantoOptions().ShowMessage());
        table_.emptyAfterOpen = c.empty;
        panel.BrivantoOptions().SetMainTable(&table_);
        panel.BrivantoOptions().SetShowMessage(c.show);
        if (c.message)
            panel.BrivantoOptions().SetMsgNotFound(QString::fromUtf8(c.message));
        // Stays empty when nothing is raised, and so compares equal to the empty string expected
        // in those cases.
        QString raised;
        try {
            panel.Param();
        } catch (const EModuleError &e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, c.raised ? QString::fromUtf8(c.raised) : QString());
        // The data set stays open either way.
        EXPECT_TRUE(table_.open);
    }
}

TEST_F(FilterPanelTest, ReopenErrorsPropagateUnchanged)
{
    QWidget form;
    TvpFiltro panel(&form);
    table_.failOpen = true;
    panel.BrivantoOptions().SetMainTable(&table_);
    // Reporting is switched on to show that a failed Open is not turned into the "not found"
    // message.
    panel.BrivantoOptions().SetShowMessage(true);
    // The inner handler checks the text and rethrows the same exception, so the outer macro can
    // still check its type.
    EXPECT_THROW(
        {
            try {
                panel.Param();
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("ORA-00942: table or view does not exist"));
                throw;
            }
        },
        EDatabaseError);
}

TEST_F(FilterPanelTest, SearchButtonErrorsReachTheDefaultErrorDisplay)
{
    QWidget form;
    TvpFiltro panel(&form);
    // Param raises to its caller, but a click has no caller to catch it: the error is shown
    // through the dialogs instead, and must be announced beforehand.
    scripted_.Expect(TMessageKind::Exception);
    panel.Button()->click();
    ASSERT_EQ(scripted_.Messages().size(), 1);
    EXPECT_EQ(scripted_.Messages()[0].text, QStringLiteral("Propriedade MainTable não Informada"));

    // The same panel works once it has a table; the earlier failure leaves nothing behind.
    panel.BrivantoOptions().SetMainTable(&table_);
    panel.Button()->click();
    EXPECT_EQ(calls_, QStringList({"Close", "Open"}));
}

// Adds nothing but a new C++ type. It has no Q_OBJECT, so its meta object still says QLineEdit and
// only the dynamic C++ type tells the two apart. Clear must leave it alone.
class LineEditSubclass : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// The same trick for combo boxes: anything derived from QComboBox is not reset by Clear.
class ComboSubclass : public QComboBox {
public:
    using QComboBox::QComboBox;
};

// A panel holding one input of every kind Clear tells apart.
struct ClearFixture {
    // Declared first because the members below are created with it as their direct or indirect
    // parent. It deletes them all, so none needs a delete of its own.
    QWidget form;
    TvpFiltro *panel = new TvpFiltro(&form);
    QLineEdit *edit = new QLineEdit(QStringLiteral("lote 12"), panel);
    TNumEdit *num = new TNumEdit(panel);
    LineEditSubclass *derivedEdit = new LineEditSubclass(QStringLiteral("fica"), panel);
    TDateEdit *date = new TDateEdit(panel);
    QComboBox *combo = new QComboBox(panel);
    ComboSubclass *derivedCombo = new ComboSubclass(panel);
    QCheckBox *check = new QCheckBox(panel);
    // A plain container. It has to be created before the edit placed inside it, since members are
    // initialised in the order they are declared.
    QWidget *group = new QWidget(panel);
    QLineEdit *grandchild = new QLineEdit(QStringLiteral("neto"), group);
    // A sibling of the panel and not a child, so it is outside Clear's reach.
    QLineEdit *outside = new QLineEdit(QStringLiteral("fora"), &form);

    ClearFixture()
    {
        // The inputs start with values that differ from their cleared state, so an input that
        // Clear skipped cannot pass for a cleared one.
        num->SetValue(42);
        date->SetDate(QDate(2026, 3, 14));
        // The cast gives both entries one type, which the braced list needs to be deduced.
        for (QComboBox *c : {combo, static_cast<QComboBox *>(derivedCombo)}) {
            c->addItems({QStringLiteral("Todos"), QStringLiteral("Macho"), QStringLiteral("Fêmea")});
            c->setCurrentIndex(2);
        }
        check->setChecked(true);
    }

    void expectCleared() const
    {
        EXPECT_TRUE(edit->text().isEmpty());
        // Text and value are checked separately: a cleared number edit shows nothing, not "0", yet
        // still reads as 0.
        EXPECT_TRUE(num->text().isEmpty());
        EXPECT_EQ(num->Value(), 0);
        EXPECT_FALSE(date->Date().isValid());
        EXPECT_EQ(combo->currentIndex(), 0);
        expectUntouchedOthers();
    }
    void expectUntouched() const
    {
        EXPECT_EQ(edit->text(), QStringLiteral("lote 12"));
        EXPECT_EQ(num->Value(), 42);
        EXPECT_EQ(date->Date(), QDate(2026, 3, 14));
        EXPECT_EQ(combo->currentIndex(), 2);
        expectUntouchedOthers();
    }
    // Holds whether Clear emptied the inputs or not, so both checks above end with it. It covers
    // derived classes, check boxes, inputs nested deeper in the panel and inputs outside it.
    void expectUntouchedOthers() const
    {
        EXPECT_EQ(derivedEdit->text(), QStringLiteral("fica"));
        EXPECT_EQ(derivedCombo->currentIndex(), 2);
        EXPECT_TRUE(check->isChecked());
        EXPECT_EQ(grandchild->text(), QStringLiteral("neto"));
        EXPECT_EQ(outside->text(), QStringLiteral("fora"));
    }
};

TEST_F(FilterPanelTest, ClearEmptiesDirectInputsOfExactClassesOnly)
{
    ClearFixture f;
    f.panel->BrivantoOptions().SetMainTable(&table_);
    f.panel->Clear();
    f.expectCleared();
    // Clear closes the table but does not reopen it, so no rows are loaded until the next search.
    // The handler is not needed either.
    EXPECT_EQ(calls_, QStringList({"Close"}));
    EXPECT_FALSE(table_.open);
}

TEST_F(FilterPanelTest, ClearButtonWithoutMainTable)
{
    ClearFixture f;
    // Unlike Param, Clear accepts a missing main table: it has nothing to close and goes on to the
    // inputs.
    f.panel->BtnClear()->click();
    f.expectCleared();
}

TEST_F(FilterPanelTest, ClearLeavesInputsOfAFormBehindTheActiveOne)
{
    ClearFixture f;
    f.form.show();
    QWidget front;
    front.show();
    QApplication::setActiveWindow(&front);
    // Activation is handled by the window system and may take a moment, so the test waits for it.
    // Calling Clear earlier could still find the first form active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    f.panel->BrivantoOptions().SetMainTable(&table_);
    f.panel->Clear();
    // The two halves of Clear are independent: the table is closed even though another window is
    // active, and only the emptying of the inputs is held back.
    EXPECT_FALSE(table_.open);
    f.expectUntouched();

    // With its own form active again, the same call on the same panel empties the inputs, so the
    // active window was the only thing in the way.
    QApplication::setActiveWindow(&f.form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.form));
    f.panel->Clear();
    f.expectCleared();
}

TEST_F(FilterPanelTest, DateEditCanBeEmpty)
{
    // A new date edit starts without a date, instead of showing today.
    TDateEdit date;
    EXPECT_FALSE(date.Date().isValid());
    date.SetDate(QDate(2026, 12, 15));
    EXPECT_EQ(date.Date(), QDate(2026, 12, 15));
    EXPECT_EQ(date.text(), QStringLiteral("15/12/2026"));
    date.ClearDate();
    EXPECT_FALSE(date.Date().isValid());
    // Trimmed because an empty date edit may display blanks rather than no text at all.
    EXPECT_TRUE(date.text().trimmed().isEmpty());
}

TEST_F(FilterPanelTest, PanelSitsOnTopWithItsButtons)
{
    QWidget form;
    form.resize(600, 400);
    TvpFiltro panel(&form);
    // The panel takes its width from the parent as soon as it is created, and its height is 50.
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 600, 50));
    // Shown before the second resize because Qt holds back resize events for hidden widgets, and
    // the panel would not follow the new width yet.
    form.show();
    form.resize(800, 400);
    EXPECT_EQ(panel.width(), 800);
    // The inner panel with the buttons keeps to the right edge: with a width of 800 and its own 29
    // it starts at 771 and fills the full height.
    EXPECT_EQ(panel.Panel()->geometry(), QRect(800 - 29, 0, 29, 50));
    EXPECT_EQ(panel.Button()->parentWidget(), panel.Panel());
    EXPECT_EQ(panel.BtnClear()->parentWidget(), panel.Panel());
    EXPECT_TRUE(panel.Button()->autoRaise());
    EXPECT_TRUE(panel.BtnClear()->autoRaise());
    EXPECT_FALSE(panel.Button()->icon().isNull());
    EXPECT_FALSE(panel.BtnClear()->icon().isNull());

    // In a form with a layout the panel goes first.
    QWidget laidOut;
    auto *layout = new QVBoxLayout(&laidOut);
    layout->addWidget(new QLineEdit(&laidOut));
    auto *top = new TvpFiltro(&laidOut);
    // The layout already held an edit at index 0. The panel inserts itself in front of it,
    // although it was created later and never added by hand.
    EXPECT_EQ(layout->indexOf(top), 0);
}

TEST_F(FilterPanelTest, HintButtonSetsBothHints)
{
    QWidget form;
    TvpFiltro panel(&form);
    panel.BrivantoOptions().SetHintButton(QStringLiteral("Localizar lotes"));
    EXPECT_EQ(panel.BrivantoOptions().HintButton(), QStringLiteral("Localizar lotes"));
    // The hint goes to the search button only; the clear button keeps a tooltip that this test
    // never set.
    EXPECT_EQ(panel.Button()->toolTip(), QStringLiteral("Localizar lotes"));
    EXPECT_EQ(panel.BtnClear()->toolTip(), QStringLiteral("Limpar Filtro"));
}

TEST(ImageHolder, PicturesComeFromTheResources)
{
    // Pixmaps cannot be created before the application exists, so this comes before the image
    // holder.
    testsupport::ensureWidgetApplication();
    const TFrmVpImagem images;
    // The sizes differ between the glyphs and the larger images, so a picture that was swapped or
    // scaled shows up as well as one that failed to load.
    const struct {
        const char *name;
        QPixmap picture;
        QSize size;
    } cases[] = {
        {"search glyph", images.spdImagem(), QSize(16, 16)},
        {"clear glyph", images.spdClear(), QSize(16, 16)},
        {"Image1", images.Image1(), QSize(25, 25)},
        {"Image2", images.Image2(), QSize(41, 41)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.picture.isNull());
        EXPECT_EQ(c.picture.size(), c.size);
    }
}

// A window with a date edit and a plain edit after it, the date edit's
// exits counted; "/" as the separator unless a case says otherwise.
class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ensureWidgetApplication();
        // FormatSettings returns the settings shared by the whole program, so a full copy is taken
        // here and written back in TearDown. Without that the separator would leak into other
        // tests.
        saved_ = FormatSettings();
        FormatSettings().DateSeparator = QLatin1Char('/');
        // The previous dialogs are kept and put back afterwards, since the scripted ones are
        // destroyed with the fixture.
        previousDialogs_ = setDialogs(&scripted);
    }
    void TearDown() override
    {
        setDialogs(previousDialogs_);
        FormatSettings() = saved_;
    }

    // The signal handler keeps the address of this object, so it has to stay where it was built;
    // the QWidget member already rules out copying it.
    struct Window {
        QWidget window;
        TDateEdit *date;
        QLineEdit *next;
        int exits = 0;
        Window()
        {
            auto *layout = new QVBoxLayout(&window);
            date = new TDateEdit(&window);
            next = new QLineEdit(&window);
            layout->addWidget(date);
            layout->addWidget(next);
            // Counts each time the date edit reports being left, which shows a lost or doubled
            // exit that the final focus alone would hide.
            QObject::connect(date, &TDateEdit::exited, [this] { ++exits; });
            window.show();
            QApplication::setActiveWindow(&window);
        }
    };

    ScriptedDialogs scripted;

private:
    TFormatSettings saved_;
    Dialogs *previousDialogs_ = nullptr;
};

TEST_F(DateEditTest, ADateIsTypedStraightThroughFilledOrEmpty)
{
    // Dates are refused at the digit that makes them impossible: "0113" fails on the month, and
    // "31022024" fails although 31 is a day in other months. "29022024" is accepted and "29022026"
    // is not, because only 2024 is a leap year. A two-digit year is completed, so "050324" gives
    // 2024.
    const struct {
        const char *name;
        QDate start; // null: empty
        const char *keys;
        QDate expect; // null: no date
        const char *shown; // the text once the focus has left
        bool beep;
    } cases[] = {
        {"empty edit, digits only", {}, "05032024", {2024, 3, 5}, "05/03/2024", false},
        {"filled edit, digits only", {2026, 12, 15}, "05032024", {2024, 3, 5}, "05/03/2024", false},
        {"separators typed", {}, "5/3/2024", {2024, 3, 5}, "05/03/2024", false},
        {"two-digit year", {}, "050324", {2024, 3, 5}, "05/03/2024", false},
        {"impossible day refused as typed", {}, "31022024", {}, "", true},
        {"day 32 refused as typed", {}, "32", {}, "", true},
        {"month 13 refused as typed", {}, "0113", {}, "", true},
        {"29 February of a leap year", {}, "29022024", {2024, 2, 29}, "29/02/2024", false},
        {"29 February of another year refused", {}, "29022026", {}, "", true},
        {"everything erased leaves no date", {2026, 12, 15}, "\b", {}, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scripted.Reset();
        Window w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.date->SetDate(c.start);
        // The focus goes away first, so that the next line is a real entry into the date edit.
        // Entering by Tab has to leave a filled edit ready to be typed over from the start.
        w.next->setFocus(Qt::OtherFocusReason);
        w.date->setFocus(Qt::TabFocusReason);
        // Moving the focus during the preparation may already have counted as an exit.
        w.exits = 0;
        const QString keys = QString::fromUtf8(c.keys);
        // The "\b" in the table stands for the Backspace key. One press has to erase the whole
        // date, not its last digit.
        if (keys == QLatin1String("\b"))
            QTest::keyClick(w.date, Qt::Key_Backspace);
        else
            QTest::keyClicks(w.date, keys);
        // A refused key is signalled with a beep and no dialog, so the check looks at that kind of
        // message alone.
        EXPECT_EQ(scripted.Messages(TMessageKind::Beep).isEmpty(), !c.beep);
        if (c.expect.isValid()) {
            // The date can be read while the edit still has the focus; leaving it is not needed to
            // take it over.
            EXPECT_EQ(w.date->Date(), c.expect);
            QTest::keyClick(w.date, Qt::Key_Tab);
            EXPECT_TRUE(w.next->hasFocus());
            // Leaving rewrites the text in full form, so "5/3/2024" becomes "05/03/2024".
            EXPECT_EQ(w.date->text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(w.exits, 1);
        } else {
            EXPECT_FALSE(w.date->Date().isValid());
        }
    }
}

TEST_F(DateEditTest, TabLeavesInOnePressAndAPartlyTypedDateKeepsTheFocus)
{
    // Tab is let through when the edit is empty or holds a whole date. Anything in between, even
    // "0603202" with one digit to go, keeps the focus.
    const struct {
        const char *name;
        QDate start;
        const char *keys;
        bool leaves;
    } cases[] = {
        {"with a date", {2024, 3, 5}, "", true},
        {"empty", {}, "", true},
        {"a new date typed", {}, "06032024", true},
        {"only the day typed", {}, "06", false},
        {"day and month typed", {}, "0603", false},
        {"three digits of the year", {}, "0603202", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The beeps are counted per case, so those of the previous one have to go.
        scripted.Reset();
        Window w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.date->SetDate(c.start);
        w.date->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(w.date, QString::fromUtf8(c.keys));
        // The final focus cannot show a brief visit to the next edit and back; counting its focus
        // events can.
        int nextEntered = 0;
        struct Counter : QObject {
            int *in;
            explicit Counter(int *n) : in(n) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::FocusIn)
                    ++*in;
                // Returning false passes the event on, so the filter only watches and the next
                // edit behaves as usual.
                return false;
            }
        } counter(&nextEntered);
        // Installed after the date edit has the focus, so nothing but the effect of the Tab press
        // is counted.
        w.next->installEventFilter(&counter);
        QTest::keyClick(w.date, Qt::Key_Tab);
        // Runs what the Tab press may have queued, so that a focus change arriving late is counted
        // too.
        QCoreApplication::processEvents();
        w.next->removeEventFilter(&counter);
        EXPECT_EQ(w.next->hasFocus(), c.leaves);
        EXPECT_EQ(w.date->hasFocus(), !c.leaves);
        EXPECT_EQ(w.exits, c.leaves ? 1 : 0);
        EXPECT_EQ(nextEntered, c.leaves ? 1 : 0);
        // A press that is held back beeps exactly once, and one that leaves is silent.
        EXPECT_EQ(scripted.Messages(TMessageKind::Beep).size(), c.leaves ? 0 : 1);
    }
}

TEST_F(DateEditTest, ArrowsAndTheCalendarStartFromTodayOnAnEmptyEdit)
{
    const QDate today = QDate::currentDate();
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.date->setFocus(Qt::TabFocusReason);

    // On an empty edit the calendar has no date to show and starts from today, on today's month
    // and year.
    w.date->ShowCalendar();
    EXPECT_TRUE(w.date->CalendarOpen());
    EXPECT_EQ(w.date->Calendar()->selectedDate(), today);
    EXPECT_EQ(w.date->Calendar()->yearShown(), today.year());
    EXPECT_EQ(w.date->Calendar()->monthShown(), today.month());
    // Escape closes the calendar without picking, which must leave the edit empty even though
    // today was highlighted.
    QTest::keyClick(w.date->Calendar(), Qt::Key_Escape);
    EXPECT_FALSE(w.date->CalendarOpen());
    w.date->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(w.date->Date().isValid()) << "looking at the calendar fills nothing in";

    // An empty edit has nothing to step from, so the first press only fills in today; the second
    // one moves a day forward.
    QTest::keyClick(w.date, Qt::Key_Up);
    EXPECT_EQ(w.date->Date(), today) << "the first arrow shows today";
    QTest::keyClick(w.date, Qt::Key_Up);
    EXPECT_EQ(w.date->Date(), today.addDays(1)) << "the next ones step the day";
    // In a text such as 05/03/2024, positions 3 and 4 lie around the month's digits, so the arrow
    // now acts on the month and not on the day.
    w.date->setCursorPosition(4);
    QTest::keyClick(w.date, Qt::Key_Down);
    // Qt shortens the day when the target month has fewer, so one month back from 31 March is the
    // last day of February; the expected value follows the same rule.
    EXPECT_EQ(w.date->Date(), today.addDays(1).addMonths(-1)) << "the caret on the month steps the month";

    // On a date, the calendar opens on it, and a pick fills the edit.
    w.date->SetDate(QDate(2024, 3, 5));
    QTest::keyClick(w.date, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w.date->CalendarOpen());
    EXPECT_EQ(w.date->Calendar()->selectedDate(), QDate(2024, 3, 5));
    // Qt emits this signal when a day is confirmed by double click or Enter; sending it directly
    // avoids having to find the day's cell on screen.
    emit w.date->Calendar()->activated(QDate(2024, 3, 12));
    EXPECT_FALSE(w.date->CalendarOpen());
    EXPECT_EQ(w.date->Date(), QDate(2024, 3, 12));
}

TEST_F(DateEditTest, TheWorkstationsSeparatorIsShownAndSupplied)
{
    for (const char sep : {'/', '.', '-'}) {
        SCOPED_TRACE(std::string(1, sep));
        // Set before the window is built, so the date edit already finds this separator when it is
        // created.
        FormatSettings().DateSeparator = QLatin1Char(sep);
        Window w;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.date->SetDate(QDate(2026, 12, 15));
        const QString s = QString(QLatin1Char(sep));
        EXPECT_EQ(w.date->text(), QStringLiteral("15") + s + QStringLiteral("12") + s + QStringLiteral("2026"));
        w.date->ClearDate();
        w.date->setFocus(Qt::TabFocusReason);
        // Only digits are typed: the edit supplies the separators itself, so "05032024" reads as
        // "05.03.2024" when the separator is a dot.
        QTest::keyClicks(w.date, QStringLiteral("05032024"));
        EXPECT_EQ(w.date->Date(), QDate(2024, 3, 5));
        // Checked with the focus still in the edit, so the separators appear while typing and not
        // just on leaving.
        EXPECT_EQ(w.date->text(), QStringLiteral("05") + s + QStringLiteral("03") + s + QStringLiteral("2024"));
    }
}

} // namespace

namespace {

// The filter panel over a real client data set on the stand-in database: the
// screen binds its parameter in OnParam, the panel reopens and closes.
class FilterPanelDataSetTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        testsupport::ScreenTest::SetUp();
        // Going on after a failed base SetUp would only add misleading errors from the statements
        // below. TearDown still runs then, and resetting the empty form pointer is harmless.
        if (HasFatalFailure())
            return;
        owner(QStringLiteral("CREATE TABLE VORPA.TESTE_FILTRO (ID NUMBER(8) PRIMARY KEY, NOME VARCHAR2(30))"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (1, 'BOI ALFA')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (2, 'VACA BETA')"));
        owner(QStringLiteral("INSERT INTO VORPA.TESTE_FILTRO VALUES (3, 'BOI GAMA')"));
        connect(QStringLiteral("1"));
        // The parameter has no value yet; it gets one in OnParam, just before each opening.
        query.SetSQL(QStringLiteral("SELECT ID, NOME FROM VORPA.TESTE_FILTRO WHERE NOME LIKE :NOME ORDER BY ID"));
        cds.SetProvider(&provider);

        form = std::make_unique<QWidget>();
        // Owned by the form, as is the filter through the panel, so the plain pointers below must
        // not be deleted.
        panel = new TvpFiltro(form.get());
        filter = new QLineEdit(panel);
        panel->BrivantoOptions().SetMainTable(&cds);
        panel->BrivantoOptions().SetMsgNotFound(QStringLiteral("Nenhum animal encontrado"));
        // What a screen does: its filter input becomes the query parameter.
        panel->OnParam = [this](QObject *) {
            // The handler reads the edit at the moment of the search, so a test only has to change
            // the text and call Param again. "VACA" is bound as "VACA%" and finds row 2.
            cds.ParamByName(QStringLiteral("NOME")).SetAsString(filter->text() + QLatin1Char('%'));
        };
    }

    void TearDown() override
    {
        // Destroying the form also destroys the handler, which refers to the data set and the
        // filter.
        form.reset();
        cds.Close();
        testsupport::ScreenTest::TearDown();
    }

    TQuery query{QStringLiteral("Q_Filtro")};
    // Given the query's address, and itself passed to the client data set in SetUp, so it stands
    // between the two.
    TDataSetProvider provider{&query, QStringLiteral("dsp_Filtro")};
    ClientDataSet cds{QStringLiteral("cds_Filtro")};
    // Built in SetUp, once the application exists.
    std::unique_ptr<QWidget> form;
    TvpFiltro *panel = nullptr;
    QLineEdit *filter = nullptr;
};

TEST_F(FilterPanelDataSetTest, SearchReopensWithTheBoundFilter)
{
    filter->setText(QStringLiteral("BOI"));
    panel->Param();
    // Fatal, since a record count says nothing about a data set that did not open.
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), 2);

    filter->setText(QStringLiteral("VACA"));
    panel->Param();
    EXPECT_EQ(cds.RecordCount(), 1);
}

TEST_F(FilterPanelDataSetTest, EmptyResult)
{
    filter->setText(QStringLiteral("TOURO"));
    panel->Param(); // not reported by default
    // An empty result is still an open data set, so the screen shows an empty grid's worth of data
    // and not an error.
    EXPECT_TRUE(cds.Active());
    EXPECT_TRUE(cds.IsEmpty());

    panel->BrivantoOptions().SetShowMessage(true);
    try {
        panel->Param();
        // Reached only when Param does not raise; it ends the test as failed.
        FAIL() << "no error";
    } catch (const EModuleError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nenhum animal encontrado"));
    }
}

TEST_F(FilterPanelDataSetTest, ClearClosesTheDataSetAndEmptiesTheFilter)
{
    filter->setText(QStringLiteral("BOI"));
    panel->Param();
    panel->Clear();
    // The rows found by the search are gone along with the filter text, so the two cannot
    // disagree.
    EXPECT_FALSE(cds.Active());
    EXPECT_TRUE(filter->text().isEmpty());
}

} // namespace
