#pragma once
// Field types as the module's data sets see them, and the connection's
// mapping rules from the driver's column description.
#include <QDate>
#include <QMetaType>

class QSqlField;

enum class TFieldType {
    ftUnknown,
    ftString,
    ftBoolean,
    ftShortint, // signed 8-bit
    ftSmallint, // signed 16-bit
    ftInteger,  // signed 32-bit
    ftLargeint, // signed 64-bit
    ftFloat,    // 64-bit floating point
    ftDate,
    ftTime,
    ftTimeStamp,
    ftBlob,
    ftMemo, // long text (CLOB): text, never bytes
};

// Whole and decimal numbers: compared as numbers, shown to the right.
inline bool IsNumericType(TFieldType type)
{
    switch (type) {
    case TFieldType::ftShortint:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat: return true;
    default: return false;
    }
}

// precision/scale as Qt reports them for numbers (QSqlField::length() and
// QSqlField::precision()); -1 when unknown.
TFieldType MapFieldType(QMetaType type, int precision, int scale);
TFieldType MapFieldType(const QSqlField &field);

// Day 0 of date-times counted in days, 30/12/1899: the date a time of day
// alone stands on, and the zero date.
inline QDate dayEpoch()
{
    return QDate(1899, 12, 30);
}
