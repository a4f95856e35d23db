// The Dialogs service: the process-wide instance, the scripted replacement
// the tests use, and the QMessageBox one driven through the modal seam.
#include "forms/base/dialogs.h"
#include "forms/base/modal.h"

#include "screenfixture.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <functional>

namespace {

// Installs the scripted dialogs for one test and puts the previous back.
struct ScriptedScope {
    // Must be declared before the scope below. Members are built in order and destroyed in
    // reverse, so the scope gets the address of a finished object and is gone before that object
    // is destroyed.
    ScriptedDialogs scripted;
    testsupport::DialogsScope installed{&scripted};
};

TEST(DialogsInstance, ReplacedAndRestored)
{
    // Taken before the scope opens, so the same address can be compared again once the scope has
    // closed.
    Dialogs *production = &dialogs();
    // The cast pins the concrete type served by default, so this test needs to start with no other
    // scope active.
    EXPECT_NE(dynamic_cast<TQtDialogs *>(production), nullptr);
    {
        ScriptedScope scope;
        EXPECT_EQ(&dialogs(), &scope.scripted);
        // Null although dialogs() had already returned an object: previous() reports an earlier
        // replacement, and the default instance does not count as one.
        EXPECT_EQ(scope.installed.previous(), nullptr);
    }
    // The inner block has closed by now, so the destructor of the scope has put the default back.
    // Comparing addresses shows it is the same object and not a new one of the same type.
    EXPECT_EQ(&dialogs(), production);
}

TEST(DialogsScripted, RecordsEveryMessageAndAnswersInOrder)
{
    ScriptedScope s;
    // Expectations are consumed in the order they are queued, so these three lines must follow the
    // order of the calls below. The second argument is the answer that call will return; the
    // exception display needs none because its result is not used.
    s.scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
    s.scripted.Expect(TMessageKind::OsMessageBox, TModalResult::No);
    s.scripted.Expect(TMessageKind::Exception);

    EXPECT_EQ(dialogs().MessageDlg(QStringLiteral("Continua?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo),
              TModalResult::Yes);
    EXPECT_EQ(dialogs().OsMessageBox(QStringLiteral("Apaga?"), QStringLiteral(".:: Confirmação ::."),
                                     TMessageBoxIcon::Question, TMsgDlgButtons::YesNoCancel),
              TModalResult::No);
    dialogs().ShowException(QStringLiteral("ORA-00942"));
    // Beeps and sounds are recorded without an expectation being queued for them, which is why
    // three expectations lead to five recorded messages.
    dialogs().Beep();
    dialogs().PlaySound(QStringLiteral("erro.wav"));

    const auto &m = s.scripted.Messages();
    // An assertion that ends the test, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(m.size(), 5);
    EXPECT_EQ(m[0].kind, TMessageKind::MessageDlg);
    EXPECT_EQ(m[0].text, QStringLiteral("Continua?"));
    EXPECT_EQ(m[0].type, TMsgDlgType::Confirmation);
    EXPECT_EQ(m[0].buttons, TMsgDlgButtons::YesNo);
    EXPECT_EQ(m[1].kind, TMessageKind::OsMessageBox);
    EXPECT_EQ(m[1].caption, QStringLiteral(".:: Confirmação ::."));
    EXPECT_EQ(m[1].icon, TMessageBoxIcon::Question);
    EXPECT_EQ(m[1].buttons, TMsgDlgButtons::YesNoCancel);
    EXPECT_EQ(m[2].kind, TMessageKind::Exception);
    EXPECT_EQ(m[2].text, QStringLiteral("ORA-00942"));
    EXPECT_EQ(m[3].kind, TMessageKind::Beep);
    EXPECT_EQ(m[4].kind, TMessageKind::Sound);
    EXPECT_EQ(m[4].text, QStringLiteral("erro.wav"));
    // Every queued expectation has been used up. One left over would also be reported as a failure
    // when the scripted object is destroyed.
    EXPECT_FALSE(s.scripted.Pending());
}

TEST(DialogsScripted, UnexpectedMessageFailsTheTest)
{
    // The macro catches the failure and passes only if the block raises exactly one non-fatal
    // failure containing the given text. The scripted object lives inside the block so that
    // whatever its destructor reports is caught as well.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs scripted;
            scripted.MessageDlg(QStringLiteral("Surpresa"), TMsgDlgType::Information, TMsgDlgButtons::OK);
        },
        "unexpected MessageDlg: Surpresa");
    // A call of another kind than the one queued fails and names the kind that was expected. As
    // only one failure is allowed, the unmet expectation must not be reported a second time on
    // destruction.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs scripted;
            scripted.Expect(TMessageKind::OsMessageBox);
            scripted.MessageDlg(QStringLiteral("Outro tipo"), TMsgDlgType::Warning, TMsgDlgButtons::OK);
        },
        "expected OsMessageBox");
    // An exception display needs an expectation like the other boxes, unless ExpectExceptions has
    // been called.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs scripted;
            scripted.ShowException(QStringLiteral("falhou"));
        },
        "unexpected Exception: falhou");
}

