#pragma once
// "Porta Impressão": the port the GRF upload sends to, kept in PORT.INI of
// the current folder.
#include "forms/base/baseforms.h"

class QComboBox;
class QGroupBox;

// The file's name, in the current folder of the host process.
inline constexpr char kPortIniFileName[] = "PORT.INI";

// The port name PORT.INI holds: its first line without the first seven
// characters, trimmed; empty when there is no file.
QString ReadPortIni(const QString &fileName);
// Replaces the file with "[PORTA] " + port, no line end. Throws EModuleError
// with the file layer's message when it cannot be written.
void WritePortIni(const QString &fileName, const QString &port);

class TF_PortaImpressao7 : public TCF_Single_Form7 {
    Q_OBJECT

public:
    explicit TF_PortaImpressao7(QWidget *parent = nullptr);

    QToolButton *B_OK = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *ComboBox1 = nullptr;

    void B_OKClick();

protected:
    void FormShow() override;
};
