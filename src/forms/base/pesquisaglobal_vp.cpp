/*
 * Shows a modal search over a SELECT whose text also carries column captions, and returns one
 * column of the chosen row. Open splits the captions off, then PacketRecord decides the rest: -1
 * lists a fixed statement without markers, any other value one with the marker lines for
 * conditions and order.
 */
#include "forms/base/pesquisaglobal_vp.h"

#include "forms/base/dbgrid.h"
#include "forms/base/modal.h"

TF_PesquisaGlobal_vp::TF_PesquisaGlobal_vp(QWidget *parent) : SearchDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal_vp"));
    setWindowTitle(QStringLiteral("Pesquisa"));
}

QStringList TF_PesquisaGlobal_vp::statementLines(const QString &select, int packetRecord, const QString &orderField)
{
    const QString order = orderField.trimmed().isEmpty()
                              ? QString()
                              : QStringLiteral("ORDER BY \"") + orderField.trimmed() + QLatin1Char('"');
    // One line without markers, so there is no place to insert a condition; Open passes false as
    // prepare's last argument for this same case.
    if (packetRecord == -1)
        return {QStringLiteral("SELECT * FROM (") + select + QLatin1Char(')') + order};
    QStringList lines{QStringLiteral("SELECT * FROM ("), select, QStringLiteral(")"),
                      QLatin1String(searchline::kWhereMarker), QLatin1String(searchline::kOrderByMarker)};
    if (!order.isEmpty())
        lines << order;
    return lines;
}

QVariant TF_PesquisaGlobal_vp::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                    pgStyle Style, int PacketRecord, const QString &OrderField)
{
    const searchline::Captions c = searchline::extractCaptions(SQL);
    Select = c.select;
    Campos = c.campos;
    // Values other than -1 are raised to at least 1: 0 becomes 1, 50 stays 50.
    cdsPesquisa.PacketRecords = PacketRecord == -1 ? TDataSet::kFetchBatch : std::max(1, PacketRecord);
    prepare(statementLines(Select, PacketRecord, OrderField), Style, DefaultField, DefaultOperator, PacketRecord != -1);
    if (showModal(this) != QDialog::Accepted) {
        // The filter is switched off on both ways out, so it does not carry over to the next Open.
        cdsPesquisa.SetFiltered(false);
        cdsPesquisa.Close();
        return QVariant();
    }
    // Read before the filter is lifted and the dataset closed, while the chosen row is still
    // current.
    const QVariant value = resultValue(ResultField);
    cdsPesquisa.SetFiltered(false);
    cdsPesquisa.Close();
    return value;
}