TEST(DialogsScripted, ExpectedMessageNeverShownFailsTheTest)
{
    // Nothing is shown here, so the failure can only come from the destructor at the closing
    // brace. Declared outside the block, the object would fail this test for real.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs scripted;
            scripted.Expect(TMessageKind::MessageDlg, TModalResult::Yes);
        },
        "expected MessageDlg was never shown");
}

TEST(DialogsScripted, ExpectedExceptionsAreRecordedWithoutQueue)
{
    ScriptedDialogs scripted;
    // One call covers both displays below; neither needs an Expect of its own.
    scripted.ExpectExceptions();
    scripted.ShowException(QStringLiteral("um"));
    scripted.ShowException(QStringLiteral("dois"));
    // Filtered by kind, so an index counts only exceptions: shown[1] is the second exception,
    // whatever else was recorded in between.
    const auto shown = scripted.Messages(TMessageKind::Exception);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, QStringLiteral("dois"));
}

// The QMessageBox implementation: the modal seam presses a button and the
// press comes back as the result; icon, caption and buttons are as asked.
TEST(DialogsProduction, MessageBoxesReturnTheButtonPressed)
{
    testsupport::ensureWidgetApplication();
    // Each row gives the buttons asked for, the one the handler presses, the result that press
    // must become and the Qt buttons the box must carry. YesNo appears twice so that both of its
    // answers are tried.
    const struct {
        const char *name;
        TMsgDlgButtons buttons;
        QMessageBox::StandardButton press;
        TModalResult result;
        QMessageBox::StandardButtons shown;
    } cases[] = {
        {"ok", TMsgDlgButtons::OK, QMessageBox::Ok, TModalResult::OK, QMessageBox::Ok},
        {"yes", TMsgDlgButtons::YesNo, QMessageBox::Yes, TModalResult::Yes, QMessageBox::Yes | QMessageBox::No},
        {"no", TMsgDlgButtons::YesNo, QMessageBox::No, TModalResult::No, QMessageBox::Yes | QMessageBox::No},
        {"cancel", TMsgDlgButtons::YesNoCancel, QMessageBox::Cancel, TModalResult::Cancel,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    };
    TQtDialogs qt;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so values captured from an earlier box cannot satisfy the checks.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QMessageBox::StandardButtons shown;
        // Runs in place of a user while the box is up, and writes to the locals above by
        // reference. It stays installed until the end of the iteration, so it answers both the
        // OsMessageBox and the MessageDlg call.
        const testsupport::ModalHandlerScope modalScope([&](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            if (!box) {
                // ADD_FAILURE is used because a fatal assertion cannot appear in a lambda that
                // returns a value.
                ADD_FAILURE() << "not a message box";
                return 0;
            }
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            shown = box->standardButtons();
            // The click ends the dialog synchronously and sets its result, so result() has to be
            // read afterwards. The button pressed must be among those the row asks for, since
            // button() returns null for one the box lacks.
            box->button(c.press)->click();
            return box->result();
        });
        EXPECT_EQ(qt.OsMessageBox(QStringLiteral("Texto"), QStringLiteral(".:: Erro ::."), TMessageBoxIcon::Error,
                                  c.buttons),
                  c.result);
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_EQ(title, QStringLiteral(".:: Erro ::."));
        EXPECT_EQ(text, QStringLiteral("Texto"));
        EXPECT_EQ(shown, c.shown);
        // The handler runs again and overwrites the captured icon. It was Critical after the first
        // box, so finding Question proves that the second box was seen.
        EXPECT_EQ(qt.MessageDlg(QStringLiteral("Aviso"), TMsgDlgType::Confirmation, c.buttons), c.result);
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST(DialogsProduction, DefaultErrorDisplayShowsTheMessageWithTheErrorIcon)
{
    testsupport::ensureWidgetApplication();
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const testsupport::ModalHandlerScope modalScope([&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
        return box->result();
    });
    // The call returns only after the handler has pressed OK, so text and icon are filled in
    // before the checks.
    TQtDialogs().ShowException(QStringLiteral("ORA-01017: invalid username/password"));
    EXPECT_EQ(text, QStringLiteral("ORA-01017: invalid username/password"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(DialogsProduction, EveryMessageBoxHasACaption)
{
    testsupport::ensureWidgetApplication();
    // MessageDlg takes no caption, so the box derives one from the message type: Warning must give
    // "Aviso" and Error "Erro". The exception display has to match the Error row in both icon and
    // caption.
    const struct {
        const char *name;
        std::function<void(TQtDialogs &)> show;
        QMessageBox::Icon icon;
        const char *caption;
    } cases[] = {
        {"warning", [](TQtDialogs &d) { d.MessageDlg(QStringLiteral("x"), TMsgDlgType::Warning, TMsgDlgButtons::OK); },
         QMessageBox::Warning, "Aviso"},
        {"error", [](TQtDialogs &d) { d.MessageDlg(QStringLiteral("x"), TMsgDlgType::Error, TMsgDlgButtons::OK); },
         QMessageBox::Critical, "Erro"},
        {"information",
         [](TQtDialogs &d) { d.MessageDlg(QStringLiteral("x"), TMsgDlgType::Information, TMsgDlgButtons::OK); },
         QMessageBox::Information, "Informação"},
        {"confirmation",
         [](TQtDialogs &d) { d.MessageDlg(QStringLiteral("x"), TMsgDlgType::Confirmation, TMsgDlgButtons::OK); },
         QMessageBox::Question, "Confirmação"},
        {"default error display", [](TQtDialogs &d) { d.ShowException(QStringLiteral("x")); }, QMessageBox::Critical,
         "Erro"},
        {"operating-system box keeps its own",
         [](TQtDialogs &d) {
             // Here the caller supplies the caption, and it must win over the one for the type:
             // "Atenção!" is expected, not the "Aviso" of the other warning.
             d.OsMessageBox(QStringLiteral("x"), QStringLiteral("Atenção!"), TMessageBoxIcon::Warning,
                            TMsgDlgButtons::OK);
         },
         QMessageBox::Warning, "Atenção!"},
    };
    TQtDialogs qt;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        const testsupport::ModalHandlerScope modalScope([&](QDialog *d) {
            auto *box = qobject_cast<QMessageBox *>(d);
            title = box->windowTitle();
            icon = box->icon();
            // Each row shows a box with an OK button, so one handler can answer them all.
            box->button(QMessageBox::Ok)->click();
            return box->result();
        });
        c.show(qt);
        // The captions are narrow literals with accented letters, so they are decoded explicitly
        // as UTF-8.
        EXPECT_EQ(title, QString::fromUtf8(c.caption));
        EXPECT_EQ(icon, c.icon);
    }
}

} // namespace
