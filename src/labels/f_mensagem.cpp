/*
 * Builds a message dialog at fixed positions and turns its OK into stored print choices. The
 * constructor creates every control but hides the port box, Cancel and the preview button, so the
 * owner reveals or sets what it needs through the public members before the show. FormShow then
 * plays the sound and arranges the panel and buttons from those settings. OK runs validation,
 * storing and confirmation in that order, and an exception in an earlier step leaves the later
 * ones undone. The owner reads the result from vConfirmado and porta.
 */
#include "labels/f_mensagem.h"

#include "data/errors.h"
#include "data/helpers.h"
#include "data/settings.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Keys of the IN-list table the label statements read.
constexpr qint32 kChavePecas = 1;
constexpr qint32 kChaveBandas = 2;

constexpr int kWidth = 690;
constexpr int kButtonWidth = 98;
constexpr int kButtonHeight = 28;
constexpr int kButtonTop = 196;
// OK alone is centred; with Cancel beside it the pair is.
constexpr int kOkLeftAlone = 296;
// The pair runs from 234 to 358 + 98 = 456, which leaves 690 - 456 = 234 on the right as on the
// left.
constexpr int kOkLeftPaired = 234;
constexpr int kCancelLeft = 358;

// No layout manages these boxes, so each is placed by hand and sized to its caption. They start
// ticked: an untouched dialog stands for all pieces and both bands.
QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption, int x, int y)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(true);
    box->move(x, y);
    box->adjustSize();
    return box;
}

// The bold style is set before adjustSize, so that the measured width fits the bold text.
QLabel *caption(QWidget *parent, const char *text, int x, int y)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

QString errorSoundFile()
{
    try {
        const QString file = loadDeploymentSettings().ErrorSound;
        return file.isEmpty() ? QString::fromUtf8(kDefaultErrorSound) : file;
    } catch (...) {
        // An unreadable settings file must not keep the dialog from opening.
        return QString::fromUtf8(kDefaultErrorSound);
    }
}

TF_Mensagem7::TF_Mensagem7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setObjectName(QStringLiteral("F_Mensagem7"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // A message, not a screen: no tool strip.
    Panel_ToolBar->setVisible(false);
    QWidget *client = ClientArea();

    Panel1 = new QLabel(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    // As tall as puts the message's middle level with the port box's (40 + 12).
    Panel1->setGeometry(6, 6, kWidth - 12, 104);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel1->setIndent(12);
    QFont big = Panel1->font();
    big.setPointSize(16);
    big.setBold(true);
    Panel1->setFont(big);
    // The selector names Panel1 itself, so the red does not reach ComboBox1, which is its child.
    Panel1->setStyleSheet(QStringLiteral("QLabel#Panel1 { color: red; }"));

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // A child takes over its parent's font; without this the port box would show the panel's 16
    // point bold.
    QFont normal = font();
    ComboBox1->setFont(normal);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                         QStringLiteral("LPT3"), QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(535, 40, 120, 24);
    ComboBox1->setVisible(false);

    pnlParametros = new QFrame(client);
    pnlParametros->setObjectName(QStringLiteral("pnlParametros"));
    pnlParametros->setFrameShape(QFrame::Panel);
    pnlParametros->setFrameShadow(QFrame::Sunken);
    pnlParametros->setGeometry(6, 116, kWidth - 12, 70);
    caption(pnlParametros, "Peça:", 16, 12);
    chkTraserio = checkBox(pnlParametros, "chkTraserio", "Traseiro", 80, 11);
    chkPontaAgulha = checkBox(pnlParametros, "chkPontaAgulha", "Ponta De Agulha", 200, 11);
    chkDianteiro = checkBox(pnlParametros, "chkDianteiro", "Dianteiro", 350, 11);
    caption(pnlParametros, "Banda:", 16, 40);
    chkBandaA = checkBox(pnlParametros, "chkBandaA", "A", 80, 39);
    chkBandaB = checkBox(pnlParametros, "chkBandaB", "B", 200, 39);

    SpeedButton1 = new QPushButton(QStringLiteral("&OK"), client);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefault(true);
    SpeedButton1->setGeometry(kOkLeftAlone, kButtonTop, kButtonWidth, kButtonHeight);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), client);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(kCancelLeft, kButtonTop, kButtonWidth, kButtonHeight);
    btnCancelar->setVisible(false);
    connectGuarded(SpeedButton1, &QPushButton::clicked, this, &TF_Mensagem7::SpeedButton1Click);
    connectGuarded(btnCancelar, &QPushButton::clicked, this, &TF_Mensagem7::btnCancelarClick);
    btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), client);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnVisualizar->setGeometry(kOkLeftAlone + kButtonWidth + 8, kButtonTop, kButtonWidth, kButtonHeight);
    btnVisualizar->setVisible(false);
    // OnVisualizar is tested at the click because it can only be assigned after construction. It
    // receives the dialog itself, so it can read the ticked pieces and bands, and the handler does
    // not close the dialog.
    connectGuarded(btnVisualizar, &QPushButton::clicked, this, [this] {
        if (OnVisualizar)
            OnVisualizar(*this);
    });

    // Read once per dialog; an owner can still replace PlayerErro before the show.
    PlayerErro = errorSoundFile();
    resize(kWidth, kButtonTop + kButtonHeight + 10);
}

