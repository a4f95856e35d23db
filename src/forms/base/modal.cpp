/*
 * Shows a dialog through the installed handler, or through its own exec while none is set;
 * setModalHandler returns the previous handler.
 */
#include "forms/base/modal.h"

#include <QDialog>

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
