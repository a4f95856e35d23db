#pragma once
// Every operator message of the module goes through Dialogs, so that tests
// can answer them. The interface is header-only: a replacement built in
// another binary needs nothing but this header.
#include <QString>

// The toolkit's message dialog: the type picks the icon and the caption.
enum class TMsgDlgType { Warning, Error, Information, Confirmation };
enum class TMsgDlgButtons { OK, YesNo, YesNoCancel };
// Icon of the operating-system message box, whose caption is given.
enum class TMessageBoxIcon { Error, Warning, Question, Information };
// The button pressed; None when the box was closed some other way.
enum class TModalResult { None, OK, Yes, No, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    virtual TModalResult OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                                      TMsgDlgButtons buttons) = 0;
    // Where an error that no handler caught ends up.
    virtual void ShowException(const QString &message) = 0;
    virtual void Beep() = 0;
    // A WAV file, or the default beep when empty; failures are ignored.
    virtual void PlaySound(const QString &fileName) = 0;
};

// The caption the message dialog of a type shows, as the toolkit words it.
QString MessageDlgCaption(TMsgDlgType type);

// The process-wide instance: the QMessageBox one unless replaced.
Dialogs &dialogs();
// Replaces the instance (nullptr puts the QMessageBox one back); returns the
// one replaced, nullptr when it was the QMessageBox one.
Dialogs *setDialogs(Dialogs *replacement);

// The production instance.
class TQtDialogs : public Dialogs {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    TModalResult OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                              TMsgDlgButtons buttons) override;
    void ShowException(const QString &message) override;
    void Beep() override;
    void PlaySound(const QString &fileName) override;
};
