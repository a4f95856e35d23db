/*
 * Builds the database and client-side forms of a search from a caption, an operator, a letter case
 * and the typed text. On the database path whereCondition quotes the caption and predicate adds
 * the comparison; the typed value comes back beside the SQL text, so the caller must place the
 * text with SetWhere and bind the value itself. On the client path the same choices become a row
 * filter. The parts rely on the order of TOperador and on both marker lines staying in the
 * statement.
 */
#include "forms/base/searchline.h"

#include "data/dataset/field.h"
#include "data/dataset/params.h"
#include "data/fieldtypes.h"

#include <QRegularExpression>

namespace searchline {

const QStringList &operatorTexts()
{
    // predicate picks from this list by the number of the TOperador value, so both orders must
    // change together: Igual is 3 and texts[3] is "=".
    static const QStringList texts{QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                                   QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
                                   QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
    return texts;
}

Captions extractCaptions(const QString &sql)
{
    Captions c;
    c.select = sql;
    int from = 0;
    for (;;) {
        const int open = sql.indexOf(QLatin1Char('"'), from);
        if (open < 0)
            break;
        const int close = sql.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        const QString caption = sql.mid(open + 1, close - open - 1);
        // The joined text is searched, so once "Nome Completo" is taken a later "Nome" is left
        // out.
        if (!c.campos.join(QLatin1Char('\n')).contains(caption))
            c.campos << caption;
        // Positions count in sql, which stays whole; cutting there would shift the next quote. A
        // quote without a partner ends the loop and stays in the statement.
        c.select.remove(sql.mid(open, close - open + 1));
        from = close + 1;
    }
    return c;
}

namespace {

QString cased(const QString &s, LetterCase letterCase)
{
    switch (letterCase) {
    case LetterCase::Upper: return s.toUpper();
    case LetterCase::Lower: return s.toLower();
    case LetterCase::Identical: return s;
    }
    return s;
}

bool isLike(TOperador op)
{
    return op == TOperador::Iniciado || op == TOperador::Finalizado || op == TOperador::Contendo;
}

// The text with the wildcard where the operator puts it; the operator's own
// "%" and "_" stay wildcards, as LIKE reads them.
QString likePattern(TOperador op, const QString &v)
{
    return op == TOperador::Contendo   ? QLatin1Char('%') + v + QLatin1Char('%')
           : op == TOperador::Iniciado ? v + QLatin1Char('%')
                                       : QLatin1Char('%') + v;
}

} // namespace

Condition predicate(const QString &column, TOperador op, LetterCase letterCase, const QString &typed)
{
    // With Upper, Iniciado and " ana " on "NOME" the result is Upper("NOME") LIKE :PESQUISA with
    // the value ANA%. Column and text get the same casing, or matches would depend on how the row
    // was stored.
    const QString v = cased(typed.trimmed(), letterCase);
    const QString param = QLatin1Char(':') + QLatin1String(kSearchParam);
    QString expr = column;
    if (letterCase == LetterCase::Upper)
        expr = QStringLiteral("Upper(") + column + QLatin1Char(')');
    else if (letterCase == LetterCase::Lower)
        expr = QStringLiteral("Lower(") + column + QLatin1Char(')');
    if (isLike(op))
        return {expr + QStringLiteral(" LIKE ") + param, likePattern(op, v)};
    return {expr + QLatin1Char(' ') + operatorTexts()[int(op)] + QLatin1Char(' ') + param, v};
}

Condition whereCondition(const QString &caption, TOperador op, LetterCase letterCase, const QString &typed)
{
    // A quote inside a quoted identifier is doubled, so that it does not end the name early.
    const QString column = QLatin1Char('"') + QString(caption).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    Condition c = predicate(column, op, letterCase, typed);
    c.text.prepend(QStringLiteral("WHERE "));
    return c;
}

namespace {

// LIKE on the client: "%" any run of characters, "_" any one, the rest as it is.
QRegularExpression likeExpression(const QString &pattern)
{
    QString rx;
    for (const QChar c : pattern) {
        if (c == u'%')
            rx += QStringLiteral(".*");
        else if (c == u'_')
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // The pattern must cover the whole text, as LIKE does, and the dot must take line breaks too,
    // or "%" would stop at the end of a line.
    return QRegularExpression(QRegularExpression::anchoredPattern(rx), QRegularExpression::DotMatchesEverythingOption);
}

template <typename T> bool compareBy(TOperador op, const T &a, const T &b)
{
    switch (op) {
    case TOperador::Igual: return a == b;
    case TOperador::Menor: return a < b;
    case TOperador::MenorIgual: return a <= b;
    case TOperador::Maior: return a > b;
    case TOperador::MaiorIgual: return a >= b;
    case TOperador::Diferente: return a != b;
    default: return false;
    }
}

} // namespace

TDataSet::TFilterRecordEvent clientFilter(const TField &field, TOperador op, LetterCase letterCase, const QString &typed)
{
    const QString v = cased(typed.trimmed(), letterCase);
    const int index = field.Index();
    if (IsNumericType(field.DataType())) {
        bool ok = false;
        // Text that is not a number leaves ok false, and then no row passes, not even under
        // Diferente.
        const double number = v.toDouble(&ok);
        const TOperador cmp = isLike(op) ? TOperador::Igual : op;
        return [index, number, ok, cmp](const TDataSet &, const QList<QVariant> &values) {
            const QVariant &x = values[index];
            return ok && !x.isNull() && compareBy(cmp, x.toDouble(), number);
        };
    }
    // The filter keeps this pointer and the index read above, so the field must outlive the filter
    // and keep its place among the columns.
    const TField *f = &field;
    const QRegularExpression like = isLike(op) ? likeExpression(likePattern(op, v)) : QRegularExpression();
    return [f, index, v, op, like](const TDataSet &, const QList<QVariant> &values) {
        const QVariant &x = values[index];
        if (x.isNull())
            return false;
        const QString s = f->TextOf(x);
        if (isLike(op))
            return like.match(s).hasMatch();
        // The sign of the comparison stands in for the two texts: "abc" against "abd" is negative,
        // which passes Menor, MenorIgual and Diferente.
        return compareBy(op, QString::compare(s, v), 0);
    };
}

void StatementLines::SetWhere(const QString &line)
{
    int where = -1, order = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        if (lines_[i].contains(QLatin1String(kWhereMarker)))
            where = i;
        if (lines_[i].contains(QLatin1String(kOrderByMarker)))
            order = i;
    }
    // Without both markers in this order the lines stay as they are. With WHERE at 3 and ORDER BY
    // at 6, entries 3 to 5 go and the marker comes back at 3, so that the next search still finds
    // its place.
    if (where < 0 || order < where)
        return;
    lines_.erase(lines_.begin() + where, lines_.begin() + order);
    QStringList insert{QLatin1String(kWhereMarker)};
    if (!line.isEmpty())
        insert << line;
    for (int i = 0; i < insert.size(); ++i)
        lines_.insert(where + i, insert[i]);
}

void StatementLines::SetOrderBy(const QString &line)
{
    int order = -1;
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].contains(QLatin1String(kOrderByMarker)))
            order = i;
    if (order < 0)
        return;
    lines_.erase(lines_.begin() + order, lines_.end());
    lines_ << QLatin1String(kOrderByMarker);
    if (!line.isEmpty())
        lines_ << line;
}

QStringList lookupParamNames(const QString &sql)
{
    QStringList names;
    for (int i = 0; i < sql.size(); ++i) {
        if (sql[i] != u':')
            continue;
        int j = i + 1;
        while (j < sql.size() && !sql[j].isSpace() && sql[j] != u')' && sql[j] != u',')
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1).trimmed();
        if (!name.isEmpty())
            names << name;
        // The loop's own step then lands on the character that ended the name: "(:A, :B)" gives A
        // and B, while ":A:B" gives the one name A:B.
        i = j - 1; // a ":" inside the name is part of it
    }
    return names;
}

void bindParams(TParams &target, const TParams &values)
{
    for (int i = 0; i < target.Count(); ++i) {
        TParam &p = target[i];
        if (const TParam *v = values.FindParam(p.Name())) {
            p.DataType = v->DataType;
            p.SetValue(v->Value());
        }
    }
}

} // namespace searchline
