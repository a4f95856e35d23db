#pragma once
// What the search dialogs share without any display: the captions taken
// from a statement's double-quoted aliases, the statement kept as lines with
// the WHERE and ORDER BY markers, the comparison of the search line (field,
// operator, letter case, text) for the database, always with the text
// bound, and for a client-side filter, and the lookup button's parameters.
#include "data/dataset/dataset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TParams;

// The operators in the order of the dialogs' list.
enum class TOperador { Iniciado, Finalizado, Contendo, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };
enum class pgStyle { pgSingle, pgWordSearch };

namespace searchline {

// "Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>".
const QStringList &operatorTexts();

enum class LetterCase { Upper, Lower, Identical };

// The statement with every double-quoted text removed, and those texts as
// captions in order (one already contained in the captions' text is not
// added again).
struct Captions {
    QString select;
    QStringList campos;
};
Captions extractCaptions(const QString &sql);

// The name the search text is bound under.
inline constexpr char kSearchParam[] = "PESQUISA";

// A condition on one column with the typed text: the text to insert (the
// column as a quoted identifier) and the value to bind to kSearchParam.
struct Condition {
    QString text;
    QString value;
};
// The comparison after the column: LIKE patterns are the typed text with
// the operator's wildcard (a "%" or "_" typed is a wildcard too), the
// others compare with the text.
Condition predicate(const QString &column, TOperador op, LetterCase letterCase, const QString &typed);
// "WHERE " + predicate.
Condition whereCondition(const QString &caption, TOperador op, LetterCase letterCase, const QString &typed);

// The same comparison on the client, on a field of the data set: text as
// the letter case asks (the field as it is), LIKE read as the database
// reads it, numeric fields compared for equality under the three LIKE
// operators.
TDataSet::TFilterRecordEvent clientFilter(const TField &field, TOperador op, LetterCase letterCase, const QString &typed);

inline constexpr char kWhereMarker[] = "/* Clausula WHERE */";
inline constexpr char kOrderByMarker[] = "/* Clausula ORDER BY */";

// A statement as lines, with the two markers that searches and sorts rewrite.
class StatementLines {
public:
    StatementLines() = default;
    explicit StatementLines(QStringList lines) : lines_(std::move(lines)) {}
    const QStringList &Lines() const { return lines_; }
    QString Text() const { return lines_.join(QLatin1Char('\n')); }
    // The lines between the last WHERE marker and the last ORDER BY marker
    // become the marker and line (none when line is empty).
    void SetWhere(const QString &line);
    // The lines from the last ORDER BY marker on become the marker and line.
    void SetOrderBy(const QString &line);

private:
    QStringList lines_;
};

// The lookup button's parameters: every ":" outside a name being read
// starts one, up to any blank (line ends included), ")" or ","; repeats kept.
QStringList lookupParamNames(const QString &sql);
// Gives each of target's parameters the value (and type) of the parameter
// of values with its name (any case; the first of a repeated name). Values
// are always bound, never written into a statement.
void bindParams(TParams &target, const TParams &values);

} // namespace searchline
