#pragma once
// Every modal show of the module goes through here, so that a test can take
// one over.
#include <functional>

class QDialog;

// Takes over modal shows: gets the dialog, returns its result.
using TModalHandler = std::function<int(QDialog *)>;

// Every modal show of the module: dialog->exec(), unless a handler took over.
int showModal(QDialog *dialog);
// Installs a handler (an empty one puts exec() back); returns the previous one.
TModalHandler setModalHandler(TModalHandler handler);
