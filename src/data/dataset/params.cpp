/*
 * Keeps a query's parameter list in step with its text and turns values into something bindable.
 * ParamNamesOf scans the statement, using EndOfQuotedOrComment to jump over text that cannot hold
 * parameters, and ParseSQL rebuilds the list from the names found. Lookups ignore case throughout,
 * so :id and :ID share one entry.
 */
#include "data/dataset/params.h"

#include "data/errors.h"

#include <QDateTime>

TParam *TParams::FindParam(const QString &name)
{
    for (TParam &p : params_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EModuleError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam &TParams::Add(const QString &name)
{
    params_.append(TParam(name));
    // The reference points into the list, so a later Add or ParseSQL can leave it dangling.
    return params_.last();
}

void TParams::ParseSQL(const QString &sql)
{
    // Built aside because FindParam still has to read the old entries; a match copies the whole
    // parameter, its DataType included.
    QList<TParam> next;
    for (const QString &name : ParamNamesOf(sql)) {
        if (const TParam *old = FindParam(name))
            next.append(*old);
        else
            next.append(TParam(name));
    }
    params_ = next;
}

int EndOfQuotedOrComment(const QString &sql, int i)
{
    const int n = int(sql.size());
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        for (++i; i < n; ++i) {
            if (sql[i] != c)
                continue;
            // A doubled quote is a literal one: for 'a''b' starting at 0 the pair at 2 and 3 is
            // stepped over and 5 is returned.
            if (i + 1 < n && sql[i + 1] == c)
                ++i;
            else
                return i;
        }
        // Unterminated text runs to the end, which also ends the caller's scan.
        return n - 1;
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        const int end = int(sql.indexOf(QLatin1Char('\n'), i + 2));
        return end < 0 ? n - 1 : end;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
        return end < 0 ? n - 1 : end + 1;
    }
    return -1;
}

QStringList ParamNamesOf(const QString &sql)
{
    QStringList names;
    const int n = int(sql.size());
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (const int end = EndOfQuotedOrComment(sql, i); end >= 0) {
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            // ":=" is an assignment and "x::y" no parameter.
            if (i > 0 && sql[i - 1] == QLatin1Char(':'))
                continue;
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            bool known = false;
            for (const QString &k : names)
                known = known || k.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                names.append(name);
            // The loop's own increment then lands on the first character after the name.
            i = j - 1;
        }
    }
    return names;
}

QVariant BindValue(const TParam &param)
{
    if (!param.Value().isNull())
        return param.Value();
    // The null carries a type so that the driver knows what it binds; types not listed go as text.
    switch (param.DataType) {
    case TFieldType::ftString: return QVariant(QMetaType::fromType<QString>());
    case TFieldType::ftShortint:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: return QVariant(QMetaType::fromType<int>());
    case TFieldType::ftLargeint: return QVariant(QMetaType::fromType<qint64>());
    case TFieldType::ftFloat: return QVariant(QMetaType::fromType<double>());
    case TFieldType::ftDate: return QVariant(QMetaType::fromType<QDate>());
    case TFieldType::ftTimeStamp: return QVariant(QMetaType::fromType<QDateTime>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}
