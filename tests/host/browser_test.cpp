// Ex_F_ManutencaoBrincos through the loaded library: the clock check of the
// modal show, the modal seam, and the life of modeless browsers.
#include "module_fixture.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using hosttest::ModuleTest;

namespace {

const QString kClockWarning = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

QDateTime wholeSeconds(QDateTime t)
{
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

// Records what the module shows and whether a browser existed, hidden, while
// the warning was up.
class ClockDialogs : public ScriptedDialogs {
public:
    const TManutencaoBrincosTestHooks *hooks = nullptr;
    bool browserHiddenDuringWarning = false;
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        QDialog *browser = hooks->CurrentBrowser();
        browserHiddenDuringWarning = browser && !browser->isVisible();
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

TEST_F(ModuleTest, HostClockCheckOfTheModalBrowser)
{
    const struct {
        const char *name;
        qint64 serverAheadSeconds;
        bool warns;
    } cases[] = {
        {"same time", 0, false},
        {"exactly three hours ahead", 10800, false},
        {"exactly three hours behind", -10800, false},
        {"three hours and 5 s ahead", 10805, true},
        {"three hours and 5 s behind", -10805, true},
        {"a day ahead", 86400, true},
    };
    ClockDialogs clockDialogs;
    clockDialogs.hooks = hooks;
    hooks->SetDialogs(&clockDialogs);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setServerClockOffset(c.serverAheadSeconds);
        connect();
        // The workstation time in whole seconds, as the server gives its time:
        // then a difference of exactly 10800 s is exactly 0.125 day.
        QDateTime localRead;
        hooks->SetWorkstationClock([&] {
            localRead = QDateTime::currentDateTime();
            return wholeSeconds(localRead);
        });
        int shows = 0;
        QString shownTitle;
        bool wasCurrent = false;
        hooks->SetModalHandler([&](QDialog *d) {
            ++shows;
            shownTitle = d->windowTitle();
            wasCurrent = hooks->CurrentBrowser() == d;
            d->reject();
            return d->result();
        });
        // Server and workstation must be read within one second for the
        // difference to be the offset; retry the rare call that straddles one.
        bool sameSecond = false;
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            clockDialogs.Reset();
            shows = 0;
            if (c.warns)
                clockDialogs.Expect(TMessageKind::MessageDlg, TModalResult::OK);
            const QDateTime before = wholeSeconds(QDateTime::currentDateTime());
            Ex_F_ManutencaoBrincos(0, true);
            sameSecond = before == wholeSeconds(localRead);
        }
        ASSERT_TRUE(sameSecond);
        EXPECT_STREQ(ModuleLastError(), "");
        const auto warnings = clockDialogs.Messages(TMessageKind::MessageDlg);
        if (c.warns) {
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_EQ(warnings[0].text, kClockWarning);
            EXPECT_EQ(warnings[0].type, TMsgDlgType::Warning);
            EXPECT_EQ(warnings[0].buttons, TMsgDlgButtons::OK);
            EXPECT_TRUE(clockDialogs.browserHiddenDuringWarning);
            EXPECT_EQ(shows, 0);
        } else {
            EXPECT_TRUE(warnings.isEmpty());
            EXPECT_EQ(shows, 1);
            EXPECT_EQ(shownTitle, QStringLiteral("Consulta de Rastreabilidade"));
            EXPECT_TRUE(wasCurrent);
        }
        // Modal: the browser is gone when the call returns, either way.
        EXPECT_EQ(hooks->CurrentBrowser(), nullptr);
        EXPECT_TRUE(browsers().isEmpty());
        EXPECT_FALSE(clockDialogs.Pending());
    }
    hooks->SetDialogs(&scripted);
}

TEST_F(ModuleTest, HostModelessBrowsersLiveUntilLibExit)
{
    // No clock check without the modal flag: a day apart shows no warning.
    setServerClockOffset(86400);
    connect();
    Ex_F_ManutencaoBrincos(0, false);
    QPointer<QDialog> first = hooks->CurrentBrowser();
    Ex_F_ManutencaoBrincos(0, false);
    QPointer<QDialog> second = hooks->CurrentBrowser();
    EXPECT_STREQ(ModuleLastError(), "");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(browsers().size(), 2);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Consulta de Rastreabilidade"));
    EXPECT_TRUE(scripted.Messages().isEmpty());

    // Closing only hides; the reference stays on the newest.
    first->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(hooks->CurrentBrowser(), second.data());

    LibExit();
    exited = true;
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}

// Reading the server time fails on a session that never connected: the error
// reaches the host and no browser is shown or left behind.
TEST_F(ModuleTest, HostServerTimeFailureShowsNoBrowser)
{
    scripted.Expect(TMessageKind::Exception);
    Ex_F_ManutencaoBrincos(0, true);
    EXPECT_STRNE(ModuleLastError(), "");
    EXPECT_EQ(hooks->CurrentBrowser(), nullptr);
    EXPECT_TRUE(browsers().isEmpty());
}

TEST_F(ModuleTest, QtsOwnTextsReadInPortugueseOnceTheModuleHasTheApplication)
{
    connect();
    const struct {
        QMessageBox::StandardButton button;
        const char *text;
    } cases[] = {
        {QMessageBox::Yes, "&Sim"},
        {QMessageBox::No, "&Não"},
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancelar"},
    };
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmação"), QStringLiteral("Continua?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(box.button(c.button), nullptr);
        EXPECT_EQ(box.button(c.button)->text(), QString::fromUtf8(c.text));
    }
}

} // namespace