void TF_Mensagem7::SetMensagem(const QString &text)
{
    Panel1->setText(text);
}

// Runs with the settings the owner made after construction, which is why positions and visibility
// are decided here and not in the constructor. The ticks are left as they are.
void TF_Mensagem7::FormShow()
{
    TocaSomErro();
    // Each show starts at the first port, PRN, whatever was chosen before.
    ComboBox1->setCurrentIndex(0);
    ComboBox1->move(535, 40);
    pnlParametros->setVisible(p_manutencao);
    // isVisibleTo tells whether Cancel would appear together with the form, so the answer does not
    // depend on the form already being on screen.
    SpeedButton1->move(btnCancelar->isVisibleTo(this) ? kOkLeftPaired : kOkLeftAlone, kButtonTop);
    btnVisualizar->move(SpeedButton1->x() + kButtonWidth + 8, kButtonTop);
    // The preview button sits where Cancel would be: 296 + 98 + 8 = 402 against Cancel's 358 to
    // 456. It is therefore shown only while Cancel is hidden.
    btnVisualizar->setVisible(p_manutencao && OnVisualizar && !btnCancelar->isVisibleTo(this));
}

void TF_Mensagem7::TocaSomErro()
{
    try {
        if (QFile::exists(PlayerErro))
            dialogs().PlaySound(PlayerErro);
        else
            dialogs().Beep();
    } catch (...) {
        // The sound only draws attention; the dialog works without it.
    }
}

// Pieces are checked before bands, so with both missing only the piece message appears.
void TF_Mensagem7::ValidaPecasBandas()
{
    const char *missing = nullptr;
    if (!chkTraserio->isChecked() && !chkPontaAgulha->isChecked() && !chkDianteiro->isChecked())
        missing = kSemPeca;
    else if (!chkBandaA->isChecked() && !chkBandaB->isChecked())
        missing = kSemBanda;
    if (!missing)
        return;
    dialogs().OsMessageBox(QString::fromUtf8(missing), QString::fromUtf8(kInformacao), TMessageBoxIcon::Information,
                           TMsgDlgButtons::OK);
    // The operator has already seen the reason; the exception unwinds SpeedButton1Click before
    // anything is stored or confirmed.
    throw EAbort();
}

// Traseiro and Dianteiro ticked give 1, 3. The ticks count even while pnlParametros is hidden.
QList<int> TF_Mensagem7::PecasMarcadas() const
{
    QList<int> numeros;
    const struct {
        QCheckBox *box;
        int numero;
    } pecas[] = {{chkTraserio, 1}, {chkPontaAgulha, 2}, {chkDianteiro, 3}};
    for (const auto &p : pecas)
        if (p.box->isChecked())
            numeros << p.numero;
    return numeros;
}

// Only B ticked gives "B", "2"; no band ticked gives an empty list.
QStringList TF_Mensagem7::BandasMarcadas() const
{
    // A band by letter and by number, as the label statements write either.
    QStringList bandas;
    if (chkBandaA->isChecked())
        bandas << QStringLiteral("A") << QStringLiteral("1");
    if (chkBandaB->isChecked())
        bandas << QStringLiteral("B") << QStringLiteral("2");
    return bandas;
}

// Both keys are cleared before the inserts, so choices of an earlier print cannot mix with the new
// ones. With everything ticked, key 1 receives 1, 2, 3 and key 2 receives A, 1, B, 2.
void TF_Mensagem7::gravaPecasBandas()
{
    LimpaClausulaIn(kChavePecas);
    LimpaClausulaIn(kChaveBandas);
    for (int numero : PecasMarcadas())
        InsereClausulaIn(kChavePecas, numero);
    for (const QString &banda : BandasMarcadas())
        InsereClausulaIn(kChaveBandas, banda);
}

void TF_Mensagem7::SpeedButton1Click()
{
    // The two conditions are independent: p_manutencao decides whether the ticks are checked, the
    // port box whether they are stored. With the port box hidden, the IN-list table and porta stay
    // untouched.
    if (p_manutencao)
        ValidaPecasBandas();
    if (ComboBox1->isVisibleTo(this)) {
        // Written before the dialog closes: a failure keeps it open with nothing confirmed.
        gravaPecasBandas();
        porta = ComboBox1->currentText();
    }
    vConfirmado = true;
    accept();
}

void TF_Mensagem7::keyPressEvent(QKeyEvent *event)
{
    // Handled before the base class sees the key, so Esc takes the route of the close box and not
    // that of btnCancelarClick.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    TCF_Global_Form7::keyPressEvent(event);
}

void TF_Mensagem7::btnCancelarClick()
{
    vConfirmado = false;
    reject();
}
