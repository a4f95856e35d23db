// The numeric edit's key filter, driven through the widget on the offscreen
// platform: typed keys (one or several characters per event), backspace and
// delete, input-method commits, focus changes and a change of decimals, in
// any order. Nothing that reaches it may crash it.
#include "forms/base/numedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <cstdint>
#include <cstdlib>

namespace {

QApplication *application()
{
    static QApplication *app = nullptr;
    if (!app) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_numedit";
        static char *argv[] = {name, nullptr};
        app = new QApplication(argc, argv); // lives as long as the process
    }
    return app;
}

// Digits, both separators, signs and a few strangers, most often digits.
QString chunk(const uint8_t *&p, const uint8_t *end)
{
    static const char16_t alphabet[] = u"0123456789,.-+ e\u00a0a\u00e7";
    QString s;
    const int n = p < end ? (*p++ % 4) + 1 : 1;
    for (int i = 0; i < n && p < end; ++i, ++p)
        s += QChar(alphabet[*p % (sizeof alphabet / sizeof alphabet[0] - 1)]);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    TNumEdit edit;
    const uint8_t *p = data;
    const uint8_t *end = data + size;
    if (p < end)
        edit.SetDecimals(uint8_t(*p++ % 5));
    while (p < end) {
        const uint8_t op = *p++;
        switch (op % 8) {
        case 0:
        case 1:
        case 2: {
            const QString text = chunk(p, end);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(&edit, &key);
            break;
        }
        case 3: {
            QKeyEvent key(QEvent::KeyPress, (op & 8) ? Qt::Key_Backspace : Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(&edit, &key);
            break;
        }
        case 4: {
            QInputMethodEvent im;
            im.setCommitString(chunk(p, end));
            QApplication::sendEvent(&edit, &im);
            break;
        }
        case 5:
            edit.setCursorPosition(p < end ? *p++ % (edit.text().size() + 1) : 0);
            break;
        case 6: {
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(&edit, &in);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(&edit, &out);
            break;
        }
        case 7:
            edit.selectAll();
            break;
        }
        (void)edit.Value();
        (void)edit.DisplayText();
    }
    return 0;
}
