/*
 * Lets the operator choose or type a printer port and keeps it in a one-line text file. FormShow
 * fills the box from the file and OK replaces the file with the box's text. ReadPortIni and
 * WritePortIni must agree on the line's form, since the reader cuts the prefix by length without
 * checking it.
 */
#include "labels/f_portaimpressao.h"

#include "data/errors.h"
#include "forms/base/dialogs.h"
#include "forms/base/guard.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Resolved at each call, so the path follows the process's current folder if that changes.
QString portIniPath()
{
    return QDir::current().filePath(QLatin1String(kPortIniFileName));
}

} // namespace

QString ReadPortIni(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Written in the system's ANSI code page; port names are plain letters and digits.
    const QString first = QString::fromLatin1(f.readLine()).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    // "[PORTA] LPT1" loses "[PORTA]", and the trim takes the blank, leaving "LPT1". A line of
    // seven characters or fewer gives an empty port.
    return first.mid(7).trimmed();
}

void WritePortIni(const QString &fileName, const QString &port)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw EModuleError(QStringLiteral("Não foi possível apagar %1.").arg(QDir::toNativeSeparators(fileName)));
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EModuleError(f.errorString());
    // Latin-1 matches what ReadPortIni decodes; a character outside it would not come back as
    // typed.
    const QByteArray bytes = QByteArray("[PORTA] ") + port.toLatin1();
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    if (!written)
        throw EModuleError(f.errorString());
}

TF_PortaImpressao7::TF_PortaImpressao7(QWidget *parent) : TCF_Single_Form7(parent)
{
    setObjectName(QStringLiteral("F_PortaImpressao7"));
    setWindowTitle(QStringLiteral("Porta Impressão"));
    B_OK = AddToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), QIcon());
    connectGuarded(B_OK, &QToolButton::clicked, this, &TF_PortaImpressao7::B_OKClick);

    auto *layout = new QVBoxLayout(ClientArea());
    GroupBox1 = new QGroupBox(QStringLiteral("Porta"), ClientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *inner = new QVBoxLayout(GroupBox1);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("PRN"), QStringLiteral("TSPRN"), QStringLiteral("LPT1"), QStringLiteral("LPT2"),
                         QStringLiteral("LPT3"), QStringLiteral("LPT4"), QStringLiteral("COM1"), QStringLiteral("COM2"),
                         QStringLiteral("COM3"), QStringLiteral("COM4")});
    // Nothing is preselected, so without a stored port an untouched OK meets the empty check
    // instead of saving PRN.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    inner->addWidget(ComboBox1);
    layout->addWidget(GroupBox1);
    layout->addStretch();
    resize(320, 160);
}

void TF_PortaImpressao7::FormShow()
{
    // The stored text goes into the edit field, so a port that is not in the list is shown too.
    // Without a file the box keeps what it has.
    if (QFile::exists(portIniPath()))
        ComboBox1->setEditText(ReadPortIni(portIniPath()));
}

void TF_PortaImpressao7::B_OKClick()
{
    const QString port = ComboBox1->currentText();
    if (port.isEmpty()) {
        dialogs().MessageDlg(QStringLiteral("A porta de impressão não foi selecionada!"), TMsgDlgType::Error,
                             TMsgDlgButtons::OK);
        // Leaves before the write and before accept, so PORT.INI keeps its old content and the
        // dialog stays open.
        throw EAbort();
    }
    // Written before accept: if the write throws, the dialog is not closed as confirmed.
    WritePortIni(portIniPath(), port);
    accept();
}
