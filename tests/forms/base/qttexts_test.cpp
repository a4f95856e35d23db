// Qt's own texts in Portuguese: installed once into the application, taken
// out again, and there while a picture program's sample session lives, as
// the module has them inside a host.
#include "forms/base/qttexts.h"

#include "../../../apps/common/samplesession.h"
#include "screenfixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

namespace {

// The texts of the standard buttons of a new message box.
QStringList buttonTexts()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmação"), QStringLiteral("Continua?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        texts << (box.button(b) ? box.button(b)->text() : QStringLiteral("<none>"));
    return texts;
}

const QStringList kPortuguese{QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("Cancelar")};
const QStringList kEnglish{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")};

TEST(QtTexts, InstalledOnceAndTakenOutAgain)
{
    testsupport::ensureWidgetApplication();
    ASSERT_EQ(buttonTexts(), kEnglish);
    ASSERT_TRUE(InstallQtTexts());
    EXPECT_TRUE(InstallQtTexts()) << "a second call changes nothing";
    EXPECT_EQ(buttonTexts(), kPortuguese);
    RemoveQtTexts();
    EXPECT_EQ(buttonTexts(), kEnglish) << "once only: nothing left installed";
    RemoveQtTexts();
    EXPECT_EQ(buttonTexts(), kEnglish);
}

// The picture programs show the screens as the operator sees them in a host.
TEST(QtTexts, ThePictureProgramsSessionShowsThemInPortuguese)
{
    testsupport::ensureWidgetApplication();
    ASSERT_EQ(buttonTexts(), kEnglish);
    {
        SampleSession sample;
        EXPECT_EQ(buttonTexts(), kPortuguese);
    }
    EXPECT_EQ(buttonTexts(), kEnglish);
}

} // namespace
