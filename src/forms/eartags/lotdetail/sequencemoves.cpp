/*
 * Moves a registration one place in the slaughter sequence by running one of two database
 * procedures. The constructor prepares both statements with typed parameters, and Move fills in
 * and executes the one chosen. Each block ends in COMMIT, so the caller cannot roll a move back.
 */
#include "forms/eartags/lotdetail/sequencemoves.h"

#include "data/dataset/dataset.h"
#include "forms/eartags/lotdetail/statements.h"

namespace lotdetail {

namespace {

void prepare(TQuery &q, const char *sql)
{
    q.SetSQL(QString::fromUtf8(sql));
    // A Null date, company or lot carries no type of its own, so the types are declared up front.
    // Both statements use the same four names, which lets Move bind either one alike.
    q.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).DataType = TFieldType::ftFloat;
    q.ParamByName(QStringLiteral("DATA")).DataType = TFieldType::ftDate;
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = TFieldType::ftFloat;
    q.ParamByName(QStringLiteral("ID_LOTE_ABATE")).DataType = TFieldType::ftFloat;
}

} // namespace

SequenceMoves::SequenceMoves()
{
    prepare(Q_AdiantaSequencia, sequencemoves::Q_AdiantaSequencia);
    prepare(Q_RetardaSequencia, sequencemoves::Q_RetardaSequencia);
}

void SequenceMoves::Move(SequenceMove move, double idRegistroAbate, const QDate &data, const QVariant &codigoEmpresa,
                         const QVariant &idLoteAbate)
{
    TQuery &q = move == SequenceMove::Advance ? Q_AdiantaSequencia : Q_RetardaSequencia;
    q.ParamByName(QStringLiteral("ID_REGISTRO_ABATE")).SetAsFloat(idRegistroAbate);
    q.ParamByName(QStringLiteral("DATA")).SetAsDateOrNull(data);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(codigoEmpresa);
    q.ParamByName(QStringLiteral("ID_LOTE_ABATE")).SetValue(idLoteAbate);
    q.ExecSQL();
}

bool SequenceMoves::HasLinkedWeighing(const TDataSet &registration)
{
    const QVariant pesagem = registration.FieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).Value();
    return !pesagem.isNull() && pesagem.toDouble() != 0;
}

} // namespace lotdetail
