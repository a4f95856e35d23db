#pragma once
// Dialogs for tests: every message is recorded, every answer comes from the
// queue the test set up, and a message nobody expected fails the test.
#include "forms/base/dialogs.h"

#include <QList>
#include <QString>
#include <deque>

enum class TMessageKind { MessageDlg, OsMessageBox, Exception, Beep, Sound };

struct TRecordedMessage {
    TMessageKind kind;
    QString text;    // the message, or the sound file
    QString caption; // OsMessageBox only
    TMsgDlgType type = TMsgDlgType::Warning;           // MessageDlg only
    TMessageBoxIcon icon = TMessageBoxIcon::Warning;   // OsMessageBox only
    TMsgDlgButtons buttons = TMsgDlgButtons::OK;       // MessageDlg and OsMessageBox
};

class ScriptedDialogs : public Dialogs {
public:
    // Fails the test when expected messages were never shown.
    ~ScriptedDialogs() override;

    // The next message must be of this kind; it gets this answer.
    void Expect(TMessageKind kind, TModalResult answer = TModalResult::OK);
    // Errors reaching the default display are expected from now on.
    void ExpectExceptions() { exceptionsExpected_ = true; }

    const QList<TRecordedMessage> &Messages() const { return messages_; }
    // Only the messages of one kind, in order.
    QList<TRecordedMessage> Messages(TMessageKind kind) const;
    bool Pending() const { return !queue_.empty(); }
    // Forgets expectations and messages, as for a run that is thrown away.
    void Reset()
    {
        queue_.clear();
        messages_.clear();
    }

    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                              TMsgDlgButtons buttons) override;
    void ShowException(const QString &message) override;
    void Beep() override;
    void PlaySound(const QString &fileName) override;

private:
    TModalResult answer(const TRecordedMessage &message);

    struct Expected {
        TMessageKind kind;
        TModalResult answer;
    };
    std::deque<Expected> queue_;
    QList<TRecordedMessage> messages_;
    bool exceptionsExpected_ = false;
};

const char *kindName(TMessageKind kind);
