#pragma once
// The two ways the module's UI code is entered from Qt: a modal show, and a
// handler run from the event loop.
#include <QString>
#include <functional>

class QDialog;

// Takes over modal shows: gets the dialog, returns its result.
using TModalHandler = std::function<int(QDialog *)>;

// Every modal show of the module: dialog->exec(), unless a handler took over.
int showModal(QDialog *dialog);
// Installs a handler (an empty one puts exec() back); returns the previous one.
TModalHandler setModalHandler(TModalHandler handler);

// Runs a UI entry point: EAbort ends it silently, any other error goes to the
// default error display. Nothing escapes into Qt's event loop.
void guarded(const std::function<void()> &fn) noexcept;

// The text the default error display shows for an exception in flight;
// call only inside a catch block.
QString currentExceptionMessage();
