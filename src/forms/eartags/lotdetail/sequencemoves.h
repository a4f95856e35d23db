#pragma once
// The slaughter sequence moves of one registration and the checks of its
// removal from the lot. The renumbering belongs to the host's package, which
// commits by itself; the screen reloads afterwards.
#include "data/dataset/query.h"

#include <QDate>
#include <QVariant>

class TDataSet;

namespace lotdetail {

enum class SequenceMove { Advance, Delay };

class SequenceMoves {
public:
    static constexpr char kConfirmaExclusao[] = "Deseja realmente excluir o DIA do Lote?";
    static constexpr char kPesagemRelacionada[] =
        "Atenção! Esta etiqueta possui uma pesagem relacionada. Efetue o estorno pelo programa de pesagem!";

    SequenceMoves();
    SequenceMoves(const SequenceMoves &) = delete;
    SequenceMoves &operator=(const SequenceMoves &) = delete;

    TQuery Q_AdiantaSequencia{QStringLiteral("Q_AdiantaSequencia")};
    TQuery Q_RetardaSequencia{QStringLiteral("Q_RetardaSequencia")};

    // Moves the registration one place earlier or later in the day's
    // sequence; a refusal of the package reaches the caller as EDatabaseError.
    void Move(SequenceMove move, double idRegistroAbate, const QDate &data, const QVariant &codigoEmpresa,
              const QVariant &idLoteAbate);

    // A carcass weighing is linked (anything but empty or 0): the
    // registration goes only through the weighing program's reversal.
    static bool HasLinkedWeighing(const TDataSet &registration);
};

} // namespace lotdetail
