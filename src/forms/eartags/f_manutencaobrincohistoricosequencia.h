#pragma once
// How the slaughter sequence of a day's registrations was changed: by a
// whole-day reorganization (first tab) or one registration at a time.
#include "forms/base/baseforms.h"

class LotContext;
class QTabBar;
class TDBGrid;
class TDBText;

class TF_ManutencaoBrincoHistoricoSequencia : public TCF_Single_Form7 {
    Q_OBJECT

public:
    // The day and company come from context (the lot browser), which must
    // outlive this screen.
    TF_ManutencaoBrincoHistoricoSequencia(LotContext &context, QWidget *parent = nullptr);

    TDBText *lblEmpresa = nullptr;
    TDBText *lblDataAbate = nullptr;
    QTabBar *tabSequencia = nullptr;
    TDBGrid *grdHistorico = nullptr;

    TQuery Q_RegistroAbate{QStringLiteral("Q_RegistroAbate")};
    TDataSetProvider dsp_RegistroAbate{&Q_RegistroAbate, QStringLiteral("dsp_RegistroAbate")};
    ClientDataSet cds_RegistroAbate{QStringLiteral("cds_RegistroAbate")};
    TDataSource dsRegistroAbate{&cds_RegistroAbate};

    void tabSequenciaChange();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    LotContext &context_;
};
