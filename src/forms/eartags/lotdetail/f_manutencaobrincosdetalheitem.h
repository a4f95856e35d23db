#pragma once
// The entry window for one registration of the lot detail: D.I.A., sex, age
// class and destination, edited straight in the lot detail's current
// registration, with the slaughter date and the lot as header. It holds
// only its pick lists.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"
#include "forms/base/baseforms.h"

class LotContext;
class TDBLookupComboBox;
class TDBRadioGroup;
class TDBText;
class TF_ManutencaoBrincosDetalhe;

class TF_ManutencaoBrincosDetalheItem : public TCF_DetailGrid7 {
    Q_OBJECT

public:
    // detalhe (and the lot browser it reads) must outlive the window.
    explicit TF_ManutencaoBrincosDetalheItem(TF_ManutencaoBrincosDetalhe &detalhe, QWidget *parent = nullptr);
    ~TF_ManutencaoBrincosDetalheItem() override;

    TQuery Q_Dia{QStringLiteral("Q_Dia")};
    TDataSetProvider dsp_Dia{&Q_Dia, QStringLiteral("dsp_Dia")};
    ClientDataSet cds_Dia{QStringLiteral("cds_Dia")};
    TDataSource ds_Dia{&cds_Dia};

    TQuery Q_Tipificacao{QStringLiteral("Q_Tipificacao")};
    TDataSetProvider dsp_Tipificacao{&Q_Tipificacao, QStringLiteral("dsp_Tipificacao")};
    ClientDataSet cds_Tipificacao{QStringLiteral("cds_Tipificacao")};
    TDataSource ds_Tipificacao{&cds_Tipificacao};

    TQuery Q_Idade{QStringLiteral("Q_Idade")};
    TDataSetProvider dspIdade{&Q_Idade, QStringLiteral("dspIdade")};
    ClientDataSet cdsIdade{QStringLiteral("cdsIdade")};
    TDataSource dsIdade{&cdsIdade};

    TDBText *dateText = nullptr;
    TDBText *lotText = nullptr;
    TDBLookupComboBox *DBLookupComboBoxDIA = nullptr;
    TDBRadioGroup *sexGroup = nullptr;
    TDBLookupComboBox *dbLkpIdade = nullptr;
    TDBLookupComboBox *destinationCombo = nullptr;

    // The D.I.A. list of the browser's lot again, the display back on "SB",
    // and the age classes and destinations reopened.
    void FormShow() override;

private:
    TF_ManutencaoBrincosDetalhe &detalhe_;
};
