#include "scripteddialogs.h"

#include <gtest/gtest.h>

const char *kindName(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::MessageDlg:
        return "MessageDlg";
    case TMessageKind::OsMessageBox:
        return "OsMessageBox";
    case TMessageKind::Exception:
        return "Exception";
    case TMessageKind::Beep:
        return "Beep";
    case TMessageKind::Sound:
        return "Sound";
    }
    return "?";
}

ScriptedDialogs::~ScriptedDialogs()
{
    for (const Expected &e : queue_)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " was never shown";
}

void ScriptedDialogs::Expect(TMessageKind kind, TModalResult answer)
{
    queue_.push_back({kind, answer});
}

QList<TRecordedMessage> ScriptedDialogs::Messages(TMessageKind kind) const
{
    QList<TRecordedMessage> out;
    for (const TRecordedMessage &m : messages_)
        if (m.kind == kind)
            out.append(m);
    return out;
}

TModalResult ScriptedDialogs::answer(const TRecordedMessage &message)
{
    messages_.append(message);
    if (queue_.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(message.kind) << ": " << message.text.toStdString()
                      << " (none expected)";
        return TModalResult::None;
    }
    if (queue_.front().kind != message.kind) {
        ADD_FAILURE() << "unexpected " << kindName(message.kind) << ": " << message.text.toStdString()
                      << " (expected " << kindName(queue_.front().kind) << ")";
        queue_.pop_front(); // reported once, not again at the end
        return TModalResult::None;
    }
    const TModalResult result = queue_.front().answer;
    queue_.pop_front();
    return result;
}

TModalResult ScriptedDialogs::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    TRecordedMessage m{TMessageKind::MessageDlg, text, QString()};
    m.type = type;
    m.buttons = buttons;
    return answer(m);
}

TModalResult ScriptedDialogs::OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                                           TMsgDlgButtons buttons)
{
    TRecordedMessage m{TMessageKind::OsMessageBox, text, caption};
    m.icon = icon;
    m.buttons = buttons;
    return answer(m);
}

void ScriptedDialogs::ShowException(const QString &message)
{
    TRecordedMessage m{TMessageKind::Exception, message, QString()};
    if (exceptionsExpected_ && (queue_.empty() || queue_.front().kind != TMessageKind::Exception)) {
        messages_.append(m);
        return;
    }
    answer(m);
}

void ScriptedDialogs::Beep()
{
    messages_.append({TMessageKind::Beep, QString(), QString()});
}

void ScriptedDialogs::PlaySound(const QString &fileName)
{
    messages_.append({TMessageKind::Sound, fileName, QString()});
}
