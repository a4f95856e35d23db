#include "data/fieldtypes.h"

#include <QSqlField>

namespace {

bool isNumber(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// What the driver itself delivers, for columns the rules leave alone.
TFieldType driverType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString: return TFieldType::ftString;
    case QMetaType::Bool: return TFieldType::ftBoolean;
    case QMetaType::Short:
    case QMetaType::UShort: return TFieldType::ftSmallint;
    case QMetaType::Int: return TFieldType::ftInteger;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TFieldType::ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QDate: return TFieldType::ftDate;
    case QMetaType::QTime: return TFieldType::ftTime;
    case QMetaType::QDateTime: return TFieldType::ftTimeStamp;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftUnknown;
    }
}

} // namespace

TFieldType MapFieldType(QMetaType type, int precision, int scale)
{
    if (isNumber(type) && precision >= 0 && precision <= 38) {
        if (scale >= 1 && scale <= 38)
            return TFieldType::ftFloat;
        if (scale == 0) {
            if (precision <= 2)
                return TFieldType::ftShortint;
            if (precision <= 4)
                return TFieldType::ftSmallint;
            if (precision <= 8)
                return TFieldType::ftInteger;
        }
    }
    if (type.id() == QMetaType::QDateTime)
        return TFieldType::ftTimeStamp;
    return driverType(type);
}

TFieldType MapFieldType(const QSqlField &field)
{
    return MapFieldType(field.metaType(), field.length(), field.precision());
}
