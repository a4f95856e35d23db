/*
 * Holds four parallel chains, each running from a query through a provider and a client dataset to
 * a data source the grid can bind to. Reopen refreshes them all and can be called repeatedly.
 */
#pragma once
// What the registration grid's drop-downs offer: destinations for each band,
// age classes and breeds.
#include "data/dataset/clientdataset.h"
#include "data/dataset/datasource.h"
#include "data/dataset/query.h"

class RegistrationCatalogues {
public:
    RegistrationCatalogues();
    // Providers and data sources are built with the addresses of sibling members, so a copy would
    // still point into the object it came from.
    RegistrationCatalogues(const RegistrationCatalogues &) = delete;
    RegistrationCatalogues &operator=(const RegistrationCatalogues &) = delete;

    TQuery Q_Tipificacao{QStringLiteral("Q_Tipificacao")};
    TDataSetProvider dspTipificacao{&Q_Tipificacao, QStringLiteral("dspTipificacao")};
    ClientDataSet CDS_Tipificacao{QStringLiteral("CDS_Tipificacao")};
    TDataSource DsTipificacao{&CDS_Tipificacao};

    // Band B has a chain of its own, though its statement is the same text, so each list keeps its
    // own cursor.
    TQuery Q_TipificacaoB{QStringLiteral("Q_TipificacaoB")};
    TDataSetProvider dspTipificacaoB{&Q_TipificacaoB, QStringLiteral("dspTipificacaoB")};
    ClientDataSet CDS_TipificacaoB{QStringLiteral("CDS_TipificacaoB")};
    TDataSource DsTipificacaoB{&CDS_TipificacaoB};

    TQuery Q_Idade{QStringLiteral("Q_Idade")};
    TDataSetProvider dspIdade{&Q_Idade, QStringLiteral("dspIdade")};
    ClientDataSet cdsIdade{QStringLiteral("cdsIdade")};
    TDataSource dsIdade{&cdsIdade};

    TQuery Q_Raca{QStringLiteral("Q_Raca")};
    TDataSetProvider DSP_Raca{&Q_Raca, QStringLiteral("DSP_Raca")};
    ClientDataSet CDS_Raca{QStringLiteral("CDS_Raca")};
    TDataSource DS_Raca{&CDS_Raca};

    // Age classes and breeds, then both destination lists.
    void Reopen();
};
