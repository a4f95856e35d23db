/*
 * Stands in for message windows: each call is recorded in messages_ in the order it came, and the
 * two that must return a result get it from reply(). A sound is recorded as a beep, without its
 * file name. Take() empties the record but leaves queued answers in place.
 */
#include "daydialogs.h"

namespace acceptance {

QList<DayMessage> DayDialogs::Take()
{
    QList<DayMessage> taken;
    taken.swap(messages_);
    return taken;
}

TModalResult DayDialogs::reply(TMsgDlgButtons buttons)
{
    // An OK-only message takes nothing from the queue: with No queued, a notice followed by a
    // question still gives the question No.
    if (buttons == TMsgDlgButtons::OK)
        return TModalResult::OK;
    if (answers_.empty())
        return defaultAnswer_;
    const TModalResult a = answers_.front();
    answers_.pop_front();
    return a;
}

TModalResult DayDialogs::MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons buttons)
{
    messages_.append({DayMessage::Dialog, text, {}, buttons != TMsgDlgButtons::OK});
    return reply(buttons);
}

TModalResult DayDialogs::OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon, TMsgDlgButtons buttons)
{
    messages_.append({DayMessage::Box, text, caption, buttons != TMsgDlgButtons::OK});
    return reply(buttons);
}

void DayDialogs::ShowException(const QString &message)
{
    messages_.append({DayMessage::Error, message, {}, false});
}

void DayDialogs::Beep()
{
    messages_.append({DayMessage::Beep, {}, {}, false});
}

void DayDialogs::PlaySound(const QString &)
{
    messages_.append({DayMessage::Beep, {}, {}, false});
}

QStringList describe(const QList<DayMessage> &messages)
{
    QStringList lines;
    for (const DayMessage &m : messages) {
        // Indexed by m.kind, so the order must match DayMessage::Kind.
        static const char *const kinds[] = {"dialog", "box", "error", "beep", "screen"};
        lines << QStringLiteral("%1%2: %3").arg(QLatin1String(kinds[m.kind]), m.question ? QStringLiteral(" (question)") : QString(), m.text);
    }
    return lines;
}

} // namespace acceptance
