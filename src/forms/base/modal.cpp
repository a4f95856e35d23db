#include "forms/base/modal.h"

#include "data/errors.h"
#include "forms/base/dialogs.h"

#include <QDialog>
#include <cstdio>
#include <exception>

namespace {

TModalHandler &handler()
{
    static TModalHandler current;
    return current;
}

} // namespace

int showModal(QDialog *dialog)
{
    if (handler())
        return handler()(dialog);
    return dialog->exec();
}

TModalHandler setModalHandler(TModalHandler replacement)
{
    TModalHandler previous = std::move(handler());
    handler() = std::move(replacement);
    return previous;
}

QString currentExceptionMessage()
{
    try {
        throw;
    } catch (const EModuleError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void guarded(const std::function<void()> &fn) noexcept
{
    try {
        fn();
    } catch (const EAbort &) {
        // Whoever aborted has already told the operator.
    } catch (...) {
        const QString message = currentExceptionMessage();
        try {
            dialogs().ShowException(message);
        } catch (...) {
            // The error display itself failed: last resort, keep the event loop alive.
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
    }
}
