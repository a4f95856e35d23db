// "Mensagem", the print dialog: its sound, layout and port list when shown,
// the piece and band checks that keep it open, and the IN-list keys OK
// leaves for the label statements.
#include "labels/f_mensagem.h"

#include "screenfixture.h"
#include "scripteddialogs.h"
#include "sessionfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlQuery>

namespace {

// Each test first gets the screen fixture's set-up and then a session from connect("1"), which
// inList() needs because it reads through lib's connection. The tests build a fresh dialog, act on
// its public widgets, and compare three results: the dialog's own fields, the messages kept by
// scripted, and the rows left in VORPA.CLAUSULA_IN.
class MensagemTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        testsupport::ScreenTest::SetUp();
        connect(QStringLiteral("1"));
    }

    // Keys 1 and 2 of the IN-list table as "key|value", in order.
    QStringList inList()
    {
        QSqlQuery q(lib->DBXConnection());
        // NVL picks NUMERO when the row has one and CARACTER otherwise, so numbers and letters
        // come out as one text column: a row with key 1 and number 7 reads "1|7", one with key 2
        // and letter A reads "2|A". TO_CHAR is needed because NVL takes the type of its first
        // argument and would otherwise try to turn the letter into a number.
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT CHAVE, NVL(TO_CHAR(NUMERO), CARACTER) FROM VORPA.CLAUSULA_IN "
                                          "WHERE CHAVE IN (1, 2) ORDER BY 1, 2")));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u'|' + q.value(1).toString();
        return rows;
    }

    // The dialog as the lot detail shows it.
    std::unique_ptr<TF_Mensagem7> shownForPrinting()
    {
        auto m = std::make_unique<TF_Mensagem7>();
        m->SetMensagem(QStringLiteral("Selecione a porta da Impressora                 "));
        m->ComboBox1->setVisible(true);
        // The flag and the visible port list have to be set before ShowModal. A dialog shown
        // without either, like plain in the first test, keeps pnlParametros hidden. Callers tick
        // boxes and click OK on the returned object, after ShowModal has already come back.
        m->p_manutencao = true;
        m->ShowModal();
        return m;
    }
};

