/*
 * Holds the company's parameter queries, prepared once and reopened for each company or layout.
 * Open must come before Value, Uses and OpenGrf, since these read the row it loads.
 */
#include "forms/eartags/lotdetail/companyparameters.h"

#include "forms/eartags/lotdetail/statements.h"

namespace {

// Null stays null instead of turning into company 0.
QVariant companyKey(const QVariant &empresa)
{
    return empresa.isNull() ? QVariant() : QVariant(empresa.toDouble());
}

} // namespace

// Texts and parameter types are set once here, so the opening methods only have to supply values.
CompanyParameters::CompanyParameters()
{
    Q_Parametros.SetSQL(QString::fromUtf8(lotdetail::Q_Parametros));
    Q_Parametros.ParamByName(QStringLiteral("EMPRESA")).DataType = TFieldType::ftFloat;
    Q_ParametrosCompraGado.SetSQL(QString::fromUtf8(lotdetail::Q_ParametrosCompraGado));
    Q_ParametrosCompraGado.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = TFieldType::ftFloat;
    Q_Grf.SetSQL(QString::fromUtf8(lotdetail::Q_Grf));
    Q_Grf.ParamByName(QStringLiteral("ID_LAYOUT_EXP")).DataType = TFieldType::ftFloat;
}

void CompanyParameters::Open(const QVariant &empresa)
{
    // Closed first so that the new company's value takes effect on reopening, rather than the old
    // rows staying in place.
    Q_Parametros.Close();
    Q_Parametros.ParamByName(QStringLiteral("EMPRESA")).SetValue(companyKey(empresa));
    Q_Parametros.Open();
}

qint64 CompanyParameters::Value(const char *field) const
{
    // Covers a read before Open as well as a company without a row, so a flag then reads as not
    // set.
    if (!Q_Parametros.Active() || Q_Parametros.IsEmpty())
        return 0;
    return Q_Parametros.FieldByName(QLatin1String(field)).AsInteger();
}

void CompanyParameters::OpenGrf()
{
    Q_Grf.Close();
    // Without loaded parameters the layout id is bound as 0. After switching company this must be
    // called again, since Open does not refresh Q_Grf.
    Q_Grf.ParamByName(QStringLiteral("ID_LAYOUT_EXP")).SetAsFloat(double(Value("LAYOUT_ETIQUETA_CLASSIFICACAO")));
    Q_Grf.Open();
}

void CompanyParameters::OpenPurchaseParameters(const QVariant &codigoEmpresa)
{
    Q_ParametrosCompraGado.Close();
    Q_ParametrosCompraGado.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(companyKey(codigoEmpresa));
    Q_ParametrosCompraGado.Open();
}
