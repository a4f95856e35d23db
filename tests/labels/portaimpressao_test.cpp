// "Porta Impressão": PORT.INI of the current folder read at show, replaced by OK.
#include "labels/f_portaimpressao.h"

#include "screenfixture.h"
#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The code under test opens PORT.INI by its bare name, so each test makes a fresh temporary folder
// the current one. The current folder belongs to the whole process, hence the return to the
// previous one in TearDown, before dir_ is destroyed and deletes its folder.
class PortaImpressaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is built.
        testsupport::ensureWidgetApplication();
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    QByteArray file() const
    {
        QFile f(dir_.filePath(QStringLiteral("PORT.INI")));
        // The marker keeps a file that is absent apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeFile(const QByteArray &bytes)
    {
        QFile f(dir_.filePath(QStringLiteral("PORT.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(PortaImpressaoTest, ReadsThePortAfterTheFirstSevenCharacters)
{
    // The first seven characters are skipped, and the rest of the first line is trimmed: "[PORTA]
    // COM2" leaves " COM2" and then "COM2", with or without the space. A second line is ignored,
    // and a bare "[PORTA]" or no file at all gives an empty port.
    const struct {
        const char *content;
        const char *port;
    } cases[] = {
        {"[PORTA] COM2", "COM2"},
        {"[PORTA]LPT2", "LPT2"},
        {"[PORTA]   TSPRN  \r\nsegunda linha", "TSPRN"},
        {"[PORTA]", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(c.content);
        EXPECT_EQ(ReadPortIni(QStringLiteral("PORT.INI")), QString::fromLatin1(c.port));
    }
    QFile::remove(QStringLiteral("PORT.INI"));
    EXPECT_EQ(ReadPortIni(QStringLiteral("PORT.INI")), QString());
}

TEST_F(PortaImpressaoTest, ShowsTheSavedPortAndOkReplacesTheWholeFile)
{
    writeFile("[PORTA] COM2 and more that goes away");
    ScriptedDialogs answers;
    testsupport::DialogsScope scope(&answers);
    TF_PortaImpressao7 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Porta Impressão"));
    EXPECT_EQ(form.B_OK->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.ComboBox1->count(), 10);
    EXPECT_TRUE(form.ComboBox1->isEditable());
    // ShowModal blocks in its own event loop, so the steps are queued beforehand and run once that
    // loop turns.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.ComboBox1->currentText(), QStringLiteral("COM2 and more that goes away"));
        form.ComboBox1->setEditText(QStringLiteral("LPT3"));
        form.B_OK->click();
    });
    EXPECT_EQ(form.ShowModal(), int(QDialog::Accepted));
    EXPECT_EQ(file(), QByteArray("[PORTA] LPT3")); // twelve characters, no line end
}

TEST_F(PortaImpressaoTest, OkWithoutAPortSaysSoAndKeepsTheFormOpenAndTheFileUntouched)
{
    ScriptedDialogs answers;
    testsupport::DialogsScope scope(&answers);
    answers.Expect(TMessageKind::MessageDlg);
    TF_PortaImpressao7 form;
    bool stillOpen = false;
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.ComboBox1->currentText().isEmpty()); // no file: nothing shown
        form.B_OK->click();
        stillOpen = form.isVisible();
        // OK has left the form open, so without this click ShowModal would not return and the test
        // would hang.
        form.B_Sair->click(); // the exit button closes without writing
    });
    form.ShowModal();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(answers.Messages().size(), 1);
    EXPECT_EQ(answers.Messages()[0].text, QStringLiteral("A porta de impressão não foi selecionada!"));
    EXPECT_EQ(answers.Messages()[0].type, TMsgDlgType::Error);
    EXPECT_EQ(file(), QByteArray("<missing>"));
}

} // namespace