TEST_F(MensagemTest, OpensWithEverythingTickedThePortListAndTheButtonsPlaced)
{
    auto m = shownForPrinting();
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Mensagem"));
    QStringList ports;
    for (int i = 0; i < m->ComboBox1->count(); ++i)
        ports << m->ComboBox1->itemText(i);
    EXPECT_EQ(ports, (QStringList{"PRN", "TSPRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"}));
    EXPECT_EQ(m->ComboBox1->currentText(), QStringLiteral("PRN"));
    EXPECT_FALSE(m->ComboBox1->isEditable());
    EXPECT_EQ(m->ComboBox1->parentWidget(), m->Panel1);
    // pos() is relative to the parent widget, so the coordinates mean something only together with
    // the parent check before them.
    EXPECT_EQ(m->ComboBox1->pos(), QPoint(535, 40));
    for (QCheckBox *box : {m->chkTraserio, m->chkPontaAgulha, m->chkDianteiro, m->chkBandaA, m->chkBandaB})
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(m->chkPontaAgulha->text(), QStringLiteral("Ponta De Agulha"));
    // isVisibleTo tells whether the widget would show if the dialog did. Plain isVisible would
    // also depend on the dialog being on screen at this moment, which is not what is tested here.
    EXPECT_TRUE(m->pnlParametros->isVisibleTo(m.get()));
    EXPECT_FALSE(m->btnCancelar->isVisibleTo(m.get()));
    EXPECT_EQ(m->SpeedButton1->x(), 296);
    EXPECT_EQ(m->SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(m->Panel1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(m->Panel1->font().bold());

    // Another use of the dialog asks for no pieces and bands.
    TF_Mensagem7 plain;
    plain.ShowModal();
    EXPECT_FALSE(plain.pnlParametros->isVisibleTo(&plain));
}

TEST_F(MensagemTest, PlaysTheSettingsSoundWhenItsFileExistsElseBeeps)
{
    const QString wav = dir.filePath(QStringLiteral("erro.wav"));
    const struct {
        const char *name;
        QString setting;
        bool create;
        TMessageKind kind;
        QString file;
    } cases[] = {
        {"file present", wav, true, TMessageKind::Sound, wav},
        {"file missing", dir.filePath(QStringLiteral("nenhum.wav")), false, TMessageKind::Beep, QString()},
        {"no setting: the default, missing here", QString(), false, TMessageKind::Beep, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings have to be on disk before the dialog is built, because PlayerErro is
        // compared right after construction, before ShowModal.
        writeSettings(QStringLiteral("[Database]\nDriver=HOSTDB\nRolePassword=%1\n[Sounds]\nError=%2\n")
                          .arg(testsupport::sampleRolePassword(), c.setting));
        if (c.create) {
            QFile f(wav);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Drops the messages of the earlier cases, so that the count of one below covers this
        // dialog alone.
        scripted.Reset();
        TF_Mensagem7 m;
        // PlayerErro keeps the configured path even when no such file exists; only an empty
        // setting gives way to kDefaultErrorSound. Whether the file is there shows in the message
        // kind: Sound with the path as its text, or Beep with no text.
        EXPECT_EQ(m.PlayerErro, c.setting.isEmpty() ? QString::fromUtf8(kDefaultErrorSound) : c.setting);
        m.ShowModal();
        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages().at(0).kind, c.kind);
        EXPECT_EQ(scripted.Messages().at(0).text, c.file);
    }
}

TEST_F(MensagemTest, OkWithoutAPieceOrABandSaysSoAndStaysOpen)
{
    const struct {
        const char *name;
        // Pointers to members, because the table is built before there is a dialog; each case
        // applies them to its own instance.
        std::vector<QCheckBox *TF_Mensagem7::*> untick;
        const char *text;
    } cases[] = {
        {"no piece", {&TF_Mensagem7::chkTraserio, &TF_Mensagem7::chkPontaAgulha, &TF_Mensagem7::chkDianteiro},
         TF_Mensagem7::kSemPeca},
        {"no band", {&TF_Mensagem7::chkBandaA, &TF_Mensagem7::chkBandaB}, TF_Mensagem7::kSemBanda},
        {"neither: the pieces first",
         {&TF_Mensagem7::chkTraserio, &TF_Mensagem7::chkPontaAgulha, &TF_Mensagem7::chkDianteiro,
          &TF_Mensagem7::chkBandaA, &TF_Mensagem7::chkBandaB},
         TF_Mensagem7::kSemPeca},
    };
    // The number 7 is none of the piece numbers 1 to 3 that OK writes. If a refused OK cleared or
    // rewrote the table, the "1|7" expected below would be gone.
    QSqlQuery(lib->DBXConnection()).exec(QStringLiteral("INSERT INTO VORPA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 7)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = shownForPrinting();
        // Showing the dialog has already recorded its sound or beep. Without this reset the single
        // message expected after the click would be two.
        scripted.Reset();
        for (auto box : c.untick)
            ((*m).*box)->setChecked(false);
        scripted.Expect(TMessageKind::OsMessageBox);
        m->SpeedButton1->click();
        ASSERT_EQ(scripted.Messages().size(), 1);
        EXPECT_EQ(scripted.Messages().at(0).text, QString::fromUtf8(c.text));
        EXPECT_EQ(scripted.Messages().at(0).caption, QStringLiteral("..::Informação::.."));
        EXPECT_EQ(scripted.Messages().at(0).icon, TMessageBoxIcon::Information);
        EXPECT_FALSE(m->vConfirmado);
        EXPECT_EQ(m->result(), int(QDialog::Rejected)) << "still open";
        EXPECT_TRUE(m->porta.isEmpty());
        EXPECT_EQ(inList(), QStringList{QStringLiteral("1|7")}) << "the earlier choices stay";
    }
}

TEST_F(MensagemTest, OkLeavesThePortAndTheTickedPiecesAndBands)
{
    // Key 1 gets the ticked pieces as numbers: 1 for chkTraserio, 2 for chkPontaAgulha, 3 for
    // chkDianteiro. Key 2 gets each ticked band twice, as a number and as a letter: 1 and A, or 2
    // and B. So the second case, with chkPontaAgulha and chkBandaB, leaves "1|2", "2|2" and "2|B";
    // the 2 under key 2 is the band, not the piece.
    const struct {
        bool traseiro, ponta, dianteiro, a, b;
        const char *port;
        QStringList inList;
    } cases[] = {
        {true, true, true, true, true, "PRN", {"1|1", "1|2", "1|3", "2|1", "2|2", "2|A", "2|B"}},
        {false, true, false, false, true, "LPT2", {"1|2", "2|2", "2|B"}},
        {true, false, true, true, false, "TSPRN", {"1|1", "1|3", "2|1", "2|A"}},
    };
    // The cases share one table and each compares it whole, so OK must replace the earlier choice
    // and not add to it: after the seven rows of the first case the second has to leave just
    // three.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        auto m = shownForPrinting();
        m->chkTraserio->setChecked(c.traseiro);
        m->chkPontaAgulha->setChecked(c.ponta);
        m->chkDianteiro->setChecked(c.dianteiro);
        m->chkBandaA->setChecked(c.a);
        m->chkBandaB->setChecked(c.b);
        m->ComboBox1->setCurrentText(QLatin1String(c.port));
        m->SpeedButton1->click();
        EXPECT_TRUE(m->vConfirmado);
        EXPECT_EQ(m->result(), int(QDialog::Accepted));
        EXPECT_EQ(m->porta, QLatin1String(c.port));
        EXPECT_EQ(inList(), c.inList);
    }
}

TEST_F(MensagemTest, AFailingInListWriteKeepsTheDialogOpenUnconfirmed)
{
    auto m = shownForPrinting();
    // The text before "@text=" is the error expected back below; the text after it names the
    // statement that is to fail, here the insert into the IN-list table.
    lib->DBXConnection().driver()->setProperty("fault", QStringLiteral("ORA-01031: insufficient privileges@text=INSERT INTO VORPA.CLAUSULA_IN"));
    scripted.ExpectExceptions();
    m->SpeedButton1->click();
    // Cleared straight after the click, so that no later statement on this connection meets the
    // fault.
    lib->DBXConnection().driver()->setProperty("fault", QString());
    // Picked by kind because showing the dialog has recorded its own sound or beep, which was not
    // reset here.
    EXPECT_EQ(scripted.Messages(TMessageKind::Exception).value(0).text, QStringLiteral("ORA-01031: insufficient privileges"));
    EXPECT_FALSE(m->vConfirmado);
    EXPECT_TRUE(m->porta.isEmpty());
}

// Esc cancels the dialog, as its close box does: nothing confirmed, no port.
TEST_F(MensagemTest, EscCancelsAsTheCloseBoxDoes)
{
    const struct {
        const char *name;
        std::function<void(TF_Mensagem7 &)> close;
    } cases[] = {
        {"Esc on the port list", [](TF_Mensagem7 &m) { QTest::keyClick(m.ComboBox1, Qt::Key_Escape); }},
        {"Esc on a piece", [](TF_Mensagem7 &m) { QTest::keyClick(m.chkDianteiro, Qt::Key_Escape); }},
        {"the close box", [](TF_Mensagem7 &m) { m.close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = shownForPrinting();
        m->show();
        ASSERT_TRUE(m->isVisible());
        // Rejected is 0, which is also the result of a dialog that was never finished. Starting
        // from -1 makes the check below prove that the closing itself set it.
        m->setResult(-1);
        c.close(*m);
        EXPECT_FALSE(m->isVisible());
        EXPECT_EQ(m->result(), int(QDialog::Rejected));
        EXPECT_FALSE(m->vConfirmado);
        EXPECT_TRUE(m->porta.isEmpty());
        EXPECT_TRUE(inList().isEmpty()) << "no piece or band written";
    }
}

} // namespace
