/*
 * Fills and compares occurrence rows in a list the caller passes in, and gathers copy errors as
 * text. The rules keep no state and post nothing; the caller starts and saves the rows.
 */
#include "forms/eartags/lotdetail/occurrencerules.h"

#include "data/dataset/dataset.h"
#include "data/helpers.h"

namespace lotdetail {

namespace {

TField &field(const TDataSet &d, const char *name)
{
    return d.FieldByName(QLatin1String(name));
}

} // namespace

OccurrenceRules::Occurrence OccurrenceRules::Current(const TDataSet &list)
{
    return {field(list, "ID_OCORRENCIA_QUALIDADE").Value(), field(list, "CODIGO").AsString(),
            field(list, "BANDA").AsString()};
}

void OccurrenceRules::StartRow(TDataSet &list, qint64 idRegistroAbate)
{
    field(list, "ID_REGISTRO_ABATE_OCORRENCIA").SetValue(ProximoValorSequencia(QLatin1String(kSequence)));
    field(list, "ID_REGISTRO_ABATE").SetValue(double(idRegistroAbate));
}

// Leaves the row's own key alone, so StartRow must have set it.
void OccurrenceRules::FillCopy(TDataSet &list, qint64 idRegistroAbate, const Occurrence &occurrence)
{
    field(list, "ID_REGISTRO_ABATE").SetValue(double(idRegistroAbate));
    field(list, "CODIGO").SetValue(occurrence.codigo);
    field(list, "BANDA").SetValue(occurrence.banda);
    field(list, "ID_OCORRENCIA_QUALIDADE").SetValue(occurrence.idOcorrenciaQualidade);
}

bool OccurrenceRules::HasSame(const TDataSet &list, const Occurrence &occurrence)
{
    if (!list.Active())
        return false;
    // Compares by occurrence key and band, and asks for the row key, so a null answer means no
    // match.
    const QVariant found = list.Lookup(QStringLiteral("ID_OCORRENCIA_QUALIDADE;BANDA"),
                                       QVariantList{occurrence.idOcorrenciaQualidade, occurrence.banda},
                                       QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA"));
    return !found.isNull();
}

// Unlike HasSame, this matches on the code and moves the list's current row.
bool OccurrenceRules::LocateSameCode(TDataSet &list, const Occurrence &occurrence)
{
    return list.Active() &&
           list.Locate(QStringLiteral("CODIGO;BANDA"), QVariantList{occurrence.codigo, occurrence.banda});
}

void CopyFailures::Add(const QVariant &sequenciaAbate, const QString &message)
{
    // Passing both texts to one arg call keeps a "%1" inside the message from being replaced.
    // Sequence 12 gives "Seq. 12: " and the message.
    lines_ << QStringLiteral("Seq. %1: %2").arg(sequenciaAbate.toString(), message);
}

// With no failures this is still the heading, so check Empty first.
QString CopyFailures::Text() const
{
    return QStringLiteral("Erro:\n") + lines_.join(QLatin1Char('\n'));
}

} // namespace lotdetail
