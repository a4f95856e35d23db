#pragma once
// Typed binds of the lot detail's rule statements, so every parameter
// reaches the database with its type even when it is null.
#include "data/dataset/query.h"

#include <QString>
#include <QVariant>

namespace lotdetail {

// The database takes the empty text for null; it is bound as a typed null.
inline void bindText(TQuery &q, const char *name, const QString &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftString;
    p.SetValue(value.isEmpty() ? QVariant() : QVariant(value));
}

// A number; null stays null.
inline void bindNumber(TQuery &q, const char *name, const QVariant &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftFloat;
    p.SetValue(value.isNull() ? QVariant() : QVariant(value.toDouble()));
}

inline void bindInteger(TQuery &q, const char *name, qint64 value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftInteger;
    p.SetValue(value);
}

inline void bindTimeStamp(TQuery &q, const char *name, const QVariant &value)
{
    TParam &p = q.ParamByName(QLatin1String(name));
    p.DataType = TFieldType::ftTimeStamp;
    p.SetValue(value.isNull() ? QVariant() : QVariant(value.toDateTime()));
}

} // namespace lotdetail
