// The handler guard, and buttons and signals wired through it.
#include "forms/base/guard.h"

#include "data/errors.h"
#include "forms/base/dialogs.h"

#include "screenfixture.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QToolButton>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Gives each test, or each row of a table, its own empty queue and record. Leaving the scope first
// removes the replacement and then destroys the scripted object, which reports any expectation
// never met.
struct ScriptedScope {
    ScriptedDialogs scripted;
    testsupport::DialogsScope installed{&scripted};
};

TEST(HandlerGuard, SwallowsAbortAndShowsOtherErrors)
{
    // An empty optional means that no dialog appears and the guard returns an empty string. The
    // last row throws an int, which has no message to read, so a fixed text must be shown instead.
    const struct {
        const char *name;
        std::function<void()> fn;
        std::optional<QString> shown;
    } cases[] = {
        {"no error", [] {}, std::nullopt},
        {"silent abort", [] { throw EAbort(); }, std::nullopt},
        {"database error", [] { throw EDatabaseError(QStringLiteral("ORA-00001: unique constraint")); },
         QStringLiteral("ORA-00001: unique constraint")},
        {"module error", [] { throw EModuleError(QStringLiteral("Sequence X não existe!")); },
         QStringLiteral("Sequence X não existe!")},
        {"std exception", [] { throw std::runtime_error("falha"); }, QStringLiteral("falha")},
        {"anything else", [] { throw 42; }, QStringLiteral("Erro desconhecido.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScope s;
        // Queued only for rows that show something. A display in the other rows is then unexpected
        // and fails, while a missing one here fails when the scope ends.
        if (c.shown)
            s.scripted.Expect(TMessageKind::Exception);
        EXPECT_EQ(guarded(c.fn), c.shown.value_or(QString())) << "the text shown is given back";
        const auto shown = s.scripted.Messages(TMessageKind::Exception);
        // Ends the test on a wrong count, before shown[0] is read from what could be an empty
        // list.
        ASSERT_EQ(shown.size(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(shown[0].text, *c.shown);
        }
    }
}

// Scripted dialogs that fail while showing the error: the guard still returns.
class ThrowingDialogs : public ScriptedDialogs {
public:
    // Replaces the recording as well as the queue check, so no expectation is needed and no
    // message is kept. It throws while the guard is still dealing with the first error.
    void ShowException(const QString &) override { throw std::runtime_error("display broken"); }
};

TEST(HandlerGuard, AFailingErrorDisplayDoesNotEscape)
{
    ThrowingDialogs throwing;
    const testsupport::DialogsScope dialogsScope(&throwing);
    bool ran = false;
    QString given;
    // Two errors occur in turn: the database error from the body, then the one from the display.
    // Neither may leave the guard, and the text returned must be that of the first.
    EXPECT_NO_THROW(given = guarded([&] {
        ran = true;
        throw EDatabaseError(QStringLiteral("ORA-03113"));
    }));
    EXPECT_EQ(given, "ORA-03113") << "still given back for whoever keeps it";
    EXPECT_TRUE(ran);
}

TEST(HandlerGuard, KeepsExceptionsOutOfTheEventLoop)
{
    testsupport::ensureWidgetApplication();
    ScriptedScope s;
    s.scripted.Expect(TMessageKind::Exception);
    bool after = false;
    // Zero timers fire in the order they were started once the loop runs: the throwing one, the
    // one setting the flag, then the one that quits. The flag therefore shows that the loop went
    // on after the error. Qt does not support exceptions passing through its event loop.
    QTimer::singleShot(0, [] { guarded([] { throw EDatabaseError(QStringLiteral("ORA-04091")); }); });
    QTimer::singleShot(0, [&] { after = true; });
    // Queued as a timer because quitting before exec() has started would have no effect.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(after);
    ASSERT_EQ(s.scripted.Messages(TMessageKind::Exception).size(), 1);
}

// A receiver with a handler of each outcome.
class Receiver : public QObject {
public:
    // Each handler adds its name before it throws, so runs that end in an exception are counted
    // too.
    QStringList calls;
    void ok() { calls << QStringLiteral("ok"); }
    void abort()
    {
        calls << QStringLiteral("abort");
        throw EAbort();
    }
    void fail()
    {
        calls << QStringLiteral("fail");
        throw EDatabaseError(QStringLiteral("ORA-00054: resource busy"));
    }
};

TEST(ConnectGuarded, RunsTheHandlerThroughTheGuardOnEverySignal)
{
    testsupport::ensureWidgetApplication();
    const struct {
        const char *name;
        void (Receiver::*method)();
        std::optional<QString> shown;
    } cases[] = {
        {"handler succeeds", &Receiver::ok, std::nullopt},
        {"handler aborts", &Receiver::abort, std::nullopt},
        {"handler fails", &Receiver::fail, QStringLiteral("ORA-00054: resource busy")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScope s;
        // Button and receiver are new for each row, so a click cannot reach a handler connected by
        // an earlier one.
        QToolButton button;
        Receiver receiver;
        connectGuarded(&button, &QToolButton::clicked, &receiver, c.method);
        // The second click shows that the connection survives a handler that threw. The failing
        // row queues one expectation per click and so ends with two messages; the other rows end
        // with none.
        for (int click = 0; click < 2; ++click) {
            if (c.shown)
                s.scripted.Expect(TMessageKind::Exception);
            EXPECT_NO_THROW(button.click());
        }
        EXPECT_EQ(receiver.calls.size(), 2);
        const auto shown = s.scripted.Messages(TMessageKind::Exception);
        ASSERT_EQ(shown.size(), c.shown ? 2 : 0);
        for (const auto &m : shown)
            EXPECT_EQ(m.text, *c.shown);
    }
}

TEST(ConnectGuarded, TakesACallableAndDropsTheSignalsArguments)
{
    testsupport::ensureWidgetApplication();
    ScriptedScope s;
    // One expectation for two toggles, because only the second run throws.
    s.scripted.Expect(TMessageKind::Exception);
    QToolButton button;
    // Without this, toggle() would leave the button unchanged and toggled would not be emitted.
    button.setCheckable(true);
    Receiver receiver;
    int runs = 0;
    // toggled(bool) to a handler without arguments.
    connectGuarded(&button, &QToolButton::toggled, &receiver, [&] {
        // The first toggle makes runs 1 and returns normally; the second makes it 2 and throws,
        // which the guard turns into the single message checked below.
        if (++runs == 2)
            throw std::runtime_error("segunda");
    });
    button.toggle();
    button.toggle();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(s.scripted.Messages(TMessageKind::Exception).size(), 1);
    EXPECT_EQ(s.scripted.Messages(TMessageKind::Exception)[0].text, "segunda");
}

TEST(ConnectGuarded, TheConnectionEndsWithTheReceiver)
{
    testsupport::ensureWidgetApplication();
    ScriptedScope s;
    QToolButton button;
    int runs = 0;
    // Held by pointer so it can be destroyed halfway through the test while the button lives on.
    auto receiver = std::make_unique<Receiver>();
    // The lambda does not use the receiver, which serves only as the context that bounds the life
    // of the connection.
    connectGuarded(&button, &QToolButton::clicked, receiver.get(), [&] { ++runs; });
    button.click();
    receiver.reset();
    // The receiver is gone, so this click must run nothing and the count stays at 1.
    button.click();
    EXPECT_EQ(runs, 1);
}

} // namespace
