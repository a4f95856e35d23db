/*
 * Shows operator messages as QMessageBox boxes and reports the pressed button as a TModalResult.
 * MessageDlg, OsMessageBox and ShowException choose icon and caption, then hand over to run, which
 * builds the box, shows it through showModal and translates the answer. Callers get here through
 * dialogs(), which returns the instance installed with setDialogs if there is one.
 */
#include "forms/base/dialogs.h"

#include "forms/base/modal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace {

// Not owned: whoever installs a replacement must keep it alive until it is taken out again. Null
// selects the QMessageBox instance.
Dialogs *current = nullptr;

QMessageBox::StandardButtons standardButtons(TMsgDlgButtons buttons)
{
    switch (buttons) {
    case TMsgDlgButtons::OK:
        return QMessageBox::Ok;
    case TMsgDlgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMsgDlgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

TModalResult resultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return TModalResult::OK;
    case QMessageBox::Yes:
        return TModalResult::Yes;
    case QMessageBox::No:
        return TModalResult::No;
    case QMessageBox::Cancel:
        return TModalResult::Cancel;
    // Also takes NoButton, which is what standardButton gives when no button was clicked.
    default:
        return TModalResult::None;
    }
}

TModalResult run(QMessageBox::Icon icon, const QString &caption, const QString &text, TMsgDlgButtons buttons)
{
    QMessageBox box(icon, caption, text, standardButtons(buttons), QApplication::activeWindow());
    // The return value is dropped because the answer is read from clickedButton. A modal handler
    // that stands in for exec must therefore click one of the box's buttons, or the result is
    // None.
    showModal(&box);
    return resultOf(box.standardButton(box.clickedButton()));
}

bool haveWidgets()
{
    // The cast gives null both when no application object exists and when it is a plain
    // QCoreApplication, which cannot show widgets.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

Dialogs &dialogs()
{
    static TQtDialogs production;
    return current ? *current : production;
}

Dialogs *setDialogs(Dialogs *replacement)
{
    // Handing back the old pointer lets replacements nest: install A, then B (returns A), then
    // pass A back to restore it.
    Dialogs *previous = current;
    current = replacement;
    return previous;
}

QString MessageDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning:
        return QStringLiteral("Aviso");
    case TMsgDlgType::Error:
        return QStringLiteral("Erro");
    case TMsgDlgType::Information:
        return QStringLiteral("Informação");
    case TMsgDlgType::Confirmation:
        return QStringLiteral("Confirmação");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

TModalResult TQtDialogs::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (type) {
    case TMsgDlgType::Warning:
        icon = QMessageBox::Warning;
        break;
    case TMsgDlgType::Error:
        icon = QMessageBox::Critical;
        break;
    case TMsgDlgType::Information:
        icon = QMessageBox::Information;
        break;
    case TMsgDlgType::Confirmation:
        icon = QMessageBox::Question;
        break;
    }
    return run(icon, MessageDlgCaption(type), text, buttons);
}

TModalResult TQtDialogs::OsMessageBox(const QString &text, const QString &caption, TMessageBoxIcon icon,
                                      TMsgDlgButtons buttons)
{
    QMessageBox::Icon qicon = QMessageBox::Warning;
    switch (icon) {
    case TMessageBoxIcon::Error:
        qicon = QMessageBox::Critical;
        break;
    case TMessageBoxIcon::Warning:
        qicon = QMessageBox::Warning;
        break;
    case TMessageBoxIcon::Question:
        qicon = QMessageBox::Question;
        break;
    case TMessageBoxIcon::Information:
        qicon = QMessageBox::Information;
        break;
    }
    return run(qicon, caption, text, buttons);
}

void TQtDialogs::ShowException(const QString &message)
{
    // Without a widget application (a host calling before DBSyncXE) there is
    // nowhere to show it.
    if (!haveWidgets()) {
        // Converted to the local 8-bit encoding, as stderr takes bytes.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    run(QMessageBox::Critical, MessageDlgCaption(TMsgDlgType::Error), message, TMsgDlgButtons::OK);
}

void TQtDialogs::Beep()
{
    if (haveWidgets())
        QApplication::beep();
}

void TQtDialogs::PlaySound(const QString &)
{
    // No WAV player here yet: the default beep stands in for any file.
    Beep();
}
