#include "forms/base/searchline.h"

#include "data/dataset/field.h"
#include "data/dataset/params.h"
#include "data/fieldtypes.h"

#include <cmath>

namespace searchline {

const QStringList &operatorTexts()
{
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
        if (!c.campos.join(QLatin1Char('\n')).contains(caption))
            c.campos << caption;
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

QString escapedForLike(const QString &v)
{
    QString out;
    for (const QChar c : v) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isLike(TOperador op)
{
    return op == TOperador::Iniciado || op == TOperador::Finalizado || op == TOperador::Contendo;
}

} // namespace

Condition predicate(const QString &column, TOperador op, LetterCase letterCase, const QString &typed)
{
    const QString v = cased(typed.trimmed(), letterCase);
    const QString param = QLatin1Char(':') + QLatin1String(kSearchParam);
    QString expr = column;
    if (letterCase == LetterCase::Upper)
        expr = QStringLiteral("Upper(") + column + QLatin1Char(')');
    else if (letterCase == LetterCase::Lower)
        expr = QStringLiteral("Lower(") + column + QLatin1Char(')');
    if (isLike(op)) {
        const QString e = escapedForLike(v);
        const QString pattern = op == TOperador::Contendo  ? QLatin1Char('%') + e + QLatin1Char('%')
                                : op == TOperador::Iniciado ? e + QLatin1Char('%')
                                                            : QLatin1Char('%') + e;
        return {expr + QStringLiteral(" LIKE ") + param + QStringLiteral(" ESCAPE '\\'"), pattern};
    }
    return {expr + QLatin1Char(' ') + operatorTexts()[int(op)] + QLatin1Char(' ') + param, v};
}

Condition whereCondition(const QString &caption, TOperador op, LetterCase letterCase, const QString &typed)
{
    const QString column = QLatin1Char('"') + QString(caption).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    Condition c = predicate(column, op, letterCase, typed);
    c.text.prepend(QStringLiteral("WHERE "));
    return c;
}

namespace {

// LIKE with "%" only, the rest of the pattern literal.
bool likeMatch(const QString &s, TOperador op, const QString &v)
{
    switch (op) {
    case TOperador::Contendo: return s.contains(v);
    case TOperador::Iniciado: return s.startsWith(v);
    case TOperador::Finalizado: return s.endsWith(v);
    default: return false;
    }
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
        const double number = v.toDouble(&ok);
        const TOperador cmp = isLike(op) ? TOperador::Igual : op;
        return [index, number, ok, cmp](const TDataSet &, const QList<QVariant> &values) {
            const QVariant &x = values[index];
            return ok && !x.isNull() && compareBy(cmp, x.toDouble(), number);
        };
    }
    const TField *f = &field;
    return [f, index, v, op](const TDataSet &, const QList<QVariant> &values) {
        const QVariant &x = values[index];
        if (x.isNull())
            return false;
        const QString s = f->TextOf(x);
        if (isLike(op))
            return likeMatch(s, op, v);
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
        while (j < sql.size() && sql[j] != u'\r' && sql[j] != u' ' && sql[j] != u')' && sql[j] != u',')
            ++j;
        const QString name = sql.mid(i + 1, j - i - 1).trimmed();
        if (!name.isEmpty())
            names << name;
        i = j - 1; // a ":" inside the name is part of it
    }
    return names;
}

namespace {

// The text that stands for a value in the statement; empty when none does.
QString literalOf(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(std::llrint(v.toDouble()));
    case QMetaType::QDate:
        return QStringLiteral("TO_DATE('%1','DD/MM/YYYY')").arg(v.toDate().toString(QStringLiteral("dd/MM/yyyy")));
    case QMetaType::QDateTime:
        return QStringLiteral("TO_DATE('%1','DD/MM/YYYY HH24:MI:SS')")
            .arg(v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    default:
        return QString();
    }
}

} // namespace

QString substituteParams(QString sql, const TParams &params)
{
    for (int i = 0; i < params.Count(); ++i) {
        const TParam &p = params[i];
        const QString literal = literalOf(p.Value());
        if (literal.isEmpty())
            continue;
        const int at = sql.indexOf(QLatin1Char(':') + p.Name(), 0, Qt::CaseInsensitive);
        if (at >= 0)
            sql.replace(at, p.Name().size() + 1, literal);
    }
    return sql;
}

} // namespace searchline
