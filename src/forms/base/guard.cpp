#include "forms/base/guard.h"

#include "data/errors.h"
#include "forms/base/dialogs.h"

#include <cstdio>
#include <exception>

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

QString guarded(const std::function<void()> &fn) noexcept
{
    try {
        fn();
    } catch (const EAbort &) {
        // Whoever aborted has already told the operator.
    } catch (...) {
        QString message = currentExceptionMessage();
        // An empty text would read as success to a host that asks for it.
        if (message.trimmed().isEmpty())
            message = QStringLiteral("A operação falhou sem uma mensagem de erro.");
        try {
            dialogs().ShowException(message);
        } catch (...) {
            // The error display itself failed: last resort, keep the caller alive.
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
        return message;
    }
    return QString();
}
