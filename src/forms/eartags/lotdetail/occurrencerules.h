#pragma once
// The quality occurrence rules of the lot detail that need no display: a new
// occurrence row's key and registration, what a copy to another registration
// takes, which occurrence of a registration counts as the same, and the
// failures of a copy loop gathered for one message at its end.
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;

namespace lotdetail {

class OccurrenceRules {
public:
    static constexpr char kGerarParaTodos[] = "Deseja gerar esta ocorrência para todos os resgistros selecionados ?";
    static constexpr char kExcluirOcorrencia[] = "Deseja excluir esta Ocorrência Qualidade?";
    static constexpr char kExcluirParaTodos[] = "Deseja excluir esta Ocorrência para todos os resgistros selecionados?";
    static constexpr char kGerando[] = "Gerando Ocorrências";
    static constexpr char kApagando[] = "Apagando Ocorrências";
    static constexpr char kSequence[] = "VORPA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA";

    // What a copy carries over from the saved occurrence.
    struct Occurrence {
        QVariant idOcorrenciaQualidade;
        QString codigo;
        QString banda;
    };
    // The occurrence at the list's current row.
    static Occurrence Current(const TDataSet &list);

    // A row just started: its key from the sequence, its registration.
    static void StartRow(TDataSet &list, qint64 idRegistroAbate);
    // The started row made a copy of occurrence for the registration.
    static void FillCopy(TDataSet &list, qint64 idRegistroAbate, const Occurrence &occurrence);

    // The list holds the same occurrence on the same band: nothing to copy.
    static bool HasSame(const TDataSet &list, const Occurrence &occurrence);
    // Goes to the first row with the same code and band; false when none.
    static bool LocateSameCode(TDataSet &list, const Occurrence &occurrence);
};

// The copies a loop could not save, for one message once the loop is over.
class CopyFailures {
public:
    void Add(const QVariant &sequenciaAbate, const QString &message);
    bool Empty() const { return lines_.isEmpty(); }
    // "Erro:" and one line per failed registration with its sequence.
    QString Text() const;

private:
    QStringList lines_;
};

} // namespace lotdetail
