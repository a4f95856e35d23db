// The modal seam and the handler guard.
#include "data/errors.h"
#include "forms/base/dialogs.h"
#include "forms/base/modal.h"

#include "forms_app.h"
#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <optional>
#include <stdexcept>

namespace {

struct ScriptedScope {
    ScriptedDialogs scripted;
    Dialogs *previous = setDialogs(&scripted);
    ~ScriptedScope() { setDialogs(previous); }
};

TEST(ModalSeam, HandlerTakesOverTheShowAndGivesTheResult)
{
    formstest::ensureApplication();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Filho"));
    QString seen;
    const TModalHandler previous = setModalHandler([&](QDialog *d) {
        seen = d->windowTitle();
        d->accept();
        return d->result();
    });
    EXPECT_FALSE(previous);
    EXPECT_EQ(showModal(&dialog), int(QDialog::Accepted));
    EXPECT_EQ(seen, QStringLiteral("Filho"));
    EXPECT_TRUE(setModalHandler(nullptr)); // gives back the one installed
}

TEST(ModalSeam, WithoutHandlerTheDialogRunsItsOwnLoop)
{
    formstest::ensureApplication();
    QDialog dialog;
    // Closed from inside its own loop: proves exec() ran.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(7); });
    EXPECT_EQ(showModal(&dialog), 7);
}

TEST(HandlerGuard, SwallowsAbortAndShowsOtherErrors)
{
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
        if (c.shown)
            s.scripted.Expect(TMessageKind::Exception);
        guarded(c.fn);
        const auto shown = s.scripted.Messages(TMessageKind::Exception);
        ASSERT_EQ(shown.size(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(shown[0].text, *c.shown);
        }
    }
}

// Scripted dialogs that fail while showing the error: the guard still returns.
class ThrowingDialogs : public ScriptedDialogs {
public:
    void ShowException(const QString &) override { throw std::runtime_error("display broken"); }
};

TEST(HandlerGuard, AFailingErrorDisplayDoesNotEscape)
{
    ThrowingDialogs throwing;
    Dialogs *previous = setDialogs(&throwing);
    bool ran = false;
    EXPECT_NO_THROW(guarded([&] {
        ran = true;
        throw EDatabaseError(QStringLiteral("ORA-03113"));
    }));
    setDialogs(previous);
    EXPECT_TRUE(ran);
}

TEST(HandlerGuard, KeepsExceptionsOutOfTheEventLoop)
{
    formstest::ensureApplication();
    ScriptedScope s;
    s.scripted.Expect(TMessageKind::Exception);
    bool after = false;
    QTimer::singleShot(0, [] { guarded([] { throw EDatabaseError(QStringLiteral("ORA-04091")); }); });
    QTimer::singleShot(0, [&] { after = true; });
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(after);
    ASSERT_EQ(s.scripted.Messages(TMessageKind::Exception).size(), 1);
}

} // namespace
