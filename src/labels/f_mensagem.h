#pragma once
// "Mensagem": the print dialog of the lot detail. A message in large red
// letters, the printer port, and the carcass pieces and bands to print; OK
// leaves the pieces under key 1 and the bands under key 2 of the IN-list
// table for the label statements to filter on.
#include "forms/base/baseforms.h"

#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

// The error sound when the deployment settings name none.
inline constexpr char kDefaultErrorSound[] = "C:\\Work\\Erro.wav";
// The error sound the settings name, or the default.
QString errorSoundFile();

class TF_Mensagem7 : public TCF_Global_Form7 {
    Q_OBJECT

public:
    explicit TF_Mensagem7(QWidget *parent = nullptr);

    // The dialog serves the lot detail's printing: pieces and bands are asked.
    bool p_manutencao = false;
    // OK closed the dialog.
    bool vConfirmado = false;
    // The port OK confirmed; empty until then.
    QString porta;

    QLabel *Panel1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QFrame *pnlParametros = nullptr;
    QCheckBox *chkTraserio = nullptr;
    QCheckBox *chkPontaAgulha = nullptr;
    QCheckBox *chkDianteiro = nullptr;
    QCheckBox *chkBandaA = nullptr;
    QCheckBox *chkBandaB = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *btnCancelar = nullptr;
    // "Visualizar": shown beside OK only when the caller previews labels.
    QPushButton *btnVisualizar = nullptr;
    std::function<void(TF_Mensagem7 &)> OnVisualizar;
    // The sound played when the dialog opens.
    QString PlayerErro;

    void SetMensagem(const QString &text);
    // The ticked pieces by number (Traseiro 1, Ponta De Agulha 2, Dianteiro 3)
    // and bands as the label statements write them ("A", "1", "B", "2").
    QList<int> PecasMarcadas() const;
    QStringList BandasMarcadas() const;
    void SpeedButton1Click();
    void btnCancelarClick();
    // The file of PlayerErro when it exists, else the default beep; never fails.
    void TocaSomErro();

    static constexpr char kInformacao[] = "..::Informação::..";
    static constexpr char kSemPeca[] = "É necessário informar uma das peças para realizar a impressão!";
    static constexpr char kSemBanda[] = "É necessário informar uma das bandas para realizar a impressão!";

protected:
    void FormShow() override;
    // Esc cancels, as the close box does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ValidaPecasBandas();
    void gravaPecasBandas();
};
