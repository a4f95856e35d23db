#pragma once
// "Impressão Etiquetas GRF": the GRF packages with those of the label layout
// under list key 99 preselected, and "Selecionar Arquivos", which sends the
// chosen packages' files to the port saved in PORT.INI, each as stored, and
// records every file sent.
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"
#include "forms/base/baseforms.h"

#include <QSet>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TDBGrid;

namespace grf {

// The text a package key is compared by: numbers without a fraction as integers.
QString keyText(const QVariant &value);

// Marks (SELECIONADO = 1) every package of packages whose key is among
// linked; the others keep their mark. Edits stay in memory.
void preselectPackages(TDataSet &packages, const QSet<QString> &linked);

// The per-file outcome lines of the send log.
QString successLine(const QString &fileName);
QString failureLine(const QString &message, const QString &fileName);
QString accessDeniedLine(const QString &fileName);

} // namespace grf

class TF_ImpressaoGRF7 : public TCF_Single_Form7 {
    Q_OBJECT

public:
    explicit TF_ImpressaoGRF7(QWidget *parent = nullptr);
    ~TF_ImpressaoGRF7() override;

    QToolButton *btnConfirmar = nullptr;
    QToolButton *btnPorta = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tabPacotes = nullptr;
    QWidget *tabLayouts = nullptr;
    TDBGrid *cxGridPacotes = nullptr;
    TDBGrid *cxGridLayouts = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;

    TQuery Q_Grf{QStringLiteral("Q_Grf")};
    TQuery Q_ExpGRF{QStringLiteral("Q_ExpGRF")};
    TQuery Q_Layout{QStringLiteral("Q_Layout")};
    TQuery Q_GrfItem{QStringLiteral("Q_GrfItem")};
    TDataSource ds_Grf{&Q_Grf};
    TDataSource ds_Layout{&Q_Layout};
    TDataSource ds_GrfItem{&Q_GrfItem};

    void btnConfirmarClick();
    void btnPortaClick();
    void B_SairClick() override;
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void FormShow() override;

private:
    void MarcaPacotes(int valor);
    void InverteSelecaoPacotes();
};

class TF_ImpressaoGRF7_Enviar : public TCF_Single_Form7 {
    Q_OBJECT

public:
    // Shows the files of owner's Q_GrfItem.
    explicit TF_ImpressaoGRF7_Enviar(TF_ImpressaoGRF7 *owner);
    ~TF_ImpressaoGRF7_Enviar() override;

    QToolButton *btnConfirmar = nullptr;
    TDBGrid *cxGridArquivos = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    // The port the files go to; the caller sets it before the show.
    QString sPorta;
    // Shows sPorta to the operator.
    QLabel *lblPorta = nullptr;

    TQuery Q_ArqGRF{QStringLiteral("Q_ArqGRF")};

    void btnConfirmarClick();

protected:
    void FormShow() override;

private:
    TQuery &Q_GrfItem;
    // Sends the current file of Q_GrfItem; throws what makes it fail.
    // Returns false when the port could not be opened (already recorded).
    bool sendCurrentFile(const QString &estacao);
    void recordFailure(const QString &line);
};
