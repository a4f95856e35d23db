#pragma once
// The operator's answers to the module's messages during a scripted day:
// every message is written down; a question is answered from the answers
// queued for it, else with the default the day set (Yes or No).
#include "forms/base/dialogs.h"

#include <QList>
#include <QString>
#include <deque>

namespace acceptance {

struct DayMessage {
    enum Kind { Dialog, Box, Error, Beep, Screen } kind = Dialog;
    QString text;
    QString caption; // Box only
    bool question = false;
};

class DayDialogs : public Dialogs {
public:
    // The next question gets this answer (Yes, No or Cancel).
    void Answer(TModalResult answer) { answers_.push_back(answer); }
    void SetDefaultAnswer(TModalResult answer) { defaultAnswer_ = answer; }

    // Messages since the last Take(), then forgotten.
    QList<DayMessage> Take();
    const QList<DayMessage> &Pending() const { return messages_; }
    // A screen of the module the operator answered (its title and what it said).
    void Screen(const QString &text) { messages_.append({DayMessage::Screen, text, {}, false}); }

    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                              TMsgDlgButtons buttons) override;
    void ShowException(const QString &message) override;
    void Beep() override;
    void PlaySound(const QString &fileName) override;

private:
    TModalResult reply(TMsgDlgButtons buttons);

    std::deque<TModalResult> answers_;
    TModalResult defaultAnswer_ = TModalResult::Yes;
    QList<DayMessage> messages_;
};

// "kind: text" lines, for reports.
QStringList describe(const QList<DayMessage> &messages);

} // namespace acceptance
