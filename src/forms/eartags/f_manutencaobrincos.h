#pragma once
// The slaughter-lot browser, the screen the host opens: the day's tracked
// lots of a company, the whole-day reorganization of the slaughter sequence,
// its undo and history, and the way into a lot's detail.
#include "forms/base/baseforms.h"
#include "forms/eartags/lotcontext.h"

#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class TDateEdit;
class TDBGrid;
class TDBLookupComboBox;
class TvpFiltro;

class TF_ManutencaoBrincos : public TCF_EntryGrid7, public LotContext {
    Q_OBJECT

public:
    explicit TF_ManutencaoBrincos(QWidget *owner = nullptr);
    ~TF_ManutencaoBrincos() override;

    TvpFiltro *Panel1 = nullptr;
    TDBLookupComboBox *DBLookupComboBoxEmpresa = nullptr;
    TDateEdit *cxDateEditDataAbate = nullptr;
    TDBGrid *cds_brincos = nullptr;
    TQuery Q_Empresa{QStringLiteral("Q_Empresa")};
    TDataSetProvider dsp_Empresa{&Q_Empresa, QStringLiteral("dsp_Empresa")};
    ClientDataSet cds_Empresa{QStringLiteral("cds_Empresa")};
    TDataSource ds_Empresa{&cds_Empresa};
    // Stays open while the screen exists.
    TQuery Q_VerificaPermissao{QStringLiteral("Q_VerificaPermissao")};
    // The user may view traceability data.
    bool Permitido = false;

    TQuery Q_VerificaAbate{QStringLiteral("Q_VerificaAbate")};
    TQuery Q_VerificaSequenciaOrganizada{QStringLiteral("Q_VerificaSequenciaOrganizada")};
    TQuery Q_ReorganizaSeq{QStringLiteral("Q_ReorganizaSeq")};
    TQuery Q_DesfazerReorganizacaoSequencia{QStringLiteral("Q_DesfazerReorganizacaoSequencia")};

    QWidget *ToolButton1 = nullptr;
    QToolButton *b_historicoReorganizacao = nullptr;
    QToolButton *b_Reorganizar = nullptr;
    QToolButton *b_DesfazerReorganizacao = nullptr;

    void PassaParametroMainQry();
    void B_LocalizaClick();
    void B_AlteraClick();
    void b_ReorganizarClick();
    void b_DesfazerReorganizacaoClick();
    void b_historicoReorganizacaoClick();
    void Main_CDSAfterOpen(TDataSet &DataSet) override;

    // The lot context of the screens opened from here.
    QVariant company() const override;
    TDataSource &companyRow() override { return ds_Empresa; }
    QDate slaughterDate() const override;
    TDataSource &lotRow() override { return Main_DTS; }
    bool mayView() const override { return Permitido; }
    bool mayReorganize() const override;
    bool mayPrintLabels() const override;
    // The same company and date again for a screen above: the buttons follow
    // the day's state, but the operator is not told again what the load the
    // operator asked for has already said.
    void refreshLots() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void requireWholeDate();
    void arrangeToolBar();
    void dayOperation(TQuery &block, const QString &question, const QString &success);
    // A permission column of the user's row; 0 before the rights are read.
    int permission(const char *column) const;
    // The lots are being read again without a new company or date (a screen
    // above, the focus only passing through the date): no warning.
    bool quietReload_ = false;
    // The company and date of the last reading of the lots.
    QVariant loadedCompany_;
    QDate loadedDate_;
};

// The newest browser while it exists.
extern QPointer<TF_ManutencaoBrincos> F_ManutencaoBrincos;
// The lot detail while it is open.
extern QPointer<QDialog> F_ManutencaoBrincosDetalhe;
