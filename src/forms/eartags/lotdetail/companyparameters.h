#pragma once
// The company parameters the lot detail works by: classification and label
// parameters, the purchase-order parameter and the GRF packages of the
// company's label layout.
#include "data/dataset/query.h"

#include <QVariant>

class CompanyParameters {
public:
    CompanyParameters();
    CompanyParameters(const CompanyParameters &) = delete;
    CompanyParameters &operator=(const CompanyParameters &) = delete;

    TQuery Q_Parametros{QStringLiteral("Q_Parametros")};
    TQuery Q_ParametrosCompraGado{QStringLiteral("Q_ParametrosCompraGado")};
    TQuery Q_Grf{QStringLiteral("Q_Grf")};

    // Q_Parametros again, for a company.
    void Open(const QVariant &empresa);
    // A parameter of the open company as a number; 0 when the company has
    // no parameters.
    qint64 Value(const char *field) const;
    // The company's flag is set (stored as 1).
    bool Uses(const char *field) const { return Value(field) == 1; }

    // The GRF packages of the label layout of the parameters open now.
    void OpenGrf();
    void OpenPurchaseParameters(const QVariant &codigoEmpresa);
};
