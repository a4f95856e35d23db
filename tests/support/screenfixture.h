#pragma once
// What a screen test stands on: one widget application for the whole test
// program (offscreen), the scripted dialogs and a modal handler in place for
// the test and put back after it, and a fresh stand-in database with a
// session object (sessionfixture.h).
#include "scripteddialogs.h"
#include "sessionfixture.h"

#include "forms/base/modal.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <functional>

namespace testsupport {

inline void ensureWidgetApplication()
{
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "screen_tests";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives until exit
    }
#ifdef HOSTDB_PLUGIN_ROOT
    // ctest runs every test alone: the stand-in driver must be findable from any of them.
    QCoreApplication::addLibraryPath(QStringLiteral(HOSTDB_PLUGIN_ROOT));
#endif
}

// The module's Dialogs instance is this one while the scope lives.
class DialogsScope {
public:
    explicit DialogsScope(Dialogs *dialogs) : previous_(setDialogs(dialogs)) {}
    ~DialogsScope() { setDialogs(previous_); }
    Dialogs *previous() const { return previous_; }
    DialogsScope(const DialogsScope &) = delete;
    DialogsScope &operator=(const DialogsScope &) = delete;

private:
    Dialogs *previous_;
};

// Modal shows go to this handler while the scope lives.
class ModalHandlerScope {
public:
    explicit ModalHandlerScope(TModalHandler handler) : previous_(setModalHandler(std::move(handler))) {}
    ~ModalHandlerScope() { setModalHandler(std::move(previous_)); }
    ModalHandlerScope(const ModalHandlerScope &) = delete;
    ModalHandlerScope &operator=(const ModalHandlerScope &) = delete;

private:
    TModalHandler previous_;
};

// A screen test on Database (a SessionTest or a fixture made from one). A
// modal show returns at once, Rejected unless the test set onModal, which may
// look at the dialog first; `shown` lists the class names of the dialogs
// shown, the dialogs themselves are gone.
template <typename Database = SessionTest>
class ScreenTestOn : public Database {
protected:
    void SetUp() override
    {
        ensureWidgetApplication();
        Database::SetUp();
    }

    // Shortcuts and focus changes need the active window.
    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    ScriptedDialogs scripted;
    std::function<int(QDialog *)> onModal;
    QStringList shown;

private:
    DialogsScope dialogsScope_{&scripted};
    ModalHandlerScope modalScope_{[this](QDialog *d) {
        shown << QLatin1String(d->metaObject()->className());
        return onModal ? onModal(d) : int(QDialog::Rejected);
    }};
};

using ScreenTest = ScreenTestOn<>;

} // namespace testsupport
