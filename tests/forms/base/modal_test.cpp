// The modal seam.
#include "forms/base/modal.h"

#include "screenfixture.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

namespace {

TEST(ModalSeam, HandlerTakesOverTheShowAndGivesTheResult)
{
    testsupport::ensureWidgetApplication();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Filho"));
    QString seen;
    const TModalHandler previous = setModalHandler([&](QDialog *d) {
        seen = d->windowTitle();
        d->accept();
        return d->result();
    });
    EXPECT_FALSE(previous);
    EXPECT_EQ(showModal(&dialog), int(QDialog::Accepted));
    EXPECT_EQ(seen, QStringLiteral("Filho"));
    EXPECT_TRUE(setModalHandler(nullptr)); // gives back the one installed
}

TEST(ModalSeam, WithoutHandlerTheDialogRunsItsOwnLoop)
{
    testsupport::ensureWidgetApplication();
    QDialog dialog;
    // Closed from inside its own loop: proves exec() ran.
    QTimer::singleShot(0, &dialog, [&] { dialog.done(7); });
    EXPECT_EQ(showModal(&dialog), 7);
}

} // namespace
